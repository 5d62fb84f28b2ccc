// whois-test-server: the project's WHOIS test server as a command, for the screenshot
// script, the end-to-end tests and the benchmarks. Runs until it is killed.
//
//   whois-test-server [--port N] [--reply FILE | --text TEXT | --size BYTES]
//                     [--chunk BYTES] [--delay MS] [--drip MS] [--silent] [--reset]
//
// --drip MS sends the reply one byte every MS milliseconds (--chunk 1 --delay MS);
// --silent reads the request and then holds the connection open, sending nothing.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "WhoisTestServer.h"

namespace {

std::string Filler(size_t size)
{
	std::string reply;
	reply.reserve(size);
	while (reply.size() < size) {
		char line[64];
		std::snprintf(line, sizeof line, "line %07zu: route 192.0.2.0/24 origin AS64496\n",
			reply.size());
		reply += line;
	}
	reply.resize(size);
	return reply;
}

}  // namespace

int main(int argc, char** argv)
{
	uint16_t port = 43;
	std::string reply = "% Zembrik test server\nstatus: ok\n";
	size_t chunk = 0;
	int delay = 0;
	bool silent = false, reset = false;
	for (int i = 1; i < argc; i++) {
		std::string option = argv[i];
		const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
		if (option == "--silent")
			silent = true;
		else if (option == "--reset")
			reset = true;
		else if (value == nullptr) {
			std::fprintf(stderr, "whois-test-server: %s needs a value\n", option.c_str());
			return 2;
		} else if (option == "--port")
			port = uint16_t(std::atoi(value)), i++;
		else if (option == "--reply")
			reply = ReadFileBytes(value), i++;
		else if (option == "--text")
			reply = value, i++;
		else if (option == "--size")
			reply = Filler(size_t(std::atol(value))), i++;
		else if (option == "--chunk")
			chunk = size_t(std::atol(value)), i++;
		else if (option == "--delay")
			delay = std::atoi(value), i++;
		else if (option == "--drip")
			chunk = 1, delay = std::atoi(value), i++;
		else {
			std::fprintf(stderr, "whois-test-server: unknown option %s\n", option.c_str());
			return 2;
		}
	}
	ReplyScript script =
		chunk > 0 ? ReplyScript::Chunked(reply, chunk, delay) : ReplyScript::Whole(reply);
	if (silent)
		script = ReplyScript::Silent();
	if (reset)
		script.ending = ReplyScript::Ending::Reset;

	WhoisTestServer server(port);
	if (!server.Start()) {
		std::fprintf(stderr, "whois-test-server: %s\n", server.Error().c_str());
		return 1;
	}
	server.Play(script);
	std::printf("listening on 127.0.0.1 port %u\n", port);
	std::fflush(stdout);
	sigset_t signals;
	sigemptyset(&signals);
	sigaddset(&signals, SIGTERM);
	sigaddset(&signals, SIGINT);
	sigprocmask(SIG_BLOCK, &signals, nullptr);
	int received = 0;
	sigwait(&signals, &received);
	return 0;
}
