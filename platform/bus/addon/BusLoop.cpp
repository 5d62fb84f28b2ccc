#include "BusLoop.h"

#include <poll.h>
#include <time.h>

#include <cerrno>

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

// Until the connection has something for sd_bus_process, or its next time-out; false
// when asked to stop, or when poll fails.
bool Wait(sd_bus* bus, int stopFd)
{
	pollfd fds[2] = {{sd_bus_get_fd(bus), short(sd_bus_get_events(bus)), 0}, {stopFd, POLLIN, 0}};
	if (poll(fds, 2, PollTimeout(bus)) < 0 && errno != EINTR)
		return false;
	return fds[1].revents == 0;
}

}  // namespace

bool ProcessUntil(sd_bus* bus, int stopFd, const std::function<bool()>& done)
{
	for (;;) {
		int processed = sd_bus_process(bus, nullptr);
		if (processed < 0)
			return false;
		if (done())
			return true;
		if (processed == 0 && !Wait(bus, stopFd))
			return false;
	}
}
