/*
 * Lays out single rows of text without a display and checks the pieces, selection shades and find
 * highlights that come back. A helper indexes the text, fills in a request and returns the layout,
 * and the tests compare cell positions counted from the start of the line. Plain numbers serve as
 * fonts, so a test can tell which font a character was given.
 */
#include "TextRows.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr int kFixed = 1, kFallback = 2;

// A row of `text`, its first line, from `left` on, 20 columns wide; characters past
// Latin-1 come from a fallback font.
RowLayout Row(const std::string& text, size_t left = 0, size_t selectFrom = 0, size_t selectTo = 0,
	const TextSearch* highlight = nullptr)
{
	// The request points into the text and the index, and both may be gone when a test reads the
	// result, so the layout has to own the text of its pieces.
	auto bytes = reinterpret_cast<const unsigned char*>(text.data());
	LineIndex index;
	index.Extend(bytes, text.size());
	RowRequest request;
	request.bytes = bytes;
	request.end = text.size();
	request.leftColumn = left;
	request.columns = 20;
	request.selectionFrom = selectFrom;
	request.selectionTo = selectTo;
	request.highlight = highlight;
	request.fixedFont = kFixed;
	request.fontFor = [](char32_t c) { return c < 0x100 ? kFixed : kFallback; };
	return LayOutRow(index, request);
}

}  // namespace

TEST(TextRows, TheFixedFontsCharactersAreOneRunAndOthersStandAlone)
{
	RowLayout row = Row("ab\xC3\xA4\xE7\x99\xBB"
						"c\n");
	// The three Latin-1 characters share the run in cells 0 to 2, the wide character fills 3 and
	// 4, and "c" starts at 5.
	ASSERT_EQ(row.pieces.size(), 3u);
	EXPECT_EQ(row.pieces[0].text, "ab\xC3\xA4");
	EXPECT_TRUE(row.pieces[0].run);
	EXPECT_EQ(row.pieces[1].text, "\xE7\x99\xBB");
	EXPECT_EQ(row.pieces[1].font, kFallback);
	EXPECT_EQ(row.pieces[1].cell, 3u);
	EXPECT_EQ(row.pieces[1].cells, 2u);
	EXPECT_EQ(row.pieces[2].cell, 5u);
}

TEST(TextRows, AControlByteIsAMarkOfTwoCells)
{
	RowLayout row = Row(std::string("a\0b", 3));
	ASSERT_EQ(row.pieces.size(), 3u);
	EXPECT_EQ(row.pieces[1].text, "^@");
	EXPECT_TRUE(row.pieces[1].mark);
	// The "a" is in cell 0 and the mark in cells 1 and 2, which puts "b" in 3.
	EXPECT_EQ(row.pieces[2].cell, 3u);
}

TEST(TextRows, AWideCharacterAcrossTheLeftEdgeIsDrawnFromBeforeIt)
{
	RowLayout row = Row("a\xE7\x99\xBB"
						"b",
		2);
	// The wide character covers cells 1 and 2, so a row asked to start at 2 starts at 1 instead
	// and the character stays whole.
	EXPECT_EQ(row.leftCell, 1);
	ASSERT_EQ(row.pieces.size(), 2u);
	EXPECT_EQ(row.pieces[0].cells, 2u);
}

TEST(TextRows, TheSelectionShadesItsCellsAndALineEnd)
{
	// Bytes 3 to 12 run from the colon through the line feed; the end is exclusive, so "next"
	// stays out.
	RowLayout row = Row("key:\tvalue\r\nnext", 0, 3, 12);
	ASSERT_EQ(row.shades.size(), 8u);  // ':', the tab, "value", the line end
	// The tab starts in cell 4 and reaches the stop at 8, hence four cells. "value" then fills 8
	// to 12, and the CR LF pair is shaded as one cell at 13.
	EXPECT_EQ(row.shades[1], std::make_pair(size_t(4), size_t(4)));
	EXPECT_EQ(row.shades.back(), std::make_pair(size_t(13), size_t(1)));
	EXPECT_TRUE(row.pieces.back().selected);
}

TEST(TextRows, AFloodOfMarksOnOneCharacterDrawsAFewOfThem)
{
	std::string flood = "e";
	// Each round adds a combining accent that takes no cell, so the row's 20 columns put no bound
	// on the number of pieces; the layout needs a bound of its own.
	for (int i = 0; i < 100000; i++)
		flood += "\xCC\x81";
	flood += "x";
	RowLayout row = Row(flood);
	EXPECT_LE(row.pieces.size(), 6u);
}

// The cells a find highlights: each match's, a wide character's two, a match cut by the
// row's left edge from the edge on, and nothing on the next line.
TEST(TextRows, MatchesOfTheFindAreHighlightedCellByCell)
{
	using Cells = std::vector<std::pair<size_t, size_t>>;
	struct Case {
		const char* name;
		std::string text;
		std::string needle;
		size_t left;
		Cells cells;
	};
	// In the cut case the match covers cells 1 to 3 of the line; with the left edge at 2, cells 2
	// and 3 remain and appear on screen as 0 and 1.
	const Case cases[] = {
		{"two matches", "ab ab\nab", "ab", 0, {{0, 1}, {1, 1}, {3, 1}, {4, 1}}},
		{"a wide character", "x\xE7\x99\xBBy", "\xE7\x99\xBBy", 0, {{1, 2}, {3, 1}}},
		{"cut by the left edge", "abcdef", "bcd", 2, {{0, 1}, {1, 1}}},
		{"no match", "abcdef", "xyz", 0, {}},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		TextSearch search(c.needle);
		RowLayout row = Row(c.text, c.left, 0, 0, &search);
		Cells cells;
		// Highlights count from the start of the line, so leftCell is taken off to get the cell on
		// screen.
		for (const auto& cell : row.highlights)
			cells.push_back(
				{size_t((long long)cell.first - row.leftCell), cell.second});  // on screen
		EXPECT_EQ(cells, c.cells);
	}
}
