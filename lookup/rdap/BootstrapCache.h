// The bootstrap files kept on disk, in $XDG_CACHE_HOME/Zembrik (else ~/.cache/Zembrik),
// a folder of mode 0700. A file is written whole or not at all (a temporary file, then
// a rename), and links are never followed, neither reading nor writing.
#pragma once

#include <chrono>
#include <string>

class BootstrapCache {
public:
	// The cache folder of the environment; "" when neither variable is set.
	static std::string DefaultFolder();
	explicit BootstrapCache(std::string folder) : fFolder(std::move(folder)) {}

	struct Entry {
		bool found = false;
		std::string bytes;
		std::chrono::system_clock::time_point written;
	};
	Entry Read(const std::string& name) const;
	// False when the folder cannot be made or the file not written; the old copy stays.
	bool Write(const std::string& name, const std::string& bytes) const;

private:
	int OpenFolder(bool create) const;

	std::string fFolder;
};
