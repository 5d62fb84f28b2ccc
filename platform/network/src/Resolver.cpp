// Name resolution that a waiting thread can give up. getaddrinfo cannot be cut short,
// so it runs on a detached thread that shares one small record with the caller; the
// caller waits on a pipe, which a signal interrupts. Whoever lets go last frees it. The
// record is a plain struct with a count of its own, not a shared_ptr: a sanitizer's
// first check of a new dynamic type needs a descriptor, and a lookup may have none.
#include "Network.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

namespace {

struct Resolution {
	std::atomic<int> holders{1};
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

void LetGo(Resolution* resolution)
{
	if (resolution->holders.fetch_sub(1) == 1)
		delete resolution;
}

int Resolve(const std::string& host, addrinfo** addresses)
{
	addrinfo hints = {};
	hints.ai_family = AF_UNSPEC;
	hints.ai_socktype = SOCK_STREAM;
	return getaddrinfo(host.c_str(), nullptr, &hints, addresses);
}

void Answer(Resolution* resolution)
{
	addrinfo* addresses = nullptr;
	int error = Resolve(resolution->host, &addresses);
	{
		std::lock_guard<std::mutex> guard(resolution->mutex);
		if (resolution->givenUp) {
			if (addresses != nullptr)
				freeaddrinfo(addresses);
		} else {
			resolution->addresses = error == 0 ? addresses : nullptr;
			resolution->error = error;
			char byte = 1;
			ssize_t written = write(resolution->done[1], &byte, 1);
			(void)written;  // a pipe of one byte cannot be full
		}
	}
	LetGo(resolution);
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
	std::string name = host != nullptr ? host : "";
	int done[2];
	if (pipe2(done, O_CLOEXEC) != 0)
		return Resolve(name, addresses);  // no descriptor to wait on: wait it out
	auto* resolution = new Resolution;
	resolution->host = name;
	resolution->done[0] = done[0];
	resolution->done[1] = done[1];
	resolution->holders = 2;
	try {
		std::thread([resolution] { Answer(resolution); }).detach();
	} catch (const std::system_error&) {
		delete resolution;
		return Resolve(name, addresses);  // no thread to spare: wait it out
	}
	bool answered = WaitForAnswer(*resolution, giveUp);
	int error = 0;
	{
		std::lock_guard<std::mutex> guard(resolution->mutex);
		if (answered) {
			*addresses = resolution->addresses;
			resolution->addresses = nullptr;
			error = resolution->error;
		} else {
			resolution->givenUp = true;
		}
	}
	LetGo(resolution);
	if (!answered) {
		errno = EINTR;
		return -1;
	}
	return error;
}
