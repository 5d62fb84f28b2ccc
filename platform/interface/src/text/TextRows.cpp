#include "TextRows.h"

#include "TextPresentation.h"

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
	while (offset < request.end && column < right && budget-- > 0) {
		TextUnit unit = DecodeUnit(request.bytes + offset, request.end - offset, true);
		bool selected = offset >= request.selectionFrom && offset < request.selectionTo;
		if (unit.kind == TextUnit::LineEnd) {
			if (selected)
				row.shades.push_back({cellOf(column), 1});
			break;
		}
		size_t cells = CellsAt(unit, column);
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
	return row;
}
