#include "BusAddOn.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <image.h>

#include <cerrno>
#include <cstdio>
#include <mutex>

namespace {

// Readable once the add-on may be loaded; never read, so it stays readable.
int OpenedFd()
{
	static const int fd = eventfd(0, EFD_CLOEXEC);
	return fd;
}

// False when stopFd became readable first.
bool WaitUntilOpen(int stopFd)
{
	if (OpenedFd() < 0)
		return true;  // nothing to wait on: load at once
	pollfd fds[2] = {{OpenedFd(), POLLIN, 0}, {stopFd, POLLIN, 0}};
	while (poll(fds, 2, -1) < 0) {
		if (errno != EINTR)
			return false;
	}
	return fds[1].revents == 0;
}

const BusAddOnCalls* Load()
{
	image_id image = load_add_on(ZEMBRIK_BUS_ADD_ON_FILE);
	void* entry = nullptr;
	if (image >= 0
		&& get_image_symbol(image, ZEMBRIK_BUS_ADD_ON_ENTRY, B_SYMBOL_TYPE_TEXT, &entry) == B_OK)
		return reinterpret_cast<const BusAddOnCalls* (*)()>(entry)();
	// The program runs on, unreachable from outside and unseen by screen readers.
	std::fprintf(stderr,
		"zembrik: no messages from outside and no accessibility without the bus add-on: %s\n",
		image < 0 ? add_on_load_error() : ZEMBRIK_BUS_ADD_ON_FILE " has no entry");
	return nullptr;
}

}  // namespace

void BusAddOn::Open()
{
	uint64_t one = 1;
	(void)!write(OpenedFd(), &one, sizeof one);
}

const BusAddOnCalls* BusAddOn::Calls(int stopFd)
{
	if (!WaitUntilOpen(stopFd))
		return nullptr;
	static std::once_flag once;
	static const BusAddOnCalls* calls = nullptr;
	std::call_once(once, [] { calls = Load(); });
	return calls;
}
