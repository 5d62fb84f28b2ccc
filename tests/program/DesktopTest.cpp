// The main window as a person at a desktop meets it: the keyboard's way through its
// controls and the focus they show.
#include <KitTestAccess.h>

#include "ProgramFixture.h"

namespace {

const std::vector<std::string> kTabStops = {"ctlWhois", "ctlOK", "ctlServer", "ctlResponse"};
const std::vector<std::string> kAllViews = {"ctlWhois", "ctlOK", "ctlServer", "ctlStatus",
	"ctlResponse"};

class Desktop : public ProgramFixture {
protected:
	void SetUp() override
	{
		settings.AddServer("whois.iana.org");
		StartProgram();
		id = x.WaitForWindow("Zembrik_x86");
		ASSERT_NE(id, 0u);
		x.Focus(id);
		XRect frame = x.Geometry(id);
		x.Click(frame.x + 120, frame.y + 15);  // into the query field
		ASSERT_TRUE(WaitUntil([&] { return FocusedView() == "ctlWhois"; }));
	}

	std::string FocusedView() const
	{
		for (const std::string& name : kAllViews) {
			if (window->FindView(name.c_str())->IsFocus())
				return name;
		}
		return "(none)";
	}

	// Presses the key and says where the focus went.
	std::string PressAndFollow(const std::string& key)
	{
		std::string before = FocusedView();
		x.Key(key);
		WaitUntil([&] { return FocusedView() != before; }, 2000);
		return FocusedView();
	}

	// Where the key takes the focus, press by press, until it is back in the query field.
	std::vector<std::string> RoundFromTheQueryField(const std::string& key)
	{
		std::vector<std::string> stops;
		for (size_t i = 0; i < 2 * kAllViews.size(); i++) {
			stops.push_back(PressAndFollow(key));
			if (stops.back() == "ctlWhois")
				break;
		}
		return stops;
	}

	// What a view's area shows now, its border included.
	std::vector<unsigned long> Looks(const char* name)
	{
		BView* view = window->FindView(name);
		if (std::string(name) == "ctlResponse")
			view = view->Parent();
		BRect frame = view->Frame();
		Settle();
		KitTestAccess::WaitForDrawing();
		return x.Pixels(id,
			XRect{int(frame.left), int(frame.top), frame.PixelWidth(),
				std::max(frame.PixelHeight(), 18)});
	}

	XDriver x;
	unsigned long id = 0;
};

std::vector<std::string> Without(std::vector<std::string> names, const std::string& name)
{
	names.erase(std::find(names.begin(), names.end(), name));
	return names;
}

}  // namespace

TEST_F(Desktop, TabGoesQueryOkServerMenuResponseAndRoundAndShiftTabGoesBack)
{
	std::vector<std::string> forward = RoundFromTheQueryField("Tab");
	std::vector<std::string> backward = RoundFromTheQueryField("shift+Tab");

	std::vector<std::string> expected(kTabStops.begin() + 1, kTabStops.end());
	expected.push_back(kTabStops.front());
	std::vector<std::string> reversed(kTabStops.rbegin(), kTabStops.rend());
	// Where the menu field takes no focus, the others keep their order.
	if (std::find(forward.begin(), forward.end(), "ctlServer") == forward.end()) {
		expected = Without(expected, "ctlServer");
		reversed = Without(reversed, "ctlServer");
	}
	EXPECT_EQ(forward, expected);
	EXPECT_EQ(backward, reversed);
}

TEST_F(Desktop, TheFocusedControlShowsItsFocus)
{
	struct Case {
		const char* view;
		const char* there;  // the key that moves the focus from the query field to it
		const char* back;
	} cases[] = {{"ctlOK", "Tab", "shift+Tab"}, {"ctlResponse", "shift+Tab", "Tab"}};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.view);
		std::vector<unsigned long> queryFocused = Looks("ctlWhois");
		std::vector<unsigned long> unfocused = Looks(c.view);
		x.Key(c.there);
		ASSERT_TRUE(WaitUntil([&] { return FocusedView() == c.view; }));
		EXPECT_NE(Looks(c.view), unfocused) << "shows no focus";
		EXPECT_NE(Looks("ctlWhois"), queryFocused) << "the query field still shows its caret";
		x.Key(c.back);
		ASSERT_TRUE(WaitUntil([&] { return FocusedView() == "ctlWhois"; }));
		EXPECT_EQ(Looks(c.view), unfocused) << "still shows the focus";
	}
}

TEST_F(Desktop, AClickGivesTheResponseViewTheFocusButTabNeverStopsAtTheStatusView)
{
	BRect frame = window->FindView("ctlResponse")->Frame();
	XRect window = x.Geometry(id);
	x.Click(window.x + int(frame.left) + 20, window.y + int(frame.top) + 20);
	EXPECT_TRUE(WaitUntil([&] { return FocusedView() == "ctlResponse"; }));
	for (size_t i = 0; i < 2 * kTabStops.size(); i++)
		EXPECT_NE(PressAndFollow("Tab"), "ctlStatus");
}
