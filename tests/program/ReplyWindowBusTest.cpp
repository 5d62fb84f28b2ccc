// Reply windows and messages from outside: a reply window takes the next window
// number, and an outside post can open a reply only while that reply's view lives.
#include "RunningProgram.h"

namespace {

class ReplyWindowsFromOutside : public RunningProgram {
protected:
	void OpenReplyWindow()
	{
		x.Focus(main);
		XRect frame = x.Geometry(main);
		x.Click(frame.x + 120, frame.y + 15);
		x.Key("ctrl+n");
		ASSERT_NE(x.WaitForWindow("Zembrik Reply"), 0u);
	}
};

}  // namespace

TEST_F(ReplyWindowsFromOutside, AReplyWindowTakesTheNextNumberAndWindowZeroStaysTheMain)
{
	Start();
	OpenReplyWindow();
	ASSERT_EQ(client.Post(name, 0, MSG_ADD_NEW_SERVER), "");
	ASSERT_NE(x.WaitForWindow("Add Server"), 0u);
	// 1 is the reply window, 2 the add-server window opened after it.
	EXPECT_EQ(client.Post(name, 2, B_QUIT_REQUESTED), "");
	EXPECT_TRUE(x.WaitForWindowGone("Add Server"));
	EXPECT_NE(x.FindWindow("Zembrik Reply"), 0u);
	EXPECT_EQ(client.Post(name, 1, B_QUIT_REQUESTED), "");
	EXPECT_TRUE(x.WaitForWindowGone("Zembrik Reply"));
	EXPECT_NE(x.FindWindow("Zembrik_x86"), 0u);
}

TEST_F(ReplyWindowsFromOutside, NamingNoLiveReplyOpensNothingAndIsPrinted)
{
	Start();
	ASSERT_EQ(client.Post(name, -1, MSG_OPEN_REPLY_WINDOW, {{"source", "no-such-view"}}), "");
	EXPECT_TRUE(zembrik->WaitForOutput("no-such-view"));
	ASSERT_EQ(client.Post(name, -1, MSG_OPEN_REPLY_WINDOW), "");
	std::string withoutFields = "(" + std::to_string(MSG_OPEN_REPLY_WINDOW) + ")\n    (no fields)";
	EXPECT_TRUE(zembrik->WaitForOutput(withoutFields));
	EXPECT_EQ(x.FindWindow("Zembrik Reply"), 0u);
}
