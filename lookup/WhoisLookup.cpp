// The steps of one WHOIS exchange, each announced to the sink in turn.
#include "WhoisLookup.h"

#include <Network.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "NetworkOrder.h"

namespace {

constexpr int kChunkSize = 64;

using std::chrono::milliseconds;

// How the reply ended, by the status it leaves: a line short enough for the status view.
const char* FinalStatus(WhoisLookup::End end)
{
	switch (end) {
		case WhoisLookup::End::Stalled:
			return "The server stopped answering\n";
		case WhoisLookup::End::CutOff:
			return "Connection failed mid-reply\n";
		case WhoisLookup::End::NotSent:
			return "Unable to send the query\n";
		default:
			return "";
	}
}

// A receive interrupted because the lookup is stopped ends the reply as a close by the
// server does. So does an error before the first byte: a server that closes at once,
// without reading the request, resets the connection.
WhoisLookup::End EndOfReply(ssize_t received, int error, bool anyReceived)
{
	if (received < 0 && (error == EAGAIN || error == EWOULDBLOCK))
		return WhoisLookup::End::Stalled;
	if (received < 0 && error != EINTR && anyReceived)
		return WhoisLookup::End::CutOff;
	return WhoisLookup::End::Ended;
}

// A call that failed with EINTR for another reason than a stop (a stop and continue of
// the process, a debugger attaching) is to be made again.
bool Interrupted(ssize_t result, const LookupSink& sink)
{
	return result < 0 && errno == EINTR && !sink.stopping();
}

enum class Connection { Made, Failed, Abandoned };

// An interrupted connect goes on in the background: wait for it, within the same time.
Connection Connect(int socket, const sockaddr_storage& address, socklen_t size,
	milliseconds timeout, const LookupSink& sink)
{
	auto deadline = std::chrono::steady_clock::now() + timeout;
	int result = connect(socket, reinterpret_cast<const sockaddr*>(&address), size);
	while (Interrupted(result, sink)) {
		auto left =
			std::chrono::duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now());
		result = finishconnect(socket, int(std::max<int64_t>(left.count(), 0)));
	}
	if (result == 0)
		return Connection::Made;
	return errno == EINTR ? Connection::Abandoned : Connection::Failed;
}

ssize_t Receive(int socket, char* buffer, const LookupSink& sink)
{
	ssize_t received;
	do
		received = recv(socket, buffer, kChunkSize, 0);
	while (Interrupted(received, sink));
	return received;
}

void SetTimeout(int socket, int option, milliseconds timeout)
{
	timeval value = {time_t(timeout.count() / 1000), suseconds_t(timeout.count() % 1000 * 1000)};
	setsockopt(socket, SOL_SOCKET, option, &value, sizeof value);
}

// Sends "query\r\n" in one call, or more after an interruption; true once all of it is
// handed over. The chunk buffer serves when the request fits in it; a longer query gets
// a buffer of its own. A peer that has gone gives an error, never SIGPIPE.
bool SendRequest(int socket, const std::string& query, char* chunkBuffer, size_t chunkBufferSize,
	const LookupSink& sink)
{
	size_t length = query.size() + 2;
	std::vector<char> ownBuffer;
	char* request = chunkBuffer;
	if (length + 1 > chunkBufferSize) {
		ownBuffer.resize(length + 1);
		request = ownBuffer.data();
	}
	std::memcpy(request, query.data(), query.size());
	std::memcpy(request + query.size(), "\r\n", 3);
	for (size_t sent = 0; sent < length;) {
		ssize_t n = send(socket, request + sent, length - sent, MSG_NOSIGNAL);
		if (n > 0)
			sent += size_t(n);
		else if (!Interrupted(n, sink))
			return false;
	}
	return true;
}

// Passes each chunk on as it arrives, until the reply ends or the lookup is stopped.
WhoisLookup::End ReceiveReply(int socket, char* buffer, const LookupSink& sink)
{
	for (bool anyReceived = false;; anyReceived = true) {
		ssize_t received = Receive(socket, buffer, sink);
		if (received <= 0)
			return EndOfReply(received, errno, anyReceived);
		buffer[received] = '\0';
		// The chunk goes on by its length, not as a text: a NUL in it hides nothing.
		sink.received(buffer, size_t(received));
		if (sink.stopping())
			return WhoisLookup::End::Ended;
	}
}

// Ends a lookup at a failed step: the sink says why (and may end the process there).
WhoisLookup::End Fail(const LookupSink& sink, const char* text)
{
	sink.failed(text);
	return WhoisLookup::End::Failed;
}

// The steps one address of the server went through, in order.
enum class Step { Open, Bind, Connect, Connected };

struct Attempt {
	int socket = -1;  // connected, once the last step is Connected
	Step reached = Step::Open;
	bool abandoned = false;  // the lookup was stopped meanwhile
};

void SetPort(sockaddr_storage& address, uint16 port)
{
	if (address.ss_family == AF_INET6)
		reinterpret_cast<sockaddr_in6&>(address).sin6_port = NetworkOrder(port);
	else
		reinterpret_cast<sockaddr_in&>(address).sin_port = NetworkOrder(port);
}

// The steps of the exchange up to the connection, for one address. The first address
// announces them as a single address would; later ones start the status afresh.
Attempt TryAddress(const addrinfo& host, bool first, uint16 port, milliseconds timeout,
	const LookupSink& sink)
{
	Attempt attempt;
	if (first)
		sink.addStatus("Opening socket\n");
	else
		sink.setStatus("Opening socket\n");
	// Close-on-exec: a program started meanwhile (by the file chooser, say) never holds
	// the connection open.
	int sd = socket(host.ai_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
	if (sd < 0)
		return attempt;

	sockaddr_storage address;
	socklen_t size = std::min<socklen_t>(host.ai_addrlen, sizeof address);
	std::memset(&address, 0, sizeof address);
	address.ss_family = sa_family_t(host.ai_family);
	attempt.reached = Step::Bind;
	sink.setStatus("Binding socket\n");
	if (bind(sd, reinterpret_cast<sockaddr*>(&address), size) < 0) {
		closesocket(sd);
		return attempt;
	}

	std::memcpy(&address, host.ai_addr, size);
	SetPort(address, port);
	attempt.reached = Step::Connect;
	sink.setStatus("Connecting socket\n");
	SetTimeout(sd, SO_SNDTIMEO, timeout);
	Connection connection = Connect(sd, address, size, timeout, sink);
	if (connection == Connection::Made) {
		attempt.reached = Step::Connected;
		attempt.socket = sd;
		return attempt;
	}
	closesocket(sd);
	attempt.abandoned = connection == Connection::Abandoned;
	return attempt;
}

// Every address failed: the status and the alert of the furthest step any reached.
WhoisLookup::End FailAt(Step furthest, Step last, const LookupSink& sink)
{
	static const struct {
		const char* status;
		const char* alert;
	} kFailures[] = {
		{"Resolving host name...\nOpening socket\n", "Unable to open socket!"},
		{"Binding socket\n", "Unable to bind socket!"},
		{"Connecting socket\n", "Unable to connect to remote socket!"},
	};
	const auto& failure = kFailures[int(furthest)];
	if (furthest != last)
		sink.setStatus(failure.status);
	return Fail(sink, failure.alert);
}

}  // namespace

WhoisLookup::End WhoisLookup::Run(const std::string& server, const Query& query,
	const LookupSink& sink) const
{
	sink.setStatus("Resolving host name...\n");
	addrinfo* hosts = nullptr;
	if (resolvehost(server.c_str(), &hosts, sink.stopping) != 0) {
		if (sink.stopping())
			return End::Ended;
		return Fail(sink, "Unable to resolve host name!");
	}
	std::unique_ptr<addrinfo, void (*)(addrinfo*)> owned(hosts, freeaddrinfo);

	Attempt attempt;
	Step furthest = Step::Open;
	for (const addrinfo* host = hosts; host != nullptr; host = host->ai_next) {
		attempt = TryAddress(*host, host == hosts, port, timeouts.connect, sink);
		if (attempt.reached == Step::Connected)
			return Exchange(attempt.socket, query, sink);
		// Stopped while connecting: it just ends.
		if (attempt.abandoned || sink.stopping())
			return End::Ended;
		furthest = std::max(furthest, attempt.reached);
	}
	return FailAt(furthest, attempt.reached, sink);
}

WhoisLookup::End WhoisLookup::Exchange(int sd, const Query& query, const LookupSink& sink) const
{
	char buffer[kChunkSize + 1];
	End end = End::Ended;
	// A request that did not go out can have no reply: nothing is waited for.
	if (SendRequest(sd, query(), buffer, sizeof buffer, sink)) {
		sink.setStatus("Receiving data...");
		SetTimeout(sd, SO_RCVTIMEO, timeouts.reply);
		end = ReceiveReply(sd, buffer, sink);
	} else if (!sink.stopping()) {
		end = End::NotSent;
	}

	sink.setStatus("Closing socket\n");
	closesocket(sd);
	sink.setStatus(FinalStatus(end));
	return end;
}
