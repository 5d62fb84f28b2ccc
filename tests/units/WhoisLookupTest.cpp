// The lookup without a window or a display, against the WHOIS test server on a port of
// the system's choosing.
#include <arpa/inet.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "WhoisTestServer.h"
#include "lookup/LookupTestHooks.h"
#include "lookup/NetworkOrder.h"
#include "lookup/WhoisLookup.h"

namespace {

using std::chrono::milliseconds;

// Keeps what a status view and a response view would show, and every status text.
struct Recording {
	std::vector<std::string> statuses;
	std::string reply;
	std::vector<std::string> failures;
	bool stopOnceReceived = false;
	// The text now on view: setStatus replaces it and addStatus appends to it, and both store a
	// copy of the whole in statuses.
	std::string status;

	LookupSink Sink()
	{
		// The callbacks hold this, so the Recording must stay where it is while the sink is in
		// use.
		LookupSink sink;
		sink.setStatus = [this](const char* text) {
			status = text;
			statuses.push_back(status);
		};
		sink.addStatus = [this](const char* text) {
			status += text;
			statuses.push_back(status);
		};
		sink.received = [this](const char* bytes, size_t length) { reply.append(bytes, length); };
		sink.failed = [this](const char* text) { failures.push_back(text); };
		// Turns true only after the first bytes, so the lookup still connects and sends its query
		// before it stops.
		sink.stopping = [this] { return stopOnceReceived && !reply.empty(); };
		return sink;
	}
};

// "Opening socket" is added to the text before it while the other steps replace it, hence the
// joined second entry.
const std::vector<std::string> kSteps = {"Resolving host name...\n",
	"Resolving host name...\nOpening socket\n", "Binding socket\n", "Connecting socket\n"};

std::vector<std::string> StepsThen(std::vector<std::string> more)
{
	std::vector<std::string> texts = kSteps;
	texts.insert(texts.end(), more.begin(), more.end());
	return texts;
}

class Lookup : public testing::Test {
protected:
	void SetUp() override
	{
		// The port must be read after Start(), which replaces 0 by the real one. A failed ASSERT
		// here skips the test body.
		ASSERT_TRUE(server.Start()) << server.Error();
		lookup.port = server.Port();
		// Short, so that the cases that wait for a time-out take about half a second.
		lookup.timeouts.connect = milliseconds(500);
		lookup.timeouts.reply = milliseconds(500);
	}

	WhoisLookup::End Run(const std::string& query, const std::string& host = "127.0.0.1")
	{
		return lookup.Run(
			host, [query] { return query; }, sink.Sink());
	}

	WhoisTestServer server{0};
	WhoisLookup lookup;
	Recording sink;
};

ReplyScript Pieces(std::vector<std::string> pieces, ReplyScript::Ending ending)
{
	ReplyScript script;
	// The 20 ms pass before each piece is sent, which keeps it apart from the one before.
	for (std::string& piece : pieces)
		script.chunks.push_back({std::move(piece), 20});
	script.ending = ending;
	return script;
}

}  // namespace

TEST_F(Lookup, SendsTheQueryAndPassesTheReplyOnStepByStep)
{
	std::string reply(200, 'r');
	// Sent as 70, 70 and 60 bytes. The statuses below hold "Receiving data..." once, not once for
	// each piece.
	server.Play(ReplyScript::Chunked(reply, 70));
	EXPECT_EQ(Run("example.com"), WhoisLookup::End::Ended);
	ASSERT_TRUE(server.WaitForRequests(1));
	EXPECT_EQ(server.Requests()[0], "example.com\r\n");
	EXPECT_EQ(sink.reply, reply);
	EXPECT_EQ(sink.statuses, StepsThen({"Receiving data...", "Closing socket\n", ""}));
	EXPECT_TRUE(sink.failures.empty());
}

TEST_F(Lookup, TheQueryIsReadOnceConnected)
{
	server.Play(ReplyScript::Whole("ok\n"));
	int reads = 0;
	std::string statusWhenRead;
	lookup.Run(
		"127.0.0.1",
		[&] {
			reads++;
			// The last status at the moment of reading tells how far the lookup had come; a query
			// read before the connect would record an earlier step.
			statusWhenRead = sink.statuses.back();
			return std::string("late");
		},
		sink.Sink());
	EXPECT_EQ(reads, 1);
	EXPECT_EQ(statusWhenRead, "Connecting socket\n");
	ASSERT_TRUE(server.WaitForRequests(1));
	EXPECT_EQ(server.Requests()[0], "late\r\n");
}

namespace {

struct EndingCase {
	const char* name;
	ReplyScript script;
	WhoisLookup::End end;
	std::string reply;
	std::string status;  // at the end
};

// GoogleTest finds this by argument-dependent lookup and prints the name for a failed case;
// otherwise it would dump the bytes of the struct.
void PrintTo(const EndingCase& c, std::ostream* os)
{
	*os << c.name;
}

class Endings : public Lookup, public testing::WithParamInterface<EndingCase> {};

}  // namespace

TEST_P(Endings, LeaveTheirStatusAndWhatArrived)
{
	server.Play(GetParam().script);
	EXPECT_EQ(Run("example.com"), GetParam().end);
	EXPECT_EQ(sink.reply, GetParam().reply);
	// An ordinary end clears the status, so "" belongs to CloseAtOnce alone and the other rows
	// keep their message. What arrived before a stall or a reset has still been passed on.
	EXPECT_EQ(sink.statuses.back(), GetParam().status);
	EXPECT_TRUE(sink.failures.empty());
}

// The lambda names each test after its row, so the names must be unique and without spaces.
INSTANTIATE_TEST_SUITE_P(Replies, Endings,
	testing::Values(EndingCase{"CloseAtOnce", ReplyScript::CloseAtOnce(), WhoisLookup::End::Ended,
						"", ""},
		EndingCase{"SilentServer", ReplyScript::Silent(), WhoisLookup::End::Stalled, "",
			"The server stopped answering\n"},
		EndingCase{"StallMidReply", Pieces({"part\n"}, ReplyScript::Ending::Hang),
			WhoisLookup::End::Stalled, "part\n", "The server stopped answering\n"},
		EndingCase{"ResetMidReply", Pieces({"part\n"}, ReplyScript::Ending::Reset),
			WhoisLookup::End::CutOff, "part\n", "Connection failed mid-reply\n"}),
	[](const testing::TestParamInfo<EndingCase>& info) { return info.param.name; });

namespace {

struct FailureCase {
	const char* name;
	const char* host;
	const char* status;  // while the failure is told
	const char* failure;
};

void PrintTo(const FailureCase& c, std::ostream* os)
{
	*os << c.name;
}

class FailingStep : public Lookup, public testing::WithParamInterface<FailureCase> {};

}  // namespace

TEST_P(FailingStep, IsToldOnceAndEndsTheLookup)
{
	EXPECT_EQ(Run("example.com", GetParam().host), WhoisLookup::End::Failed);
	// Comparing with a list of one checks both the text and that it was told once.
	EXPECT_EQ(sink.failures, std::vector<std::string>{GetParam().failure});
	EXPECT_EQ(sink.statuses.back(), GetParam().status);
	// Neither row gets as far as a connection to the test server.
	EXPECT_EQ(server.Connections(), 0);
}

INSTANTIATE_TEST_SUITE_P(Steps, FailingStep,
	testing::Values(FailureCase{"Resolve", "no..such.invalid", "Resolving host name...\n",
						"Unable to resolve host name!"},
		// The test server listens on 127.0.0.1 only.
		FailureCase{"ConnectRefused", "127.0.0.3", "Connecting socket\n",
			"Unable to connect to remote socket!"}),
	[](const testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

TEST(LookupConnect, GivesUpAfterItsTimeout)
{
	WhoisTestServer held(0);
	// StartHeld() fills the queue of a server that does not accept, so this connect is neither
	// taken nor refused and only the time-out ends it.
	ASSERT_TRUE(held.StartHeld()) << held.Error();
	WhoisLookup lookup;
	lookup.port = held.Port();
	lookup.timeouts.connect = milliseconds(300);
	Recording sink;
	auto start = std::chrono::steady_clock::now();
	EXPECT_EQ(lookup.Run(
				  "127.0.0.1", [] { return "example.com"; }, sink.Sink()),
		WhoisLookup::End::Failed);
	// A lower bound only, as a busy machine may take longer.
	EXPECT_GE(std::chrono::steady_clock::now() - start, milliseconds(300));
	EXPECT_EQ(sink.failures, std::vector<std::string>{"Unable to connect to remote socket!"});
	EXPECT_EQ(sink.statuses.back(), "Connecting socket\n");
}

namespace {

// More than the system's buffers on both ends of a loopback connection take, so that
// sending it waits for the server to read.
const std::string kHugeQuery(64u << 20, 'q');

struct UnsentCase {
	const char* name;
	ReplyScript::Ending ending;
};

void PrintTo(const UnsentCase& c, std::ostream* os)
{
	*os << c.name;
}

class UnsentRequest : public Lookup, public testing::WithParamInterface<UnsentCase> {};

}  // namespace

// A server that never reads: the request is given up after the connect time-out; one
// that resets the connection: sending fails. Either way no reply is waited for.
TEST_P(UnsentRequest, EndsTheLookupSayingSoWithoutWaitingForAReply)
{
	ReplyScript script;
	script.readRequest = false;
	script.ending = GetParam().ending;
	server.Play(script);
	// An hour, so a lookup that did wait for a reply would hang here instead of passing.
	lookup.timeouts.reply = std::chrono::hours(1);
	EXPECT_EQ(Run(kHugeQuery), WhoisLookup::End::NotSent);
	// No "Receiving data..." stands between the steps and the close.
	EXPECT_EQ(sink.statuses, StepsThen({"Closing socket\n", "Unable to send the query\n"}));
	EXPECT_TRUE(sink.failures.empty());
}

INSTANTIATE_TEST_SUITE_P(Servers, UnsentRequest,
	testing::Values(UnsentCase{"NeverReads", ReplyScript::Ending::Hang},
		UnsentCase{"ResetsAtOnce", ReplyScript::Ending::Reset}),
	[](const testing::TestParamInfo<UnsentCase>& info) { return info.param.name; });

TEST_F(Lookup, AStopEndsTheReplyAfterTheChunkInHand)
{
	server.Play(ReplyScript::Whole(std::string(1000, 'r')));
	sink.stopOnceReceived = true;
	EXPECT_EQ(Run("example.com"), WhoisLookup::End::Ended);
	// The stop takes effect after the first chunk, so 64 of the 1000 bytes arrive, the most the
	// lookup hands on at once. Another chunk size in the lookup changes this number.
	EXPECT_EQ(sink.reply, std::string(64, 'r'));
	// A stop leaves the status cleared, as an ordinary close does.
	EXPECT_EQ(sink.statuses.back(), "");
}

TEST(LookupDefaults, PortFortyThreeTenSecondsToConnectThirtyForEachChunk)
{
	WhoisLookup lookup;
	EXPECT_EQ(lookup.port, 43);
	EXPECT_EQ(lookup.timeouts.connect, std::chrono::seconds(10));
	EXPECT_EQ(lookup.timeouts.reply, std::chrono::seconds(30));
	// What the main window's lookups take unless a test changes it.
	EXPECT_EQ(LookupTestHooks::timeouts.connect, std::chrono::seconds(10));
	EXPECT_EQ(LookupTestHooks::timeouts.reply, std::chrono::seconds(30));
}

TEST(NetworkOrder, PutsTheHighByteFirstAsHtonsDoes)
{
	for (uint16 value : {uint16(0), uint16(43), uint16(0x0102), uint16(0xFF00), uint16(0xFFFF)}) {
		uint16 ordered = NetworkOrder(value);
		EXPECT_EQ(ordered, htons(value)) << value;
		unsigned char bytes[2];
		// Copied out to see the order in memory: 0x0102 must be stored as 1, 2 and 43 as 0, 43,
		// whatever the byte order of the machine.
		std::memcpy(bytes, &ordered, sizeof bytes);
		EXPECT_EQ(bytes[0], value >> 8) << value;
		EXPECT_EQ(bytes[1], value & 0xFF) << value;
	}
}
