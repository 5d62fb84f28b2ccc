/*
 * Feeds a text view through its own calls and through real keys and clicks, then compares the
 * bytes it stores with the text it shows. Stored bytes can be read back right after a call, but
 * the display catches up on its own thread, so checks of shown text poll until it matches. The
 * fixture starts the application before it makes the view and ends it last; the final two tests
 * also put the view in a window.
 */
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
		// A view that was put in a window is left to that window, as deleting it here too would
		// free it twice. A loose view has no other owner and goes before the application does.
		if (view->Window() == nullptr)
			delete view;
		app.reset();
	}

	// Returns the first text shown that is not empty, or an empty string if the wait runs out. It
	// suits a text set in one call on a fresh view; after several calls it could return an earlier
	// state.
	std::string Shown() const
	{
		std::string shown;
		WaitUntil(
			[&] {
				shown = KitTestAccess::ShownText(view);
				return !shown.empty();
			},
			1000);
		return shown;
	}

	std::unique_ptr<RunningApp> app;
	BTextView* view = nullptr;
};

}  // namespace

TEST_F(TextViewFixture, SetTextLeavesTheInsertionPointAtTheEnd)
{
	view->SetText("Resolving host name...\n");
	// The line is 22 characters and its line feed, so the insertion point is a byte offset of 23.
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
	// No NUL occurs here, so C strings can carry the bytes. The mix covers three kinds of line
	// end, Latin-1 beside UTF-8, and a sequence cut short at the end, which must be stored as it
	// is.
	const std::string bytes =
		"line\r\nbare cr\rlf\n\xE4\xF6 latin1 \xC3\xA4 utf8 \xE2\x82\xAC \xF0\x9F";
	view->SetText("");
	view->Insert(bytes.substr(0, 7).c_str());
	view->Insert(bytes.substr(7).c_str());
	EXPECT_EQ(std::string(view->Text()), bytes);
	EXPECT_EQ(view->TextLength(), int32(bytes.size()));
}

TEST_F(TextViewFixture, KeepsNulBytesWhereverTheNetworkSplitsThem)
{
	const char reply[] = "% reply\0hidden?\r\n\0\0status: ok\n";
	// The array's size minus its terminator keeps the NULs inside the reply; measuring it as a C
	// string would stop after 7 bytes.
	std::string bytes(reply, sizeof reply - 1);
	for (size_t i = 0; i < 5; i++)
		bytes += bytes;
	// Chunks of one byte part every pair of neighbours, while 7 and 64 put the splits at shifting
	// places in the 30-byte reply.
	for (size_t chunk : {1, 7, 64}) {
		view->SetText("");
		for (size_t at = 0; at < bytes.size(); at += chunk)
			view->Insert(bytes.data() + at, int32(std::min(chunk, bytes.size() - at)));
		ASSERT_EQ(view->TextLength(), int32(bytes.size())) << "chunks of " << chunk;
		EXPECT_EQ(std::string(view->Text(), bytes.size()), bytes) << "chunks of " << chunk;
	}
	// The display draws each NUL as a visible mark.
	std::string shown;
	EXPECT_TRUE(WaitUntil([&] {
		shown = KitTestAccess::ShownText(view);
		// A NUL shows as two characters and CR LF as one, so a reply of 30 bytes shows as 30 + 3 -
		// 1 = 32. The shown text therefore outgrows the stored bytes once nearly all of it has
		// been taken in.
		return shown.size() > bytes.size();
	}));
	EXPECT_EQ(shown.substr(0, 21), "% reply^@hidden?\n^@^@");
}

TEST_F(TextViewFixture, ATextBeyondTheLimitKeepsItsFirstBytesAndSaysWhereItStopped)
{
	constexpr size_t kLimit = 64 * 1024;
	// A small limit lets the test pass it without filling hundreds of megabytes.
	KitTestAccess::SetTextLimit(view, kLimit);
	std::string reply;
	for (int line = 0; reply.size() < 3 * kLimit; line++)
		reply += "line " + std::to_string(line) + " of a reply larger than the view keeps\n";
	// Pieces of 64 bytes divide the limit evenly, so the view is full after 1024 of them and the
	// later ones must leave it unchanged.
	for (size_t at = 0; at < reply.size(); at += 64)
		view->Insert(reply.data() + at, int32(std::min<size_t>(64, reply.size() - at)));
	ASSERT_EQ(view->TextLength(), int32(kLimit));
	EXPECT_EQ(view->InsertionPoint(), int32(kLimit));
	EXPECT_EQ(std::string(view->Text(), kLimit), reply.substr(0, kLimit));
	// The notice belongs to the display alone: Text and TextLength above cover just the kept
	// bytes.
	const std::string notice =
		"[The view keeps the first 64 KiB; the rest went to standard output only.]";
	std::string shown;
	EXPECT_TRUE(WaitUntil([&] {
		shown = KitTestAccess::ShownText(view);
		return shown.size() >= notice.size()
			&& shown.compare(shown.size() - notice.size(), notice.size(), notice) == 0;
	})) << "the display ends with: "
		<< shown.substr(shown.size() - std::min<size_t>(shown.size(), 100));
	EXPECT_GE(KitTestAccess::HeldTextBytes(view), kLimit);

	// Emptied, the view says nothing of the old reply.
	view->SetText("");
	view->Insert("next reply\n");
	EXPECT_TRUE(WaitUntil([&] { return KitTestAccess::ShownText(view) == "next reply\n"; }));
}

// A replaced text keeps 2 MiB of its memory for the next one and gives back the rest.
TEST_F(TextViewFixture, AnEmptiedViewGivesBackAllButTheMemoryTheNextReplyReuses)
{
	constexpr size_t kKept = 2 * 1024 * 1024;
	const std::string piece(64 * 1024, 'x');
	// Fills the view with 8 MiB, four times what it may keep, in 128 pieces.
	for (size_t held = 0; held < 4 * kKept; held += piece.size())
		view->Insert(piece.data(), int32(piece.size()));
	EXPECT_GE(KitTestAccess::HeldTextBytes(view), 4 * kKept);
	view->SetText("");
	view->Insert("next reply\n");
	EXPECT_TRUE(WaitUntil([&] { return KitTestAccess::ShownText(view) == "next reply\n"; }));
	// The 16 KiB on top leave room for the short new reply.
	EXPECT_LT(KitTestAccess::HeldTextBytes(view), kKept + 16 * 1024);
}

// The view's memory grows (and moves) while it copies its own bytes.
TEST_F(TextViewFixture, InsertingTheViewsOwnTextDoublesItAsItGrows)
{
	std::string expected = "0123456789\n";
	view->SetText(expected.c_str());
	// Starting from 11 bytes, 19 doublings reach 5767168, the first size past 4 MiB.
	while (expected.size() < 4 * 1024 * 1024) {
		// The source pointer leads into the buffer that this call may have to move, so the bytes
		// must be copied from wherever they then are.
		view->Insert(view->Text(), view->TextLength());
		expected += expected;
	}
	ASSERT_EQ(view->TextLength(), int32(expected.size()));
	// Comparing inside EXPECT_TRUE keeps a failure from printing megabytes of text.
	EXPECT_TRUE(std::string(view->Text()) == expected) << "the doubled text differs";
	EXPECT_TRUE(WaitUntil([&] { return KitTestAccess::ShownBytes(view) == expected.size(); }));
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
	// The wait makes sure that the lone CR is already shown as a line end. Without it the display
	// could take in CR and LF together, and the split would go untested. The LF that follows must
	// then add no second line end.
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
	// From here the window holds the scroll view and the text view inside it, so TearDown leaves
	// the view alone.
	window->AddChild(scroll);
	window->Show();
	view->SetText("domain: example.com\r\nstatus: \xE4"
				  "ctive\n");
	unsigned long id = x.WaitForWindow("Copy test");
	ASSERT_NE(id, 0u);
	x.Focus(id);
	x.Click(100 + 100, 100 + 80);  // into the text
	x.Key("ctrl+a");
	x.Key("ctrl+c");
	// The clipboard gets the text as shown, with CR LF as "\n" and E4 as UTF-8, while the stored
	// bytes stay as they came.
	EXPECT_EQ(x.Clipboard(),
		"domain: example.com\nstatus: \xC3\xA4"
		"ctive\n");
	// Everything is still selected, so in an editable view this key would replace the whole text.
	x.Key("x");  // typing changes nothing
	EXPECT_STREQ(view->Text(),
		"domain: example.com\r\nstatus: \xE4"
		"ctive\n");
}

TEST_F(TextViewFixture, AnEditableViewTakesWhatIsTyped)
{
	XDriver x;
	auto* window = new RecordingWindow("Typing test", BRect(100, 100, 500, 300));
	window->AddChild(view);
	window->Show();
	view->SetText("query\r\n");
	unsigned long id = x.WaitForWindow("Typing test");
	ASSERT_NE(id, 0u);
	// The count is in stored bytes, so CR LF counts as two and the total is 7, though 6 characters
	// are shown. The click below depends on the text being laid out.
	ASSERT_TRUE(WaitUntil([&] { return KitTestAccess::ShownBytes(view) == 7; }));
	x.Focus(id);
	x.Click(100 + 300, 100 + 150);  // below the text: its end
	// Keys typed before the view has the focus would not reach it.
	ASSERT_TRUE(WaitUntil([&] { return view->IsFocus(); })) << "the click gave no focus";
	x.Type("ab1");
	x.Key("BackSpace");
	x.Key("Return");
	// The keys are handled on the display thread: once it shows their outcome, the
	// text is no longer being written and can be read here.
	EXPECT_TRUE(WaitUntil([&] { return KitTestAccess::ShownText(view) == "query\nab\n"; }))
		<< "the display shows: " << KitTestAccess::ShownText(view);
	// BackSpace took away the "1", and Return stored a bare line feed; the CR LF that was there
	// before is untouched.
	EXPECT_EQ(std::string(view->Text()), "query\r\nab\n");
	EXPECT_EQ(view->InsertionPoint(), view->TextLength());
}
