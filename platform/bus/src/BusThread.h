// A thread of its own for a client of the session bus: the bridge and the accessibility
// watch each connect on one, process what arrives and wait for more.
//
// The body runs on the thread and owns its connection. Destroying the BusThread wakes
// the body's wait (ProcessUntil returns false) and joins the thread.
#pragma once

#include <functional>
#include <thread>

struct sd_bus;

class BusThread {
public:
	BusThread() = default;
	~BusThread();
	BusThread(const BusThread&) = delete;
	BusThread& operator=(const BusThread&) = delete;

	// Runs body on the thread; false, with a line on standard error naming what the
	// thread is for, when the system gives no thread.
	bool Start(const char* what, std::function<void(BusThread&)> body);
	// On the thread: processes what arrives, waiting while there is nothing, until done()
	// (asked after every step) says so: true. False once the BusThread is being
	// destroyed or the connection fails.
	bool ProcessUntil(sd_bus* bus, const std::function<bool()>& done);

private:
	bool Wait(sd_bus* bus);

	int fStopFd = -1;
	std::thread fThread;
};
