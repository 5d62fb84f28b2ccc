/*
 * Runs the program under test as a child with its standard output on a pipe or a raw
 * pseudo-terminal, and gathers what it writes. The constructor prepares the environment, the
 * descriptors and an optional memory limit, spawns the child and hands the reading end to a
 * thread, which appends to fOutput under fMutex; the output methods take the same mutex. Wait
 * reaps the child once and keeps the result in fStatus, which Signal and the destructor check so
 * that a reaped process id is not signalled. The destructor kills a running child before it joins
 * the reader, which ends only when the writing end is closed.
 */
#include "ZembrikProcess.h"

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

#include "KitTestSupport.h"
#include "Spawn.h"

extern char** environ;

namespace {

// A pseudo-terminal as a pipe: the reading end (the master), the writing end.
bool OpenRawTerminal(int ends[2])
{
	termios raw = {};
	cfmakeraw(&raw);
	if (openpty(&ends[0], &ends[1], nullptr, &raw, nullptr) != 0)
		return false;
	// openpty takes no close-on-exec flag, so it is set here; the child then keeps only the copy
	// made by dup2.
	for (int i = 0; i < 2; i++)
		fcntl(ends[i], F_SETFD, FD_CLOEXEC);
	return true;
}

}  // namespace

ZembrikProcess::ZembrikProcess(const std::map<std::string, std::string>& environment,
	OutputMode output, unsigned long addressSpaceKiB)
{
	int out[2];
	// On failure fPid stays -1, so Wait returns -1 at once and Signal does nothing.
	if (output == OutputMode::Terminal ? !OpenRawTerminal(out) : pipe2(out, O_CLOEXEC) != 0)
		return;
	std::map<std::string, std::string> variables;
	for (char** entry = environ; *entry != nullptr; entry++) {
		std::string text = *entry;
		size_t equals = text.find('=');
		if (equals != std::string::npos)
			variables[text.substr(0, equals)] = text.substr(equals + 1);
	}
	struct stat pipe;
	// The variable holds "device:inode" of the pipe, which the child can compare with its own
	// standard output. It is set before the test's changes are applied, so `environment` can still
	// replace or remove it.
	if (output == OutputMode::Journal && fstat(out[1], &pipe) == 0)
		variables["JOURNAL_STREAM"] =
			std::to_string(pipe.st_dev) + ":" + std::to_string(pipe.st_ino);
	for (const auto& change : environment) {
		if (change.second.empty())
			variables.erase(change.first);
		else
			variables[change.first] = change.second;
	}
	std::vector<std::string> texts;
	for (const auto& variable : variables)
		texts.push_back(variable.first + "=" + variable.second);
	std::vector<char*> envp;
	// envp points into the strings of `texts`, so that vector must be complete by now and must
	// outlive the spawn.
	for (std::string& text : texts)
		envp.push_back(text.data());
	envp.push_back(nullptr);

	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	if (output == OutputMode::Closed) {
		for (int fd = 0; fd <= 2; fd++)
			posix_spawn_file_actions_addclose(&actions, fd);
	} else {
		posix_spawn_file_actions_adddup2(&actions, out[1], 1);
	}
	UnblockedSignals unblocked;
	// The shell sets the limit and becomes the program, which keeps its process id.
	std::string limited = "ulimit -v " + std::to_string(addressSpaceKiB) + " && exec \"$0\"";
	std::vector<char*> argv = {const_cast<char*>(ZEMBRIK_BINARY), nullptr};
	// The argument after the -c text becomes $0, so the program's path needs no quoting inside the
	// command.
	if (addressSpaceKiB > 0)
		argv = {const_cast<char*>("/bin/sh"), const_cast<char*>("-c"), limited.data(),
			const_cast<char*>(ZEMBRIK_BINARY), nullptr};
	if (posix_spawn(&fPid, argv[0], &actions, unblocked.Attributes(), argv.data(), envp.data())
		!= 0)
		fPid = -1;
	posix_spawn_file_actions_destroy(&actions);
	// The parent's copy of the writing end has to go: while it is open the reader sees no end of
	// file, and joining it would hang.
	close(out[1]);
	if (output == OutputMode::NeverRead || output == OutputMode::Closed) {
		fUnreadPipe = out[0];
		return;
	}
	StartReading(out[0]);
}

// Hands fd over to the reader thread, which closes it. On a pseudo-terminal the resize fails and
// is ignored.
void ZembrikProcess::StartReading(int fd)
{
	// A wide pipe read in large pieces: echoes of a hundred MiB and more otherwise cost the
	// program and the reader a switch each 64 KiB.
	fcntl(fd, F_SETPIPE_SZ, 1 << 20);
	fReader = std::thread([this, fd] {
		std::vector<char> buffer(1 << 20);
		ssize_t got;
		// The read waits outside the lock, so Output can be called meanwhile. A pipe ends with 0,
		// a terminal with an error once its other side is closed; both end the loop.
		while ((got = read(fd, buffer.data(), buffer.size())) > 0) {
			std::lock_guard<std::mutex> guard(fMutex);
			fOutput.append(buffer.data(), size_t(got));
		}
		close(fd);
	});
}

void ZembrikProcess::ReadFromNowOn()
{
	if (fUnreadPipe >= 0 && !fReader.joinable()) {
		StartReading(fUnreadPipe);
		// The reader owns the descriptor now; forgetting it here keeps the destructor from closing
		// it twice.
		fUnreadPipe = -1;
	}
}

ZembrikProcess::~ZembrikProcess()
{
	if (fStatus < 0 && fPid > 0) {
		kill(fPid, SIGKILL);
		Wait(5000);
	}
	if (fReader.joinable())
		fReader.join();
	if (fUnreadPipe >= 0)
		close(fUnreadPipe);
}

void ZembrikProcess::Signal(int signal)
{
	if (fPid > 0 && fStatus < 0)
		kill(fPid, signal);
}

int ZembrikProcess::Wait(int timeoutMs)
{
	if (fStatus >= 0 || fPid <= 0)
		return fStatus;
	WaitUntil(
		[&] {
			int status = 0;
			if (waitpid(fPid, &status, WNOHANG) != fPid)
				return false;
			// A death by signal is reported as a shell does: SIGKILL (9) gives 137.
			fStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
			return true;
		},
		timeoutMs);
	return fStatus;
}

size_t ZembrikProcess::OutputSize()
{
	std::lock_guard<std::mutex> guard(fMutex);
	return fOutput.size();
}

std::string ZembrikProcess::Output()
{
	std::lock_guard<std::mutex> guard(fMutex);
	return fOutput;
}

bool ZembrikProcess::WaitForOutput(const std::string& text, int timeoutMs)
{
	// The whole output is searched at each poll, so a text that arrived in two pieces is found
	// too.
	return WaitUntil([&] { return Output().find(text) != std::string::npos; }, timeoutMs);
}
