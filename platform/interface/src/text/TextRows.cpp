#include "TextRows.h"

#include "TextPresentation.h"

#include <algorithm>
#include <array>

namespace {

constexpr size_t kMarksPerCell = 4;
constexpr size_t kUnitsPerCell = 2 * kMarksPerCell;

bool Extends(const RowPiece& piece, size_t cell, bool selected)
{
	return piece.run && piece.selected == selected && piece.cell + piece.cells == cell;
}

// A character of the fixed font joins the run before it; any other stands alone,
// centred in its cells when drawn.
void AddCharacter(RowLayout* row, const RowRequest& request, char32_t character, size_t cell,
	size_t cells, bool selected)
{
	int font = request.fontFor(character);
	bool run = font == request.fixedFont && cells == 1;
	if (run && !row->pieces.empty() && Extends(row->pieces.back(), cell, selected)) {
		AppendUtf8(&row->pieces.back().text, character);
		row->pieces.back().cells++;
		return;
	}
	RowPiece piece;
	piece.cell = cell;
	piece.cells = cells;
	piece.font = font;
	piece.selected = selected;
	piece.run = run;
	AppendUtf8(&piece.text, character);
	row->pieces.push_back(std::move(piece));
}

void AddControlMark(RowLayout* row, const RowRequest& request, char32_t byte, size_t cell,
	size_t cells, bool selected)
{
	RowPiece piece;
	piece.cell = cell;
	piece.cells = cells;
	piece.font = request.fixedFont;
	piece.selected = selected;
	piece.mark = true;
	piece.text = ControlMark(byte);
	row->pieces.push_back(std::move(piece));
}

// The cells of the row's units that lie in a match: the units are (offset, first cell,
// cells), in order, and the matches are looked for only around them.
void Highlight(RowLayout* row, const RowRequest& request,
	const std::vector<std::array<size_t, 3>>& units, size_t end)
{
	if (units.empty())
		return;
	const TextSearch& search = *request.highlight;
	size_t length = search.Length();
	size_t first = units.front()[0];
	size_t from = first >= length - 1 ? first - (length - 1) : 0;
	size_t limit = std::min(request.end, end + length - 1);
	size_t unit = 0;
	for (size_t match = search.Next(request.bytes, limit, from);
		 match != TextSearch::kNone && match < end;
		 match = search.Next(request.bytes, limit, match + 1)) {
		while (unit < units.size() && units[unit][0] < match)
			unit++;
		for (size_t u = unit; u < units.size() && units[u][0] < match + length; u++)
			row->highlights.push_back({units[u][1], units[u][2]});
	}
}

}  // namespace

RowLayout LayOutRow(const LineIndex& index, const RowRequest& request)
{
	RowLayout row;
	LineIndex::Position at =
		index.Seek(request.bytes, request.end, true, request.line, request.leftColumn);
	row.leftCell = (long long)request.leftColumn - (long long)at.column;
	size_t column = at.column;
	size_t offset = at.offset;
	size_t right = request.leftColumn + request.columns;
	auto cellOf = [&](size_t c) { return c - at.column; };  // cells from the first unit
	// Marks that take no cell pile up on one: a row draws a few per cell and reads a
	// bounded number of units, however many a hostile line holds.
	size_t budget = (request.columns + 1) * kUnitsPerCell, stacked = 0;
	std::vector<std::array<size_t, 3>> units;  // for the highlight: offset, cell, cells
	bool highlight = request.highlight != nullptr && !request.highlight->Empty();
	while (offset < request.end && column < right && budget-- > 0) {
		TextUnit unit = DecodeUnit(request.bytes + offset, request.end - offset, true);
		bool selected = offset >= request.selectionFrom && offset < request.selectionTo;
		if (unit.kind == TextUnit::LineEnd) {
			if (selected)
				row.shades.push_back({cellOf(column), 1});
			break;
		}
		size_t cells = CellsAt(unit, column);
		if (highlight && cells > 0)
			units.push_back({offset, cellOf(column), cells});
		stacked = cells == 0 ? stacked + 1 : 0;
		if (selected && cells > 0)
			row.shades.push_back({cellOf(column), cells});
		if (unit.kind == TextUnit::Control)
			AddControlMark(&row, request, unit.character, cellOf(column), cells, selected);
		else if (unit.kind == TextUnit::Character && stacked <= kMarksPerCell)
			AddCharacter(&row, request, unit.character, cellOf(column), cells, selected);
		column += cells;
		offset += unit.bytes;
	}
	if (highlight)
		Highlight(&row, request, units, offset);
	return row;
}
