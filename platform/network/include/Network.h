// The network library: BSD sockets, plus closesocket and __swap_int16.
// The application object ignores SIGPIPE, so a send to a peer that has gone returns
// an error instead of ending the process.
#pragma once

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <functional>

#include "SupportDefs.h"

int closesocket(int socket);

// A connect that failed with EINTR goes on in the background; this waits up to
// `timeoutMs` for it to end. 0 once connected; else -1 with errno: EINTR when
// interrupted again (call it again to go on waiting), ETIMEDOUT, or why it failed.
int finishconnect(int socket, int timeoutMs);

// Resolves `host` (a name, or an IPv4 or IPv6 literal) to the addresses of every
// family for a stream connection, as getaddrinfo does and in its order, on a thread of
// its own while the caller waits, so that the wait can be given up: whenever the wait
// is interrupted (EINTR), `giveUp` is asked, and when it says true the call returns -1
// with errno EINTR at once; the answer, when it comes, is freed unseen. Else 0 with
// `*addresses` set (free it with freeaddrinfo), or getaddrinfo's EAI_ error.
int resolvehost(const char* host, addrinfo** addresses, const std::function<bool()>& giveUp);

inline uint16 __swap_int16(uint16 value)
{
	return uint16((value << 8) | (value >> 8));
}
