/*
 * Lays out the visible part of one line: Seek finds where to begin, then units are decoded up to a
 * line end, the end of the bytes or the right edge, giving shades for the selection and pieces to
 * draw. Cells count from the first decoded unit, not from the left edge.
 */
#include "TextRows.h"

#include "TextPresentation.h"

namespace {

bool Extends(const RowPiece& piece, size_t cell, bool selected)
{
	// A run of 3 cells at cell 0 takes a character at cell 3 but not at 5, so a gap starts a new
	// piece.
	return piece.run && piece.selected == selected && piece.cell + piece.cells == cell;
}

}  // namespace

RowLayout LayOutRow(const LineIndex& index, const RowRequest& request)
{
	RowLayout row;
	LineIndex::Position at = index.Seek(request.bytes, request.end, true, request.line,
		request.leftColumn);
	// A seek to column 10 that lands on 8 gives 2; the signed casts make a landing past the edge
	// negative instead of wrapping.
	row.leftCell = (long long)request.leftColumn - (long long)at.column;
	size_t column = at.column;
	size_t offset = at.offset;
	size_t right = request.leftColumn + request.columns;
	auto cellOf = [&](size_t c) { return c - at.column; };  // cells from the first unit
	while (offset < request.end && column < right) {
		TextUnit unit = DecodeUnit(request.bytes + offset, request.end - offset, true);
		bool selected = offset >= request.selectionFrom && offset < request.selectionTo;
		size_t cells = CellsAt(unit, column);
		if (unit.kind == TextUnit::LineEnd) {
			if (selected)
				row.shades.push_back({cellOf(column), 1});
			break;
		}
		if (selected && cells > 0)
			row.shades.push_back({cellOf(column), cells});
		if (unit.kind == TextUnit::Control) {
			RowPiece piece;
			piece.cell = cellOf(column);
			piece.cells = cells;
			piece.font = request.fixedFont;
			piece.selected = selected;
			piece.mark = true;
			piece.text = ControlMark(unit.character);
			row.pieces.push_back(std::move(piece));
		} else if (unit.kind == TextUnit::Character) {
			int font = request.fontFor(unit.character);
			// Only one-cell characters in the fixed font may share a piece; others get a piece at
			// their own cell.
			bool run = font == request.fixedFont && cells == 1;
			if (run && !row.pieces.empty() && Extends(row.pieces.back(), cellOf(column), selected)) {
				AppendUtf8(&row.pieces.back().text, unit.character);
				row.pieces.back().cells++;
			} else {
				RowPiece piece;
				piece.cell = cellOf(column);
				piece.cells = cells;
				piece.font = font;
				piece.selected = selected;
				piece.run = run;
				AppendUtf8(&piece.text, unit.character);
				row.pieces.push_back(std::move(piece));
			}
		}
		column += cells;
		offset += unit.bytes;
	}
	return row;
}
