#include <KitTestAccess.h>
#include <Application.h>
#include <ScrollView.h>
#include <TextView.h>

#include <gtest/gtest.h>

#include "KitTestSupport.h"
#include "XDriver.h"

namespace {

const char* const kSignature = "application/x-vnd.Zembrik-test";

class TextViewFixture : public testing::Test {
protected:
	void SetUp() override
	{
		app = std::make_unique<RunningApp>(new BApplication(kSignature));
		view = new BTextView(BRect(10, 60, 379, 164), "ctlResponse", BRect(0, 0, 340, 100),
			B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
	}

	void TearDown() override
	{
		if (view->Window() == nullptr)
			delete view;
		app.reset();
	}

	std::string Shown() const
	{
		std::string shown;
		WaitUntil([&] {
			shown = KitTestAccess::ShownText(view);
			return !shown.empty();
		}, 1000);
		return shown;
	}

	std::unique_ptr<RunningApp> app;
	BTextView* view = nullptr;
};

}  // namespace

TEST_F(TextViewFixture, SetTextLeavesTheInsertionPointAtTheEnd)
{
	view->SetText("Resolving host name...\n");
	EXPECT_EQ(view->InsertionPoint(), 23);
	view->Insert("Opening socket\n");
	EXPECT_STREQ(view->Text(), "Resolving host name...\nOpening socket\n");
	EXPECT_EQ(view->InsertionPoint(), view->TextLength());
}

TEST_F(TextViewFixture, InsertKeepsTheTextAndEndsBehindWhatItInserted)
{
	view->SetText("");
	std::string expected;
	for (int i = 0; i < 1000; i++) {
		std::string chunk = "chunk " + std::to_string(i) + "\r\n";
		view->Insert(chunk.c_str());
		expected += chunk;
	}
	EXPECT_EQ(std::string(view->Text()), expected);
	EXPECT_EQ(view->InsertionPoint(), int32(expected.size()));
	view->SetText("");
	EXPECT_STREQ(view->Text(), "");
	EXPECT_EQ(view->InsertionPoint(), 0);
}

TEST_F(TextViewFixture, KeepsEveryByteExactly)
{
	const std::string bytes = "line\r\nbare cr\rlf\n\xE4\xF6 latin1 \xC3\xA4 utf8 \xE2\x82\xAC \xF0\x9F";
	view->SetText("");
	view->Insert(bytes.substr(0, 7).c_str());
	view->Insert(bytes.substr(7).c_str());
	EXPECT_EQ(std::string(view->Text()), bytes);
	EXPECT_EQ(view->TextLength(), int32(bytes.size()));
}

TEST_F(TextViewFixture, TheDisplayShowsLineEndsAndLatin1)
{
	view->SetText("a\r\nb\rc\xE4");
	EXPECT_EQ(Shown(), "a\nb\nc\xC3\xA4");
}

TEST_F(TextViewFixture, ACarriageReturnSplitFromItsLineFeedIsOneLineEnd)
{
	view->SetText("");
	view->Insert("one\r");
	ASSERT_TRUE(WaitUntil([&] { return KitTestAccess::ShownText(view) == "one\n"; }));
	view->Insert("\ntwo");
	EXPECT_TRUE(WaitUntil([&] { return KitTestAccess::ShownText(view) == "one\ntwo"; }));
}

TEST_F(TextViewFixture, AReadOnlyViewCanBeSelectedAndCopied)
{
	XDriver x;
	view->MakeEditable(false);
	auto* scroll = new BScrollView("scroll", view, B_FOLLOW_ALL_SIDES, B_WILL_DRAW, true, true,
		B_FANCY_BORDER);
	auto* window = new RecordingWindow("Copy test", BRect(100, 100, 500, 300));
	window->AddChild(scroll);
	window->Show();
	view->SetText("domain: example.com\r\nstatus: \xE4" "ctive\n");
	unsigned long id = x.WaitForWindow("Copy test");
	ASSERT_NE(id, 0u);
	x.Focus(id);
	x.Click(100 + 100, 100 + 80);  // into the text
	x.Key("ctrl+a");
	x.Key("ctrl+c");
	EXPECT_EQ(x.Clipboard(), "domain: example.com\nstatus: \xC3\xA4" "ctive\n");
	x.Key("x");  // typing changes nothing
	EXPECT_STREQ(view->Text(), "domain: example.com\r\nstatus: \xE4" "ctive\n");
}
