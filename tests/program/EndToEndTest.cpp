// The built program, driven with xdotool as a person would.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "KitTestSupport.h"
#include "WhoisTestServer.h"
#include "XDriver.h"
#include "ZembrikProcess.h"

namespace {

std::string Xdotool(const std::string& arguments)
{
	return CommandOutput("xdotool " + arguments);
}

// The window shown with this exact title, or empty.
std::string VisibleWindow(const std::string& title)
{
	return Xdotool("search --onlyvisible --name '^" + title + "$'");
}

// Waits for the window and gives it the keyboard, as a click into it would.
std::string FocusWindow(const std::string& title, int timeoutMs = 10000)
{
	std::string id;
	WaitUntil(
		[&] {
			id = VisibleWindow(title);
			return !id.empty();
		},
		timeoutMs);
	if (!id.empty())
		Xdotool("windowfocus --sync " + id);
	return id;
}

// The display hands the program the click before any key pressed after it.
void ClickInto(const std::string& id, int x, int y)
{
	Xdotool("mousemove --window " + id + " " + std::to_string(x) + " " + std::to_string(y)
		+ " click 1");
}

void PressEnter()
{
	Xdotool("key Return");
}

// Presses Enter on the alert that has the keyboard; true once it has gone.
bool Dismiss(const std::string& title)
{
	PressEnter();
	return WaitUntil([&] { return VisibleWindow(title).empty(); });
}

class EndToEnd : public testing::Test {
protected:
	TemporarySettings settings;
};

}  // namespace

TEST_F(EndToEnd, FirstStartAddAServerLookUpAndClose)
{
	WhoisTestServer server;
	if (!server.Start())
		GTEST_SKIP() << server.Error();
	const std::string reply = ReadFileBytes(std::string(WHOIS_REPLIES_DIR) + "/denic.txt");
	server.Play(ReplyScript::Chunked(reply, 200, 2));
	ZembrikProcess zembrik;

	ASSERT_FALSE(FocusWindow("SaveServer Called").empty()) << "no first-start alert";
	ASSERT_TRUE(Dismiss("SaveServer Called"));
	std::string main = FocusWindow("Zembrik_x86");
	ASSERT_FALSE(main.empty());
	EXPECT_EQ(settings.ListServers(), std::vector<std::string>{"whois.iana.org"});

	// Server menu: the pop-up opens on the marked server; one up is "Add New Server".
	// A slow machine may take a while to open the pop-up, so a person would try again.
	std::string add;
	XDriver x;
	for (int attempt = 0; attempt < 3 && add.empty(); attempt++) {
		int before = x.CountMappedTopLevels();
		ClickInto(main, 150, 40);
		x.WaitForMappedTopLevels(before + 1);
		Xdotool("key Up");
		PressEnter();
		add = FocusWindow("Add Server", 3000);
		if (add.empty())
			Xdotool("key Escape");
	}
	ASSERT_FALSE(add.empty()) << "no add-server window";
	ClickInto(add, 120, 15);
	Xdotool("type --delay 10 '127.0.0.1'");
	PressEnter();
	ASSERT_FALSE(FocusWindow("SaveServer Called").empty());
	ASSERT_TRUE(Dismiss("SaveServer Called"));
	EXPECT_EQ(settings.ListServers(), (std::vector<std::string>{"127.0.0.1", "whois.iana.org"}));

	main = FocusWindow("Zembrik_x86");
	ClickInto(main, 120, 15);
	Xdotool("type --delay 10 'msens.de'");
	PressEnter();
	ASSERT_TRUE(server.WaitForRequests(1));
	EXPECT_EQ(server.Requests()[0], "msens.de\r\n");
	EXPECT_TRUE(WaitUntil([&] { return zembrik.Output() == reply; }));

	x.RequestClose(std::stoul(main));
	EXPECT_EQ(zembrik.Wait(10000), 0);
	EXPECT_EQ(zembrik.Output(), reply);
}

TEST_F(EndToEnd, AFailingLookupEndsWithStatusOneOnceItsAlertIsDismissed)
{
	settings.AddServer("127.0.0.3");  // nothing listens there
	ZembrikProcess zembrik;
	std::string main = FocusWindow("Zembrik_x86");
	ASSERT_FALSE(main.empty());
	ClickInto(main, 120, 15);
	Xdotool("type --delay 10 'example.com'");
	PressEnter();
	ASSERT_FALSE(FocusWindow("Zembrik Error").empty());
	EXPECT_EQ(zembrik.Wait(300), -1) << "ended before the alert was dismissed";
	PressEnter();
	EXPECT_EQ(zembrik.Wait(10000), 1);
	EXPECT_EQ(zembrik.Output(), "");
}

namespace {

// Waits for the main window (kept in `main`), opens its server menu with a click and
// chooses its first row, "Add New Server"; returns the add-server window, given the
// keyboard, or 0.
unsigned long OpenAddServerWindow(XDriver& x, unsigned long* main)
{
	*main = x.WaitForWindow("Zembrik_x86", 10000);
	if (*main == 0)
		return 0;
	x.Focus(*main);
	XRect frame = x.Geometry(*main);
	int before = x.CountMappedTopLevels();
	x.Click(frame.x + 150, frame.y + 40);
	if (!x.WaitForMappedTopLevels(before + 1))
		return 0;
	x.Key("Home");
	x.Key("Return");
	unsigned long add = x.WaitForWindow("Add Server");
	if (add != 0)
		x.Focus(add);
	return add;
}

}  // namespace

TEST_F(EndToEnd, AnAddServerWindowClosedWithEscapeLeavesTheLookupItsServer)
{
	WhoisTestServer server;
	if (!server.Start())
		GTEST_SKIP() << server.Error();
	server.Play(ReplyScript::Whole("the reply\n"));
	settings.AddServer("127.0.0.1");
	ZembrikProcess zembrik;
	XDriver x;
	unsigned long main = 0;
	unsigned long add = OpenAddServerWindow(x, &main);
	ASSERT_NE(add, 0u) << "no main window or no add-server window";
	x.Key("Escape");
	ASSERT_TRUE(x.WaitForWindowGone("Add Server"));

	x.Focus(main);
	XRect frame = x.Geometry(main);
	x.Click(frame.x + 120, frame.y + 15);
	x.Type("example.com");
	x.Key("Return");
	ASSERT_TRUE(server.WaitForRequests(1)) << "no lookup at the server marked before";
	EXPECT_EQ(server.Requests()[0], "example.com\r\n");
	EXPECT_TRUE(zembrik.WaitForOutput("the reply\n"));
	x.RequestClose(main);
	EXPECT_EQ(zembrik.Wait(10000), 0);
	EXPECT_EQ(settings.ListServers(), std::vector<std::string>{"127.0.0.1"});
}

TEST_F(EndToEnd, AddingAServerWhereAFileStandsForTheFolderSaysSoAndGoesOn)
{
	std::ofstream(settings.ServerFolder()) << "not a folder";
	ZembrikProcess zembrik;
	XDriver x;
	unsigned long main = 0;
	unsigned long add = OpenAddServerWindow(x, &main);
	ASSERT_NE(add, 0u) << "no main window or no add-server window";
	x.Click(x.Geometry(add).x + 120, x.Geometry(add).y + 15);
	x.Type("whois.ripe.net");
	x.Key("Return");
	unsigned long called = x.WaitForWindow("SaveServer Called");
	ASSERT_NE(called, 0u);
	x.Focus(called);
	x.Key("Return");
	unsigned long error = x.WaitForWindow("Zembrik Error");
	ASSERT_NE(error, 0u) << "the failed store was not told";
	EXPECT_EQ(zembrik.Wait(300), -1) << "ended at the alert";
	x.Focus(error);
	x.Key("Return");
	ASSERT_TRUE(x.WaitForWindowGone("Zembrik Error"));

	EXPECT_EQ(zembrik.Wait(300), -1) << "ended after the alert";
	EXPECT_EQ(ReadFileBytes(settings.ServerFolder()), "not a folder");
	x.RequestClose(main);
	EXPECT_EQ(zembrik.Wait(10000), 0);
}
