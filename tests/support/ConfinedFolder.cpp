/*
 * Starts a helper under unshare whose shell script mounts a tmpfs, fills it and then confines it.
 * The constructor reads the helper's output until the script reports "ready", and the same text
 * serves as the error if it never does. The folder is reachable only while the helper lives, so
 * ConfigFolder() is of use between a successful constructor and the destructor.
 */
#include "ConfinedFolder.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Spawn.h"
#include "TemporarySettings.h"

extern char** environ;

namespace {

// The shell script the helper runs inside its namespace; it ends in the sleep that
// keeps the namespace alive.
std::string Script(ConfinedFolder::Kind kind, const std::string& mountPoint,
	const std::vector<std::string>& servers)
{
	// The root folder, config, Zembrik and each server take one inode each.
	std::string options = "size=1m,mode=0755";
	// With two servers the limit is 5, all of them used by the time the script is done, so
	// creating one more file fails.
	if (kind == ConfinedFolder::Kind::NoInodesLeft)
		options += ",nr_inodes=" + std::to_string(3 + servers.size());
	// The path and the server names stand in single quotes in the script, so they must not contain
	// one themselves.
	std::string folder = "'" + mountPoint + "/config/Zembrik'";
	std::string script =
		"mount -t tmpfs -o " + options + " tmpfs '" + mountPoint + "'" + " && mkdir -p " + folder;
	for (const std::string& server : servers)
		script += " && : > " + folder + "/'" + server + "'";
	// Comes last because the folders and files above could not be created on a read-only mount.
	if (kind == ConfinedFolder::Kind::ReadOnly)
		script += " && mount -o remount,ro,bind '" + mountPoint + "'";
	// exec keeps the process number, so killing the helper ends the sleep itself and leaves no
	// child behind.
	return script + " && echo ready && exec sleep 600";
}

}  // namespace

ConfinedFolder::ConfinedFolder(Kind kind, const std::vector<std::string>& servers)
{
	fMountPoint = MakeTemporaryFolder();
	std::string script = Script(kind, fMountPoint, servers);
	// Mounting needs root's rights, which another user gets by being mapped to root in a new user
	// namespace.
	const char* namespaces = geteuid() == 0 ? "-m" : "-Urm";
	char* argv[] = {const_cast<char*>("unshare"), const_cast<char*>(namespaces),
		const_cast<char*>("sh"), const_cast<char*>("-c"), script.data(), nullptr};
	SpawnedProcess helper = SpawnWithOutput(argv, environ, true);
	fHelper = helper.pid;
	if (helper.output < 0 || fHelper < 0) {
		fError = "could not start unshare";
		return;
	}
	char buffer[512];
	ssize_t got;
	// Stops at "ready" instead of waiting for the end of the output, which the sleeping helper
	// could hold back for 600 seconds.
	while ((got = read(helper.output, buffer, sizeof buffer)) > 0) {
		fError.append(buffer, size_t(got));
		if (fError.find("ready\n") != std::string::npos)
			break;
	}
	close(helper.output);
	fReady = fError == "ready\n";
}

ConfinedFolder::~ConfinedFolder()
{
	// The test matters: kill() with -1 would signal every process the user may signal.
	if (fHelper > 0) {
		kill(fHelper, SIGKILL);
		waitpid(fHelper, nullptr, 0);
	}
	rmdir(fMountPoint.c_str());
}

std::string ConfinedFolder::ConfigFolder() const
{
	return "/proc/" + std::to_string(fHelper) + "/root" + fMountPoint + "/config";
}
