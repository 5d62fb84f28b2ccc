// timing-server: the benchmarks' WHOIS server on 127.0.0.1, one connection at a time.
// For each it reads the request line, writes the reply as fast as the socket takes it
// (in pieces of --chunk bytes), ends its side, waits for the client's close (a read
// that returns 0) and prints one line of CLOCK_MONOTONIC nanoseconds and a count:
//
//   <accepted> <request line read> <closed by the client> <reply bytes written>
//
//   timing-server --size BYTES [--chunk BYTES] [--port N] [--short-lines]
//
// The reply is ASCII lines ending in LF, which a WHOIS client shows as they are: route
// records, or with --short-lines one letter a line.
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int kRequestTimeoutMs = 10000;

int64_t MonotonicNs()
{
	timespec now;
	clock_gettime(CLOCK_MONOTONIC, &now);
	return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

std::string Reply(size_t size, bool shortLines)
{
	const std::string line =
		shortLines ? "x\n" : "route: 192.0.2.0/24 origin: AS64496 source: BENCH\n";
	std::string reply;
	reply.reserve(size + line.size());
	while (reply.size() < size)
		reply += line;
	reply.resize(size);
	return reply;
}

int Listen(uint16_t port)
{
	int listener = socket(AF_INET, SOCK_STREAM, 0);
	int on = 1;
	setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
	sockaddr_in address = {};
	address.sin_family = AF_INET;
	address.sin_port = htons(port);
	address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) < 0
		|| listen(listener, 16) < 0) {
		std::fprintf(stderr, "timing-server: port %u: %s\n", port, std::strerror(errno));
		return -1;
	}
	return listener;
}

// Reads until the request's LF; false when the client ends or stays silent first.
bool ReadRequestLine(int client)
{
	char buffer[4096];
	for (;;) {
		pollfd ready = {client, POLLIN, 0};
		if (poll(&ready, 1, kRequestTimeoutMs) <= 0)
			return false;
		ssize_t got = recv(client, buffer, sizeof buffer, 0);
		if (got <= 0)
			return false;
		if (std::memchr(buffer, '\n', size_t(got)) != nullptr)
			return true;
	}
}

size_t WriteReply(int client, const std::string& reply, size_t chunk)
{
	size_t written = 0;
	while (written < reply.size()) {
		ssize_t sent = send(client, reply.data() + written, std::min(chunk, reply.size() - written),
			MSG_NOSIGNAL);
		if (sent <= 0)
			break;
		written += size_t(sent);
	}
	return written;
}

// Returns when the client has closed (or reset) the connection.
void WaitForClose(int client)
{
	char buffer[4096];
	while (recv(client, buffer, sizeof buffer, 0) > 0) {
	}
}

void Serve(int client, int64_t accepted, const std::string& reply, size_t chunk)
{
	int on = 1;
	setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
	bool requested = ReadRequestLine(client);
	int64_t requestRead = MonotonicNs();
	size_t written = requested ? WriteReply(client, reply, chunk) : 0;
	shutdown(client, SHUT_WR);
	WaitForClose(client);
	int64_t closed = MonotonicNs();
	close(client);
	std::printf("%" PRId64 " %" PRId64 " %" PRId64 " %zu\n", accepted, requestRead, closed,
		written);
	std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
	size_t size = 0, chunk = 64 * 1024;
	uint16_t port = 43;
	bool shortLines = argc > 1 && std::strcmp(argv[argc - 1], "--short-lines") == 0;
	if (shortLines)
		argc--;
	bool understood = argc % 2 == 1;
	for (int i = 1; understood && i + 1 < argc; i += 2) {
		std::string option = argv[i];
		long value = std::atol(argv[i + 1]);
		if (option == "--size" && value >= 0)
			size = size_t(value);
		else if (option == "--chunk" && value > 0)
			chunk = size_t(value);
		else if (option == "--port" && value > 0 && value < 65536)
			port = uint16_t(value);
		else
			understood = false;
	}
	if (!understood) {
		std::fprintf(stderr,
			"usage: timing-server --size BYTES [--chunk BYTES] [--port N] [--short-lines]\n");
		return 2;
	}
	std::signal(SIGPIPE, SIG_IGN);
	int listener = Listen(port);
	if (listener < 0)
		return 1;
	std::string reply = Reply(size, shortLines);
	std::printf("listening\n");
	std::fflush(stdout);
	for (;;) {
		int client = accept(listener, nullptr, nullptr);
		int64_t accepted = MonotonicNs();
		if (client >= 0)
			Serve(client, accepted, reply, chunk);
	}
}
