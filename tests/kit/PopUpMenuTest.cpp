// The menu field's pop-up under Xvfb: many items, long labels, the keyboard, the wheel,
// and closing while it is open.
#include <KitTestAccess.h>
#include <Application.h>
#include <Menu.h>
#include <MenuField.h>
#include <MenuItem.h>
#include <TextControl.h>

#include <gtest/gtest.h>

#include <algorithm>

#include "Ellipsis.h"
#include "KitTestSupport.h"
#include "XDriver.h"

namespace {

const char* const kSignature = "application/x-vnd.Zembrik-test";
// What a chosen item posts: a choice to mark, an action that is never marked.
constexpr uint32 kChoice = 0x43484F53;  // 'CHOS'
constexpr uint32 kAction = 0x4143544E;  // 'ACTN'
constexpr int kFixedItems = 2;  // "Add New Server" and the separator
const BRect kWindowFrame(100, 100, 500, 300);

BMenuItem* Item(const std::string& label, uint32 code)
{
	auto* message = new BMessage(code);
	message->AddString("whois_server", label.c_str());
	return new BMenuItem(label.c_str(), message, 0, 0);
}

std::vector<std::string> Servers(int count)
{
	std::vector<std::string> servers;
	for (int i = 0; i < count; i++)
		servers.push_back("whois" + std::to_string(i) + ".example.net");
	return servers;
}

// A window with a query field and a server menu field, as the main window has them.
class PopUp : public testing::Test {
protected:
	void SetUp() override { app = std::make_unique<RunningApp>(new BApplication(kSignature)); }

	void Show(const std::vector<std::string>& servers, int marked)
	{
		menu = new BMenu("WHOIS Server", B_ITEMS_IN_COLUMN);
		menu->SetLabelFromMarked(true);
		menu->AddItem(Item("Add New Server", kAction));
		menu->AddSeparatorItem();
		for (size_t i = 0; i < servers.size(); i++) {
			BMenuItem* item = Item(servers[i], kChoice);
			item->SetMarked(int(i) == marked);
			menu->AddItem(item);
		}
		field = new BMenuField(BRect(10, 30, 280, 20), "ctlServer", "Server:", menu, B_FOLLOW_TOP,
			B_WILL_DRAW);
		field->SetDivider(50);
		window = new RecordingWindow("Pop-up test", kWindowFrame, &windowGone);
		auto* query = new BTextControl(BRect(10, 5, 200, 15), "ctlWhois", "Whois:", "", nullptr);
		query->SetDivider(50);
		window->AddChild(query);
		window->AddChild(field);
		window->Show();
		id = x.WaitForWindow("Pop-up test");
		ASSERT_NE(id, 0u);
		x.Focus(id);
	}

	// Waits until the pop-up is open and every row in view is drawn.
	KitTestAccess::ShownPopUp WaitForPopUp()
	{
		KitTestAccess::ShownPopUp shown;
		WaitUntil([&] {
			shown = KitTestAccess::OpenPopUp();
			return shown.open && !shown.items.empty()
				&& std::count(shown.labels.begin(), shown.labels.end(), "") == 0;
		});
		return shown;
	}

	KitTestAccess::ShownPopUp OpenByClick()
	{
		x.Click(int(kWindowFrame.left) + 150, int(kWindowFrame.top) + 38);
		return WaitForPopUp();
	}

	bool WaitForClosed()
	{
		return WaitUntil([] { return !KitTestAccess::OpenPopUp().open; });
	}

	// Waits until the selection is on `item`; returns what is shown then.
	KitTestAccess::ShownPopUp WaitForSelected(int item)
	{
		KitTestAccess::ShownPopUp shown;
		bool selected = WaitUntil([&] {
			shown = WaitForPopUp();
			return shown.selectedItem == item;
		});
		EXPECT_TRUE(selected) << "selected " << shown.selectedItem << ", not " << item;
		return shown;
	}

	std::string Chosen()
	{
		if (!window->WaitForMessages(1))
			return "(nothing)";
		std::vector<BMessage> messages = window->Messages();
		const char* server = messages[0].FindString("whois_server");
		return server != nullptr ? server : "(no server)";
	}

	static bool InView(const KitTestAccess::ShownPopUp& shown, int item)
	{
		return std::find(shown.items.begin(), shown.items.end(), item) != shown.items.end();
	}

	std::atomic<bool> windowGone{false};  // outlives the application, which ends the window
	std::unique_ptr<RunningApp> app;
	XDriver x;
	unsigned long id = 0;
	BMenu* menu = nullptr;
	BMenuField* field = nullptr;
	RecordingWindow* window = nullptr;
};

// Heights of the runs of pixel rows that hold dark (text) pixels.
std::vector<std::pair<int, int>> InkBands(const std::vector<unsigned long>& pixels, int width)
{
	std::vector<std::pair<int, int>> bands;  // first row, height
	int height = int(pixels.size()) / width;
	bool inBand = false;
	for (int y = 0; y < height; y++) {
		bool ink = false;
		for (int x = 0; x < width && !ink; x++) {
			unsigned long p = pixels[size_t(y * width + x)];
			ink = ((p >> 16) & 0xFF) < 0x60 && ((p >> 8) & 0xFF) < 0x60 && (p & 0xFF) < 0x60;
		}
		if (ink && !inBand)
			bands.push_back({y, 0});
		if (ink)
			bands.back().second++;
		inBand = ink;
	}
	return bands;
}

}  // namespace

TEST_F(PopUp, TenThousandItemsFitOnTheScreenDrawnApartAndTheLastIsReachedByKeyboard)
{
	Show(Servers(10000), 5000);
	KitTestAccess::ShownPopUp shown = OpenByClick();
	XRect screen = x.Screen();
	EXPECT_GE(shown.x, 0);
	EXPECT_GE(shown.y, 0);
	EXPECT_LE(shown.x + shown.width, screen.width);
	EXPECT_LE(shown.y + shown.height, screen.height);
	EXPECT_EQ(shown.selectedItem, kFixedItems + 5000);
	EXPECT_TRUE(InView(shown, kFixedItems + 5000)) << "the marked item is not in view";

	// The labels' text: one band of dark pixels per row, evenly spaced, none running
	// into the next. The text column starts right of the radio marks.
	XRect text = {shown.x + 24, shown.y + 4, shown.width - 48, shown.height - 8};
	std::vector<std::pair<int, int>> bands = InkBands(x.Capture(text), text.width);
	ASSERT_GE(bands.size(), shown.items.size() - 3);
	int pitch = bands[2].first - bands[1].first;
	for (size_t i = 1; i + 1 < bands.size(); i++) {
		EXPECT_LT(bands[i].second, pitch) << "band " << i;
		int step = bands[i + 1].first - bands[i].first;
		EXPECT_TRUE(step == pitch || step == 2 * pitch) << "band " << i << " after " << step;
	}

	x.Key("End");
	shown = WaitForSelected(kFixedItems + 9999);
	EXPECT_TRUE(InView(shown, kFixedItems + 9999));
	x.Key("Return");
	EXPECT_EQ(Chosen(), "whois9999.example.net");
	EXPECT_TRUE(WaitForClosed());
	EXPECT_EQ(KitTestAccess::ShownLabel(field), "whois9999.example.net");
}

TEST_F(PopUp, TheWheelScrollsAndTheKeysMoveByRowPageAndEnd)
{
	Show(Servers(300), 0);
	KitTestAccess::ShownPopUp shown = OpenByClick();
	int firstInView = shown.items.front();
	int rowsInView = int(shown.items.size());
	x.Wheel(shown.x + shown.width / 2, shown.y + shown.height / 2, 5);
	ASSERT_TRUE(WaitUntil([&] { return WaitForPopUp().items.front() > firstInView; }))
		<< "the wheel did not scroll";

	x.Key("Home");
	WaitForSelected(0);  // "Add New Server"
	x.Key("Up");
	x.Key("Down");
	WaitForSelected(kFixedItems);  // the separator is passed over
	x.Key("Page_Down");
	ASSERT_TRUE(WaitUntil([&] { return (shown = WaitForPopUp()).selectedItem > kFixedItems; }));
	int moved = shown.selectedItem - kFixedItems;
	EXPECT_GE(moved, rowsInView - 3) << "a page is " << rowsInView << " rows";
	EXPECT_LE(moved, rowsInView + 1) << "a page is " << rowsInView << " rows";
	EXPECT_TRUE(InView(shown, shown.selectedItem));
	x.Key("Page_Up");
	WaitForSelected(0);  // a page up from there is the top
	x.Key("End");
	x.Key("Down");
	shown = WaitForSelected(kFixedItems + 299);
	EXPECT_TRUE(InView(shown, kFixedItems + 299));
	x.Key("Escape");
	EXPECT_TRUE(WaitForClosed());
	EXPECT_TRUE(window->Codes().empty());
}

TEST_F(PopUp, ALetterJumpsToTheNextItemStartingWithIt)
{
	Show({"alpha.example", "beta.example", "Bravo.example", "charlie.example"}, 0);
	OpenByClick();
	x.Type("b");
	WaitForSelected(kFixedItems + 1);
	x.Type("b");
	WaitForSelected(kFixedItems + 2);  // whatever its case
	x.Type("b");
	WaitForSelected(kFixedItems + 1);  // round again
	x.Type("z");
	x.Type("c");
	WaitForSelected(kFixedItems + 3);
	x.Key("Return");
	EXPECT_EQ(Chosen(), "charlie.example");
}

TEST_F(PopUp, ALongLabelIsCutInTheMiddleAndThePopUpStaysOnTheScreen)
{
	std::string longName = std::string(120, 'a') + ".middle-of-the-name." + std::string(115, 'z');
	ASSERT_EQ(longName.size(), 255u);
	Show({"short.example", longName}, 1);
	KitTestAccess::ShownPopUp shown = OpenByClick();
	EXPECT_LE(shown.x + shown.width, x.Screen().width);
	ASSERT_EQ(shown.labels.size(), 3u);
	const std::string& drawn = shown.labels[2];
	EXPECT_NE(drawn.find("\xE2\x80\xA6"), std::string::npos) << drawn;
	EXPECT_EQ(drawn.find("middle-of-the-name"), std::string::npos) << drawn;
	EXPECT_EQ(drawn.compare(0, 10, longName, 0, 10), 0) << drawn;
	EXPECT_EQ(drawn.compare(drawn.size() - 10, 10, longName, longName.size() - 10, 10), 0) << drawn;
	EXPECT_EQ(shown.labels[1], "short.example");
}

TEST_F(PopUp, EscapeOrAClickOutsideClosesChoosingNothing)
{
	Show(Servers(3), 1);
	for (const char* way : {"Escape", "click outside"}) {
		OpenByClick();
		if (std::string(way) == "Escape")
			x.Key("Escape");
		else
			x.Click(int(kWindowFrame.right) + 200, int(kWindowFrame.bottom) + 200);
		EXPECT_TRUE(WaitForClosed()) << way;
		EXPECT_TRUE(window->Codes().empty()) << way;
		EXPECT_EQ(menu->FindMarked(), menu->ItemAt(kFixedItems + 1)) << way;
	}
}

TEST_F(PopUp, ACloseRequestWhileItIsOpenClosesItAndReachesTheWindow)
{
	Show(Servers(3), 0);
	OpenByClick();
	x.RequestClose(id);
	EXPECT_TRUE(WaitForClosed());
	// The window agrees to close, so it is gone once the request reached it.
	EXPECT_TRUE(WaitUntil([&] { return windowGone.load(); })) << "the close request was lost";
	EXPECT_TRUE(x.WaitForWindowGone("Pop-up test"));
}

TEST_F(PopUp, AClickOnAnItemOrAPressDraggedOntoItChoosesIt)
{
	Show(Servers(5), 0);
	for (int way = 0; way < 2; way++) {
		KitTestAccess::ShownPopUp shown;
		if (way == 0) {
			shown = OpenByClick();
		} else {
			x.Press(int(kWindowFrame.left) + 150, int(kWindowFrame.top) + 38);
			shown = WaitForPopUp();
		}
		// "Add New Server" and the servers in order; one or two down from the first.
		ASSERT_EQ(shown.items.size(), 6u);
		int x0 = shown.x + shown.width / 2, y0 = shown.middles[size_t(2 + way)];
		if (way == 0) {
			x.Click(x0, y0);
		} else {
			x.MoveTo(x0, y0 - 20);
			x.MoveTo(x0, y0);
			x.Release();
		}
		EXPECT_TRUE(WaitForClosed());
		ASSERT_TRUE(window->WaitForMessages(size_t(way + 1)));
		std::vector<BMessage> messages = window->Messages();
		EXPECT_STREQ(messages.back().FindString("whois_server"),
			("whois" + std::to_string(1 + way) + ".example.net").c_str())
			<< way;
	}
}

class PopUpKey : public PopUp, public testing::WithParamInterface<const char*> {};

TEST_P(PopUpKey, TheFieldIsATabStopThatShowsItsFocusAndOpensWithTheKey)
{
	Show(Servers(3), 0);
	x.Click(int(kWindowFrame.left) + 120, int(kWindowFrame.top) + 10);  // into the query field
	XRect fieldArea = {int(kWindowFrame.left) + 60, int(kWindowFrame.top) + 30, 220, 20};
	ASSERT_TRUE(WaitUntil([&] { return !field->IsFocus(); }));
	std::vector<unsigned long> unfocused = x.Capture(fieldArea);
	x.Key("Tab");
	ASSERT_TRUE(WaitUntil([&] { return field->IsFocus(); })) << "Tab does not reach the menu field";
	ASSERT_TRUE(WaitUntil([&] { return x.Capture(fieldArea) != unfocused; }))
		<< "the focused field looks as before";
	x.Key(GetParam());
	WaitForSelected(kFixedItems);
	x.Key("Down");
	WaitForSelected(kFixedItems + 1);
	x.Key("Return");
	EXPECT_EQ(Chosen(), "whois1.example.net");
}

INSTANTIATE_TEST_SUITE_P(Keys, PopUpKey, testing::Values("space", "Return", "Down"),
	[](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

namespace {

constexpr unsigned kText = 0x60;  // text is darker than this
constexpr unsigned kArrow = 0xA0;  // the arrow's shadow is darker than this

// Width and height of what pixels darker than `dark` an area holds; 0 by 0 without any.
std::pair<int, int> InkSize(const std::vector<unsigned long>& pixels, int width,
	unsigned dark = kText)
{
	int left = width, right = -1, top = -1, bottom = -1;
	for (size_t i = 0; i < pixels.size(); i++) {
		unsigned long p = pixels[i];
		if (((p >> 16) & 0xFF) >= dark || ((p >> 8) & 0xFF) >= dark || (p & 0xFF) >= dark)
			continue;
		int x = int(i % size_t(width)), y = int(i / size_t(width));
		left = std::min(left, x);
		right = std::max(right, x);
		top = top < 0 ? y : top;
		bottom = y;
	}
	return right < 0 ? std::make_pair(0, 0) : std::make_pair(right - left + 1, bottom - top + 1);
}

struct ScaleCase {
	const char* gdkScale;
	int scale;
};

void PrintTo(const ScaleCase& c, std::ostream* os)
{
	*os << "GDK_SCALE=" << c.gdkScale;
}

// Under GDK_SCALE the whole window is drawn larger, the menu's texts as every other.
class ScaledPopUp : public PopUp, public testing::WithParamInterface<ScaleCase> {
protected:
	void SetUp() override
	{
		setenv("GDK_SCALE", GetParam().gdkScale, 1);
		PopUp::SetUp();
	}
	void TearDown() override { unsetenv("GDK_SCALE"); }

	// The ink of an area of the window given in units.
	std::pair<int, int> Ink(int left, int top, int width, int height, unsigned dark = kText)
	{
		int s = GetParam().scale;
		return InkSize(x.Pixels(id, XRect{left * s, top * s, width * s, height * s}), width * s,
			dark);
	}
};

}  // namespace

// Their text is the size of a text control's label of the same words.
TEST_P(ScaledPopUp, TheFieldsLabelAndArrowAndThePopUpsRowsScaleWithTheDesktop)
{
	int s = GetParam().scale;
	Show({"Whois:", "other.example"}, 0);  // the query field is labelled "Whois:" too
	std::pair<int, int> reference = Ink(10, 5, 48, 20);
	ASSERT_GT(reference.second, 0);
	std::pair<int, int> shown;
	EXPECT_TRUE(WaitUntil([&] { return (shown = Ink(63, 32, 190, 16)) == reference; }))
		<< "the field's label is " << shown.first << " by " << shown.second << ", not "
		<< reference.first << " by " << reference.second;
	std::pair<int, int> arrow = Ink(262, 33, 15, 14, kArrow);  // inside the field's edges
	EXPECT_GE(arrow.first, 8 * s) << "the arrow is " << arrow.first << " wide";
	EXPECT_LE(arrow.first, 10 * s) << "the arrow is " << arrow.first << " wide";

	menu->ItemAt(kFixedItems + 1)->SetMarked(true);
	x.Click(s * (int(kWindowFrame.left) + 150), s * (int(kWindowFrame.top) + 40));
	KitTestAccess::ShownPopUp popUp = WaitForPopUp();
	ASSERT_TRUE(popUp.open);
	auto row = std::find(popUp.items.begin(), popUp.items.end(), kFixedItems);
	ASSERT_NE(row, popUp.items.end());
	int middle = popUp.middles[size_t(row - popUp.items.begin())];
	// Right of the radio marks, within the row.
	XRect text = {popUp.x + 20 * s, middle - 8 * s, popUp.width - 24 * s, 16 * s};
	std::pair<int, int> item = InkSize(x.Capture(text), text.width);
	EXPECT_EQ(item, reference) << "the pop-up's row is " << item.first << " by " << item.second;
	x.Key("Escape");
	EXPECT_TRUE(WaitForClosed());
}

INSTANTIATE_TEST_SUITE_P(Scales, ScaledPopUp, testing::Values(ScaleCase{"1", 1}, ScaleCase{"2", 2}),
	[](const testing::TestParamInfo<ScaleCase>& info) {
		return "Scale" + std::to_string(info.param.scale);
	});

TEST(MiddleEllipsis, KeepsBothEndsAndNeverCutsACharacter)
{
	// One unit a byte, three for the ellipsis itself.
	auto bytes = [](const std::string& text) { return double(text.size()); };
	struct Case {
		std::string text;
		double width;
		std::string expected;
	} cases[] = {
		{"whois.example.net", 17, "whois.example.net"},
		{"whois.example.net", 16, "whois.e\xE2\x80\xA6le.net"},
		{"whois.example.net", 9, "who\xE2\x80\xA6net"},
		{"whois.example.net", 2, "\xE2\x80\xA6"},
		{"", 0, ""},
		// Two-byte characters: a cut between bytes would be one unit shorter.
		{"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 10,
			"\xC3\xA9\xC3\xA9\xE2\x80\xA6\xC3\xA9"},
	};
	for (const Case& c : cases)
		EXPECT_EQ(MiddleEllipsis(c.text, c.width, bytes), c.expected)
			<< c.text << " in " << c.width;
}
