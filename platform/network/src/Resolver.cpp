// Name resolution that a waiting thread can give up. getaddrinfo cannot be cut short,
// so it runs on a detached thread that shares one small record with the caller; the
// caller waits on a pipe, which a signal interrupts. Whoever lets go last frees it.
#include "Network.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

namespace {

struct Resolution {
	std::string host;
	int done[2] = {-1, -1};  // written once the answer is in
	std::mutex mutex;
	bool givenUp = false;  // guarded by the mutex
	addrinfo* addresses = nullptr;  // guarded by the mutex
	int error = 0;  // guarded by the mutex

	~Resolution()
	{
		if (addresses != nullptr)
			freeaddrinfo(addresses);
		for (int end : done) {
			if (end >= 0)
				close(end);
		}
	}
};

int Resolve(const std::string& host, addrinfo** addresses)
{
	addrinfo hints = {};
	hints.ai_family = AF_UNSPEC;
	hints.ai_socktype = SOCK_STREAM;
	return getaddrinfo(host.c_str(), nullptr, &hints, addresses);
}

void Answer(const std::shared_ptr<Resolution>& resolution)
{
	addrinfo* addresses = nullptr;
	int error = Resolve(resolution->host, &addresses);
	std::lock_guard<std::mutex> guard(resolution->mutex);
	if (resolution->givenUp) {
		if (addresses != nullptr)
			freeaddrinfo(addresses);
		return;
	}
	resolution->addresses = error == 0 ? addresses : nullptr;
	resolution->error = error;
	char byte = 1;
	ssize_t written = write(resolution->done[1], &byte, 1);
	(void)written;  // a pipe of one byte cannot be full
}

// True once the answer is in; false when the caller gave up.
bool WaitForAnswer(Resolution& resolution, const std::function<bool()>& giveUp)
{
	for (;;) {
		pollfd answer = {resolution.done[0], POLLIN, 0};
		if (poll(&answer, 1, -1) > 0)
			return true;
		if (errno == EINTR && giveUp && giveUp())
			return false;
	}
}

}  // namespace

int resolvehost(const char* host, addrinfo** addresses, const std::function<bool()>& giveUp)
{
	*addresses = nullptr;
	auto resolution = std::make_shared<Resolution>();
	resolution->host = host != nullptr ? host : "";
	if (pipe2(resolution->done, O_CLOEXEC) != 0)
		return Resolve(resolution->host, addresses);
	try {
		std::thread([resolution] { Answer(resolution); }).detach();
	} catch (const std::system_error&) {
		return Resolve(resolution->host, addresses);  // no thread to spare: wait it out
	}
	bool answered = WaitForAnswer(*resolution, giveUp);
	std::lock_guard<std::mutex> guard(resolution->mutex);
	if (!answered) {
		resolution->givenUp = true;
		errno = EINTR;
		return -1;
	}
	*addresses = resolution->addresses;
	resolution->addresses = nullptr;
	return resolution->error;
}
