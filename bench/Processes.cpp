/*
 * Starts child processes, waits for them and reads their memory use from the text files under
 * /proc. Spawn hands back a pid that goes to WaitForExit or Stop once, since a child not waited
 * for stays a zombie. Memory must be read before that, while /proc still has the process's
 * figures. A failed start travels on as the pid -1, which WaitForExit and Stop accept.
 */
#include "Processes.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "Spawn.h"

extern char** environ;

namespace {

// An inherited entry is dropped when `changes` has its name, so the new value has no rival:
// HOME=/a with HOME changed to /b leaves only HOME=/b.
std::vector<std::string> Environment(const std::map<std::string, std::string>& changes)
{
	std::vector<std::string> entries;
	for (char** entry = environ; *entry != nullptr; entry++) {
		std::string text = *entry;
		if (changes.count(text.substr(0, text.find('='))) == 0)
			entries.push_back(text);
	}
	for (const auto& [name, value] : changes)
		entries.push_back(name + "=" + value);
	return entries;
}

// The result points into `texts`, which must stay alive and unchanged while it is used. The
// closing null marks the array's end for posix_spawnp.
std::vector<char*> Pointers(std::vector<std::string>& texts)
{
	std::vector<char*> pointers;
	for (std::string& text : texts)
		pointers.push_back(text.data());
	pointers.push_back(nullptr);
	return pointers;
}

// The copy dup2 makes is not close-on-exec, so a pipe end opened with O_CLOEXEC still reaches the
// child as `to`.
void Redirect(posix_spawn_file_actions_t* actions, int from, int to, int flags)
{
	if (from >= 0)
		posix_spawn_file_actions_adddup2(actions, from, to);
	else
		posix_spawn_file_actions_addopen(actions, to, "/dev/null", flags, 0);
}

}  // namespace

pid_t Spawn(const std::vector<std::string>& arguments,
	const std::map<std::string, std::string>& environment, int input, int output)
{
	std::vector<std::string> argumentTexts = arguments;
	std::vector<std::string> environmentTexts = Environment(environment);
	std::vector<char*> argv = Pointers(argumentTexts);
	std::vector<char*> envp = Pointers(environmentTexts);
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	Redirect(&actions, input, 0, O_RDONLY);
	Redirect(&actions, output, 1, O_WRONLY);
	pid_t pid = -1;
	UnblockedSignals unblocked;
	if (posix_spawnp(&pid, argv[0], &actions, unblocked.Attributes(), argv.data(), envp.data())
		!= 0)
		pid = -1;
	posix_spawn_file_actions_destroy(&actions);
	return pid;
}

int WaitForExit(pid_t pid)
{
	int status = 0;
	// To waitpid, 0 and -1 mean a choice of children, so a failed start could otherwise reap
	// another child.
	if (pid <= 0 || waitpid(pid, &status, 0) != pid)
		return -1;
	return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void Stop(pid_t pid)
{
	// For 0 or -1, kill would signal many processes, this one's group among them.
	if (pid <= 0)
		return;
	kill(pid, SIGTERM);
	WaitForExit(pid);
}

double StatusMiB(pid_t pid, const std::string& field)
{
	std::ifstream status("/proc/" + std::to_string(pid) + "/status");
	std::string line;
	while (std::getline(status, line)) {
		// The colon keeps longer field names from matching, and atof stops at the unit: "VmRSS:
		// 2048 kB" gives 2.
		if (line.rfind(field + ":", 0) == 0)
			return std::atof(line.c_str() + field.size() + 1) / 1024;
	}
	return -1;
}

namespace {

// "Pss:   123 kB" adds 123 KiB to the holding's figures it names.
void AddFigure(const std::string& line, Holding* holding)
{
	size_t colon = line.find(':');
	if (colon == std::string::npos)
		return;
	std::string field = line.substr(0, colon);
	double mib = std::atof(line.c_str() + colon + 1) / 1024;
	// Whole names are compared, so lines such as Pss_Anon or SwapPss are not added on top.
	if (field == "Rss")
		holding->rss += mib;
	else if (field == "Pss")
		holding->pss += mib;
	else if (field == "Private_Clean" || field == "Private_Dirty")
		holding->uss += mib;
}

// A mapping's header: "start-end perms offset device inode   path"; the path's last
// part, or "[anonymous]".
bool MappingName(const std::string& line, std::string* name)
{
	// A figure's colon comes before its first space ("Rss:   12 kB"), a header's only later, in
	// the device ("08:01").
	if (line.empty() || line.find(':') < line.find(' '))
		return false;
	std::istringstream fields(line);
	std::string range, perms, offset, device, inode, path;
	fields >> range >> perms >> offset >> device >> inode;
	std::getline(fields >> std::ws, path);
	if (path.empty())
		*name = "[anonymous]";
	else
		*name = path[0] == '[' ? path : path.substr(path.rfind('/') + 1);
	return true;
}

}  // namespace

Holding HoldingOf(pid_t pid)
{
	std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
	if (!rollup)
		return {-1, -1, -1};
	Holding holding;
	std::string line;
	while (std::getline(rollup, line))
		AddFigure(line, &holding);
	return holding;
}

std::map<std::string, Holding> HoldingByMapping(pid_t pid)
{
	std::map<std::string, Holding> mappings;
	std::ifstream smaps("/proc/" + std::to_string(pid) + "/smaps");
	std::string line, name;
	while (std::getline(smaps, line)) {
		// `name` keeps the last header seen, so the figures after it go there; mappings of the
		// same name are summed.
		if (!MappingName(line, &name) && !name.empty())
			AddFigure(line, &mappings[name]);
	}
	return mappings;
}
