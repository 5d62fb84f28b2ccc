// An Xvfb of the test's own, for what a test changes about the display (its X
// resources): it never resets, so resources stay between clients, and it ends with
// this object. Tests only.
#pragma once

#include <sys/types.h>

#include <string>

class PrivateDisplay {
public:
	PrivateDisplay();
	~PrivateDisplay();
	PrivateDisplay(const PrivateDisplay&) = delete;
	PrivateDisplay& operator=(const PrivateDisplay&) = delete;

	bool Started() const { return !fName.empty(); }
	// ":N", for DISPLAY.
	const std::string& Name() const { return fName; }
	// Loads X resources ("Xft.dpi: 192") as xrdb does; true on success.
	bool LoadResources(const std::string& resources);

private:
	pid_t fPid = -1;
	std::string fName;
};
