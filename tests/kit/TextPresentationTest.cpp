#include "TextPresentation.h"

#include <gtest/gtest.h>

struct PresentationCase {
	const char* name;
	std::string bytes;
	std::string shown;
	size_t stableBytes;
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
	Presentation p = Present(c.bytes.data(), c.bytes.size());
	EXPECT_EQ(p.text, c.shown);
	EXPECT_EQ(p.stableBytes, c.stableBytes);
	// The stable part's presentation is a prefix of the whole.
	Presentation stable = Present(c.bytes.data(), p.stableBytes);
	EXPECT_EQ(p.text.substr(0, p.stableLength), stable.text);
}

INSTANTIATE_TEST_SUITE_P(Cases, TextPresentation, testing::Values(
	PresentationCase{"Empty", "", "", 0},
	PresentationCase{"PlainAscii", "% comment\nkey: value", "% comment\nkey: value", 20},
	PresentationCase{"CrLfIsOneLineEnd", "a\r\nb\r\n", "a\nb\n", 6},
	PresentationCase{"LoneCrIsALineEnd", "a\rb", "a\nb", 3},
	PresentationCase{"TrailingCrMayStillMeetItsLf", "a\r", "a\n", 1},
	PresentationCase{"ValidUtf8Kept", "Bor\xC3\xA5s \xE7\x99\xBB", "Bor\xC3\xA5s \xE7\x99\xBB", 10},
	PresentationCase{"Latin1ByteDrawnAsItsCharacter", "sis\xE4ministeri\xF6", "sis\xC3\xA4ministeri\xC3\xB6", 14},
	PresentationCase{"TruncatedSequenceAtTheEndIsNotStable", "ab\xE2\x82", "ab\xC3\xA2\xC2\x82", 2},
	PresentationCase{"OverlongAndSurrogateAreInvalid", "\xC0\xAF\xED\xA0\x80", "\xC3\x80\xC2\xAF\xC3\xAD\xC2\xA0\xC2\x80", 5},
	PresentationCase{"NulIsNotDrawn", std::string("a\0b", 3), "ab", 3}),
	[](const testing::TestParamInfo<PresentationCase>& info) { return info.param.name; });
