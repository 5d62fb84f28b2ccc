// Temporary folders for tests: each test makes its own, under $TMPDIR (else /tmp).
#pragma once

#include <string>
#include <vector>

// A new, empty folder of a unique name; the caller removes it.
std::string MakeTemporaryFolder();
// Removes a folder and everything in it, read-only parts included.
void RemoveFolder(const std::string& path);

// A temporary folder that is the user's configuration folder while it lives.
class TemporarySettings {
public:
	TemporarySettings();
	~TemporarySettings();
	const std::string& ConfigFolder() const { return fConfig; }
	std::string ServerFolder() const { return fConfig + "/Zembrik"; }
	std::string HistoryFile() const { return fState + "/Zembrik/history"; }
	void AddServer(const std::string& name) const;
	std::vector<std::string> ListServers() const;  // sorted

private:
	std::string fRoot;
	std::string fConfig;
	std::string fState;
};
