// The built program as the desktop sees it: the class its desktop entry names
// (StartupWMClass), its icon and which windows are dialogs of the main window, read with
// xprop; and its size and looks on screens of other scales.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "KitTestSupport.h"
#include "PrivateDisplay.h"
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
		EXPECT_EQ(Xprop(dialog, "WM_TRANSIENT_FOR"),
			"WM_TRANSIENT_FOR: window id # " + HexId(owner));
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

namespace {

// Where the main window shows what, in the program's units: the panel, and the white of
// the query field, the response view and the status view.
struct Probe {
	int x, y;
	unsigned long colour;
};
const Probe kProbes[] = {{5, 5, 0xD8D8D8}, {300, 45, 0xD8D8D8}, {120, 15, 0xFFFFFF},
	{200, 110, 0xFFFFFF}, {100, 190, 0xFFFFFF}};

// How wide the "Whois:" label's dark pixels spread: it grows with the text's size.
int LabelWidth(XDriver& x, unsigned long window, float scale)
{
	XRect area{int(10 * scale), int(10 * scale), int(45 * scale), int(20 * scale)};
	std::vector<unsigned long> pixels = x.Pixels(window, area);
	int left = area.width, right = -1;
	for (size_t i = 0; i < pixels.size(); i++) {
		unsigned long pixel = pixels[i];
		if (((pixel >> 16) & 0xFF) + ((pixel >> 8) & 0xFF) + (pixel & 0xFF) >= 3 * 128)
			continue;
		left = std::min(left, int(i % size_t(area.width)));
		right = std::max(right, int(i % size_t(area.width)));
	}
	return right - left + 1;
}

}  // namespace

TEST(ScaledScreen, TheWindowGrowsWithTheDesktopsScaleAndLooksTheSame)
{
	struct Case {
		const char* resources;
		const char* gdkScale;
		const char* gdkDpiScale;
		int width, height;
		float scale;
	} cases[] = {
		{"", "", "", 401, 201, 1},
		{"Xft.dpi: 192", "", "", 802, 402, 2},
		{"Xft.dpi: 144", "", "", 602, 302, 1.5f},
		{"Xft.dpi: nonsense", "", "", 401, 201, 1},
		{"", "2", "", 802, 402, 2},
		{"Xft.dpi: 192", "2", "0.5", 802, 402, 2},
		{"", "", "1.5", 602, 302, 1.5f},
	};
	TemporarySettings settings;
	settings.AddServer("whois.iana.org");
	int unscaledWidth = 0;
	for (const Case& c : cases) {
		SCOPED_TRACE(std::string(c.resources) + " GDK_SCALE=" + c.gdkScale
			+ " GDK_DPI_SCALE=" + c.gdkDpiScale);
		PrivateDisplay screen;
		if (!screen.Started())
			GTEST_SKIP() << "Xvfb did not start";
		if (*c.resources != '\0') {
			ASSERT_TRUE(screen.LoadResources(c.resources));
		}
		ZembrikProcess zembrik({{"DISPLAY", screen.Name()}, {"GDK_SCALE", c.gdkScale},
			{"GDK_DPI_SCALE", c.gdkDpiScale}});
		XDriver x(screen.Name());
		unsigned long main = x.WaitForWindow("Zembrik_x86", 10000);
		ASSERT_NE(main, 0u);
		XRect frame = x.Geometry(main);
		EXPECT_EQ(frame.width, c.width);
		EXPECT_EQ(frame.height, c.height);
		float scale = c.scale;
		EXPECT_EQ(frame.x, int(100 * scale + 0.5f));
		auto shown = [&](const Probe& probe) {
			XRect at{int(probe.x * scale), int(probe.y * scale), 1, 1};
			return x.Pixels(main, at);
		};
		// The window is drawn at once, so once every probe shows its colour it is done.
		WaitUntil([&] {
			return std::all_of(std::begin(kProbes), std::end(kProbes), [&](const Probe& probe) {
				return shown(probe) == std::vector<unsigned long>{probe.colour};
			});
		});
		for (const Probe& probe : kProbes) {
			EXPECT_EQ(shown(probe), std::vector<unsigned long>{probe.colour})
				<< "at " << probe.x << ", " << probe.y;
		}
		int width = LabelWidth(x, main, scale);
		if (unscaledWidth == 0)
			unscaledWidth = width;
		float grown = float(width) / float(unscaledWidth);
		EXPECT_GT(grown, 0.85f * scale) << "the text did not grow with the scale";
		EXPECT_LT(grown, 1.15f * scale);
		x.RequestClose(main);
		EXPECT_EQ(zembrik.Wait(10000), 0);
	}
}
