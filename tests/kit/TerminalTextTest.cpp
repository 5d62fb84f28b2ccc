// What standard output writes to a terminal: nothing a server sends may act on it.
#include <gtest/gtest.h>

#include <string>

#include "TerminalText.h"

namespace {

std::string Shown(const std::string& bytes)
{
	TerminalText text;
	std::string out;
	text.Append(bytes.data(), bytes.size(), &out);
	text.Flush(&out);
	return out;
}

struct TerminalCase {
	const char* name;
	std::string bytes;
	std::string shown;
};

const TerminalCase kCases[] = {
	{"TitleSetByOsc0", "\x1b]0;owned\x07", "^[]0;owned^G"},
	{"ScreenClearedByCsi", "\x1b[2J\x1b[H", "^[[2J^[[H"},
	{"ClipboardWrittenByOsc52", "\x1b]52;c;cm0gLXJm\x1b\\", "^[]52;c;cm0gLXJm^[\\"},
	{"CsiAsARawByte", "\x9bH", "M-^[H"},
	{"CsiAsUtf8", "\xc2\x9bH", "M-^[H"},
	{"FirstAndLastC1", "\xc2\x80\x80\xc2\x9f\x9f", "M-^@M-^@M-^_M-^_"},
	{"TabLfAndCrKept", "a\tb\r\nc\rd\n", "a\tb\r\nc\rd\n"},
	{"Del", "a\x7f", "a^?"},
	{"Nul", std::string("a\0b", 3), "a^@b"},
	{"OtherC0Controls", "\x01\x08\x0b\x0c\x1f", "^A^H^K^L^_"},
	{"Utf8Text", "Straße, 東京, 😀, \xc2\xa0(no-break space)",
		"Straße, 東京, 😀, \xc2\xa0(no-break space)"},
	{"Latin1Letters", "sis\xe4ministeri\xf6", "sisäministeriö"},
	{"C1HiddenInAnOverlongForm", "\xe0\x82\x9b", "àM-^BM-^["},
	{"Utf8CharacterCutOffByTheEnd", "ab\xe2\x82", "abâM-^B"},
};

// A failing case prints its name, not its bytes.
void PrintTo(const TerminalCase& c, std::ostream* os)
{
	*os << c.name;
}

class TerminalForm : public testing::TestWithParam<TerminalCase> {};

}  // namespace

TEST_P(TerminalForm, IsWhatTheViewShowsWithoutControls)
{
	EXPECT_EQ(Shown(GetParam().bytes), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Bytes, TerminalForm, testing::ValuesIn(kCases),
	[](const testing::TestParamInfo<TerminalCase>& info) { return info.param.name; });

// A reply arrives in chunks of any size; a character split between two of them is
// still that character, and a control byte is still marked.
TEST(TerminalText, GivesTheSameWhereverTheBytesAreSplit)
{
	const std::string bytes = "é東😀\xc2\x9b\x1b[2J\xe4\xf6\r\n";
	const std::string whole = Shown(bytes);
	for (size_t split = 0; split <= bytes.size(); split++) {
		TerminalText text;
		std::string out;
		text.Append(bytes.data(), split, &out);
		text.Append(bytes.data() + split, bytes.size() - split, &out);
		text.Flush(&out);
		EXPECT_EQ(out, whole) << "split after byte " << split;
	}
}

TEST(TerminalText, KeepsBackOnlyACharacterCutOffAtTheEnd)
{
	TerminalText text;
	std::string out;
	text.Append("ab\xe6\x9d", 4, &out);
	EXPECT_EQ(out, "ab");
	text.Append("\xb1", 1, &out);
	EXPECT_EQ(out, "ab東");
}
