// The kit's strings as assistive technology is handed them: always UTF-8, bytes that
// are not read as Latin-1, and offsets carried between the bytes and that text.
#include <gtest/gtest.h>

#include <string>

#include "AccessText.h"

namespace {

// Judges by lead and continuation bytes alone. The narrower ranges of a second byte, as for
// surrogates, rest on the exact comparison made beside it.
bool IsValidUtf8(const std::string& text)
{
	for (size_t i = 0; i < text.size();) {
		auto c = static_cast<unsigned char>(text[i]);
		size_t length = c < 0x80     ? 1
			: c >= 0xC2 && c <= 0xDF ? 2
			: c >= 0xE0 && c <= 0xEF ? 3
			: c >= 0xF0 && c <= 0xF4 ? 4
									 : 0;
		// Length 0 marks a byte that can't start a character (0x80 to 0xC1, 0xF5 and up). The size
		// check comes before the loop, which would otherwise read past the end.
		if (length == 0 || i + length > text.size())
			return false;
		for (size_t k = 1; k < length; k++) {
			if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
				return false;
		}
		i += length;
	}
	return true;
}

struct ShownCase {
	const char* name;
	std::string bytes, shown;
};

TEST(AccessText, EveryStringIsShownAsUtf8WithOtherBytesAsLatin1)
{
	// In "\xE2\x82x" the first two bytes fit a three-byte character but x does not, so each is
	// shown alone: E2 as C3 A2, 82 as C2 82, and x as it is.
	const ShownCase cases[] = {
		{"ASCII", "whois.iana.org", "whois.iana.org"},
		{"UTF-8 kept", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80",
			"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
		{"Latin-1 byte", "caf\xE9.example", "caf\xC3\xA9.example"},
		{"lone continuation", "\x80x", "\xC2\x80x"},
		{"sequence cut short", "\xE2\x82x", "\xC3\xA2\xC2\x82x"},
		{"sequence cut by the end", "ok\xE2\x82", "ok\xC3\xA2\xC2\x82"},
		{"overlong", "\xC0\xAF", "\xC3\x80\xC2\xAF"},
		{"surrogate", "\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xC2\x80"},
		{"beyond Unicode", "\xF5\x80\x80\x80", "\xC3\xB5\xC2\x80\xC2\x80\xC2\x80"},
		{"0xFF", "\xFF", "\xC3\xBF"},
		{"line ends and tabs as they are", "a\r\nb\rc\td", "a\r\nb\rc\td"},
		{"empty", "", ""},
	};
	for (const ShownCase& c : cases) {
		std::string shown = ShownUtf8(c.bytes);
		EXPECT_EQ(shown, c.shown) << c.name;
		EXPECT_TRUE(IsValidUtf8(shown)) << c.name;
	}
}

struct OffsetCase {
	const char* name;
	std::string bytes;
	size_t byteOffset, shownOffset;
};

TEST(AccessText, OffsetsMapBetweenTheBytesAndTheirShowing)
{
	// "r\xE9sum\xE9" shows as "r\xC3\xA9sum\xC3\xA9": every Latin-1 byte is two.
	const OffsetCase cases[] = {
		{"start", "r\xE9sum\xE9", 0, 0},
		{"before a Latin-1 byte", "r\xE9sum\xE9", 1, 1},
		{"after it", "r\xE9sum\xE9", 2, 3},
		{"before the last", "r\xE9sum\xE9", 5, 6},
		{"end", "r\xE9sum\xE9", 6, 8},
		{"UTF-8 the same on both sides",
			"a\xC3\xA4"
			"b",
			3, 3},
		{"inside a CR LF", "a\r\nb", 2, 2},
	};
	// Each row is checked in both directions, so it must name a boundary on both sides. Byte 5 of
	// "r\xE9sum\xE9" has one Latin-1 byte before it, which gives 5 + 1 = 6.
	for (const OffsetCase& c : cases) {
		EXPECT_EQ(ShownOffsetOf(c.bytes, c.byteOffset), c.shownOffset) << c.name;
		EXPECT_EQ(ByteOffsetOf(c.bytes, c.shownOffset), c.byteOffset) << c.name;
	}
}

TEST(AccessText, OffsetsThatFallInsideACharacterOrPastTheEndLandOnABoundary)
{
	const std::string bytes = "r\xE9s";  // shown "r\xC3\xA9s"
	// Shown offset 2 lies between C3 and A9 and goes back to byte 1, where the character starts.
	// Offset 99 stops at the ends, 3 bytes and 4 shown.
	EXPECT_EQ(ByteOffsetOf(bytes, 2), 1u) << "inside the two bytes of \xC3\xA9";
	EXPECT_EQ(ByteOffsetOf(bytes, 99), bytes.size());
	EXPECT_EQ(ShownOffsetOf(bytes, 99), ShownUtf8(bytes).size());
}

}  // namespace
