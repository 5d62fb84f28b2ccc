// The built program in a process of its own, its standard output collected.
#pragma once

#include <sys/types.h>

#include <map>
#include <mutex>
#include <string>
#include <thread>

class ZembrikProcess {
public:
	// Starts the program with the test's environment, changed by `environment`
	// (an empty value removes the variable).
	explicit ZembrikProcess(const std::map<std::string, std::string>& environment = {});
	~ZembrikProcess();
	ZembrikProcess(const ZembrikProcess&) = delete;
	ZembrikProcess& operator=(const ZembrikProcess&) = delete;

	pid_t Pid() const { return fPid; }
	// The exit status, or -1 if it is still running after the timeout.
	int Wait(int timeoutMs);
	std::string Output();
	bool WaitForOutput(const std::string& text, int timeoutMs = 10000);

private:
	pid_t fPid = -1;
	int fStatus = -1;
	std::thread fReader;
	std::mutex fMutex;
	std::string fOutput;
};
