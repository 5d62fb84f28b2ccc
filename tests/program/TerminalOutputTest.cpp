// The built program's echo when standard output is a terminal: what a server sends is
// shown, never obeyed. A pipe still gets every byte as it came.
#include "RunningProgram.h"

namespace {

const std::string kReplies = WHOIS_REPLIES_DIR;

struct EchoCase {
	const char* name;
	ReplyScript script;
	std::string shown;  // on the terminal
};

// The pause before the second chunk lets the lookup read the first one alone, so a character cut
// in two has to be carried over from one read to the next.
ReplyScript Split(const std::string& first, const std::string& rest)
{
	ReplyScript script;
	script.chunks = {{first, 0}, {rest, 100}};  // two chunks for the lookup
	return script;
}

std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
	// The search goes on behind the inserted text. Starting again at `at` would loop forever where
	// `to` contains `from`, as in "a" to "aa". `from` must not be empty.
	for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
		text.replace(at, from.size(), to);
	return text;
}

// Control bytes are expected in caret notation, the byte with 0x40 flipped: 0x1B becomes ^[, 0x07
// becomes ^G and 0x7F becomes ^?. For 0x9B the high bit is shown as M- and the remaining 0x1B as
// ^[. The Nul case passes its length, 4, because the string would otherwise end at the zero byte.
// The Latin-1 expectation converts just two letters, so a reply file with other high bytes needs
// further replacements.
std::vector<EchoCase> Cases()
{
	const std::string utf8 = ReadFileBytes(kReplies + "/jprs.txt");
	const std::string latin1 = ReadFileBytes(kReplies + "/fi-latin1-crlf.txt");
	return {
		{"TitleSetByOsc0", ReplyScript::Whole("\x1b]0;owned\x07\n"), "^[]0;owned^G\n"},
		{"ScreenClearedByCsi", ReplyScript::Whole("\x1b[2J\x1b[H\n"), "^[[2J^[[H\n"},
		{"ClipboardWrittenByOsc52", ReplyScript::Whole("\x1b]52;c;cm0gLXJm\x07\n"),
			"^[]52;c;cm0gLXJm^G\n"},
		{"CsiAsARawByte", ReplyScript::Whole("\x9bH\n"), "M-^[H\n"},
		{"CsiAsUtf8", ReplyScript::Whole("\xc2\x9bH\n"), "M-^[H\n"},
		{"TabLfAndCrKept", ReplyScript::Whole("a\tb\r\nc\rd\n"), "a\tb\r\nc\rd\n"},
		{"Del", ReplyScript::Whole("a\x7f\n"), "a^?\n"},
		{"Nul", ReplyScript::Whole(std::string("a\0b\n", 4)), "a^@b\n"},
		{"Utf8CharacterSplitBetweenChunks", Split("\xe6", "\x9d\xb1\n"), "東\n"},
		{"Utf8Reply", ReplyScript::Whole(utf8), utf8},
		{"Latin1Reply", ReplyScript::Whole(latin1),
			Replaced(Replaced(latin1, "\xe4", "ä"), "\xf6", "ö")},
	};
}

class TerminalOutput : public RunningProgram {};

}  // namespace

TEST_F(TerminalOutput, ShowsControlCharactersInsteadOfObeyingThem)
{
	Start("127.0.0.1", ZembrikProcess::OutputMode::Terminal);
	std::string shown;
	// One program runs through all the cases and its output keeps growing, so each comparison is
	// with everything shown so far, not with the last reply alone.
	for (const EchoCase& c : Cases()) {
		SCOPED_TRACE(c.name);
		server.Play(c.script);
		Lookup();
		shown += c.shown;
		EXPECT_TRUE(zembrik->WaitForOutput(shown, 3000));
		EXPECT_EQ(zembrik->Output(), shown);
		shown = zembrik->Output();  // one failing case does not fail the rest
	}
	x.RequestClose(main);
	EXPECT_EQ(zembrik->Wait(10000), 0);
}

// Dumps of unhandled messages carry text from outside too.
TEST_F(TerminalOutput, ShowsADumpOfAMessageFromOutsideAsText)
{
	Start("127.0.0.1", ZembrikProcess::OutputMode::Terminal);
	// Window -1 addresses the application itself. Both the field's name and its value carry escape
	// sequences.
	ASSERT_EQ(client.Post(name, -1, 4711, {{"\x1b]0;name\x07", "\x1b[2J\xc2\x9b"}}), "");
	EXPECT_TRUE(zembrik->WaitForOutput("[0] = \"\\x1B[2J\\xC2\\x9B\"\n"));
	// Searching the whole output also covers the field's name, which the wait above does not look
	// at.
	EXPECT_EQ(zembrik->Output().find('\x1b'), std::string::npos);
	x.RequestClose(main);
	EXPECT_EQ(zembrik->Wait(10000), 0);
}

TEST_F(TerminalOutput, APipeStillGetsEveryByteAsItCame)
{
	std::string reply;
	// The bytes of all cases are joined into one reply, so a single lookup covers them all. The
	// pauses between chunks are dropped here, since only the bytes matter.
	for (const EchoCase& c : Cases()) {
		for (const ReplyChunk& chunk : c.script.chunks)
			reply += chunk.bytes;
	}
	server.Play(ReplyScript::Whole(reply));
	Start();
	Lookup();
	EXPECT_TRUE(zembrik->WaitForOutput(reply));
	EXPECT_EQ(zembrik->Output(), reply);
	x.RequestClose(main);
	EXPECT_EQ(zembrik->Wait(10000), 0);
}
