/*
 * Gives a test its own folder tree and points XDG_CONFIG_HOME and XDG_STATE_HOME into it for as
 * long as a TemporarySettings object lives. The variables belong to the whole process, and the
 * destructor unsets them without restoring earlier values, so such objects should not overlap.
 */
#include "TemporarySettings.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

std::string MakeTemporaryFolder()
{
	const char* base = std::getenv("TMPDIR");
	std::string pattern =
		std::string(base != nullptr && base[0] == '/' ? base : "/tmp") + "/zembrik-test-XXXXXX";
	// mkdtemp replaces the X characters in place, so the pattern then holds the real path.
	if (mkdtemp(pattern.data()) == nullptr)
		throw std::runtime_error("mkdtemp failed");
	return pattern;
}

void RemoveFolder(const std::string& path)
{
	// The chmod comes first because rm cannot empty a folder without write permission. The path
	// stands in single quotes and must not contain one.
	std::string command = "chmod -R u+rwx '" + path + "' 2>/dev/null; rm -rf '" + path + "'";
	(void)!std::system(command.c_str());
}

TemporarySettings::TemporarySettings()
{
	fRoot = MakeTemporaryFolder();
	fConfig = fRoot + "/config";
	mkdir(fConfig.c_str(), 0755);
	setenv("XDG_CONFIG_HOME", fConfig.c_str(), 1);
	// The program keeps its query history there: never the person's own.
	fState = fRoot + "/state";
	setenv("XDG_STATE_HOME", fState.c_str(), 1);
}

TemporarySettings::~TemporarySettings()
{
	RemoveFolder(fRoot);
	unsetenv("XDG_CONFIG_HOME");
	unsetenv("XDG_STATE_HOME");
}
void TemporarySettings::AddServer(const std::string& name) const
{
	// Fails without harm when the folder is already there from an earlier call.
	mkdir(ServerFolder().c_str(), 0755);
	int fd = open((ServerFolder() + "/" + name).c_str(), O_CREAT | O_WRONLY, 0644);
	if (fd >= 0)
		close(fd);
}

std::vector<std::string> TemporarySettings::ListServers() const
{
	std::vector<std::string> names;
	DIR* dir = opendir(ServerFolder().c_str());
	if (dir == nullptr)
		return names;
	while (dirent* entry = readdir(dir)) {
		if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
			names.push_back(entry->d_name);
	}
	closedir(dir);
	// readdir gives the names in no set order.
	std::sort(names.begin(), names.end());
	return names;
}
