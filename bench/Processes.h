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

// What a process holds: resident (RSS), its share of pages it shares with others (PSS),
// and its own pages (USS, private clean and dirty), in MiB.
struct Holding {
	double rss = 0, pss = 0, uss = 0;
};
// The whole process, from /proc/PID/smaps_rollup; all -1 when it can't be read.
Holding HoldingOf(pid_t pid);
// Per mapped file (by its name, without the folder) and per kind of anonymous memory
// ("[heap]", "[stack]", "[anonymous]"), from /proc/PID/smaps.
std::map<std::string, Holding> HoldingByMapping(pid_t pid);
