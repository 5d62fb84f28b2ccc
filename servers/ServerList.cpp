/*
 * Works on the folder afresh at each call, so a list read after Store reflects what the folder
 * holds by then.
 */
#include "ServerList.h"

#include <Directory.h>
#include <NodeInfo.h>

#include <cstring>

const char* mAPP_SIGNATURE = "application/x-vnd.Zembrik";

ServerList::ServerList(std::string folder) : fFolder(std::move(folder))
{
}

bool ServerList::FolderMissing() const
{
	BDirectory directory;
	// Any other failure to open counts as not missing, so the caller doesn't take an unreadable
	// folder for a first use.
	return directory.SetTo(fFolder.c_str()) == B_ENTRY_NOT_FOUND;
}

status_t ServerList::MakeFolder() const
{
	BDirectory directory;
	return directory.CreateDirectory(fFolder.c_str(), &directory);
}

std::vector<std::string> ServerList::Load() const
{
	std::vector<std::string> names;
	ForEachName([&](const char* name) { names.push_back(name); });
	return names;
}

void ServerList::ForEachName(const std::function<void(const char*)>& each) const
{
	// Each name is read in place: with many servers, one copy of it fewer each.
	BDirectory directory(fFolder.c_str());
	dirent entry;
	// The next read overwrites the entry, so `each` must copy a name it wants to keep, as Load
	// does.
	while (directory.GetNextDirents(&entry, sizeof entry) > 0)
		each(entry.d_name);
}

status_t ServerList::Store(const char* name) const
{
	BDirectory directory;
	status_t stored = directory.SetTo(fFolder.c_str());
	if (stored == B_ENTRY_NOT_FOUND)
		stored = directory.CreateDirectory(fFolder.c_str(), &directory);
	// The folder is made before the name is checked, and its error is reported ahead of a bad
	// name.
	if (stored != B_OK || !IsServerName(name))
		return stored != B_OK ? stored : B_BAD_VALUE;
	BFile file;
	stored = directory.CreateFile(name, &file, false);
	BNodeInfo nodeInfo;
	// Tagging is an extra: its failure leaves the result of CreateFile as the answer.
	if (nodeInfo.SetTo(&file) == B_OK)
		nodeInfo.SetPreferredApp(mAPP_SIGNATURE, B_OPEN);
	return stored;
}

// A host name is a file name inside the folder, never a path.
bool ServerList::IsServerName(const char* name)
{
	return name[0] != '\0' && std::strchr(name, '/') == nullptr && std::strcmp(name, ".") != 0
		&& std::strcmp(name, "..") != 0;
}
