/*
 * Maps kit paths under /boot/home to the user's folders and finds the state folder, preferring an
 * absolute XDG variable to a default under the home folder, which comes from HOME, the password
 * database or finally /.
 */
#include "Storage.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {

std::string HomeFolder()
{
	const char* home = std::getenv("HOME");
	if (home != nullptr && home[0] == '/')
		return home;
	const passwd* user = getpwuid(getuid());
	return user != nullptr && user->pw_dir != nullptr ? user->pw_dir : "/";
}

std::string ConfigFolder()
{
	const char* config = std::getenv("XDG_CONFIG_HOME");
	if (config != nullptr && config[0] == '/')
		return config;
	return HomeFolder() + "/.config";
}

}  // namespace

std::string Storage::StateFolder()
{
	const char* state = std::getenv("XDG_STATE_HOME");
	if (state != nullptr && state[0] == '/')
		return state;
	return HomeFolder() + "/.local/state";
}

namespace {

// The rest of `path` after `prefix`, if the prefix ends at a component boundary.
bool StripPrefix(const std::string& path, const char* prefix, std::string* rest)
{
	size_t length = std::strlen(prefix);
	if (path.compare(0, length, prefix) != 0)
		return false;
	// With the prefix /boot/home, length is 10: /boot/homes has an s at index 10 and is refused,
	// while /boot/home/x leaves /x.
	if (path.size() > length && path[length] != '/')
		return false;
	*rest = path.substr(length);
	return true;
}

}  // namespace

std::string Storage::HostPath(const char* path)
{
	if (path == nullptr)
		return std::string();
	std::string kitPath(path);
	std::string rest;
	// Tested before /boot/home, which matches these paths too and would put them in
	// config/settings under the home folder.
	if (StripPrefix(kitPath, "/boot/home/config/settings", &rest))
		return ConfigFolder() + rest;
	if (StripPrefix(kitPath, "/boot/home", &rest))
		return HomeFolder() + rest;
	return kitPath;
}
