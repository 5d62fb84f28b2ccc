/*
 * Runs the timing server as a child and reads its standard output through a pipe, one line per
 * finished connection. The constructor waits for the line "listening", and each Next then takes
 * one line of times. Both go through ReadLine, which keeps unread bytes in fPending between calls.
 */
#include "TimingServer.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <string>
#include <vector>

#include "Clock.h"
#include "Processes.h"

TimingServer::TimingServer(size_t replyBytes, bool shortLines)
{
	int channel[2];
	if (pipe2(channel, O_CLOEXEC) != 0)
		return;
	std::vector<std::string> command = {BENCH_TIMING_SERVER, "--size", std::to_string(replyBytes)};
	if (shortLines)
		command.push_back("--short-lines");
	fPid = Spawn(command, {}, -1, channel[1]);
	// While this process held the write end, reads would not see the end of the output after the
	// server exits.
	close(channel[1]);
	fOutput = channel[0];
	std::string line;
	fListening = fPid > 0 && ReadLine(&line, 5000) && line == "listening";
}

TimingServer::~TimingServer()
{
	Stop(fPid);
	if (fOutput >= 0)
		close(fOutput);
}

bool TimingServer::Next(ServerTiming* timing, int timeoutMs)
{
	std::string line;
	int64_t accepted, request, closed;
	size_t written;
	if (!ReadLine(&line, timeoutMs)
		|| std::sscanf(line.c_str(), "%" SCNd64 " %" SCNd64 " %" SCNd64 " %zu", &accepted, &request,
			   &closed, &written)
			!= 4)
		return false;
	// The server's whole numbers are divided into milliseconds: 2,500,000 becomes 2.5.
	timing->acceptedAt = double(accepted) / 1e6;
	timing->requestAt = double(request) / 1e6;
	timing->closedAt = double(closed) / 1e6;
	timing->written = written;
	return true;
}

bool TimingServer::ReadLine(std::string* line, int timeoutMs)
{
	double deadline = MonotonicMs() + timeoutMs;
	size_t end;
	while ((end = fPending.find('\n')) == std::string::npos) {
		pollfd ready = {fOutput, POLLIN, 0};
		// Worked out anew each turn, so the timeout covers the whole line, not each piece of it.
		int left = int(deadline - MonotonicMs());
		if (fOutput < 0 || left <= 0 || poll(&ready, 1, left) <= 0)
			return false;
		char buffer[512];
		ssize_t got = read(fOutput, buffer, sizeof buffer);
		if (got <= 0)
			return false;
		fPending.append(buffer, size_t(got));
	}
	*line = fPending.substr(0, end);
	// A read can bring several lines; what follows this one stays for the next call.
	fPending.erase(0, end + 1);
	return true;
}
