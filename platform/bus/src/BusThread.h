// A thread of its own for a client of the session bus: the bridge and the accessibility
// watch each connect on one, through the bus add-on, and wait there for what arrives.
//
// The body runs on the thread. Destroying the BusThread makes StopFd() readable, which
// ends the add-on's wait, and joins the thread.
#pragma once

#include <functional>
#include <thread>

class BusThread {
public:
	BusThread() = default;
	~BusThread();
	BusThread(const BusThread&) = delete;
	BusThread& operator=(const BusThread&) = delete;

	// Runs body on the thread; false, with a line on standard error naming what the
	// thread is for, when the system gives no thread.
	bool Start(const char* what, std::function<void(BusThread&)> body);
	// Readable once the BusThread is being destroyed.
	int StopFd() const { return fStopFd; }

private:
	int fStopFd = -1;
	std::thread fThread;
};
