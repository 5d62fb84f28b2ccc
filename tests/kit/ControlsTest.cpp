/*
 * Drives text controls and a default button with real key presses, clicks and pastes, then reads
 * the results back through the kit. The fixture puts up one window per test and clicks into its
 * first field, so each test starts with the keyboard there. Input travels through the display
 * before the controls see it, so tests poll with WaitUntil or WaitForMessages before they compare.
 * Text set by the test itself can be read back at once.
 */
#include <Application.h>
#include <Button.h>
#include <TextControl.h>

#include <gtest/gtest.h>

#include <future>

#include "Display.h"
#include "KitTestSupport.h"
#include "XDriver.h"

namespace {

const char* const kSignature = "application/x-vnd.Zembrik-test";
constexpr uint32 kPressed = 0x50525344;  // 'PRSD'

// A window with a text control and a default button, as the lookup window has.
class ControlsFixture : public testing::Test {
protected:
	void SetUp() override
	{
		app = std::make_unique<RunningApp>(new BApplication(kSignature));
		window = new RecordingWindow("Controls", BRect(100, 100, 500, 300));
		first = new BTextControl(BRect(10, 10, 200, 20), "ctlWhois", "Whois:", "", nullptr);
		first->SetDivider(50);
		second = new BTextControl(BRect(10, 40, 200, 50), "other", "Other:", "", nullptr);
		second->SetDivider(50);
		button = new BButton(BRect(330, 6, 390, 20), "ctlOK", "OK", new BMessage(kPressed));
		button->MakeDefault(true);
		// The order of these calls sets the Tab order the tests expect: first field, button,
		// second field. It differs from the order in which the controls are made.
		window->AddChild(first);
		window->AddChild(button);
		window->AddChild(second);
		window->Show();
		id = x.WaitForWindow("Controls");
		ASSERT_NE(id, 0u);
		x.Focus(id);
		// Screen coordinates: the window's corner plus (120, 15). The field starts at x 10 and its
		// divider is at 50, so its text begins near x 60 and the click lands in the text, not on
		// the label.
		x.Click(100 + 120, 100 + 15);  // into the first field
	}

	XDriver x;
	std::unique_ptr<RunningApp> app;
	RecordingWindow* window = nullptr;
	BTextControl* first = nullptr;
	BTextControl* second = nullptr;
	BButton* button = nullptr;
	unsigned long id = 0;
};

}  // namespace

TEST_F(ControlsFixture, EnterInATextControlPressesTheDefaultButton)
{
	x.Type("example.com");
	x.Key("Return");
	ASSERT_TRUE(window->WaitForMessages(1));
	EXPECT_EQ(window->Codes(), std::vector<uint32>{kPressed});
	EXPECT_STREQ(first->Text(), "example.com");
}

TEST_F(ControlsFixture, TabMovesTheFocusToTheNextNavigableView)
{
	// The click is handled some time after SetUp returns; a Tab sent before the field has the
	// focus would start from elsewhere.
	ASSERT_TRUE(WaitUntil([&] { return first->IsFocus(); }));
	x.Key("Tab");
	EXPECT_TRUE(WaitUntil([&] { return button->IsFocus(); }));
	x.Key("Tab");
	EXPECT_TRUE(WaitUntil([&] { return second->IsFocus(); }));
	x.Type("typed");
	EXPECT_TRUE(WaitUntil([&] { return std::string(second->Text()) == "typed"; }));
	EXPECT_STREQ(first->Text(), "");
}

TEST_F(ControlsFixture, TextIsReturnedExactlyAndWithoutALimit)
{
	std::string long_text(10000, 'q');
	first->SetText(long_text.c_str());
	EXPECT_EQ(std::string(first->Text()), long_text);
	first->SetText("b\xC3\xA4r");
	EXPECT_STREQ(first->Text(), "b\xC3\xA4r");
}

TEST_F(ControlsFixture, TextNeverWaitsForTheDisplay)
{
	first->SetText("example.com");
	// Declared outside the block on purpose. A future from std::async waits for its thread when
	// destroyed, so if the assertion fails, the lock must go first or the two would wait for each
	// other.
	std::future<std::string> text;
	{
		DisplayLock held;  // as the display thread holds it while it lays out a long reply
		text = std::async(std::launch::async, [&] { return std::string(first->Text()); });
		ASSERT_EQ(text.wait_for(std::chrono::seconds(2)), std::future_status::ready)
			<< "Text() waited for the display";
	}
	EXPECT_EQ(text.get(), "example.com");
}

TEST_F(ControlsFixture, TextFollowsEveryKeyTyped)
{
	x.Type("abc");
	EXPECT_TRUE(WaitUntil([&] { return std::string(first->Text()) == "abc"; }));
	x.Key("BackSpace");
	EXPECT_TRUE(WaitUntil([&] { return std::string(first->Text()) == "ab"; }));
}

namespace {

struct PasteCase {
	const char* name;
	std::string clipboard;
	std::string text;  // of the field afterwards
};

// A failing case prints its name, not its bytes.
void PrintTo(const PasteCase& c, std::ostream* os)
{
	*os << c.name;
}

class Paste : public ControlsFixture, public testing::WithParamInterface<PasteCase> {};

}  // namespace

TEST_P(Paste, PutsLineBreaksOnOneLineAsSpaces)
{
	const std::string& clipboard = GetParam().clipboard;
	// The last argument, 1, picks the clipboard that ctrl+v pastes from; 0 would be the selection.
	DisplayLoop::Call([&] { Fl::copy(clipboard.data(), int(clipboard.size()), 1); });
	ASSERT_TRUE(WaitUntil([&] { return first->IsFocus(); }));
	x.Key("ctrl+v");
	EXPECT_TRUE(WaitUntil([&] { return std::string(first->Text()) == GetParam().text; }))
		<< "the field holds \"" << first->Text() << "\"";
}

// The last argument names each test after its case. The names must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Breaks, Paste,
	testing::Values(PasteCase{"LineFeed", "first.example\nsecond-line",
						"first.example second-line"},
		PasteCase{"CrLfIsOneSpace", "first\r\nsecond", "first second"},
		PasteCase{"LoneCr", "first\rsecond", "first second"},
		PasteCase{"SeveralLines", "a\nb\r\nc\rd", "a b c d"},
		// As for any paste into a one-line field, trailing white space is left out.
		PasteCase{"TrailingLineBreak", "example.com\r\n", "example.com"}),
	[](const testing::TestParamInfo<PasteCase>& info) { return info.param.name; });

TEST_F(ControlsFixture, ALineBreakTypedAsCtrlJBecomesASpace)
{
	x.Type("a");
	x.Key("ctrl+j");
	x.Type("b");
	EXPECT_TRUE(WaitUntil([&] { return std::string(first->Text()) == "a b"; }))
		<< "the field holds \"" << first->Text() << "\"";
}
