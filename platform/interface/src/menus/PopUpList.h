// The rows of a pop-up menu: where each lies, which can be chosen, and where the keys
// move the choice. Knows nothing of drawing; heights are pixels, from the list's top.
#pragma once

#include <string>
#include <vector>

#include "SupportDefs.h"

class PopUpList {
public:
	struct Row {
		std::string label;
		int32 item;  // index of the kit's item in its menu
		bool separator;
		bool marked;
		std::string shortcut = {};  // shown on the right ("Ctrl+C"), or none
		bool enabled = true;  // a disabled row is dimmed and can't be chosen
	};

	PopUpList(std::vector<Row> rows, int rowHeight, int separatorHeight);

	int Count() const { return int(fRows.size()); }
	const Row& At(int row) const { return fRows[size_t(row)]; }
	int Top(int row) const { return fTops[size_t(row)]; }
	int Height(int row) const { return fTops[size_t(row) + 1] - fTops[size_t(row)]; }
	int TotalHeight() const { return fTops.back(); }
	// The row covering height y, or -1 outside the list.
	int RowAt(int y) const;
	bool Selectable(int row) const
	{
		return row >= 0 && row < Count() && !At(row).separator && At(row).enabled;
	}

	// The first marked row, or -1.
	int Marked() const;
	// The nearest selectable row from `row` on in `direction` (+1 or -1), `row` itself
	// included; -1 when there is none that way.
	int Selectable(int row, int direction) const;
	// One step, a page of `pageHeight` pixels, or to an end; stays put at the ends.
	int Step(int from, int direction) const;
	int Page(int from, int direction, int pageHeight) const;
	int End(int direction) const { return Selectable(direction > 0 ? Count() - 1 : 0, -direction); }
	// The next row after `from` whose label starts with `letter` (any case), wrapping
	// round; `from` when there is none.
	int StartingWith(int from, char letter) const;
	// The scroll offset nearest `offset` that shows all of `row` in a view that high.
	int Reveal(int row, int offset, int viewHeight) const;

private:
	std::vector<Row> fRows;
	std::vector<int> fTops;  // fTops[i] is row i's top; the last entry is the total height
};
