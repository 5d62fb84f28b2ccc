/*
 * Splits raw bytes into units and gives each one a width in cells and a visible form. DecodeUnit
 * classifies the bytes at a position and reports how many it used; CellsAt turns that unit into
 * grid cells, and AppendShown into UTF-8. Present runs the whole path, advancing by each unit's
 * byte count until the input ends or a unit is undecided. No state is kept between calls, so a
 * caller that feeds text in pieces has to offer undecided bytes again together with those that
 * follow.
 */
#include "TextPresentation.h"

#include <algorithm>
#include <iterator>

namespace {

// Both ends are inclusive. Tables of ranges must stay in ascending order without overlaps, since
// InRanges searches them by halving.
struct Range {
	char32_t first, last;
};

// East Asian wide and fullwidth characters, emoji among them.
constexpr Range kWide[] = {
	{0x1100, 0x115F},
	{0x231A, 0x231B},
	{0x2329, 0x232A},
	{0x23E9, 0x23EC},
	{0x23F0, 0x23F0},
	{0x23F3, 0x23F3},
	{0x25FD, 0x25FE},
	{0x2614, 0x2615},
	{0x2648, 0x2653},
	{0x267F, 0x267F},
	{0x2693, 0x2693},
	{0x26A1, 0x26A1},
	{0x26AA, 0x26AB},
	{0x26BD, 0x26BE},
	{0x26C4, 0x26C5},
	{0x26CE, 0x26CE},
	{0x26D4, 0x26D4},
	{0x26EA, 0x26EA},
	{0x26F2, 0x26F3},
	{0x26F5, 0x26F5},
	{0x26FA, 0x26FA},
	{0x26FD, 0x26FD},
	{0x2705, 0x2705},
	{0x270A, 0x270B},
	{0x2728, 0x2728},
	{0x274C, 0x274C},
	{0x274E, 0x274E},
	{0x2753, 0x2755},
	{0x2757, 0x2757},
	{0x2795, 0x2797},
	{0x27B0, 0x27B0},
	{0x27BF, 0x27BF},
	{0x2B1B, 0x2B1C},
	{0x2B50, 0x2B50},
	{0x2B55, 0x2B55},
	{0x2E80, 0x303E},
	{0x3041, 0x33FF},
	{0x3400, 0x4DBF},
	{0x4E00, 0x9FFF},
	{0xA000, 0xA4CF},
	{0xA960, 0xA97F},
	{0xAC00, 0xD7A3},
	{0xF900, 0xFAFF},
	{0xFE10, 0xFE19},
	{0xFE30, 0xFE6F},
	{0xFF00, 0xFF60},
	{0xFFE0, 0xFFE6},
	{0x16FE0, 0x16FE4},
	{0x17000, 0x18AFF},
	{0x1B000, 0x1B2FF},
	{0x1F004, 0x1F004},
	{0x1F0CF, 0x1F0CF},
	{0x1F18E, 0x1F18E},
	{0x1F191, 0x1F19A},
	{0x1F200, 0x1F251},
	{0x1F300, 0x1F64F},
	{0x1F680, 0x1F6FF},
	{0x1F7E0, 0x1F7EB},
	{0x1F90C, 0x1F9FF},
	{0x1FA70, 0x1FAFF},
	{0x20000, 0x2FFFD},
	{0x30000, 0x3FFFD},
};

// Combining marks and other characters that take no cell of their own.
constexpr Range kZeroWidth[] = {
	{0x0300, 0x036F},
	{0x0483, 0x0489},
	{0x0591, 0x05BD},
	{0x05BF, 0x05BF},
	{0x05C1, 0x05C2},
	{0x05C4, 0x05C5},
	{0x05C7, 0x05C7},
	{0x0610, 0x061A},
	{0x064B, 0x065F},
	{0x0670, 0x0670},
	{0x06D6, 0x06DC},
	{0x06DF, 0x06E4},
	{0x06E7, 0x06E8},
	{0x06EA, 0x06ED},
	{0x0711, 0x0711},
	{0x0730, 0x074A},
	{0x0E31, 0x0E31},
	{0x0E34, 0x0E3A},
	{0x0E47, 0x0E4E},
	{0x1AB0, 0x1AFF},
	{0x1DC0, 0x1DFF},
	{0x200B, 0x200F},
	{0x202A, 0x202E},
	{0x2060, 0x2064},
	{0x20D0, 0x20FF},
	{0x302A, 0x302D},
	{0x3099, 0x309A},
	{0xFE00, 0xFE0F},
	{0xFE20, 0xFE2F},
	{0xFEFF, 0xFEFF},
	{0xE0100, 0xE01EF},
};

// Finds the first range that does not end before `c`, so only its start is left to check. For
// 0x231C in kWide that is {0x2329, 0x232A}, which starts later, so the answer is no.
template <size_t N>
bool InRanges(const Range (&ranges)[N], char32_t c)
{
	const Range* end = std::end(ranges);
	const Range* r = std::lower_bound(std::begin(ranges), end, c,
		[](const Range& range, char32_t value) { return range.last < value; });
	return r != end && r->first <= c;
}

bool IsContinuation(unsigned char c)
{
	return (c & 0xC0) == 0x80;
}

// A UTF-8 sequence at `p`: its length, 0 when it is not well-formed, or, with
// `truncated` set, 0 when it is well-formed so far but runs past the end.
size_t SequenceLength(const unsigned char* p, size_t available, bool* truncated)
{
	*truncated = false;
	unsigned char lead = p[0];
	size_t length;
	unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
	// 0xC0 and 0xC1 could only begin overlong forms, and leads above 0xF4 would pass 0x10FFFF, so
	// none of them starts a sequence.
	if (lead >= 0xC2 && lead <= 0xDF)
		length = 2;
	else if (lead >= 0xE0 && lead <= 0xEF) {
		length = 3;
		// A smaller second byte after 0xE0 would be an overlong form; a larger one after 0xED
		// would give a surrogate, 0xD800 to 0xDFFF.
		if (lead == 0xE0)
			low = 0xA0;
		if (lead == 0xED)
			high = 0x9F;
	} else if (lead >= 0xF0 && lead <= 0xF4) {
		length = 4;
		// The same for four bytes: F0 90 80 80 is 0x10000, the first character that needs them,
		// and F4 8F BF BF is 0x10FFFF, the last there is.
		if (lead == 0xF0)
			low = 0x90;
		if (lead == 0xF4)
			high = 0x8F;
	} else
		return 0;
	for (size_t i = 1; i < length; i++) {
		// Tested before p[i] is read. E2 82 with two bytes available passes its second byte and is
		// then truncated, while E2 41 is malformed at once.
		if (i >= available) {
			*truncated = true;
			return 0;
		}
		if (i == 1 ? (p[1] < low || p[1] > high) : !IsContinuation(p[i]))
			return 0;
	}
	return length;
}

// Expects a length that SequenceLength accepted, as nothing is checked again here.
char32_t DecodeSequence(const unsigned char* p, size_t length)
{
	// The shift leaves the lead's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for four.
	// E2 82 AC gives 0x2, then 0x82, then 0x20AC.
	char32_t c = p[0] & (0x7F >> length);
	for (size_t i = 1; i < length; i++)
		c = (c << 6) | (p[i] & 0x3F);
	return c;
}

TextUnit Unit(TextUnit::Kind kind, char32_t character, size_t bytes)
{
	TextUnit unit;
	unit.kind = kind;
	unit.character = character;
	unit.bytes = bytes;
	return unit;
}

}  // namespace

// Needs at least one byte, since p[0] is read without a check.
TextUnit DecodeUnit(const unsigned char* p, size_t available, bool final)
{
	unsigned char c = p[0];
	if (c == '\n')
		return Unit(TextUnit::LineEnd, 0, 1);
	if (c == '\r') {
		// One more byte settles whether a CR stands alone or opens a CR LF pair, which counts as a
		// single line end.
		if (available >= 2)
			return Unit(TextUnit::LineEnd, 0, p[1] == '\n' ? 2 : 1);
		return Unit(TextUnit::LineEnd, 0, final ? 1 : 0);
	}
	if (c == '\t')
		return Unit(TextUnit::Tab, ' ', 1);
	if (c < 0x20 || c == 0x7F)
		return Unit(TextUnit::Control, c, 1);
	if (c < 0x80)
		return Unit(TextUnit::Character, c, 1);
	bool truncated = false;
	size_t length = SequenceLength(p, available, &truncated);
	if (length > 0)
		return Unit(TextUnit::Character, DecodeSequence(p, length), length);
	// A byte that starts no valid sequence is used up alone, so decoding picks up again at the
	// very next byte.
	return Unit(TextUnit::Character, c, truncated && !final ? 0 : 1);
}

size_t CellsOf(char32_t c)
{
	// Neither table begins below 0x300, so plain Latin text skips both searches.
	if (c < 0x300)
		return 1;
	// Must come before the wide test: the marks 0x302A to 0x302D and 0x3099 to 0x309A also lie
	// inside wide ranges.
	if (InRanges(kZeroWidth, c))
		return 0;
	return InRanges(kWide, c) ? 2 : 1;
}

size_t CellsAt(const TextUnit& unit, size_t column)
{
	switch (unit.kind) {
		case TextUnit::LineEnd:
			return 0;
		case TextUnit::Tab:
			// At least one cell: column 5 gives 3, and column 8 gives a full 8.
			return kTabCells - column % kTabCells;
		case TextUnit::Control:
			return 2;
		case TextUnit::Character:
			break;
	}
	return CellsOf(unit.character);
}

std::string ControlMark(char32_t byte)
{
	return {'^', char(byte ^ 0x40)};
}

void AppendUtf8(std::string* out, char32_t c)
{
	if (c < 0x80) {
		*out += char(c);
	} else if (c < 0x800) {
		*out += char(0xC0 | (c >> 6));
		*out += char(0x80 | (c & 0x3F));
	} else if (c < 0x10000) {
		*out += char(0xE0 | (c >> 12));
		*out += char(0x80 | ((c >> 6) & 0x3F));
		*out += char(0x80 | (c & 0x3F));
	} else {
		*out += char(0xF0 | (c >> 18));
		*out += char(0x80 | ((c >> 12) & 0x3F));
		*out += char(0x80 | ((c >> 6) & 0x3F));
		*out += char(0x80 | (c & 0x3F));
	}
}

std::string Present(const char* bytes, size_t length, bool final)
{
	std::string shown;
	// Room for some growth, since control marks and lone high bytes each turn one byte into two.
	shown.reserve(length + length / 8);
	const auto* p = reinterpret_cast<const unsigned char*>(bytes);
	size_t at = 0;
	while (at < length) {
		TextUnit unit = DecodeUnit(p + at, length - at, final);
		// An undecided unit would not move `at`, so the loop has to end here. The bytes left over
		// are not shown.
		if (unit.bytes == 0)
			break;
		AppendShown(&shown, unit);
		at += unit.bytes;
	}
	return shown;
}

void AppendShown(std::string* shown, const TextUnit& unit)
{
	if (unit.kind == TextUnit::LineEnd)
		*shown += '\n';
	else if (unit.kind == TextUnit::Tab)
		*shown += '\t';
	else if (unit.kind == TextUnit::Control)
		*shown += ControlMark(unit.character);
	else
		AppendUtf8(shown, unit.character);
}

// Counts characters, not cells or bytes: a tab or a wide character is 1, a caret mark is 2.
size_t ShownCharacters(const TextUnit& unit)
{
	return unit.kind == TextUnit::Control ? 2 : 1;
}

std::string OneLine(const std::string& shown)
{
	std::string line = shown;
	// Replacing before trimming makes trailing line ends go as well: "a\n\n" becomes "a", and "\n"
	// becomes empty.
	std::replace(line.begin(), line.end(), '\n', ' ');
	while (!line.empty() && line.back() == ' ')
		line.pop_back();
	return line;
}
