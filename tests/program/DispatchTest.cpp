/*
 * Runs the program inside the test process, so that messages can be posted straight to its window
 * and application and its views read directly. Most tests start it with one stored server, post a
 * message, let the loops settle and compare what was printed or marked. Those that concern the
 * window as the display shows it go through an X connection instead.
 */
#include <KitTestAccess.h>
#include "ProgramFixture.h"

namespace {

class Dispatch : public ProgramFixture {
protected:
	void SetUp() override
	{
		settings.AddServer("whois.iana.org");
		StartProgram();
	}
};

std::string Dump(uint32 code)
{
	// Takes the expected text from the kit's own formatting, so a comparison shows that the
	// message was printed, not that its layout is right.
	return BMessage(code).ToString();
}

}  // namespace

TEST_F(Dispatch, AnUnhandledCodeToTheMainWindowIsPrinted)
{
	// Capturing has to begin before the post, as the window handles the message on its own thread
	// and may print at once.
	CaptureStandardOutput();
	window->PostMessage(4711);
	Settle();
	EXPECT_EQ(CapturedStandardOutput(), Dump(4711));
}

TEST_F(Dispatch, AnUnhandledCodeToTheApplicationIsPrinted)
{
	CaptureStandardOutput();
	be_app->PostMessage(4712);
	window->PostMessage(4713);
	Settle();
	// The application and the window each work through their own queue, so either dump may come
	// first; both are searched for instead of comparing the whole output.
	std::string printed = CapturedStandardOutput();
	EXPECT_NE(printed.find(Dump(4712)), std::string::npos);
	EXPECT_NE(printed.find(Dump(4713)), std::string::npos);
}

TEST_F(Dispatch, ChoosingAServerChangesOnlyTheMark)
{
	CaptureStandardOutput();
	BMessage chosen(MSG_SERVER_CHOSEN);
	chosen.AddString("whois_server", "whois.iana.org");
	window->PostMessage(&chosen);
	Settle();
	EXPECT_EQ(CapturedStandardOutput(), "");
	EXPECT_EQ(MarkedLabel(), "whois.iana.org");
}

// With two servers a rebuild of the menu would put the mark back on the first one.
TEST_F(ProgramFixture, ChoosingTheOtherOfTwoServersKeepsThePersonsChoice)
{
	settings.AddServer("whois.iana.org");
	settings.AddServer("whois.ripe.net");
	StartProgram();
	std::string first = MarkedLabel();
	// Takes whichever server is not marked at the start, so the test does not depend on the order
	// in which the menu lists them.
	std::string other = first == "whois.ripe.net" ? "whois.iana.org" : "whois.ripe.net";
	BMenuItem* item = menu->FindItem(other.c_str());
	ASSERT_NE(item, nullptr);
	item->SetMarked(true);  // as choosing it in the pop-up does, before its message
	window->PostMessage(item->Message());
	Settle();
	EXPECT_EQ(MarkedLabel(), other);
	// The field's visible label is checked apart from the menu's mark, since one could change
	// without the other.
	EXPECT_EQ(KitTestAccess::ShownLabel(field), other);
}

TEST_F(Dispatch, ConnectFailedShowsItsAlertAndTheProgramGoesOn)
{
	XDriver x;
	be_app->PostMessage(MSG_CONNECT_FAILED);
	unsigned long alert = x.WaitForWindow("Zembrik Error");
	ASSERT_NE(alert, 0u);
	EXPECT_EQ(KitTestAccess::ShownAlerts(),
		std::vector<std::string>{
			"Zembrik Error: Zembrik was unable to connect to the whois server!"});
	x.Focus(alert);
	x.Key("Return");
	EXPECT_TRUE(x.WaitForWindowGone("Zembrik Error"));
	EXPECT_FALSE(running->RunEnded());
	EXPECT_NE(x.FindWindow("Zembrik_x86"), 0u);
}

TEST_F(Dispatch, TheMainWindowIsFixedInSizeWithItsViewsInPlace)
{
	XDriver x;
	unsigned long id = x.WaitForWindow("Zembrik_x86");
	ASSERT_NE(id, 0u);
	XRect frame = x.Geometry(id);
	EXPECT_EQ(frame.x, 100);
	EXPECT_EQ(frame.y, 100);
	// Kit rectangles include both edges, so a frame 400 units wide covers 401 pixels, and one 200
	// high covers 201.
	EXPECT_EQ(frame.width, 401);
	EXPECT_EQ(frame.height, 201);
	XSizeLimits limits = x.SizeLimits(id);
	EXPECT_EQ(limits.maxWidth, 401);
	EXPECT_EQ(limits.maxHeight, 201);
	EXPECT_EQ(window->FindView("ctlResponse")->Frame(), BRect(10, 60, 379, 164));
	EXPECT_EQ(window->FindView("ctlStatus")->Frame(), BRect(10, 183, 250, 198));
	// A view attached directly to the window has no parent view, so null here means that the
	// scroll view sits at the top level.
	EXPECT_EQ(window->FindView("scroll")->Parent(), nullptr);
	EXPECT_EQ(window->FindView("ctlResponse")->Parent(), window->FindView("scroll"));
	EXPECT_NE(window->FindView("ctlOK"), nullptr);
}

TEST_F(Dispatch, ClosingTheMainWindowEndsTheApplication)
{
	XDriver x;
	unsigned long id = x.WaitForWindow("Zembrik_x86");
	x.RequestClose(id);
	EXPECT_TRUE(running->WaitForRunEnd());
}
