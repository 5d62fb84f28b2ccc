// The built program in a process of its own, its standard output collected.
#pragma once

#include <sys/types.h>

#include <map>
#include <mutex>
#include <string>
#include <thread>

class ZembrikProcess {
public:
	// What the program's standard output is: a pipe the test reads, a pipe the test
	// holds open but never reads, closed (with standard input and error), or a
	// terminal (a pseudo-terminal in raw mode, so that its bytes reach the test as
	// written) that the test reads, or a pipe the test reads that JOURNAL_STREAM names,
	// as the systemd journal's stream is named.
	enum class OutputMode { Collected, NeverRead, Closed, Terminal, Journal };

	// Starts the program with the test's environment, changed by `environment`
	// (an empty value removes the variable), and no signal blocked; with at most
	// `addressSpaceKiB` of address space (as `ulimit -v`) unless it is 0.
	explicit ZembrikProcess(const std::map<std::string, std::string>& environment = {},
		OutputMode output = OutputMode::Collected, unsigned long addressSpaceKiB = 0);
	~ZembrikProcess();
	ZembrikProcess(const ZembrikProcess&) = delete;
	ZembrikProcess& operator=(const ZembrikProcess&) = delete;

	pid_t Pid() const { return fPid; }
	void Signal(int signal);
	// The exit status, or -1 if it is still running after the timeout.
	int Wait(int timeoutMs);
	std::string Output();
	size_t OutputSize();
	bool WaitForOutput(const std::string& text, int timeoutMs = 10000);
	// Output::NeverRead: the test starts reading it now.
	void ReadFromNowOn();

private:
	void StartReading(int fd);

	pid_t fPid = -1;
	int fStatus = -1;
	std::thread fReader;
	std::mutex fMutex;
	std::string fOutput;
	int fUnreadPipe = -1;
};
