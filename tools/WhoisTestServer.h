// A WHOIS server for tests and benchmarks, on loopback. It records each request's
// bytes and plays a script for every connection: chunks with delays, then a close, a
// reset or silence.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct ReplyChunk {
	std::string bytes;
	int delayMs = 0;  // before this chunk is sent
};

struct ReplyScript {
	enum class Ending { Close, Reset, Hang };

	std::vector<ReplyChunk> chunks;
	Ending ending = Ending::Close;
	bool readRequest = true;  // wait for the request (up to CR LF) before replying

	static ReplyScript Whole(const std::string& reply);
	// The reply cut into pieces of `size` bytes, each after `delayMs`.
	static ReplyScript Chunked(const std::string& reply, size_t size, int delayMs = 0);
	static ReplyScript CloseAtOnce();
	static ReplyScript Silent();
};

class WhoisTestServer {
public:
	// Port 0: one the system picks.
	explicit WhoisTestServer(uint16_t port = 43, const char* address = "127.0.0.1");
	~WhoisTestServer();
	WhoisTestServer(const WhoisTestServer&) = delete;
	WhoisTestServer& operator=(const WhoisTestServer&) = delete;

	// False (with the reason in Error()) when the port can't be had.
	bool Start();
	// Starts with the queue of connection requests full, so that the kernel drops new
	// ones and connecting waits as it does to a slow host, until OpenQueue; a request
	// the client's kernel sends again after that (within a second) is accepted.
	bool StartHeld();
	void OpenQueue();
	const std::string& Error() const { return fError; }
	uint16_t Port() const { return fPort; }

	void Play(const ReplyScript& script);
	std::vector<std::string> Requests() const;
	// Waits until `count` requests were recorded.
	bool WaitForRequests(size_t count, int timeoutMs = 10000) const;
	int Connections() const { return fConnections; }
	// Reply bytes the system took from the server, over all connections.
	uint64_t BytesSent() const { return fBytesSent; }

private:
	bool Listen(int backlog);
	void AcceptLoop();
	void Serve(int client);
	bool Pause(int ms);  // false when the server stops

	uint16_t fPort;
	std::string fAddress;
	std::string fError;
	int fListener = -1;
	int fFiller = -1;  // the connection that fills the queue while held
	int fStopPipe[2] = {-1, -1};
	std::atomic<bool> fStopping{false};
	std::atomic<int> fConnections{0};
	std::atomic<uint64_t> fBytesSent{0};
	std::thread fAcceptThread;
	std::vector<std::thread> fClients;

	mutable std::mutex fMutex;
	mutable std::condition_variable fChanged;
	ReplyScript fScript;
	std::vector<std::string> fRequests;
};

// The bytes of a file, or empty.
std::string ReadFileBytes(const std::string& path);

// A listener on port 43 of `address` whose queue is full, so that the kernel drops
// further connection requests and connecting hangs as it does to a host that is gone.
// Its descriptor, or -1 when the port can't be had.
int ListenWithoutAccepting(const char* address);
