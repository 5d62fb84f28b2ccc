/*
 * Plays scripted replies to WHOIS clients: one thread accepts connections and starts a thread for
 * each, which records the request and sends the script. The script and the list of requests are
 * shared under one mutex, and a condition variable wakes a caller waiting for requests. A pipe
 * that becomes readable at the end interrupts the waits in poll. Start() accepts at once, while
 * StartHeld() leaves clients hanging on a full queue until OpenQueue(). Two free functions read a
 * file and set up such a full queue on port 43.
 */
#include "WhoisTestServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>

ReplyScript ReplyScript::Whole(const std::string& reply)
{
	ReplyScript script;
	script.chunks.push_back({reply, 0});
	return script;
}

ReplyScript ReplyScript::Chunked(const std::string& reply, size_t size, int delayMs)
{
	ReplyScript script;
	// The size must be above 0 for the loop to advance. substr shortens the last piece by itself,
	// and an empty reply gives no chunks.
	for (size_t at = 0; at < reply.size(); at += size)
		script.chunks.push_back({reply.substr(at, size), delayMs});
	return script;
}

ReplyScript ReplyScript::CloseAtOnce()
{
	ReplyScript script;
	script.readRequest = false;
	return script;
}

ReplyScript ReplyScript::Silent()
{
	ReplyScript script;
	script.ending = Ending::Hang;
	return script;
}

WhoisTestServer::WhoisTestServer(uint16_t port, const char* address)
	: fPort(port), fAddress(address)
{
}

WhoisTestServer::~WhoisTestServer()
{
	// The flag is set before the byte is written, so a woken thread sees it. The byte is never
	// read, which keeps the pipe readable for all the threads.
	fStopping = true;
	if (fStopPipe[1] >= 0)
		(void)!write(fStopPipe[1], "x", 1);
	// The accept thread goes first, since it adds to fClients; the descriptors are closed once no
	// thread uses them.
	if (fAcceptThread.joinable())
		fAcceptThread.join();
	for (std::thread& client : fClients)
		client.join();
	for (int fd : {fListener, fFiller, fStopPipe[0], fStopPipe[1]}) {
		if (fd >= 0)
			close(fd);
	}
}

bool WhoisTestServer::Start()
{
	if (!Listen(64))
		return false;
	fAcceptThread = std::thread([this] { AcceptLoop(); });
	return true;
}

bool WhoisTestServer::StartHeld()
{
	if (!Listen(0))
		return false;
	// With a backlog of 0 Linux queues one connection. This one takes the place, and later
	// connects get no answer.
	fFiller = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
	sockaddr_in address = {};
	socklen_t size = sizeof address;
	getsockname(fListener, reinterpret_cast<sockaddr*>(&address), &size);
	if (connect(fFiller, reinterpret_cast<sockaddr*>(&address), size) != 0) {
		fError = std::string("cannot fill the queue: ") + std::strerror(errno);
		return false;
	}
	return true;
}

void WhoisTestServer::OpenQueue()
{
	// Takes the filler out of the queue; the second listen() then raises the backlog of the same
	// socket, so the port stays the same.
	close(accept4(fListener, nullptr, nullptr, SOCK_CLOEXEC));
	close(fFiller);
	fFiller = -1;
	listen(fListener, 64);
	fAcceptThread = std::thread([this] { AcceptLoop(); });
}

bool WhoisTestServer::Listen(int backlog)
{
	if (pipe2(fStopPipe, O_CLOEXEC) != 0) {
		fError = std::strerror(errno);
		return false;
	}
	// An IPv4 or an IPv6 address.
	sockaddr_storage address = {};
	socklen_t size = sizeof(sockaddr_in);
	auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
	auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
	if (inet_pton(AF_INET6, fAddress.c_str(), &v6->sin6_addr) == 1) {
		v6->sin6_family = AF_INET6;
		v6->sin6_port = htons(fPort);
		size = sizeof(sockaddr_in6);
	} else {
		v4->sin_family = AF_INET;
		v4->sin_port = htons(fPort);
		inet_pton(AF_INET, fAddress.c_str(), &v4->sin_addr);
	}
	fListener = socket(address.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
	int yes = 1;
	// Lets a fixed port be bound again while old connections on it are in TIME_WAIT.
	setsockopt(fListener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
	if (bind(fListener, reinterpret_cast<sockaddr*>(&address), size) != 0
		|| listen(fListener, backlog) != 0) {
		fError = "cannot listen on " + fAddress + " port " + std::to_string(fPort) + ": "
			+ std::strerror(errno);
		return false;
	}
	getsockname(fListener, reinterpret_cast<sockaddr*>(&address), &size);
	// The one given to port 0.
	fPort = ntohs(address.ss_family == AF_INET6 ? v6->sin6_port : v4->sin_port);
	return true;
}

void WhoisTestServer::Play(const ReplyScript& script)
{
	std::lock_guard<std::mutex> guard(fMutex);
	fScript = script;
}

std::vector<std::string> WhoisTestServer::Requests() const
{
	std::lock_guard<std::mutex> guard(fMutex);
	return fRequests;
}

bool WhoisTestServer::WaitForRequests(size_t count, int timeoutMs) const
{
	std::unique_lock<std::mutex> guard(fMutex);
	// The condition is tested before the first wait, so requests recorded earlier count.
	return fChanged.wait_for(guard, std::chrono::milliseconds(timeoutMs),
		[&] { return fRequests.size() >= count; });
}

void WhoisTestServer::AcceptLoop()
{
	for (;;) {
		pollfd fds[2] = {{fListener, POLLIN, 0}, {fStopPipe[0], POLLIN, 0}};
		// After EINTR revents is still zero, so the check below leads back to poll.
		if (poll(fds, 2, -1) < 0 && errno != EINTR)
			return;
		if (fStopping)
			return;
		if ((fds[0].revents & POLLIN) == 0)
			continue;
		int client = accept4(fListener, nullptr, nullptr, SOCK_CLOEXEC);
		if (client < 0)
			continue;
		fConnections++;
		fClients.emplace_back([this, client] { Serve(client); });
	}
}

bool WhoisTestServer::Pause(int ms)
{
	// A sleep that the stop pipe cuts short.
	pollfd stop = {fStopPipe[0], POLLIN, 0};
	poll(&stop, 1, ms);
	return !fStopping;
}

void WhoisTestServer::Serve(int client)
{
	ReplyScript script;
	{
		std::lock_guard<std::mutex> guard(fMutex);
		// A copy, so that Play() affects later connections only and the mutex is not held while
		// sending.
		script = fScript;
	}
	int yes = 1;
	setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);

	if (script.readRequest) {
		std::string request;
		char buffer[4096];
		// A request can come in parts, so reading goes on to CR LF. Five seconds of silence, a
		// close or a stop ends it too, and what came is recorded even if incomplete.
		while (request.size() < 2 || request.compare(request.size() - 2, 2, "\r\n") != 0) {
			pollfd fds[2] = {{client, POLLIN, 0}, {fStopPipe[0], POLLIN, 0}};
			if (poll(fds, 2, 5000) <= 0 || fStopping)
				break;
			ssize_t got = recv(client, buffer, sizeof buffer, 0);
			if (got <= 0)
				break;
			request.append(buffer, size_t(got));
		}
		std::lock_guard<std::mutex> guard(fMutex);
		fRequests.push_back(request);
		fChanged.notify_all();
	}

	for (const ReplyChunk& chunk : script.chunks) {
		if (chunk.delayMs > 0 && !Pause(chunk.delayMs))
			break;
		// With MSG_NOSIGNAL a client that has gone makes send() fail instead of ending the process
		// with SIGPIPE.
		ssize_t sent = send(client, chunk.bytes.data(), chunk.bytes.size(), MSG_NOSIGNAL);
		if (sent > 0)
			fBytesSent += uint64_t(sent);
	}

	if (script.ending == ReplyScript::Ending::Hang) {
		while (Pause(1000)) {
		}
	} else if (script.ending == ReplyScript::Ending::Reset) {
		// Linger on with zero seconds makes close() send a reset instead of an orderly end.
		linger reset = {1, 0};
		setsockopt(client, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
	}
	close(client);
}

std::string ReadFileBytes(const std::string& path)
{
	std::ifstream file(path, std::ios::binary);
	std::ostringstream bytes;
	bytes << file.rdbuf();
	return bytes.str();
}

// The caller owns the returned descriptor; -1 means that the address or port could not be taken.
int ListenWithoutAccepting(const char* address)
{
	int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
	sockaddr_in where = {};
	where.sin_family = AF_INET;
	where.sin_port = htons(43);
	inet_pton(AF_INET, address, &where.sin_addr);
	if (bind(listener, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0
		|| listen(listener, 0) != 0) {
		close(listener);
		return -1;
	}
	for (int i = 0; i < 4; i++) {
		// Non-blocking, since connects beyond the queue's room would otherwise wait.
		int filler = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
		connect(filler, reinterpret_cast<sockaddr*>(&where), sizeof where);
	}
	// Gives the connects time to settle in the queue before the caller relies on it being full.
	std::this_thread::sleep_for(std::chrono::milliseconds(200));
	return listener;
}
