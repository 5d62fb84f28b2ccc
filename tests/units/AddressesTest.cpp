// Server names of either family and of several addresses, against the WHOIS test server.
// Names of our own come from a private /etc/hosts: such a test runs again in a mount
// namespace of its own (as root, which the loopback port tests need anyway).
#include <arpa/inet.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <thread>

#include "PrivateEtc.h"
#include "WhoisTestServer.h"
#include "lookup/WhoisLookup.h"

namespace {

using std::chrono::milliseconds;

struct Recording {
	std::vector<std::string> statuses;
	std::string status, reply;
	std::vector<std::string> failures;
	std::atomic<bool> stop{false};

	LookupSink Sink()
	{
		LookupSink sink;
		sink.setStatus = [this](const char* text) { statuses.push_back(status = text); };
		sink.addStatus = [this](const char* text) { statuses.push_back(status += text); };
		sink.received = [this](const char* bytes, size_t length) { reply.append(bytes, length); };
		sink.failed = [this](const char* text) { failures.push_back(text); };
		sink.stopping = [this] { return stop.load(); };
		return sink;
	}
};

WhoisLookup LookupAt(uint16_t port)
{
	WhoisLookup lookup;
	lookup.port = port;
	lookup.timeouts.connect = milliseconds(2000);
	lookup.timeouts.reply = milliseconds(2000);
	return lookup;
}

WhoisLookup::End LookUp(const WhoisLookup& lookup, const std::string& host, Recording& recording)
{
	return lookup.Run(
		host, [] { return std::string("example.com"); }, recording.Sink());
}

struct LiteralCase {
	const char* name;
	const char* listen;  // the test server's address, and the server name given
};

class AddressLiteral : public testing::TestWithParam<LiteralCase> {};

TEST_P(AddressLiteral, ReachesTheServerWithTheSpecifiedSteps)
{
	WhoisTestServer server(0, GetParam().listen);
	ASSERT_TRUE(server.Start()) << server.Error();
	server.Play(ReplyScript::Whole("answer\n"));
	Recording recording;
	EXPECT_EQ(LookUp(LookupAt(server.Port()), GetParam().listen, recording),
		WhoisLookup::End::Ended);
	EXPECT_EQ(recording.reply, "answer\n");
	EXPECT_TRUE(recording.failures.empty());
	std::vector<std::string> steps = {"Resolving host name...\n",
		"Resolving host name...\nOpening socket\n", "Binding socket\n", "Connecting socket\n",
		"Receiving data...", "Closing socket\n", ""};
	EXPECT_EQ(recording.statuses, steps);
}

INSTANTIATE_TEST_SUITE_P(Families, AddressLiteral,
	testing::Values(LiteralCase{"IPv4", "127.0.0.1"}, LiteralCase{"IPv6", "::1"}),
	[](const testing::TestParamInfo<LiteralCase>& info) { return info.param.name; });

// ::1 comes first (the resolver prefers it); the server listens on IPv4 only.
const char* const kTwoAddresses = "::1 two.zembrik.test\n127.0.0.1 two.zembrik.test\n";

TEST(SeveralAddresses, ARefusingAddressGivesWayToTheNext)
{
	WhoisTestServer server(0, "127.0.0.1");
	ASSERT_TRUE(server.Start()) << server.Error();
	if (!InsidePrivateEtc(kTwoAddresses, ""))
		return;
	server.Play(ReplyScript::Whole("second address\n"));
	Recording recording;
	EXPECT_EQ(LookUp(LookupAt(server.Port()), "two.zembrik.test", recording),
		WhoisLookup::End::Ended);
	EXPECT_EQ(recording.reply, "second address\n");
	EXPECT_TRUE(recording.failures.empty());
	std::vector<std::string> steps = {"Resolving host name...\n",
		"Resolving host name...\nOpening socket\n", "Binding socket\n", "Connecting socket\n",
		"Opening socket\n", "Binding socket\n", "Connecting socket\n", "Receiving data...",
		"Closing socket\n", ""};
	EXPECT_EQ(recording.statuses, steps);
}

TEST(SeveralAddresses, OneAlertOnceEveryAddressRefuses)
{
	if (!InsidePrivateEtc(kTwoAddresses, ""))
		return;
	uint16_t port;
	{
		WhoisTestServer gone(0, "127.0.0.1");  // only to have a port nobody listens on
		ASSERT_TRUE(gone.Start()) << gone.Error();
		port = gone.Port();
	}
	Recording recording;
	EXPECT_EQ(LookUp(LookupAt(port), "two.zembrik.test", recording), WhoisLookup::End::Failed);
	EXPECT_EQ(recording.failures, std::vector<std::string>{"Unable to connect to remote socket!"});
	EXPECT_EQ(recording.status, "Connecting socket\n");
}

const char* const kSilentResolver = "nameserver 127.0.0.1\noptions timeout:30 attempts:5\n";

void Nothing(int)
{
}

// A name server that never answers: the lookup is stopped while it waits.
TEST(Resolving, AStopGivesUpTheWaitForTheNameServer)
{
	if (!InsidePrivateEtc("", kSilentResolver))
		return;
	int silent = SilentNameServer();
	ASSERT_GE(silent, 0);

	struct sigaction action = {};
	action.sa_handler = Nothing;
	sigaction(SIGUSR1, &action, nullptr);  // no SA_RESTART: the wait fails with EINTR
	Recording recording;
	pthread_t lookupThread = pthread_self();
	std::atomic<bool> done{false};
	std::thread stopper([&] {
		recording.stop = true;
		while (!done) {
			pthread_kill(lookupThread, SIGUSR1);
			std::this_thread::sleep_for(milliseconds(20));
		}
	});
	WhoisLookup::End end = LookUp(LookupAt(43), "slow.zembrik.test", recording);
	done = true;
	stopper.join();
	close(silent);
	EXPECT_EQ(end, WhoisLookup::End::Ended);
	EXPECT_TRUE(recording.failures.empty()) << recording.failures[0];
	EXPECT_EQ(recording.status, "Resolving host name...\n");
}

}  // namespace
