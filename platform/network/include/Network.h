// The network library: BSD sockets, plus closesocket and __swap_int16.
// The application object ignores SIGPIPE, so a send to a peer that has gone returns
// an error instead of ending the process.
#pragma once

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>

#include "SupportDefs.h"

int closesocket(int socket);

// A connect that failed with EINTR goes on in the background; this waits up to
// `timeoutMs` for it to end. 0 once connected; else -1 with errno: EINTR when
// interrupted again (call it again to go on waiting), ETIMEDOUT, or why it failed.
int finishconnect(int socket, int timeoutMs);

inline uint16 __swap_int16(uint16 value)
{
	return uint16((value << 8) | (value >> 8));
}
