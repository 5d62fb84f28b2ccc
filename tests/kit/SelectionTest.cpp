// The clipboard and the primary selection between the kit's views and other programs:
// copies of any size read whole by xclip, pastes of any size from xclip, owners that
// stop answering.
#include <KitTestAccess.h>
#include <Application.h>
#include <ScrollView.h>
#include <TextControl.h>
#include <TextView.h>

#include <gtest/gtest.h>

#include <charconv>
#include <future>

#include "KitTestSupport.h"
#include "SelectionPeer.h"
#include "XDriver.h"

namespace {

constexpr size_t MiB = 1024 * 1024;
// The field's limit in bytes, which the refusal messages below spell as 65,536.
constexpr size_t kFieldLimit = 64 * 1024;
// In screen coordinates: the clicks below add their offsets inside the window to its left and top.
const BRect kFrame(100, 100, 499, 299);

// Lines of ASCII, so that the text as shown is the text itself.
std::string Lines(size_t size)
{
	std::string text;
	text.reserve(size + 64);
	char number[24];
	for (size_t line = 0; text.size() < size; line++) {
		// Appended in place: a temporary string a line makes the whole view's text slow.
		text += "line ";
		// to_chars writes no terminator; the pointer it returns marks the end of the digits. 24
		// characters are enough for the 20 digits of a 64-bit number.
		text.append(number, std::to_chars(number, number + sizeof number, line).ptr);
		text += " of the copied text\n";
	}
	text.resize(size);
	return text;
}

// Says where two long texts part, without printing them.
testing::AssertionResult SameBytes(const std::string& got, const std::string& want)
{
	if (got == want)
		return testing::AssertionSuccess();
	// When one text is the beginning of the other, this stops at the shorter length: "abc" and
	// "abcd" part at byte 3.
	size_t at = 0;
	while (at < got.size() && at < want.size() && got[at] == want[at])
		at++;
	return testing::AssertionFailure()
		<< "got " << got.size() << " bytes, want " << want.size() << "; they part at byte " << at;
}

bool Sanitized()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
	return true;
#else
	return false;
#endif
}

// The lookup window's layout: a field, and a reply view in a scroll view below it.
class SelectionFixture : public testing::Test {
protected:
	void SetUp() override
	{
		app = std::make_unique<RunningApp>(new BApplication("application/x-vnd.Zembrik-test"));
		field = new BTextControl(BRect(10, 10, 200, 20), "ctlWhois", "Whois:", "", nullptr);
		field->SetDivider(50);
		view = new BTextView(BRect(10, 60, 369, 164), "ctlResponse", BRect(0, 0, 340, 100),
			B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
		view->MakeEditable(false);
		auto* window = new RecordingWindow("Selection test", kFrame);
		window->AddChild(field);
		window->AddChild(new BScrollView("scroll", view, B_FOLLOW_ALL_SIDES, B_WILL_DRAW, true,
			true, B_FANCY_BORDER));
		window->Show();
		id = x.WaitForWindow("Selection test");
		ASSERT_NE(id, 0u);
		x.Focus(id);
	}

	void TearDown() override
	{
		// The application ends before the timeout is put back, so that the half second set for
		// silent owners does not reach the next test.
		app.reset();
		KitTestAccess::SetSelectionTimeout(0);
	}

	void ClickIntoTheField(int button = 1)
	{
		// 150 across is right of the label, as the field starts at 10 and its divider is at 50; 15
		// down is between its top at 10 and its bottom at 20. On the screen that is 250, 115.
		x.Click(int(kFrame.left) + 150, int(kFrame.top) + 15, button);
	}
	void ClickIntoTheView() { x.Click(int(kFrame.left) + 40, int(kFrame.top) + 70); }

	// Select All and Ctrl+C in the view, once the display holds the text.
	void CopyFromTheView(const std::string& text)
	{
		view->SetText(text.data(), int32(text.size()));
		ASSERT_TRUE(
			WaitUntil([&] { return KitTestAccess::ShownBytes(view) == text.size(); }, 60000));
		// The peer takes the clipboard first, so that a change of owner proves this copy happened.
		// Without it a second copy in the same test would go unnoticed, the kit being the owner
		// already.
		peer.HoldSilently("clipboard");
		ClickIntoTheView();
		x.Key("ctrl+a");
		x.Key("ctrl+c");
		ASSERT_TRUE(peer.WaitForAnotherOwner("clipboard")) << "the copy took no clipboard";
	}

	void TypeIntoTheField(const std::string& text)
	{
		ClickIntoTheField();
		// Keys sent before the field has the focus would go elsewhere. The wait after typing
		// compares the whole text, so the field has to be empty at the start.
		ASSERT_TRUE(WaitUntil([&] { return field->IsFocus(); }));
		x.Type(text);
		ASSERT_TRUE(WaitUntil([&] { return std::string(field->Text()) == text; }));
	}

	// The alert that says why a paste was refused; dismissed once seen.
	std::string RefusalShown()
	{
		std::string shown;
		// Polls until some alert is up and keeps the first one, its title in front of its text.
		// After 20 seconds without one the result is "".
		WaitUntil(
			[&] {
				auto alerts = KitTestAccess::ShownAlerts();
				shown = alerts.empty() ? "" : alerts[0];
				return !shown.empty();
			},
			20000);
		unsigned long alert = x.WaitForWindow("Paste");
		if (alert != 0) {
			x.Focus(alert);
			x.Key("Return");
			// The alert has to be gone and the window focused again, or the keys a test sends next
			// would not reach the field.
			x.WaitForWindowGone("Paste");
			x.Focus(id);
		}
		return shown;
	}

	XDriver x;
	SelectionPeer peer;
	std::unique_ptr<RunningApp> app;
	BTextControl* field = nullptr;
	BTextView* view = nullptr;
	unsigned long id = 0;
};

struct CopyCase {
	const char* name;
	size_t size;
};

void PrintTo(const CopyCase& c, std::ostream* os)
{
	*os << c.name;
}

class CopiedText : public SelectionFixture, public testing::WithParamInterface<CopyCase> {};

}  // namespace

// One X request carries at most 16 MiB here: beyond it the copy goes by INCR.
TEST_P(CopiedText, ReachesAnotherProgramWhole)
{
	// Only the 256 MiB case is over this mark; the one of exactly 32 MiB runs under a sanitizer
	// too.
	if (GetParam().size > 32 * MiB && Sanitized())
		GTEST_SKIP()
			<< "the whole view's copy takes too long and too much memory under a sanitizer";
	std::string text = Lines(GetParam().size);
	CopyFromTheView(text);
	EXPECT_TRUE(SameBytes(ReadWithXclip("clipboard", "UTF8_STRING", 120000), text));
}

// The sizes lie on both sides of what one request carries: two below it, 16 MiB at the mark, and
// two that need INCR.
INSTANTIATE_TEST_SUITE_P(Sizes, CopiedText,
	testing::Values(CopyCase{"Small", 1000}, CopyCase{"EightMebibytes", 8 * MiB},
		CopyCase{"SixteenMebibytes", 16 * MiB}, CopyCase{"ThirtyTwoMebibytes", 32 * MiB},
		CopyCase{"TheWholeView", 256 * MiB}),
	[](const testing::TestParamInfo<CopyCase>& info) { return info.param.name; });

TEST_F(SelectionFixture, ACopyOffersTheTargetsOfIcccm)
{
	CopyFromTheView("b\xC3\xA4r \xE2\x82\xAC");  // "bär €"
	EXPECT_EQ(peer.Targets("clipboard"),
		(std::vector<std::string>{"TARGETS", "TIMESTAMP", "UTF8_STRING", "STRING", "TEXT"}));
	SelectionPeer::Answer utf8 = peer.Ask("clipboard", "UTF8_STRING");
	EXPECT_EQ(utf8.type, "UTF8_STRING");
	EXPECT_EQ(utf8.bytes, "b\xC3\xA4r \xE2\x82\xAC");
	// Only the bytes are checked: ICCCM leaves the encoding behind TEXT to the owner, who names it
	// in the reply's type.
	SelectionPeer::Answer text = peer.Ask("clipboard", "TEXT");
	EXPECT_EQ(text.bytes, "b\xC3\xA4r \xE2\x82\xAC");
	// STRING is Latin-1: the euro sign has no place in it.
	SelectionPeer::Answer latin1 = peer.Ask("clipboard", "STRING");
	EXPECT_EQ(latin1.type, "STRING");
	// The two UTF-8 bytes C3 A4 become the single Latin-1 byte E4, and the euro sign becomes a
	// question mark.
	EXPECT_EQ(latin1.bytes, "b\xE4r ?");
	EXPECT_FALSE(peer.Ask("clipboard", "image/png").answered);
}

TEST_F(SelectionFixture, AReaderThatStopsTakingChunksHoldsUpNobody)
{
	std::string text = Lines(32 * MiB);
	CopyFromTheView(text);
	// With INCR the owner sends the next chunk only when the reader deletes the property. This
	// peer deletes nothing, so its transfer stays open while xclip reads the same text to the end
	// and the field takes typing.
	SelectionPeer::Answer stalled = peer.Ask("clipboard", "UTF8_STRING");
	EXPECT_EQ(stalled.type, "INCR");  // and it takes no chunk
	EXPECT_TRUE(SameBytes(ReadWithXclip("clipboard", "UTF8_STRING", 120000), text));
	TypeIntoTheField("typed");
}

namespace {

struct PasteCase {
	const char* name;
	const char* selection;  // "clipboard" or "primary"
	const char* how;  // a key, or "middle" for the middle button
	std::string offered;
	std::string pasted;  // what the field gains; "" when the paste is refused
	const char* refusedSize = "";  // as the refusal names it
};

void PrintTo(const PasteCase& c, std::ostream* os)
{
	*os << c.name;
}

class FieldPaste : public SelectionFixture, public testing::WithParamInterface<PasteCase> {};

}  // namespace

TEST_P(FieldPaste, GoesInWholeOrIsRefusedSayingWhy)
{
	const PasteCase& paste = GetParam();
	// The owner lives to the end of the test, so the selection can still be asked for at any time
	// during the paste.
	ClipOwner owner(paste.selection, paste.offered);
	ASSERT_TRUE(owner.Ready()) << "xclip holds no " << paste.selection;
	TypeIntoTheField("q.");
	if (std::string(paste.how) == "middle")
		ClickIntoTheField(2);
	else
		x.Key(paste.how);
	if (!paste.pasted.empty()) {
		EXPECT_TRUE(
			WaitUntil([&] { return std::string(field->Text()) == "q." + paste.pasted; }, 20000))
			<< "the field holds " << std::string(field->Text()).size() << " bytes";
		EXPECT_TRUE(KitTestAccess::ShownAlerts().empty());
		return;
	}
	// The message calls the primary selection just "selection".
	std::string where = std::string(paste.selection) == "clipboard" ? "clipboard" : "selection";
	EXPECT_EQ(RefusalShown(),
		"Paste: The " + where + " holds " + paste.refusedSize
			+ " bytes of text, more than this field takes at once (65,536 bytes). Nothing was "
			  "pasted.");
	EXPECT_STREQ(field->Text(), "q.");
	x.Type("x");  // the field still takes typing
	EXPECT_TRUE(WaitUntil([&] { return std::string(field->Text()) == "q.x"; }));
}

// The limit is inclusive: 65,536 bytes go in and 65,537 are refused. The text with a NUL is given
// its length of 12, as the literal would otherwise end after "exa"; the field gains the other 11
// bytes.
INSTANTIATE_TEST_SUITE_P(Sizes, FieldPaste,
	testing::Values(PasteCase{"Small", "clipboard", "ctrl+v", "example.com", "example.com"},
		PasteCase{"ShiftInsert", "clipboard", "shift+Insert", "example.org", "example.org"},
		PasteCase{"NulIsDropped", "clipboard", "ctrl+v", std::string("exa\0mple.com", 12),
			"example.com"},
		PasteCase{"TheWholeLimit", "clipboard", "ctrl+v", std::string(kFieldLimit, 'a'),
			std::string(kFieldLimit, 'a')},
		PasteCase{"AByteOverTheLimit", "clipboard", "ctrl+v", std::string(kFieldLimit + 1, 'a'), "",
			"65,537"},
		PasteCase{"OneMebibyte", "clipboard", "ctrl+v", Lines(MiB), "", "1,048,576"},
		PasteCase{"SixteenMebibytes", "clipboard", "ctrl+v", Lines(16 * MiB), "", "16,777,216"},
		PasteCase{"MiddleButton", "primary", "middle", "example.net", "example.net"},
		PasteCase{"MiddleButtonOneMebibyte", "primary", "middle", Lines(MiB), "", "1,048,576"}),
	[](const testing::TestParamInfo<PasteCase>& info) { return info.param.name; });

TEST_F(SelectionFixture, TheKitsOwnCopyPastesAsAnyOther)
{
	// The newline at the end does not reach the single-line field, which gains "whois.example"
	// only.
	CopyFromTheView("whois.example\n");
	TypeIntoTheField("q.");
	x.Key("ctrl+v");
	EXPECT_TRUE(WaitUntil([&] { return std::string(field->Text()) == "q.whois.example"; }))
		<< "the field holds \"" << field->Text() << "\"";
	std::string large = Lines(MiB);
	CopyFromTheView(large);
	// The copy clicked into the view, so the field needs the focus back before the paste.
	ClickIntoTheField();
	x.Key("ctrl+v");
	EXPECT_EQ(RefusalShown(),
		"Paste: The clipboard holds 1,048,576 bytes of text, more than this "
		"field takes at once (65,536 bytes). Nothing was pasted.");
	EXPECT_STREQ(field->Text(), "q.whois.example");
}

// The limit of 64 KiB is the field's and not the view's. 32 MiB is also more than one request
// carries.
TEST_F(SelectionFixture, AnEditableViewTakesALargePasteWhole)
{
	view->MakeEditable(true);
	std::string text = Lines(32 * MiB);
	ClipOwner owner("clipboard", text);
	ASSERT_TRUE(owner.Ready());
	ClickIntoTheView();
	x.Key("ctrl+v");
	// Polls the length alone; the 32 MiB are compared once, after the last byte is in.
	ASSERT_TRUE(WaitUntil([&] { return size_t(view->TextLength()) == text.size(); }, 60000))
		<< "the view holds " << view->TextLength() << " bytes";
	EXPECT_TRUE(SameBytes(std::string(view->Text(), size_t(view->TextLength())), text));
}

namespace {

struct SilentCase {
	const char* name;
	long incrSize;  // the owner answers with INCR of this size, then sends nothing; 0: no answer
	const char* refusal;
};

void PrintTo(const SilentCase& c, std::ostream* os)
{
	*os << c.name;
}

class SilentOwner : public SelectionFixture, public testing::WithParamInterface<SilentCase> {};

}  // namespace

TEST_P(SilentOwner, IsGivenUpAndTheFieldGoesOn)
{
	// Set before the paste begins, so that giving up takes half a second.
	KitTestAccess::SetSelectionTimeout(0.5);
	if (GetParam().incrSize > 0)
		peer.HoldAndStall("clipboard", GetParam().incrSize);
	else
		peer.HoldSilently("clipboard");
	TypeIntoTheField("q.");
	x.Key("ctrl+v");
	x.Type("abc");  // while the paste waits
	// The typed letters arrive although the paste is still unanswered or has just failed: waiting
	// for an owner does not block the field.
	EXPECT_TRUE(WaitUntil([&] { return std::string(field->Text()) == "q.abc"; }));
	EXPECT_EQ(RefusalShown(), std::string("Paste: ") + GetParam().refusal);
	EXPECT_STREQ(field->Text(), "q.abc");
}

constexpr const char* kStopped = "The clipboard did not arrive: the program that holds it "
								 "stopped answering. Nothing was pasted.";

// The size sent with INCR is a lower bound, hence "at least". 1,048,576 is over the limit, so the
// refusal names the size; 1000 would fit, so the reason given is that the rest never came.
INSTANTIATE_TEST_SUITE_P(Owners, SilentOwner,
	testing::Values(SilentCase{"NeverAnswers", 0, kStopped},
		SilentCase{"StopsAfterStartingIncr", 1000, kStopped},
		SilentCase{"StopsAfterAnnouncingTooMuch", 1048576,
			"The clipboard holds at least "
			"1,048,576 bytes of text, more than this field takes at once (65,536 bytes). "
			"Nothing was pasted."}),
	[](const testing::TestParamInfo<SilentCase>& info) { return info.param.name; });

TEST_F(SelectionFixture, ARefusalAlertStillUpDoesNotHoldTheApplicationsEnd)
{
	ClipOwner owner("clipboard", Lines(MiB));
	ASSERT_TRUE(owner.Ready());
	TypeIntoTheField("q.");
	x.Key("ctrl+v");
	ASSERT_NE(x.WaitForWindow("Paste"), 0u);
	// Ended on another thread so that the wait can time out. TearDown then resets an empty
	// pointer, which does nothing.
	auto ended = std::async(std::launch::async, [&] { app.reset(); });
	EXPECT_EQ(ended.wait_for(std::chrono::seconds(5)), std::future_status::ready)
		<< "the application's end waited for the alert";
	ended.wait();
	EXPECT_TRUE(KitTestAccess::ShownAlerts().empty());
}
