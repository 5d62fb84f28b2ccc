// The server list on disk: one entry per server, named after its host name, in one
// folder. Every entry there is a server, whatever its kind; nothing is kept in memory.
#pragma once

#include <SupportDefs.h>

#include <functional>
#include <string>
#include <vector>

class ServerList {
public:
	explicit ServerList(std::string folder);

	bool FolderMissing() const;
	// Makes the folder (and what is missing above it); B_OK when it is there.
	status_t MakeFolder() const;
	// The entries' names, in the folder's own order; none when it cannot be read.
	std::vector<std::string> Load() const;
	// Hands each entry's name to `each` as Load would list it, keeping none of them.
	void ForEachName(const std::function<void(const char*)>& each) const;
	// Makes the folder if it is missing, then the server's empty file, tagged with the
	// program's signature. B_OK once the file is there; else why not. A name that is no
	// file name inside the folder (see IsServerName) makes no file.
	status_t Store(const char* name) const;

	static bool IsServerName(const char* name);

private:
	std::string fFolder;
};
