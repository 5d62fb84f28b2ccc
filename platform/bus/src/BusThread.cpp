/*
 * Runs the body on a thread and stops it through an eventfd. The destructor makes that readable,
 * joins, and closes it only then, so the body never waits on a closed descriptor.
 */
#include "BusThread.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdio>
#include <system_error>

bool BusThread::Start(const char* what, std::function<void(BusThread&)> body)
{
	fStopFd = eventfd(0, EFD_CLOEXEC);
	if (fStopFd < 0)
		return false;
	try {
		fThread = std::thread([this, body = std::move(body)] { body(*this); });
	} catch (const std::system_error& error) {
		// The program runs on without what the thread was for.
		std::fprintf(stderr, "zembrik: no thread for the %s: %s\n", what, error.what());
		return false;
	}
	return true;
}

BusThread::~BusThread()
{
	if (fStopFd < 0)
		return;
	uint64_t one = 1;
	(void)!write(fStopFd, &one, sizeof one);
	// Not joinable when making the thread failed.
	if (fThread.joinable())
		fThread.join();
	close(fStopFd);
}
