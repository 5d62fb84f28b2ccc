#include <KitTestAccess.h>
#include "ProgramFixture.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <fstream>

#include "lookup/LookupTestHooks.h"

namespace {

const std::string kReplies = WHOIS_REPLIES_DIR;

class LookupFixture : public ProgramFixture {
protected:
	void SetUp() override
	{
		settings.AddServer("127.0.0.1");
		REQUIRE_SERVER();
		StartProgram();
	}

	// Runs one lookup and returns what went to standard output.
	std::string LookupEcho(const std::string& text)
	{
		CaptureStandardOutput();
		Lookup(text);
		return CapturedStandardOutput();
	}
};

struct RequestCase {
	const char* name;
	size_t queryLength;
};

// A failing case prints its name, not its bytes.
void PrintTo(const RequestCase& c, std::ostream* os)
{
	*os << c.name;
}

class RequestBytes : public LookupFixture, public testing::WithParamInterface<RequestCase> {};

}  // namespace

TEST_P(RequestBytes, AreTheQueryAndCrLfSentWhole)
{
	// Neighbouring letters differ, so a dropped or repeated piece shows in the comparison; the q
	// is only a filler and is overwritten.
	std::string text(GetParam().queryLength, 'q');
	for (size_t i = 0; i < text.size(); i++)
		text[i] = char('a' + i % 26);
	server->Play(ReplyScript::Whole("ok\n"));
	LookupEcho(text);
	ASSERT_TRUE(server->WaitForRequests(1));
	EXPECT_EQ(server->Requests()[0], text + "\r\n");
	EXPECT_EQ(server->Requests()[0].size(), GetParam().queryLength + 2);
}

// With CR LF added the requests are 2, 63, 64, 65 and 10002 bytes long, so three of the cases lie
// just below, at and just above 64.
INSTANTIATE_TEST_SUITE_P(Queries, RequestBytes,
	testing::Values(RequestCase{"Empty", 0}, RequestCase{"FitsTheChunkBuffer", 61},
		RequestCase{"LargestThatFits", 62}, RequestCase{"OneTooLong", 63},
		RequestCase{"VeryLong", 10000}),
	[](const testing::TestParamInfo<RequestCase>& info) { return info.param.name; });

struct ReplyCase {
	const char* name;
	ReplyScript script;
	std::string shown;  // in the response view and on standard output
	// Left empty for a reply that ends normally, since the last status text is then an empty one.
	std::string status = "";  // at the end
};

// A failing case prints its name, not its bytes.
void PrintTo(const ReplyCase& c, std::ostream* os)
{
	*os << c.name;
}

class Replies : public LookupFixture, public testing::WithParamInterface<ReplyCase> {};

TEST_P(Replies, AreShownAndEchoedExactly)
{
	server->Play(GetParam().script);
	std::string echoed = LookupEcho("example.com");
	// Built with the length, because a plain C string would end at the first NUL byte of a reply.
	EXPECT_EQ(std::string(response->Text(), size_t(response->TextLength())), GetParam().shown);
	EXPECT_EQ(echoed, GetParam().shown);
	EXPECT_EQ(statusTexts.Last(), GetParam().status);
	EXPECT_TRUE(KitTestAccess::ShownAlerts().empty());
}

namespace {

ReplyScript Pieces(std::vector<std::string> pieces,
	ReplyScript::Ending ending = ReplyScript::Ending::Close)
{
	ReplyScript script;
	// The pause of 20 with each piece makes it likely that the program receives them separately,
	// not joined into one read.
	for (std::string& piece : pieces)
		script.chunks.push_back({std::move(piece), 20});
	script.ending = ending;
	return script;
}

const std::string kLong = ReadFileBytes(kReplies + "/radb-long.txt");
const std::string kCrLf = ReadFileBytes(kReplies + "/verisign-google.com.txt");
const std::string kLatin1 = ReadFileBytes(kReplies + "/fi-latin1-crlf.txt");
const std::string kExactly64(64, '6');

}  // namespace

// The UTF-8 case cuts a two-byte and a three-byte character after their first byte. The NUL case
// states its lengths, 10 and 14, since a string built from the bare literal would stop at abc. The
// percent signs would come out changed if a reply were used as a format string.
INSTANTIATE_TEST_SUITE_P(Cases, Replies,
	testing::Values(ReplyCase{"ChunkOfExactly64", ReplyScript::Whole(kExactly64), kExactly64},
		ReplyCase{"LongReplyInUnevenChunks", ReplyScript::Chunked(kLong, 1000, 0), kLong},
		ReplyCase{"CrLfLines", ReplyScript::Chunked(kCrLf, 100, 1), kCrLf},
		ReplyCase{"Latin1Bytes", ReplyScript::Whole(kLatin1), kLatin1},
		ReplyCase{"PercentSigns", ReplyScript::Whole("% 100%s %n %d %%\n"), "% 100%s %n %d %%\n"},
		ReplyCase{"Utf8SplitAcrossChunks", Pieces({"Bor\xC3", "\xA5s \xE7", "\x99\xBB\n"}),
			"Bor\xC3\xA5s \xE7\x99\xBB\n"},
		ReplyCase{"NulBytesAreKeptAndEchoed", Pieces({std::string("abc\0hidden", 10), "def\n"}),
			std::string("abc\0hiddendef\n", 14)},
		ReplyCase{"CloseAtOnce", ReplyScript::CloseAtOnce(), ""},
		// A cut-off reply must not look complete.
		ReplyCase{"ResetMidReply", Pieces({"partial reply\n"}, ReplyScript::Ending::Reset),
			"partial reply\n", "Connection failed mid-reply\n"}),
	[](const testing::TestParamInfo<ReplyCase>& info) { return info.param.name; });

TEST_F(LookupFixture, StatusNamesEachStepInOrder)
{
	server->Play(ReplyScript::Whole("ok\n"));
	LookupEcho("example.com");
	// The whole list is compared, so a missing, extra or misplaced text fails. Opening socket is
	// added below the first text, while the later ones replace what was there.
	EXPECT_EQ(statusTexts.Texts(),
		(std::vector<std::string>{
			"Resolving host name...\n",
			"Resolving host name...\nOpening socket\n",
			"Binding socket\n",
			"Connecting socket\n",
			"Receiving data...",
			"Closing socket\n",
			"",
		}));
}

// Measured with the view's own font: a longer text would be cut at the view's edge.
TEST_F(LookupFixture, EveryStatusTextFitsTheStatusView)
{
	// Kept by hand: a status text new to the program is measured only once it is added here. The
	// longest, with a server's name, takes 32 cells.
	const std::string texts[] = {"Resolving host name...", "Opening socket", "Binding socket",
		"Connecting socket", "Receiving data...", "Closing socket", "No server chosen",
		"The server stopped answering", "Connection failed mid-reply", "Unable to send the query",
		"Stopped", "Reply from whois.markmonitor.com"};
	KitTestAccess::TextGrid grid = KitTestAccess::Grid(status);
	ASSERT_GT(grid.cellWidth, 0);
	for (const std::string& text : texts) {
		EXPECT_LE(int(text.size()) * grid.cellWidth, grid.width)
			<< "\"" << text << "\" is cut after " << grid.width / grid.cellWidth << " characters";
	}
}

TEST_F(LookupFixture, ProgressIsVisibleWhileTheReplyArrives)
{
	ReplyScript slow = Pieces({"first part\n"});
	// Held back longer than the 1000 that the first wait allows, so a view drawn only at the end
	// of the lookup fails.
	slow.chunks.push_back({"second part\n", 1500});
	server->Play(slow);
	query->SetText("example.com");
	CaptureStandardOutput();
	window->PostMessage(MSG_WHOIS);
	// The display shows the status and the first chunk while the lookup still runs.
	EXPECT_TRUE(
		WaitUntil([&] { return KitTestAccess::ShownText(status) == "Receiving data..."; }, 1000));
	EXPECT_TRUE(
		WaitUntil([&] { return KitTestAccess::ShownText(response) == "first part\n"; }, 1000));
	EXPECT_TRUE(statusTexts.WaitFor(""));
	Settle();
	EXPECT_EQ(CapturedStandardOutput(), "first part\nsecond part\n");
}

TEST_F(LookupFixture, ASecondLookupEmptiesTheViewFirst)
{
	server->Play(ReplyScript::Whole("first reply\n"));
	LookupEcho("one");
	server->Play(ReplyScript::CloseAtOnce());
	LookupEcho("two");
	EXPECT_STREQ(response->Text(), "");
	EXPECT_EQ(response->TextLength(), 0);
}

TEST_F(LookupFixture, WithoutAMarkedServerNothingIsSent)
{
	menu->FindMarked()->SetMarked(false);
	std::string echoed = LookupEcho("example.com");
	EXPECT_EQ(statusTexts.Texts(), std::vector<std::string>{"No server chosen\n"});
	EXPECT_EQ(server->Connections(), 0);
	EXPECT_EQ(echoed, "");
	EXPECT_TRUE(KitTestAccess::ShownAlerts().empty());
	// and the program goes on
	menu->FindItem("127.0.0.1")->SetMarked(true);
	server->Play(ReplyScript::Whole("later\n"));
	EXPECT_EQ(LookupEcho("example.com"), "later\n");
}

namespace {

// The reply's time-out made short, so that waiting it out takes a moment.
class ShortReplyTimeout : public LookupFixture {
protected:
	void SetUp() override
	{
		// Set before the program starts, so that no lookup can begin with the usual time-out.
		LookupTestHooks::timeouts.reply = std::chrono::milliseconds(300);
		LookupFixture::SetUp();
	}
	void TearDown() override
	{
		LookupFixture::TearDown();
		// The time-outs are shared by the whole process, so later tests would otherwise inherit
		// the 300 ms.
		LookupTestHooks::timeouts = WhoisTimeouts();
	}
};

}  // namespace

TEST_F(ShortReplyTimeout, AServerThatNeverAnswersIsGivenUp)
{
	server->Play(ReplyScript::Silent());
	std::string echoed = LookupEcho("example.com");
	EXPECT_EQ(statusTexts.Last(), "The server stopped answering\n");
	EXPECT_EQ(echoed, "");
	EXPECT_TRUE(KitTestAccess::ShownAlerts().empty());
}

TEST_F(ShortReplyTimeout, AServerThatStallsMidReplyKeepsWhatArrived)
{
	// With the connection left open, it takes the reply's time-out to end the lookup; the piece
	// itself is due well within those 300 ms.
	ReplyScript script = Pieces({"part of a reply\n"}, ReplyScript::Ending::Hang);
	server->Play(script);
	std::string echoed = LookupEcho("example.com");
	EXPECT_EQ(statusTexts.Last(), "The server stopped answering\n");
	EXPECT_EQ(echoed, "part of a reply\n");
	EXPECT_STREQ(response->Text(), "part of a reply\n");
}

namespace {

// The open flags of the lookup's socket (the descriptor connected to port 43), as the
// kernel reports them; -1 when there is none.
long LookupSocketFlags()
{
	for (int fd = 0; fd < 1024; fd++) {
		sockaddr_in peer{};
		socklen_t size = sizeof peer;
		// getpeername fails for a descriptor that is no connected socket. The server's end of the
		// same connection has the client's port as its peer, so it is not mistaken for the
		// lookup's.
		if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &size) != 0
			|| peer.sin_family != AF_INET || ntohs(peer.sin_port) != 43)
			continue;
		std::ifstream info("/proc/self/fdinfo/" + std::to_string(fd));
		for (std::string line; std::getline(info, line);) {
			// The kernel writes these flags in octal, hence base 8; stol skips the tab after the
			// colon. Unlike fcntl's F_GETFL, this line includes O_CLOEXEC.
			if (line.rfind("flags:", 0) == 0)
				return std::stol(line.substr(6), nullptr, 8);
		}
	}
	return -1;
}

}  // namespace

TEST_F(LookupFixture, TheSocketIsClosedOnExec)
{
	ReplyScript slow = Pieces({"first part\n"});
	slow.chunks.push_back({"second part\n", 1000});
	server->Play(slow);
	query->SetText("example.com");
	CaptureStandardOutput();  // the echo; gtest's messages come after it
	window->PostMessage(MSG_WHOIS);
	// Kept in a variable and checked at the end: an ASSERT here would leave the test with output
	// still captured and the lookup running.
	bool underWay = WaitUntil([&] { return KitTestAccess::ShownText(response) == "first part\n"; });
	long flags = LookupSocketFlags();
	statusTexts.WaitFor("");
	Settle();
	CapturedStandardOutput();
	ASSERT_TRUE(underWay);
	// Has to come before the flag test, because -1 has all bits set and would pass it.
	ASSERT_NE(flags, -1) << "no socket connected to port 43 during the lookup";
	EXPECT_NE(flags & O_CLOEXEC, 0) << "a program started now would inherit the connection";
}
