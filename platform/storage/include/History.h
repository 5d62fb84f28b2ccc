// History: what the person entered before, newest first, each entry once, kept in a
// file of the user's state folder. Plain code, no display; not safe to share between
// threads without a lock of the caller's.
//
// The file holds one entry per line, newest first. Reading ignores a file that is not
// a regular file of ours (a link is never followed), that is larger than any history
// could be, or that holds a NUL byte or a line too long: what was there is then
// simply not offered. Writing goes to a new file (0600) that takes the old one's name
// once written and synced, so a crash never leaves half a history.
#pragma once

#include <string>
#include <vector>

#include "SupportDefs.h"

class History {
public:
	static constexpr size_t kMostEntries = 1000;
	static constexpr size_t kMostEntryBytes = 4096;

	// Moves `entry` to the newest place; the oldest one beyond kMostEntries goes.
	// Empty entries, entries with a line break or a NUL, and entries longer than
	// kMostEntryBytes are not kept.
	void Add(const std::string& entry);
	const std::vector<std::string>& Entries() const { return fEntries; }

	// Replaces the entries with the file's; B_OK, or why nothing was read.
	status_t Load(const std::string& path);
	// Makes the folder (0700) if needed; B_OK, or why the file stayed as it was.
	status_t Save(const std::string& path) const;

private:
	std::vector<std::string> fEntries;
};
