// Quitting the built program from outside in every state it can be in: by the close
// button, the keyboard, the session bus and signals. It ends soon, with status 0 and
// every byte received so far on standard output.
#include <signal.h>
#include <unistd.h>

#include "RunningProgram.h"

namespace {

// "Within a second", checked as a behaviour with room for a slow machine.
constexpr int kSoon = 3000;

const std::string kFirstPart = "% the first part of the reply\n";

// The first part at once, then a byte every 20 seconds.
ReplyScript Dripping()
{
	ReplyScript script;
	script.chunks.push_back({kFirstPart, 0});
	for (char c : std::string("dripping"))
		script.chunks.push_back({std::string(1, c), 20000});
	return script;
}

enum class Way { CloseButton, CtrlQ, CtrlW, BusToApplication, BusToMainWindow, Sigterm, Sigint, Sighup };

class Quitting : public RunningProgram {
protected:
	void AskToQuit(Way way)
	{
		switch (way) {
			case Way::CloseButton:
				x.RequestClose(main);
				break;
			case Way::CtrlQ:
			case Way::CtrlW:
				x.Focus(main);
				x.Key(way == Way::CtrlQ ? "ctrl+q" : "ctrl+w");
				break;
			case Way::BusToApplication:
			case Way::BusToMainWindow:
				EXPECT_EQ(client.Post(name, way == Way::BusToApplication ? -1 : 0, kQuitRequested), "");
				break;
			case Way::Sigterm:
				zembrik->Signal(SIGTERM);
				break;
			case Way::Sigint:
				zembrik->Signal(SIGINT);
				break;
			case Way::Sighup:
				zembrik->Signal(SIGHUP);
				break;
		}
	}
};

struct WayCase {
	const char* name;
	Way way;
};

// A failing case prints its name, not its bytes.
void PrintTo(const WayCase& c, std::ostream* os)
{
	*os << c.name;
}

class QuitWays : public Quitting, public testing::WithParamInterface<WayCase> {};

}  // namespace

TEST_P(QuitWays, EndTheProgramDuringADrippingReplyKeepingWhatArrived)
{
	server.Play(Dripping());
	Start();
	Lookup();
	ASSERT_TRUE(zembrik->WaitForOutput(kFirstPart)) << "the echo waits for the end of the reply";
	AskToQuit(GetParam().way);
	EXPECT_EQ(zembrik->Wait(kSoon), 0);
	EXPECT_EQ(zembrik->Output(), kFirstPart);
}

INSTANTIATE_TEST_SUITE_P(Ways, QuitWays, testing::Values(
	WayCase{"CloseButton", Way::CloseButton}, WayCase{"CtrlQ", Way::CtrlQ},
	WayCase{"CtrlW", Way::CtrlW}, WayCase{"BusToTheApplication", Way::BusToApplication},
	WayCase{"BusToTheMainWindow", Way::BusToMainWindow}, WayCase{"Sigterm", Way::Sigterm},
	WayCase{"Sigint", Way::Sigint}, WayCase{"Sighup", Way::Sighup}),
	[](const testing::TestParamInfo<WayCase>& info) { return info.param.name; });

TEST_F(Quitting, WhileConnectingToAServerThatNeverAccepts)
{
	int listener = ListenWithoutAccepting("127.0.0.4");
	if (listener < 0)
		GTEST_SKIP() << "listening on port 43 needs root";
	Start("127.0.0.4");
	Lookup();
	std::this_thread::sleep_for(std::chrono::milliseconds(300));  // connect is waiting
	x.RequestClose(main);
	EXPECT_EQ(zembrik->Wait(kSoon), 0);
	EXPECT_EQ(x.FindWindow("Zembrik Error"), 0u);
	close(listener);
}

TEST_F(Quitting, WhileTheServerSaysNothing)
{
	server.Play(ReplyScript::Silent());
	Start();
	Lookup();
	ASSERT_TRUE(server.WaitForRequests(1));
	x.RequestClose(main);
	EXPECT_EQ(zembrik->Wait(kSoon), 0);
	EXPECT_EQ(zembrik->Output(), "");
}

TEST_F(Quitting, WhileStandardOutputIsNeverRead)
{
	std::string reply;
	while (reply.size() < 1024 * 1024)  // far more than a pipe holds
		reply += "route: 192.0.2.0/24 origin: AS64496\n";
	server.Play(ReplyScript::Whole(reply));
	Start("127.0.0.1", ZembrikProcess::OutputMode::NeverRead);
	Lookup();
	Lookup();
	EXPECT_TRUE(server.WaitForRequests(2)) << "the main window waits for standard output";
	// Unhandled codes are printed by the application, which must still answer.
	EXPECT_EQ(client.PostBurst(name, -1, 4711, 200), 0);
	EXPECT_EQ(client.Post(name, -1, kConnectFailed), "");
	EXPECT_NE(x.WaitForWindow("Zembrik Error"), 0u) << "the application waits for standard output";
	x.RequestClose(main);
	EXPECT_EQ(zembrik->Wait(kSoon), 0);
}

TEST_F(Quitting, WithAlertsFromOutsideQueuedAndOneShowing)
{
	Start();
	// As many as may wait at once from outside: one shows, the rest queue behind it.
	EXPECT_EQ(client.PostBurst(name, -1, kConnectFailed, 64), 0);
	ASSERT_NE(x.WaitForWindow("Zembrik Error"), 0u);
	x.RequestClose(main);
	EXPECT_EQ(zembrik->Wait(kSoon), 0);
}

TEST_F(Quitting, WhileTheMainWindowWaitsForAnAlert)
{
	Start();
	EXPECT_EQ(client.Post(name, 0, kServerAdded, {{"AddServer", "new.example"}}), "");
	ASSERT_NE(x.WaitForWindow("SaveServer Called"), 0u);
	x.RequestClose(main);
	EXPECT_EQ(zembrik->Wait(kSoon), 0);
}

TEST_F(Quitting, BySignalDuringTheFirstStartAlert)
{
	ZembrikProcess first;  // no settings folder yet
	ASSERT_NE(x.WaitForWindow("SaveServer Called"), 0u);
	first.Signal(SIGTERM);
	EXPECT_EQ(first.Wait(kSoon), 0);
}
