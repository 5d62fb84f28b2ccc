// BDirectory: a directory, opened by its kit path (see Storage.h).
//
// SetTo: B_OK; B_ENTRY_NOT_FOUND when nothing is there; B_NOT_A_DIRECTORY or
// B_PERMISSION_DENIED when the path cannot be read as a directory (the object then
// stays unset). GetNextEntry hands out the entries in the directory's own order,
// never "." or "..", then B_ENTRY_NOT_FOUND; an unset object yields B_NO_INIT.
// GetNextDirents copies the same next entry into `buffer` as the system's dirent, one
// at a time whatever `count` asks: 1, then 0 at the end; B_BAD_VALUE, reading nothing,
// for a buffer smaller than a dirent or a `count` below 1; B_NO_INIT when unset.
#pragma once

#include <dirent.h>

#include <cstdint>
#include <string>

#include "Entry.h"
#include "File.h"

class BDirectory {
public:
	BDirectory() = default;
	explicit BDirectory(const char* path) { SetTo(path); }
	~BDirectory();
	BDirectory(const BDirectory&) = delete;
	BDirectory& operator=(const BDirectory&) = delete;

	status_t SetTo(const char* path);
	void Unset();
	status_t InitCheck() const { return fDir != nullptr ? B_OK : B_NO_INIT; }

	// Makes the directory, with any missing parents, each 0700; on B_OK `directory` (if
	// given) is set to it. A directory that exists already (made by another process
	// meanwhile, say) gives B_OK and is left as it is; a path that is no directory gives
	// B_NOT_A_DIRECTORY.
	status_t CreateDirectory(const char* path, BDirectory* directory);
	// Creates `name` inside this directory, or opens it when it exists and
	// failIfExists is false. A symbolic link of that name is never followed:
	// B_LINK_LIMIT, and nothing is written. Other failures give the system's reason
	// (B_READ_ONLY_DEVICE, B_DEVICE_FULL, ...; StatusText says it in words).
	status_t CreateFile(const char* name, BFile* file, bool failIfExists = false);

	status_t GetNextEntry(BEntry* entry, bool traverse = false);
	int32 GetNextDirents(dirent* buffer, size_t length, int32 count = INT32_MAX);
	status_t Rewind();

private:
	DIR* fDir = nullptr;
};
