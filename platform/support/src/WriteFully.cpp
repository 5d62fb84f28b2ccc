/*
 * Calls write in a loop, moving on by what each call took, until nothing is left.
 */
#include "WriteFully.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

int WriteFully(int fd, const void* bytes, size_t length, size_t most,
	const std::function<bool()>& stop, const std::function<void(size_t)>& wrote)
{
	const char* at = static_cast<const char*>(bytes);
	while (length > 0) {
		if (stop())
			return ECANCELED;
		ssize_t n = write(fd, at, std::min(length, most));
		if (n > 0) {
			at += n;
			length -= size_t(n);
			wrote(size_t(n));
		} else if (n == 0) {
			return EIO;
		} else if (errno == EAGAIN || errno == EWOULDBLOCK) {
			pollfd out = {fd, POLLOUT, 0};
			// Waits at most 100 ms and ignores poll's result, so stop() is asked again even while
			// the descriptor stays full.
			poll(&out, 1, 100);
		} else if (errno != EINTR) {
			return errno;
		}
	}
	return 0;
}
