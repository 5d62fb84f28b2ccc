// The processes the benchmarks start and measure.
#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

// Starts a command with this process's environment changed by `environment`; standard
// input and output come from the descriptors given, or /dev/null. -1 when it can't start.
pid_t Spawn(const std::vector<std::string>& arguments,
	const std::map<std::string, std::string>& environment = {}, int input = -1, int output = -1);
// Waits for the process to end; its exit status, or -1.
int WaitForExit(pid_t pid);
// Ends a process this one started and waits for it.
void Stop(pid_t pid);
// A memory figure of /proc/PID/status ("VmRSS", "VmHWM") in MiB, or -1.
double StatusMiB(pid_t pid, const std::string& field);
