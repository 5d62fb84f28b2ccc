/*
 * Closes sockets, and waits for a connect already under way, by plain POSIX calls.
 */
#include "Network.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

int closesocket(int socket)
{
	return close(socket);
}

int finishconnect(int socket, int timeoutMs)
{
	pollfd connecting = {socket, POLLOUT, 0};
	int ready = poll(&connecting, 1, timeoutMs);
	if (ready < 0)
		return -1;
	if (ready == 0) {
		errno = ETIMEDOUT;
		return -1;
	}
	int failure = 0;
	socklen_t size = sizeof failure;
	// A failed connect also ends the poll; SO_ERROR tells it from success.
	if (getsockopt(socket, SOL_SOCKET, SO_ERROR, &failure, &size) < 0)
		return -1;
	if (failure != 0) {
		errno = failure;
		return -1;
	}
	return 0;
}
