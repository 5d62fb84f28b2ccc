// Stopping a running lookup from the main window: Escape and the reply's "Stop Lookup",
// while connecting and while the reply arrives.
#include <KitTestAccess.h>

#include "PrivateEtc.h"
#include "ProgramFixture.h"

#include <unistd.h>

namespace {

enum class Phase { Connecting, Receiving };
enum class Way { Escape, ContextMenu };

struct StopCase {
	const char* name;
	Phase phase;
	Way way;
};

// gtest calls this when it reports a failed case, so the message carries the case's name instead
// of the struct's raw bytes.
void PrintTo(const StopCase& c, std::ostream* os)
{
	*os << c.name;
}

// The program with one server, its lookup started and come to `step`.
class LookupUnderWay : public ProgramFixture {
protected:
	// A failed ASSERT here leaves only this function, not the test that called it. Callers
	// therefore have to look at HasFatalFailure() before they go on with a lookup that may not be
	// running.
	void StartLookupAt(const char* serverName, const char* step)
	{
		settings.AddServer(serverName);
		StartProgram();
		id = x.WaitForWindow("Zembrik_x86");
		ASSERT_NE(id, 0u);
		x.Focus(id);
		// Cleared before the lookup begins, so that WaitFor() below cannot be satisfied by a
		// status recorded earlier.
		statusTexts.Clear();
		// Posting returns at once, so the test goes on while the lookup is still under way.
		window->PostMessage(MSG_WHOIS);
		ASSERT_TRUE(statusTexts.WaitFor(step));
	}

	XDriver x;
	unsigned long id = 0;
};

class StopLookup : public LookupUnderWay, public testing::WithParamInterface<StopCase> {
protected:
	void Stop(Way way)
	{
		if (way == Way::Escape) {
			x.Key("Escape");
			return;
		}
		// The view's frame is relative to the window and the click needs a point on the screen, so
		// the window's position is added. The 20 pixels keep the point inside the view's edge.
		BRect frame = response->Frame();
		XRect window = x.Geometry(id);
		// Counted before the click: the menu shows itself only as one more mapped window than
		// there was.
		int before = x.CountMappedTopLevels();
		x.Click(window.x + int(frame.left) + 20, window.y + int(frame.top) + 20, 3);
		ASSERT_TRUE(x.WaitForMappedTopLevels(before + 1));
		x.Key("Up");  // the last entry
		x.Key("Return");
	}
};

}  // namespace

TEST_P(StopLookup, EndsItKeepsWhatArrivedAndANewLookupRuns)
{
	REQUIRE_SERVER();
	const StopCase& c = GetParam();
	// Declared outside the branch so that the held server lives until the test ends, not just
	// until the lookup has started.
	std::unique_ptr<WhoisTestServer> held;
	if (c.phase == Phase::Connecting) {
		// A second loopback address lets this server use port 43 beside the fixture's server,
		// which answers on 127.0.0.1.
		held = std::make_unique<WhoisTestServer>(43, "127.0.0.2");
		ASSERT_TRUE(held->StartHeld()) << held->Error();
		StartLookupAt("127.0.0.2", "Connecting socket\n");
	} else {
		ReplyScript script;
		script.chunks = {{"first part\n", 0}};
		// With an ordinary ending the lookup could finish by itself before Stop() gets to it.
		script.ending = ReplyScript::Ending::Hang;
		server->Play(script);
		StartLookupAt("127.0.0.1", "Receiving data...");
	}
	if (HasFatalFailure())
		return;
	if (c.phase == Phase::Receiving) {
		// What the display shows: the lookup's thread is still at the text.
		ASSERT_TRUE(
			WaitUntil([&] { return KitTestAccess::ShownText(response) == "first part\n"; }));
	}

	Stop(c.way);
	ASSERT_TRUE(statusTexts.WaitFor("Stopped\n", 5000)) << "last status: " << statusTexts.Last();
	// The status is checked again after this pause because a late message from the stopped lookup
	// could still replace it.
	Settle();
	EXPECT_EQ(statusTexts.Last(), "Stopped\n");
	EXPECT_EQ(std::string(response->Text()), c.phase == Phase::Receiving ? "first part\n" : "");
	EXPECT_NE(x.FindWindow("Zembrik_x86"), 0u);

	if (c.phase == Phase::Connecting)
		return;  // the held server never answers; the program went on all the same
	// The exact comparison below also shows that the text kept from the stopped lookup does not
	// stay in front of the new reply.
	server->Play(ReplyScript::Whole("second\n"));
	Lookup("again");
	EXPECT_EQ(std::string(response->Text()), "second\n");
}

// The last argument makes the case's name part of the test's name, so names must be unique and
// hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Ways, StopLookup,
	testing::Values(StopCase{"EscapeWhileReceiving", Phase::Receiving, Way::Escape},
		StopCase{"MenuWhileReceiving", Phase::Receiving, Way::ContextMenu},
		StopCase{"EscapeWhileConnecting", Phase::Connecting, Way::Escape}),
	[](const testing::TestParamInfo<StopCase>& info) { return info.param.name; });

class StopWithNoLookup : public ProgramFixture {
protected:
	XDriver x;
};

TEST_F(StopWithNoLookup, EscapeChangesNothing)
{
	settings.AddServer("127.0.0.1");
	StartProgram();
	unsigned long id = x.WaitForWindow("Zembrik_x86");
	ASSERT_NE(id, 0u);
	x.Focus(id);
	x.Key("Escape");
	Settle();
	// With no lookup running, Escape must not even write "Stopped".
	EXPECT_EQ(std::string(status->Text()), "");
	EXPECT_NE(x.FindWindow("Zembrik_x86"), 0u);
}

// A name server that never answers: the resolver would wait minutes.
const char* const kSilentResolver = "nameserver 127.0.0.1\noptions timeout:30 attempts:5\n";

class WhileResolving : public LookupUnderWay {
protected:
	void StartResolving()
	{
		silent = SilentNameServer();
		ASSERT_GE(silent, 0);
		StartLookupAt("slow.zembrik.test", "Resolving host name...\n");
	}
	void TearDown() override
	{
		// The descriptor is closed only after the fixture's own teardown. Closed earlier, the port
		// could refuse the resolver's queries, and a refusal ends the wait that these tests depend
		// on.
		ProgramFixture::TearDown();
		if (silent >= 0)
			close(silent);
	}

	int silent = -1;
};

TEST_F(WhileResolving, EscapeStopsTheLookup)
{
	if (!InsidePrivateEtc("", kSilentResolver))
		return;
	StartResolving();
	ASSERT_FALSE(HasFatalFailure());
	x.Key("Escape");
	// The resolver may wait 30 seconds in each of 5 attempts, about 150 in all, so a "Stopped"
	// within 5 seconds cannot come from the resolver giving up.
	ASSERT_TRUE(statusTexts.WaitFor("Stopped\n", 5000)) << "last status: " << statusTexts.Last();
}

TEST_F(WhileResolving, ClosingTheWindowEndsTheProgram)
{
	if (!InsidePrivateEtc("", kSilentResolver))
		return;
	StartResolving();
	ASSERT_FALSE(HasFatalFailure());
	x.RequestClose(id);
	EXPECT_TRUE(running->WaitForRunEnd(5000)) << "the program waits for the name server";
}
