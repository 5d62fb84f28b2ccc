/*
 * Adds up the rows' heights into a table of tops and works out positions and key moves from it,
 * changing nothing after construction. Separators and disabled rows keep their place and height,
 * but the choice passes over them. A row of -1 means no choice.
 */
#include "PopUpList.h"

#include <algorithm>
#include <cctype>

PopUpList::PopUpList(std::vector<Row> rows, int rowHeight, int separatorHeight)
	: fRows(std::move(rows))
{
	fTops.reserve(fRows.size() + 1);
	int top = 0;
	for (const Row& row : fRows) {
		fTops.push_back(top);
		top += row.separator ? separatorHeight : rowHeight;
	}
	fTops.push_back(top);
}

int PopUpList::RowAt(int y) const
{
	if (y < 0 || y >= TotalHeight())
		return -1;
	// Finds the first top beyond y, which is the row after the one wanted: with tops 0, 20, 28,
	// 48, y = 20 finds index 2 and so gives row 1.
	return int(std::upper_bound(fTops.begin(), fTops.end(), y) - fTops.begin()) - 1;
}

int PopUpList::Marked() const
{
	for (int row = 0; row < Count(); row++) {
		if (At(row).marked && Selectable(row))
			return row;
	}
	return -1;
}

int PopUpList::Selectable(int row, int direction) const
{
	for (; row >= 0 && row < Count(); row += direction) {
		if (Selectable(row))
			return row;
	}
	return -1;
}

int PopUpList::Step(int from, int direction) const
{
	// With no choice yet, Down gives the first selectable row and Up the last.
	if (from < 0)
		return End(-direction);
	int next = Selectable(from + direction, direction);
	return next >= 0 ? next : from;
}

int PopUpList::Page(int from, int direction, int pageHeight) const
{
	if (from < 0)
		return End(-direction);
	int y = std::clamp(Top(from) + direction * pageHeight, 0, TotalHeight() - 1);
	int row = RowAt(y);
	int landed = Selectable(row, direction);
	if (landed < 0)
		landed = Selectable(row, -direction);
	if (landed == from || landed < 0)
		return Step(from, direction);
	return landed;
}

int PopUpList::StartingWith(int from, char letter) const
{
	int wanted = std::tolower(static_cast<unsigned char>(letter));
	for (int step = 1; step <= Count(); step++) {
		// From row 2 of 5 this tries 3, 4, 0, 1 and lastly 2 itself.
		int row = ((from < 0 ? -1 : from) + step) % Count();
		const std::string& label = At(row).label;
		if (Selectable(row) && !label.empty()
			&& std::tolower(static_cast<unsigned char>(label[0])) == wanted)
			return row;
	}
	return from;
}

int PopUpList::Reveal(int row, int offset, int viewHeight) const
{
	int most = std::max(0, TotalHeight() - viewHeight);
	if (row >= 0 && row < Count()) {
		if (Top(row) < offset)
			offset = Top(row);
		else if (Top(row) + Height(row) > offset + viewHeight)
			offset = Top(row) + Height(row) - viewHeight;
	}
	return std::clamp(offset, 0, most);
}
