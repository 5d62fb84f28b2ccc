// The accessibility module's copy of a text: character offsets over UTF-8, and the
// changes it reports when a tail is replaced.
#include <gtest/gtest.h>

#include <string>

#include "TextMirror.h"

namespace {

// One replacement and the change it must report. `from` counts bytes, as the `substr` below shows,
// while `offset`, `removedChars` and `insertedChars` count characters. With `whole` set, a shared
// start is not trimmed: "abc" over "abc" reports 3 removed and 3 inserted, where the same texts
// without it report none.
struct ReplaceCase {
	const char* name;
	std::string before;
	size_t from;
	std::string tail;
	bool whole;
	size_t offset, removedChars, insertedChars;
	std::string removed, inserted;
};

TEST(TextMirror, ReplacingATailReportsOnlyWhatDiffers)
{
	const ReplaceCase cases[] = {
		{"empty to text", "", 0, "abc", false, 0, 0, 3, "", "abc"},
		{"appended", "abc", 3, "de", false, 3, 0, 2, "", "de"},
		{"whole text, shared start kept", "Resolving\n", 0, "Resolving\nOpening\n", false, 10, 0, 8,
			"", "Opening\n"},
		{"whole text, nothing shared", "Binding\n", 0, "Connecting\n", false, 0, 8, 11, "Binding\n",
			"Connecting\n"},
		{"emptied", "Closing\n", 0, "", false, 0, 8, 0, "Closing\n", ""},
		{"same again", "abc", 0, "abc", false, 3, 0, 0, "", ""},
		// "ä" and "ö" share their first byte: the change starts at the character.
		{"shared lead byte", "a\xC3\xA4", 0, "a\xC3\xB6", false, 1, 1, 1, "\xC3\xA4", "\xC3\xB6"},
		{"set anew to the same", "abc", 0, "abc", true, 0, 3, 3, "abc", "abc"},
		{"pending tail redone", "ab\xC3\x83", 2, "\xC3\xA4x", false, 2, 1, 2, "\xC3\x83",
			"\xC3\xA4x"},
	};
	for (const ReplaceCase& c : cases) {
		TextMirror mirror;
		// The starting text goes in through Replace too; only the change returned by the second
		// call is checked.
		mirror.Replace(0, c.before);
		TextChange change = mirror.Replace(c.from, c.tail, c.whole);
		EXPECT_EQ(change.offset, c.offset) << c.name;
		EXPECT_EQ(change.removedChars, c.removedChars) << c.name;
		EXPECT_EQ(change.removed, c.removed) << c.name;
		EXPECT_EQ(change.insertedChars, c.insertedChars) << c.name;
		EXPECT_EQ(change.inserted, c.inserted) << c.name;
		EXPECT_EQ(mirror.Text(), c.before.substr(0, c.from) + c.tail) << c.name;
	}
}

// Long enough for many marks; mixes one-, two- and three-byte characters.
std::string LongText(size_t characters)
{
	// Four characters take 1 + 2 + 3 + 1 = 7 bytes, so 3000 characters make 5250 bytes and byte
	// and character offsets soon drift apart.
	const char* pieces[] = {"a", "\xC3\xA4", "\xE2\x82\xAC", "\n"};
	std::string text;
	for (size_t i = 0; i < characters; i++)
		text += pieces[i % 4];
	return text;
}

// Finds the byte where a character starts by walking from the front and skipping UTF-8
// continuation bytes (10xxxxxx). In "a" followed by a two-byte character and a third one, index 2
// gives byte 3. An index at or past the end gives the text's size.
size_t SlowByteOfChar(const std::string& text, size_t index)
{
	size_t count = 0;
	for (size_t i = 0; i < text.size(); i++) {
		if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
			continue;
		if (count++ == index)
			return i;
	}
	return text.size();
}

TEST(TextMirror, OffsetsInCharactersMatchAPlainCountAfterAppendsAndCuts)
{
	TextMirror mirror;
	std::string text = LongText(3000);
	// Arrives in pieces, one piece is replaced on the way, as a growing reply is.
	for (size_t at = 0; at < text.size();) {
		size_t piece = std::min<size_t>(517, text.size() - at);
		// A piece must not end inside a character, so it grows to the next lead byte. The first
		// ends at byte 517, on a newline; the second would end at 1034, on the last byte of a
		// three-byte character, and becomes 518 bytes long.
		while (at + piece < text.size()
			&& (static_cast<unsigned char>(text[at + piece]) & 0xC0) == 0x80)
			piece++;
		// Each piece is first stood in for by "junk" at the same offset, so anything the mirror
		// noted about the replaced tail has to go again.
		mirror.Replace(at, "junk");
		mirror.Replace(at, text.substr(at, piece));
		at += piece;
	}
	ASSERT_EQ(mirror.Text(), text);
	EXPECT_EQ(mirror.CharCount(), 3000u);
	// Index 3000 lies just past the last character and 5000 far beyond it: both give byte 5250,
	// which CharOfByte turns back into 3000.
	for (size_t index : {0u, 1u, 255u, 256u, 257u, 1023u, 2999u, 3000u, 5000u}) {
		size_t byte = SlowByteOfChar(text, index);
		EXPECT_EQ(mirror.ByteOfChar(index), byte) << "character " << index;
		EXPECT_EQ(mirror.CharOfByte(byte), std::min<size_t>(index, 3000)) << "character " << index;
		EXPECT_EQ(mirror.Chars(index, index + 2),
			text.substr(byte, SlowByteOfChar(text, index + 2) - byte))
			<< "characters from " << index;
	}
	// Character 1000 starts at byte 1750. `text` stays uncut, so it still tells where character
	// 999, now the last one, begins.
	mirror.Replace(mirror.ByteOfChar(1000), "");
	EXPECT_EQ(mirror.CharCount(), 1000u);
	EXPECT_EQ(mirror.ByteOfChar(999), SlowByteOfChar(text, 999));
}

}  // namespace
