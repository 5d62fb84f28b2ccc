// Start-up as a person sees it: a program started and timed until the X server maps
// its window with a given title.
#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

struct StartedProgram {
	pid_t pid = -1;
	double startedAt = 0;  // MonotonicMs
	double mappedAfter = -1;  // ms after the start; -1 when it never mapped
};

StartedProgram StartUntilMapped(const std::vector<std::string>& command, const std::string& title,
	const std::map<std::string, std::string>& environment = {}, int input = -1);
