/*
 * Compares LineIndex, which turns byte offsets into lines and columns and back, with a plain
 * reading of the text from its start. Extend() is given the text from its beginning and its whole
 * length so far, not just the new part, and may hold back a tail it cannot decide yet. Every
 * lookup takes the text again. Large mixed texts from fixed seeds cover the general case, and
 * small ones with offsets worked out by hand cover the edges.
 */
#include "LineIndex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "TextPresentation.h"

namespace {

// The pointer is good only until the string changes, so take it afresh after adding to the text.
const unsigned char* Bytes(const std::string& text)
{
	return reinterpret_cast<const unsigned char*>(text.data());
}

// Every unit boundary of a text with its line and column, found the slow way.
std::vector<LineIndex::Position> Boundaries(const std::string& text)
{
	std::vector<LineIndex::Position> all;
	LineIndex::Position at;
	for (;;) {
		// Stored before the check for the end, so the end of the text gets an entry too: n units
		// give n + 1 positions, and an empty text gives one.
		all.push_back(at);
		if (at.offset >= text.size())
			break;
		TextUnit unit = DecodeUnit(Bytes(text) + at.offset, text.size() - at.offset, true);
		if (unit.kind == TextUnit::LineEnd) {
			at.line++;
			at.column = 0;
		} else {
			// The width depends on the column where the unit starts, as a tab's does.
			at.column += CellsAt(unit, at.column);
		}
		at.offset += unit.bytes;
	}
	return all;
}

// Lines of every kind: short and many blocks long, CR LF, lone CR, tabs, wide
// characters, combining marks, bytes that are not UTF-8, the edges of printable ASCII.
std::string MixedText(unsigned seed, size_t size)
{
	const char* const pieces[] = {"a", "domain: example.com", "\n", "\r\n", "\r", "\t",
		"\xE7\x99\xBB", "\xD0\x96", "e\xCC\x81", "\xE4", "\xF0\x9F\x98\x80", "\xE2\x82", "\x7F",
		"~ \x1F", "long line"};
	constexpr size_t kPieces = sizeof pieces / sizeof pieces[0];
	std::mt19937 random(seed);
	std::string text;
	while (text.size() < size) {
		// The last piece is only a marker: picking it adds a run of 0 to 19999 x's instead. Pieces
		// join freely, so a lone CR may meet a line feed and become one line end.
		size_t pick = random() % kPieces;
		text +=
			pick == kPieces - 1 ? std::string(random() % 20000, 'x') : std::string(pieces[pick]);
	}
	// The closing line feed settles any tail, such as a CR or half a character, so the index can
	// take in the whole text.
	return text + "\n";
}

bool Same(const LineIndex::Position& a, const LineIndex::Position& b)
{
	return a.offset == b.offset && a.line == b.line && a.column == b.column;
}

}  // namespace

TEST(LineIndex, AgreesWithReadingTheTextFromItsStart)
{
	for (unsigned seed = 1; seed <= 4; seed++) {
		std::string text = MixedText(seed, 300000);
		LineIndex index;
		std::mt19937 random(seed);
		// Taken in as the network splits it, undecided tails included.
		for (size_t end = 0; end < text.size();) {
			// Grows by 1 to 70000 bytes, so the loop always moves on, and may cut a character or a
			// CR LF in two.
			end = std::min(text.size(), end + 1 + random() % 70000);
			index.Extend(Bytes(text), end);
			// At most three bytes may be held back, as many as an unfinished four-byte character
			// has. Written this way round because end - 3 would wrap below zero for a small end.
			ASSERT_LE(text.size() - index.Indexed(), text.size() - end + 3);
		}
		std::vector<LineIndex::Position> all = Boundaries(text);
		const LineIndex::Position& last = all.back();
		EXPECT_EQ(index.LineCount(), last.line + 1) << "seed " << seed;
		size_t widest = 0;
		for (const LineIndex::Position& at : all)
			widest = std::max(widest, at.column);
		EXPECT_EQ(index.WidestLine(), widest) << "seed " << seed;

		for (size_t i = 0; i < all.size(); i += 1 + random() % 997) {
			const LineIndex::Position& at = all[i];
			SCOPED_TRACE("seed " + std::to_string(seed) + ", offset " + std::to_string(at.offset));
			EXPECT_TRUE(Same(index.Locate(Bytes(text), text.size(), true, at.offset), at));
			// A seek finds the unit that covers a column: never one that takes no cell.
			bool takesACell =
				i + 1 == all.size() || all[i + 1].line != at.line || all[i + 1].column != at.column;
			// A combining mark starts at the same column as the unit after it, so a seek to that
			// column cannot be expected to return the mark.
			if (takesACell) {
				EXPECT_EQ(index.Seek(Bytes(text), text.size(), true, at.line, at.column).offset,
					at.offset);
			}
			if (at.column == 0) {
				// Column 0 alone does not prove a line start, as a unit without width leaves the
				// column at 0. The expected offset is therefore that of the line's first boundary.
				size_t start = index.LineStart(Bytes(text), text.size(), true, at.line);
				EXPECT_EQ(start,
					all[size_t(std::find_if(all.begin(), all.end(),
								   [&](const LineIndex::Position& p) { return p.line == at.line; })
							- all.begin())]
						.offset);
			}
		}
	}
}

TEST(LineIndex, ASeekPastTheEndOfALineStopsAtItsLineEnd)
{
	std::string text = "short\nmuch longer line\n";
	LineIndex index;
	index.Extend(Bytes(text), text.size());
	LineIndex::Position at = index.Seek(Bytes(text), text.size(), true, 0, 40);
	EXPECT_EQ(at.offset, 5u);
	EXPECT_EQ(at.column, 5u);
	EXPECT_EQ(index.LineEnd(Bytes(text), text.size(), true, 8), 22u);
}

TEST(LineIndex, AWideCharacterAcrossTheColumnIsFound)
{
	// The literal is split because a hex escape takes in every hex digit that follows, and c and d
	// are hex digits.
	std::string text = "ab\xE7\x99\xBB"
					   "cd";  // the wide character takes columns 2 and 3
	LineIndex index;
	index.Extend(Bytes(text), text.size());
	EXPECT_EQ(index.Seek(Bytes(text), text.size(), true, 0, 3).offset, 2u);
	EXPECT_EQ(index.Seek(Bytes(text), text.size(), true, 0, 4).offset, 5u);
	EXPECT_EQ(index.WidestLine(), 6u);
}

TEST(LineIndex, ACarriageReturnWaitsForWhatFollows)
{
	std::string text = "one\r";
	LineIndex index;
	index.Extend(Bytes(text), text.size());
	// The CR may be the first half of a CR LF, so it is neither taken in nor counted as a line end
	// yet. Once the line feed arrives the pair ends one line, and the next starts at 3 + 2 = 5.
	EXPECT_EQ(index.Indexed(), 3u);
	EXPECT_EQ(index.LineCount(), 1u);
	text += "\ntwo";
	index.Extend(Bytes(text), text.size());
	EXPECT_EQ(index.LineCount(), 2u);
	EXPECT_EQ(index.LineStart(Bytes(text), text.size(), true, 1), 5u);
}

TEST(LineIndex, AOneLineTextOfMegabytesKeepsFewCheckpoints)
{
	std::string line(4 << 20, 'x');
	LineIndex index;
	index.Extend(Bytes(line), line.size());
	EXPECT_EQ(index.LineCount(), 1u);
	EXPECT_EQ(index.WidestLine(), line.size());
	// For 4194304 bytes this allows about 41943 bytes of index, although there is no line end to
	// hang a checkpoint on.
	EXPECT_LE(index.MemoryBytes(), line.size() / 100);
	// Each x is one byte and one cell, so column and offset are the same number.
	EXPECT_EQ(index.Seek(Bytes(line), line.size(), true, 0, 3000000).offset, 3000000u);
	index.Reset();
	EXPECT_EQ(index.MemoryBytes(), 0u);
}
