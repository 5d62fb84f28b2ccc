// The built program as the desktop sees it, read with xprop: the class its desktop entry
// names (StartupWMClass), its icon, and which windows are dialogs of the main window.
#include <gtest/gtest.h>

#include <cstdio>

#include "KitTestSupport.h"
#include "XDriver.h"
#include "ZembrikProcess.h"

namespace {

std::string Xprop(unsigned long window, const std::string& arguments)
{
	return CommandOutput("xprop -id " + std::to_string(window) + " -notype " + arguments);
}

std::string HexId(unsigned long window)
{
	char text[32];
	std::snprintf(text, sizeof text, "0x%lx", window);
	return text;
}

class DesktopEndToEnd : public testing::Test {
protected:
	// Gives the window the keyboard, as a click into it would.
	unsigned long Focus(const std::string& title)
	{
		unsigned long id = x.WaitForWindow(title, 10000);
		if (id != 0)
			x.Focus(id);
		return id;
	}

	void ExpectDialogOf(unsigned long dialog, unsigned long owner)
	{
		EXPECT_EQ(Xprop(dialog, "WM_CLASS"), "WM_CLASS = \"zembrik\", \"Zembrik\"");
		EXPECT_EQ(Xprop(dialog, "_NET_WM_WINDOW_TYPE"),
			"_NET_WM_WINDOW_TYPE = _NET_WM_WINDOW_TYPE_DIALOG");
		EXPECT_EQ(Xprop(dialog, "WM_TRANSIENT_FOR"), "WM_TRANSIENT_FOR: window id # " + HexId(owner));
	}

	TemporarySettings settings;
	XDriver x;
};

}  // namespace

TEST_F(DesktopEndToEnd, TheMainWindowHasTheEntrysClassAndTheIconAndItsDialogsBelongToIt)
{
	settings.AddServer("whois.iana.org");
	ZembrikProcess zembrik;
	unsigned long main = Focus("Zembrik_x86");
	ASSERT_NE(main, 0u);
	EXPECT_EQ(Xprop(main, "WM_CLASS"), "WM_CLASS = \"zembrik\", \"Zembrik\"");
	EXPECT_EQ(Xprop(main, "-f _NET_WM_ICON 32c '=$0x$1\\n' _NET_WM_ICON"), "_NET_WM_ICON=16x16");
	EXPECT_EQ(Xprop(main, "WM_TRANSIENT_FOR"), "WM_TRANSIENT_FOR:  not found.");

	// "Add New Server" is one up from the marked server in the pop-up.
	XRect frame = x.Geometry(main);
	int before = x.CountMappedTopLevels();
	x.Click(frame.x + 150, frame.y + 40);
	ASSERT_TRUE(x.WaitForMappedTopLevels(before + 1));
	x.Key("Up");
	x.Key("Return");
	unsigned long add = Focus("Add Server");
	ASSERT_NE(add, 0u);
	ExpectDialogOf(add, main);
	x.Click(x.Geometry(add).x + 120, x.Geometry(add).y + 15);
	x.Type("127.0.0.3");  // nothing listens there: the lookup fails
	x.Key("Return");
	unsigned long saved = Focus("SaveServer Called");
	ASSERT_NE(saved, 0u);
	ExpectDialogOf(saved, main);
	x.Key("Return");
	ASSERT_TRUE(x.WaitForWindowGone("SaveServer Called"));

	Focus("Zembrik_x86");
	x.Click(frame.x + 120, frame.y + 15);
	x.Type("example.com");
	x.Key("Return");
	unsigned long failed = Focus("Zembrik Error");
	ASSERT_NE(failed, 0u);
	ExpectDialogOf(failed, main);
	x.Key("Return");
	EXPECT_EQ(zembrik.Wait(10000), 1);
}
