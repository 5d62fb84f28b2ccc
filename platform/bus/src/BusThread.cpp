#include "BusThread.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

#include <systemd/sd-bus.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

namespace {

// Milliseconds until the connection's next time-out (a call waiting for its answer);
// -1 for none.
int PollTimeout(sd_bus* bus)
{
	uint64_t until = 0;
	if (sd_bus_get_timeout(bus, &until) < 0 || until == UINT64_MAX)
		return -1;
	timespec now;
	clock_gettime(CLOCK_MONOTONIC, &now);
	uint64_t nowUsec = uint64_t(now.tv_sec) * 1000000 + uint64_t(now.tv_nsec) / 1000;
	return until <= nowUsec ? 0 : int((until - nowUsec + 999) / 1000);
}

}  // namespace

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
	if (fThread.joinable())
		fThread.join();
	close(fStopFd);
}

bool BusThread::ProcessUntil(sd_bus* bus, const std::function<bool()>& done)
{
	for (;;) {
		int processed = sd_bus_process(bus, nullptr);
		if (processed < 0)
			return false;
		if (done())
			return true;
		if (processed == 0 && !Wait(bus))
			return false;
	}
}

// Until the connection has something for sd_bus_process, or its next time-out; false
// when asked to stop, or when poll fails.
bool BusThread::Wait(sd_bus* bus)
{
	pollfd fds[2] = {{sd_bus_get_fd(bus), short(sd_bus_get_events(bus)), 0}, {fStopFd, POLLIN, 0}};
	if (poll(fds, 2, PollTimeout(bus)) < 0 && errno != EINTR)
		return false;
	return fds[1].revents == 0;
}
