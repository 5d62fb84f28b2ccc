// The timing server (timing_server.cpp) in a process of its own on 127.0.0.1 port 43,
// answering every lookup with the same number of bytes and timing it from accept to
// the client's close.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

struct ServerTiming {
	double acceptedAt = 0, requestAt = 0, closedAt = 0;  // MonotonicMs
	size_t written = 0;

	double Lookup() const { return closedAt - acceptedAt; }
	double RequestDelay() const { return requestAt - acceptedAt; }
	double Middle() const { return (acceptedAt + closedAt) / 2; }
};

class TimingServer {
public:
	// shortLines: the reply is one letter a line (see timing_server.cpp).
	explicit TimingServer(size_t replyBytes, bool shortLines = false);
	~TimingServer();
	TimingServer(const TimingServer&) = delete;
	TimingServer& operator=(const TimingServer&) = delete;

	bool Listening() const { return fListening; }
	// The times of the next connection to end; false after the timeout.
	bool Next(ServerTiming* timing, int timeoutMs = 120000);

private:
	bool ReadLine(std::string* line, int timeoutMs);

	pid_t fPid = -1;
	int fOutput = -1;
	bool fListening = false;
	std::string fPending;
};
