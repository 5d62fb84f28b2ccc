/*
 * Checks how raw reply bytes turn into display text, how many grid cells a character takes and how
 * far a tab reaches. The first two checks run from tables of cases, so a new case is one more row;
 * the tab check decodes a single unit and asks for its width at several columns. No window or
 * display is needed.
 */
#include "TextPresentation.h"

#include <gtest/gtest.h>

struct PresentationCase {
	const char* name;
	std::string bytes;
	std::string shown;  // with no more bytes to come
	std::string shownSoFar;  // while more bytes may follow
};

// A failing case prints its name, not its bytes.
void PrintTo(const PresentationCase& c, std::ostream* os)
{
	*os << c.name;
}

class TextPresentation : public testing::TestWithParam<PresentationCase> {};

TEST_P(TextPresentation, ShowsTheBytesForTheDisplay)
{
	const PresentationCase& c = GetParam();
	// The same bytes are presented as a finished text and then, with false, as a text still
	// arriving. The two differ when later bytes could change the meaning of the ending: "a\r"
	// gives "a\n" when finished, but just "a" while a line feed may follow.
	EXPECT_EQ(Present(c.bytes.data(), c.bytes.size()), c.shown);
	EXPECT_EQ(Present(c.bytes.data(), c.bytes.size(), false), c.shownSoFar);
}

// Bytes that do not form valid UTF-8 are shown one by one as Latin-1 characters: E4 becomes C3 A4,
// and a finished E2 82 becomes C3 A2 C2 82. The NUL case passes its length, since a string built
// from the bare literal would end at the NUL. The names become parts of test names, so they must
// be unique and hold no spaces.
INSTANTIATE_TEST_SUITE_P(Cases, TextPresentation,
	testing::Values(PresentationCase{"Empty", "", "", ""},
		PresentationCase{"PlainAscii", "% comment\nkey: value", "% comment\nkey: value",
			"% comment\nkey: value"},
		PresentationCase{"CrLfIsOneLineEnd", "a\r\nb\r\n", "a\nb\n", "a\nb\n"},
		PresentationCase{"LoneCrIsALineEnd", "a\rb", "a\nb", "a\nb"},
		PresentationCase{"TrailingCrMayStillMeetItsLf", "a\r", "a\n", "a"},
		PresentationCase{"TabKept", "key:\tvalue", "key:\tvalue", "key:\tvalue"},
		PresentationCase{"ValidUtf8Kept", "Bor\xC3\xA5s \xE7\x99\xBB", "Bor\xC3\xA5s \xE7\x99\xBB",
			"Bor\xC3\xA5s \xE7\x99\xBB"},
		PresentationCase{"Latin1ByteDrawnAsItsCharacter", "sis\xE4ministeri\xF6",
			"sis\xC3\xA4ministeri\xC3\xB6", "sis\xC3\xA4ministeri\xC3\xB6"},
		PresentationCase{"TruncatedSequenceAtTheEndIsUndecided", "ab\xE2\x82", "ab\xC3\xA2\xC2\x82",
			"ab"},
		PresentationCase{"OverlongAndSurrogateAreInvalid", "\xC0\xAF\xED\xA0\x80",
			"\xC3\x80\xC2\xAF\xC3\xAD\xC2\xA0\xC2\x80", "\xC3\x80\xC2\xAF\xC3\xAD\xC2\xA0\xC2\x80"},
		PresentationCase{"NulIsAVisibleMark", std::string("a\0b", 3), "a^@b", "a^@b"},
		PresentationCase{"ControlBytesAreVisibleMarks", "\x1B[0m\x7F\x0C", "^[[0m^?^L",
			"^[[0m^?^L"}),
	[](const testing::TestParamInfo<PresentationCase>& info) { return info.param.name; });

struct CellsCase {
	const char* name;
	char32_t character;
	size_t cells;
};

class CharacterCells : public testing::TestWithParam<CellsCase> {};

TEST_P(CharacterCells, TakesItsCellsOfTheGrid)
{
	EXPECT_EQ(CellsOf(GetParam().character), GetParam().cells);
}

// Zero cells means that the character is drawn over the one before it. The last letters show that
// the width goes by character and not by block: U+FF21 takes two cells, U+FF71 one.
INSTANTIATE_TEST_SUITE_P(Cases, CharacterCells,
	testing::Values(CellsCase{"Ascii", U'a', 1}, CellsCase{"Latin1", U'\u00E4', 1},
		CellsCase{"Cyrillic", U'\u0416', 1}, CellsCase{"Arabic", U'\u0627', 1},
		CellsCase{"CombiningAcute", U'\u0301', 0}, CellsCase{"Kanji", U'\u767B', 2},
		CellsCase{"Hiragana", U'\u3042', 2}, CellsCase{"Hangul", U'\uAC00', 2},
		CellsCase{"FullwidthA", U'\uFF21', 2}, CellsCase{"HalfwidthKatakana", U'\uFF71', 1},
		CellsCase{"Emoji", U'\U0001F600', 2}),
	[](const testing::TestParamInfo<CellsCase>& info) { return info.param.name; });

TEST(TextUnits, ATabReachesTheNextStopOfEightCells)
{
	TextUnit tab = DecodeUnit(reinterpret_cast<const unsigned char*>("\t"), 1, true);
	// A tab's width depends on the column it starts in: from 5 it takes 8 - 5 = 3 cells, and from
	// 8, already a stop, it takes a full 8 rather than none.
	EXPECT_EQ(CellsAt(tab, 0), 8u);
	EXPECT_EQ(CellsAt(tab, 5), 3u);
	EXPECT_EQ(CellsAt(tab, 8), 8u);
}
