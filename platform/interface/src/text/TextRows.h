// What one row of a text view draws: runs of the fixed-pitch font, characters of other
// fonts one by one in their cells, and the shading of the selection. Plain code over
// the bytes and their line index, so that a row of a long line costs its visible
// cells, not the line's length.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "LineIndex.h"
#include "TextSearch.h"

struct RowPiece {
	size_t cell = 0;  // first cell, counted from the row's left edge
	size_t cells = 0;  // cells it stands in
	int font = 0;
	bool selected = false;
	bool run = false;  // characters of the fixed font, one cell each, drawn as one string
	bool mark = false;  // a control byte's mark, set apart from the text
	std::string text;  // UTF-8
};

struct RowLayout {
	std::vector<RowPiece> pieces;
	std::vector<std::pair<size_t, size_t>> shades;  // selected cells: first, count
	std::vector<std::pair<size_t, size_t>> highlights;  // cells of matches: first, count
	long long leftCell = 0;  // the row's first unit starts this many cells left of the edge
};

struct RowRequest {
	const unsigned char* bytes = nullptr;
	size_t end = 0;  // bytes that may be read
	size_t line = 0;
	size_t leftColumn = 0;  // the first column shown
	size_t columns = 0;  // how many are shown
	size_t selectionFrom = 0, selectionTo = 0;
	const TextSearch* highlight = nullptr;  // matches to highlight, if any
	int fixedFont = 0;
	std::function<int(char32_t)> fontFor;
};

RowLayout LayOutRow(const LineIndex& index, const RowRequest& request);
