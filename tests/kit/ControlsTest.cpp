#include <Application.h>
#include <Button.h>
#include <TextControl.h>

#include <gtest/gtest.h>

#include "KitTestSupport.h"
#include "XDriver.h"

namespace {

const char* const kSignature = "application/x-vnd.Zembrik-test";
constexpr uint32 kPressed = 16001;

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
		window->AddChild(first);
		window->AddChild(button);
		window->AddChild(second);
		window->Show();
		id = x.WaitForWindow("Controls");
		ASSERT_NE(id, 0u);
		x.Focus(id);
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
