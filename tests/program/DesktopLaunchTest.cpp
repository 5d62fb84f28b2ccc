// The built program as a desktop starts it and as a person stops its lookups: its
// command-line options, its output when a launcher sends it to the journal, and a stop
// that keeps what arrived on standard output.
#include <sys/wait.h>

#include <cstdio>

#include "RunningProgram.h"

namespace {

struct Ran {
	int status = -1;
	std::string output;
};

Ran RunWith(const std::string& option)
{
	Ran ran;
	FILE* pipe = popen((std::string(ZEMBRIK_BINARY) + " " + option + " 2>&1").c_str(), "r");
	if (pipe == nullptr)
		return ran;
	char buffer[4096];
	size_t got;
	while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0)
		ran.output.append(buffer, got);
	int status = pclose(pipe);
	ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
	return ran;
}

struct OptionCase {
	const char* option;
	const char* starts;  // what the output starts with
};

TEST(CommandLine, HelpAndVersionPrintAndEndWithStatusZero)
{
	const OptionCase cases[] = {
		{"--help", "Usage: zembrik [--help | --version]\n"},
		{"--version", "zembrik " ZEMBRIK_VERSION "\n"},
		{"--version --help", "zembrik " ZEMBRIK_VERSION "\n"},
	};
	for (const OptionCase& c : cases) {
		Ran ran = RunWith(c.option);
		EXPECT_EQ(ran.status, 0) << c.option;
		EXPECT_EQ(ran.output.rfind(c.starts, 0), 0u) << c.option << " printed: " << ran.output;
	}
}

// A code the main window does not handle: it is printed once every message before it
// has been handled.
constexpr uint32_t kUnhandled = 4242;
const std::string kDump = "BMessage: what = 0x00001092 (4242)\n    (no fields)\n";

class Launched : public RunningProgram {
protected:
	// Standard output is exactly `before` and the dump, once the window got to it.
	testing::AssertionResult Handled(const std::string& before)
	{
		std::string posted = client.Post(name, 0, kUnhandled);
		if (!posted.empty())
			return testing::AssertionFailure() << posted;
		std::string expected = before + kDump;
		if (!WaitUntil([&] { return zembrik->Output() == expected; }))
			return testing::AssertionFailure() << "printed: " << zembrik->Output();
		return testing::AssertionSuccess();
	}
};

}  // namespace

TEST_F(Launched, TheJournalGetsNoReplyButStillTheUnhandledMessages)
{
	server.Play(ReplyScript::Whole("a reply for nobody's log\n"));
	Start("127.0.0.1", ZembrikProcess::OutputMode::Journal);
	Lookup();
	ASSERT_TRUE(server.WaitForRequests(1));
	EXPECT_TRUE(Handled(""));
}

TEST_F(Launched, EscapeStopsALookupAndWhatArrivedStaysOnStandardOutput)
{
	ReplyScript hanging;
	hanging.chunks = {{"first part\n", 0}};
	hanging.ending = ReplyScript::Ending::Hang;
	server.Play(hanging);
	Start();
	Lookup();
	ASSERT_TRUE(zembrik->WaitForOutput("first part\n"));
	x.Focus(main);
	x.Key("Escape");
	ASSERT_TRUE(Handled("first part\n"));

	server.Play(ReplyScript::Whole("second\n"));
	Lookup();
	ASSERT_TRUE(Handled("first part\n" + kDump + "second\n"));
	x.RequestClose(main);
	EXPECT_EQ(zembrik->Wait(10000), 0);
}
