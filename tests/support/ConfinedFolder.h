// A settings folder on a small file system of its own: a tmpfs mounted in a mount
// namespace that a helper process keeps alive, reached from here through
// /proc/<helper>/root. It can be made read-only, or hold no more inodes than it
// needs, which root would otherwise never meet. As root it uses a plain mount
// namespace; any other user gets one inside a user namespace.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

class ConfinedFolder {
public:
	enum class Kind { ReadOnly, NoInodesLeft };

	// Makes <config>/Zembrik holding the given (empty) server files, then confines it.
	ConfinedFolder(Kind kind, const std::vector<std::string>& servers);
	~ConfinedFolder();
	ConfinedFolder(const ConfinedFolder&) = delete;
	ConfinedFolder& operator=(const ConfinedFolder&) = delete;

	bool Ready() const { return fReady; }
	const std::string& Error() const { return fError; }
	// The folder to use as XDG_CONFIG_HOME.
	std::string ConfigFolder() const;
	std::string ServerFolder() const { return ConfigFolder() + "/Zembrik"; }

private:
	pid_t fHelper = -1;
	std::string fMountPoint;
	bool fReady = false;
	std::string fError;
};
