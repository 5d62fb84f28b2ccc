// Find in the reply, as a person uses it: Ctrl+F, typing, Enter and F3, Escape.
#include "ProgramFixture.h"
#include "KitTestAccess.h"
#include "ScreenImage.h"
#include "SelectionPeer.h"

#include <cstring>

namespace {

// Three lines that say "example", one "Example", and one in capitals.
const std::string kReply = "domain: example.test\n"
						   "registrar: Example Registrar\n"
						   "contact: hostmaster@EXAMPLE.test\n"
						   "note: an example again\n";
// std::string::find minds case, so each spelling leads to its own place: offsets 8, 32 and 70. The
// last line repeats the first spelling, hence rfind, which gives 92. kReply has to stay above, as
// these are computed from it at start-up in order of definition.
const size_t kFirst = kReply.find("example");
const size_t kSecond = kReply.find("Example");
const size_t kThird = kReply.find("EXAMPLE");
const size_t kFourth = kReply.rfind("example");

constexpr size_t kAnywhere = size_t(-1);
constexpr uint32_t kMatchColour = 0xFFE26E;

class Find : public ProgramFixture {
protected:
	void SetUp() override
	{
		settings.AddServer("127.0.0.1");
		StartProgram();
		id = x.WaitForWindow("Zembrik_x86");
		x.Focus(id);
		XRect frame = x.Geometry(id);
		x.Click(frame.x + 120, frame.y + 15);  // into the query field
	}

	KitTestAccess::FindState State() const { return KitTestAccess::Find(response); }

	// Waits until the find shows `count` with the match at `at` selected.
	testing::AssertionResult Shows(const std::string& count, size_t at, size_t length)
	{
		// Each poll takes one State() and tests count and selection together, so the right count
		// with a wrong selection does not pass. With kAnywhere the selection must be empty, and
		// length is ignored.
		if (WaitUntil([&] {
				KitTestAccess::FindState state = State();
				if (at == kAnywhere)
					return state.open && state.count == count
						&& state.selectionFrom == state.selectionTo;
				return state.open && state.count == count && state.selectionFrom == at
					&& state.selectionTo == at + length;
			}))
			return testing::AssertionSuccess();
		KitTestAccess::FindState state = State();
		return testing::AssertionFailure()
			<< "the find of \"" << state.field << "\" "
			<< (state.open ? "shows \"" + state.count + "\"" : "is closed") << " with bytes "
			<< state.selectionFrom << " to " << state.selectionTo << " selected; expected \""
			<< count << "\" at " << at;
	}

	// Counts the pixels of exactly the highlight colour in the whole main window; a blended shade
	// does not count. Without the wait for drawing, the picture could still be the one from before
	// the last key.
	int MatchPixels()
	{
		KitTestAccess::WaitForDrawing();
		XRect frame = x.Geometry(id);
		ScreenImage image = ScreenImage::Capture(id, 0, 0, frame.width, frame.height);
		int count = 0;
		for (uint32_t pixel : image.pixels)
			count += pixel == kMatchColour ? 1 : 0;
		return count;
	}

	XDriver x;
	unsigned long id = 0;
};

}  // namespace

TEST_F(Find, TypingFindsAndEnterAndF3StepBothWaysWithACount)
{
	response->SetText(kReply.c_str());
	x.Key("ctrl+f");
	x.Type("example");
	ASSERT_TRUE(Shows("1 of 4", kFirst, 7));
	struct Step {
		const char* key;
		const char* count;
		size_t at;
	};
	// Each step starts from the match the one before it reached. F3 on match 4 wraps to 1 and
	// shift+Return from there wraps back to 4, so a changed order needs other counts.
	const Step steps[] = {{"Return", "2 of 4", kSecond}, {"F3", "3 of 4", kThird},
		{"KP_Enter", "4 of 4", kFourth}, {"F3", "1 of 4", kFirst},
		{"shift+Return", "4 of 4", kFourth}, {"shift+F3", "3 of 4", kThird}};
	for (const Step& step : steps) {
		SCOPED_TRACE(step.key);
		x.Key(step.key);
		EXPECT_TRUE(Shows(step.count, step.at, 7));
	}
}

TEST_F(Find, IgnoresCaseUnlessTheTextTypedHasACapital)
{
	response->SetText(kReply.c_str());
	x.Key("ctrl+f");
	struct Typed {
		const char* text;
		const char* count;
		size_t at;  // kAnywhere: nothing selected
	};
	// Text in small letters finds all four places; one capital makes case count. So eXample finds
	// nothing, though it differs from the others in case alone, while examples fails on its
	// letters.
	const Typed typed[] = {{"example", "1 of 4", kFirst}, {"Example", "1 of 1", kSecond},
		{"EXAMPLE", "1 of 1", kThird}, {"eXample", "No matches", kAnywhere},
		{"examples", "No matches", kAnywhere}};
	for (const Typed& t : typed) {
		SCOPED_TRACE(t.text);
		x.Key("ctrl+f");  // again: the field's text selected, typing replaces it
		x.Type(t.text);
		EXPECT_TRUE(Shows(t.count, t.at, t.at == kAnywhere ? 0 : std::strlen(t.text)));
	}
}

TEST_F(Find, TheCurrentMatchIsCopiedAndTheOthersAreHighlighted)
{
	response->SetText(kReply.c_str());
	// Zero before the find opens shows that nothing else in the window has this colour, so pixels
	// counted later come from the find.
	EXPECT_EQ(MatchPixels(), 0);
	x.Key("ctrl+f");
	x.Type("example");
	ASSERT_TRUE(Shows("1 of 4", kFirst, 7));
	EXPECT_GT(MatchPixels(), 0) << "the other matches are not highlighted";
	// The second match reads Example while the field holds example, so the clipboard tells the
	// reply's text from the field's.
	x.Key("Return");
	ASSERT_TRUE(Shows("2 of 4", kSecond, 7));
	x.Key("ctrl+c");
	EXPECT_TRUE(WaitUntil([] { return ReadWithXclip("clipboard", "UTF8_STRING") == "Example"; }))
		<< "the clipboard holds \"" << ReadWithXclip("clipboard", "UTF8_STRING") << "\"";
	x.Key("Escape");
	ASSERT_TRUE(WaitUntil([&] { return !State().open; }));
	EXPECT_EQ(MatchPixels(), 0) << "the highlight outlived the find";
}

// Enter in the find field finds; it looks nothing up. Escape closes the find, and
// only the find.
TEST_F(Find, EnterAndEscapeInTheFindLeaveTheLookupAndTheWindowAlone)
{
	REQUIRE_SERVER();
	response->SetText(kReply.c_str());
	x.Key("ctrl+f");
	x.Type("registrar");
	ASSERT_TRUE(Shows("1 of 2", kReply.find("registrar"), 9));
	x.Key("Return");
	x.Key("Escape");
	ASSERT_TRUE(WaitUntil([&] { return !State().open; }));
	// A lookup started by mistake needs time to reach the server; checked at once, the empty list
	// would prove little.
	Settle();
	EXPECT_TRUE(server->Requests().empty()) << "Enter in the find started a lookup";
	EXPECT_NE(x.FindWindow("Zembrik_x86"), 0u);
	EXPECT_EQ(std::string(response->Text()), kReply);
}

// While a reply streams in, the find counts what arrives and shows the first match as
// soon as it is there.
TEST_F(Find, CountsMatchesAsTheReplyArrives)
{
	REQUIRE_SERVER();
	std::string reply;
	// A match line follows each fourth line, at i = 3, 7 and so on to 39: ten matches, the first
	// at offset 92 after four lines of 23 bytes.
	for (int i = 0; i < 40; i++)
		reply += "line " + std::to_string(i) + " of a slow reply\n" + (i % 4 == 3 ? "match\n" : "");
	server->Play(ReplyScript::Chunked(reply, 64, 20));
	x.Key("ctrl+f");
	x.Type("match");
	window->PostMessage(MSG_WHOIS);
	// The finished count is 1 of 10, so either text accepted here can only be seen while the reply
	// is still coming in.
	ASSERT_TRUE(WaitUntil(
		[&] { return State().count.find("+") != std::string::npos || State().count == "1 of 1"; }));
	EXPECT_TRUE(Shows("1 of 10", reply.find("match"), 5));
	EXPECT_EQ(std::string(response->Text()), reply);
}
