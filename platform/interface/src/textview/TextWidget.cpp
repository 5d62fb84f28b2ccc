/*
 * Shows a store's bytes as rows of equal cells, with scrolling, a selection, a find bar and
 * copying. TakeIn feeds the bytes to fIndex in slices and records how far it got; drawing,
 * scrolling and copying work from that index and the offsets fTop, fLeft, fAnchor and fCaret.
 * These belong to one generation of the store, so methods that read its bytes first compare
 * generations and do without them when they differ. A change in the bars or the find bar goes
 * through resize, which lays out the children and brings the scroll position back into range.
 */
#include "TextWidget.h"

#include <FL/Fl.H>
#include <FL/Fl_Scrollbar.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <chrono>
#include <climits>

#include "FindBar.h"
#include "Look.h"
#include "Selections.h"
#include "TextFonts.h"
#include "TextPresentation.h"
#include "TextRows.h"

namespace {

constexpr int kLeftMargin = 3;
constexpr int kTopMargin = 0;
// Taking in stops after this long, so that the display answers input meanwhile.
constexpr auto kTakeInBudget = std::chrono::milliseconds(6);
constexpr size_t kTakeInSlice = 256 * 1024;
// Marks that are not the text's own: control bytes, the notice of the view's limit.
const Fl_Color kMarkColour = fl_rgb_color(30, 100, 200);
// Matches of the find bar but the current one, which is the selection.
const Fl_Color kMatchColour = fl_rgb_color(255, 226, 110);
// A scroll bar counts in ints and adds its page to its value: rows and columns beyond
// this (a line of 256 MiB of tabs is 2^31 cells) all stand at its end.
constexpr size_t kMostBarUnits = INT_MAX / 2;

// Value and page are each at most 1073741823, so their sum still fits an int.
int BarUnits(size_t rowsOrColumns)
{
	return int(std::min(rowsOrColumns, kMostBarUnits));
}

// Uses the largest unit that divides evenly, so the figure is exact: 268435456 gives "256 MiB",
// 3072 "3 KiB" and 1536 "1536 bytes".
std::string SizeText(size_t bytes)
{
	if (bytes % (1024 * 1024) == 0)
		return std::to_string(bytes / (1024 * 1024)) + " MiB";
	if (bytes % 1024 == 0)
		return std::to_string(bytes / 1024) + " KiB";
	return std::to_string(bytes) + " bytes";
}

std::string LimitNotice(size_t kept)
{
	return "[The view keeps the first " + SizeText(kept)
		+ "; the rest went to standard output only.]";
}

}  // namespace

TextWidget::TextWidget(int x, int y, int w, int h, std::shared_ptr<TextStore> store)
	: Fl_Group(x, y, w, h), fStore(std::move(store))
{
	// The size of 1 by 1 is provisional; resize at the end of the constructor places the bars or
	// hides them.
	fVertical = new Fl_Scrollbar(x, y, 1, 1);
	fVertical->type(FL_VERTICAL);
	fHorizontal = new Fl_Scrollbar(x, y, 1, 1);
	fHorizontal->type(FL_HORIZONTAL);
	for (Fl_Scrollbar* bar : {fVertical, fHorizontal}) {
		bar->callback(Scrolled, this);
		bar->clear_visible_focus();
		bar->hide();
	}
	end();
	box(FL_FLAT_BOX);
	color(FL_WHITE);
	selection_color(FL_SELECTION_COLOR);
	fl_font(TextFonts::Fixed(), Look::FontSize());
	// Rounded to whole pixels, so 7.6 becomes 8, and at least 1 because columns are found by
	// dividing by it. Measured before TakeIn and resize, which need the cell size.
	fCellWidth = std::max(1, int(fl_width("0") + 0.5));
	fLineHeight = fl_height();
	fDescent = fl_descent();
	TakeIn();
	resize(x, y, w, h);
}

TextWidget::~TextWidget()
{
	// The timeout carries this widget's pointer and would otherwise run after the widget is gone.
	Fl::remove_timeout(AutoScroll, this);
	CloseMenu();
}

void TextWidget::SetEditable(bool editable)
{
	fEditable = editable;
	redraw();
}

void TextWidget::SetScrollBars(int thickness)
{
	// A negative thickness counts as none. The resize to the same size then lays everything out
	// anew.
	fBarWidth = std::max(0, thickness);
	resize(x(), y(), w(), h());
}

// ---- Geometry

int TextWidget::TextX() const
{
	return x() + Fl::box_dx(box()) + kLeftMargin;
}

int TextWidget::TextY() const
{
	return y() + Fl::box_dy(box()) + kTopMargin;
}

int TextWidget::TextWidth() const
{
	// The margin is on the left only: with a flat box, a width of 400 and bars of 16, 381 pixels
	// remain for text.
	return std::max(0, w() - Fl::box_dw(box()) - kLeftMargin - fBarWidth);
}

int TextWidget::TextHeight() const
{
	return std::max(0, h() - Fl::box_dh(box()) - kTopMargin - fBarWidth - FindHeight());
}

int TextWidget::FindHeight() const
{
	return fFind != nullptr && fFind->IsOpen() ? FindBar::Height() : 0;
}

// A pixel above the font's own, so that a one-line view as tall as the text control
// font (the status line) keeps its descenders: the font's ascent has room to spare.
int TextWidget::Baseline(int rowTop) const
{
	return rowTop + fLineHeight - fDescent - 1;
}

size_t TextWidget::ShownRows() const
{
	// Rounded up, so a row cut off at the bottom is drawn too: 100 pixels with rows of 16 give 7.
	return size_t((TextHeight() + fLineHeight - 1) / fLineHeight);
}

size_t TextWidget::PageLines() const
{
	// Whole rows only, so that scrolling to a row shows it in full: 100 pixels with rows of 16
	// give 6. At least 1, even in a view lower than one row.
	return size_t(std::max(1, TextHeight() / fLineHeight));
}

size_t TextWidget::ShownColumns() const
{
	return size_t((TextWidth() + fCellWidth - 1) / fCellWidth);
}

size_t TextWidget::RowCount() const
{
	// The notice takes a row of its own, the empty last line when there is one.
	return fLines + (fTruncated && fCaughtUp && !fLastLineEmpty ? 1 : 0);
}

// Cells of the widest row, the notice's included, and one for a caret behind it.
size_t TextWidget::WidestRow() const
{
	size_t widest = fIndex.WidestLine();
	if (fTruncated && fCaughtUp)
		widest = std::max(widest, fNotice.size());
	return widest + 1;
}

void TextWidget::resize(int x, int y, int w, int h)
{
	// Fl_Group's own resize would scale the children in proportion; the bars have a fixed
	// thickness and are placed by hand below.
	Fl_Widget::resize(x, y, w, h);
	int bar = fBarWidth;
	if (bar > 0) {
		fVertical->resize(x + w - bar, y, bar, h - bar);
		fHorizontal->resize(x, y + h - bar, w - bar, bar);
		fVertical->show();
		fHorizontal->show();
	} else {
		fVertical->hide();
		fHorizontal->hide();
	}
	if (fFind != nullptr) {
		int findHeight = FindBar::Height();
		fFind->resize(x, y + h - bar - findHeight, w - bar, findHeight);
	}
	// Brings the position back into range for the new size. It returns early when nothing moves,
	// so the bars and the redraw are seen to here as well.
	ScrollTo(fTop, fLeft);
	UpdateScrollBars();
	redraw();
}

// ---- Taking in the store's bytes

bool TextWidget::TakeIn()
{
	// Each round indexes at most one slice under its own reading lock, so the store is not locked
	// for the whole budget. The time is checked after a slice, so each call gets on by at least
	// one. The result says whether the end of the text was reached.
	auto deadline = std::chrono::steady_clock::now() + kTakeInBudget;
	// Decides whether appended text can be seen: with 20 rows shown from the top, 10 old rows need
	// a redraw and 100 do not.
	size_t oldRows = RowCount();
	bool changed = false, replaced = false;
	for (;;) {
		std::unique_lock<std::mutex> reading = fStore->LockForReading();
		TextStore::Snapshot text = fStore->Read();
		// The index describes bytes that are no longer there, so it starts again from nothing.
		// Only a replacement sends the scroll position and the selection back to the start;
		// otherwise they stay, the selection cut to the new size.
		if (text.generation != fGeneration) {
			fIndex.Reset();
			fGeneration = text.generation;
			if (text.replacement != fReplacement) {
				fReplacement = text.replacement;
				fTop = fLeft = fAnchor = fCaret = 0;
				replaced = true;
			}
			fAnchor = std::min(fAnchor, text.size);
			fCaret = std::min(fCaret, text.size);
			oldRows = 0;
			changed = true;
		}
		size_t end = std::min(text.size, fIndex.Indexed() + kTakeInSlice);
		fIndex.Extend(text.bytes, end);
		fTakenIn = end;
		fCaughtUp = end == text.size;
		fTruncated = text.truncated;
		if (fTruncated)
			fNotice = LimitNotice(text.stoppedAt);
		// An undecided tail is shown as it stands, its line end included.
		LineIndex::Position last = fIndex.Locate(text.bytes, end, true, end);
		fLines = last.line + 1;
		fLastLineEmpty = last.column == 0;
		if (fCaughtUp || std::chrono::steady_clock::now() >= deadline)
			break;
	}
	// Rows appended below the visible ones need only the scroll bars.
	if (changed || oldRows == 0 || oldRows - 1 < fTop + ShownRows())
		redraw();
	UpdateScrollBars();
	// The loop's reading lock is released by now, so the find bar can read the store in its turn.
	if (fFind != nullptr && replaced)
		fFind->TextReplaced();
	else if (fFind != nullptr)
		fFind->TextArrived();
	return fCaughtUp;
}

void TextWidget::CatchUp()
{
	// Has no time budget: the display waits until the whole text is indexed.
	while (!TakeIn()) {
	}
}

size_t TextWidget::TakenIn() const
{
	// The count belongs to the generation it was taken from; for another one nothing has been
	// taken in yet.
	auto reading = fStore->LockForReading();
	return fStore->Read().generation == fGeneration ? fTakenIn : 0;
}

std::string TextWidget::ShownText() const
{
	auto reading = fStore->LockForReading();
	TextStore::Snapshot text = fStore->Read();
	if (text.generation != fGeneration)
		return std::string();
	std::string shown = Present(reinterpret_cast<const char*>(text.bytes), fTakenIn);
	// The notice starts a line of its own, as on screen: a line end is added after "a" but not
	// after "a\n" or an empty text.
	if (fTruncated && fCaughtUp)
		shown += (shown.empty() || shown.back() == '\n' ? "" : "\n") + fNotice;
	return shown;
}

// ---- Scrolling

void TextWidget::ScrollTo(size_t top, size_t left)
{
	size_t rows = RowCount(), page = PageLines();
	// The last row goes no higher than the bottom of the page: 100 rows with a page of 20 allow a
	// top of at most 80, and fewer rows than a page allow only 0.
	top = std::min(top, rows > page ? rows - page : 0);
	size_t widest = WidestRow(), columns = size_t(std::max(1, TextWidth() / fCellWidth));
	left = std::min(left, widest > columns ? widest - columns : 0);
	if (top == fTop && left == fLeft)
		return;
	fTop = top;
	fLeft = left;
	redraw();
	UpdateScrollBars();
}

void TextWidget::UpdateScrollBars()
{
	if (fBarWidth == 0)
		return;
	int page = BarUnits(PageLines());
	// The total is never less than the page, so a short text gives a bar with nowhere to go.
	fVertical->value(BarUnits(fTop), page, 0, std::max(BarUnits(RowCount()), page));
	fVertical->linesize(1);
	int columns = std::max(1, TextWidth() / fCellWidth);
	fHorizontal->value(BarUnits(fLeft), columns, 0, std::max(BarUnits(WidestRow()), columns));
	fHorizontal->linesize(4);
}

void TextWidget::Scrolled(Fl_Widget* bar, void* data)
{
	auto* widget = static_cast<TextWidget*>(data);
	// Each bar sets its own direction and hands the other on unchanged.
	auto value = size_t(std::max(0, static_cast<Fl_Scrollbar*>(bar)->value()));
	if (bar == widget->fVertical)
		widget->ScrollTo(value, widget->fLeft);
	else
		widget->ScrollTo(widget->fTop, value);
}

void TextWidget::ShowOffset(size_t offset)
{
	LineIndex::Position at;
	{
		auto reading = fStore->LockForReading();
		TextStore::Snapshot text = fStore->Read();
		if (text.generation != fGeneration)
			return;
		// Located under the reading lock, which is released before scrolling.
		at = fIndex.Locate(text.bytes, fTakenIn, true, offset);
	}
	size_t page = PageLines(), columns = size_t(std::max(1, TextWidth() / fCellWidth));
	size_t top = std::min(fTop, at.line), left = std::min(fLeft, at.column);
	if (at.line >= top + page)
		top = at.line - page + 1;
	if (at.column >= left + columns)
		left = at.column - columns + 1;
	ScrollTo(top, left);
}

void TextWidget::ShowRange(size_t from, size_t to)
{
	// The start is shown last, so it wins when the range is larger than the view.
	ShowOffset(to);
	ShowOffset(from);
}

// ---- Finding

FindBar& TextWidget::Find()
{
	// Made at first use. Adding it makes it a child of this group, and the resize gives it its
	// place.
	if (fFind == nullptr) {
		fFind = new FindBar(this);
		add(fFind);
		resize(x(), y(), w(), h());
	}
	return *fFind;
}

void TextWidget::FindOpened()
{
	// The size is the same, but the open bar takes height from the text, so the page and the
	// furthest scroll position change.
	resize(x(), y(), w(), h());
}

void TextWidget::FindClosed()
{
	resize(x(), y(), w(), h());
}

TextWidget::Bytes TextWidget::ReadBytes() const
{
	Bytes bytes;
	// The lock is handed out with the pointer, so the bytes may be read for as long as the result
	// is kept and no longer.
	bytes.lock = fStore->LockForReading();
	TextStore::Snapshot text = fStore->Read();
	if (text.generation == fGeneration) {
		bytes.bytes = text.bytes;
		bytes.size = std::min(fTakenIn, text.size);
	}
	return bytes;
}

size_t TextWidget::TopOffset() const
{
	Bytes text = ReadBytes();
	return fIndex.LineStart(text.bytes, text.size, true, fTop);
}

// ---- Drawing

TextWidget::Selection TextWidget::Selected() const
{
	// The caret lies before the anchor when the selection was made backwards: anchor 8 and caret 3
	// give 3 to 8.
	return {std::min(fAnchor, fCaret), std::max(fAnchor, fCaret)};
}

void TextWidget::draw()
{
	// When only children are damaged, the rows are left as they are, so a moving scroll bar does
	// not lay out the text again.
	if ((damage() & ~FL_DAMAGE_CHILD) == 0) {
		update_child(*fVertical);
		update_child(*fHorizontal);
		if (fFind != nullptr && fFind->IsOpen())
			update_child(*fFind);
		return;
	}
	draw_box(box(), x(), y(), w() - fBarWidth, h() - fBarWidth, color());
	// Rows and columns are rounded up and can reach past the edge; the clip keeps them off the
	// scroll bars.
	fl_push_clip(x(), y(), w() - fBarWidth, h() - fBarWidth);
	DrawRows();
	DrawLinks();
	fl_pop_clip();
	if (Fl::focus() == this && visible_focus())
		draw_focus(box(), x(), y(), w() - fBarWidth, h() - fBarWidth);
	if (fBarWidth > 0) {
		// The corner where the bars meet belongs to neither, so it is painted here.
		fl_color(FL_BACKGROUND_COLOR);
		fl_rectf(x() + w() - fBarWidth, y() + h() - fBarWidth, fBarWidth, fBarWidth);
	}
	draw_child(*fVertical);
	draw_child(*fHorizontal);
	if (fFind != nullptr && fFind->IsOpen())
		draw_child(*fFind);
}

void TextWidget::DrawRows()
{
	// The visible rows are laid out under the reading lock and drawn after it is released, so
	// drawing does not keep the store locked. The caret's position is found under the lock too, as
	// it needs the bytes.
	std::vector<RowLayout> rows;
	auto reading = fStore->LockForReading();
	TextStore::Snapshot text = fStore->Read();
	if (text.generation != fGeneration)
		return;  // taken in at the next frame
	Selection selection = Selected();
	RowRequest request;
	request.bytes = text.bytes;
	request.end = fTakenIn;
	request.leftColumn = fLeft;
	request.columns = ShownColumns() + 1;
	request.selectionFrom = selection.from;
	request.selectionTo = selection.to;
	request.highlight = fFind != nullptr ? fFind->Highlighting() : nullptr;
	request.fixedFont = TextFonts::Fixed();
	request.fontFor = [](char32_t c) { return int(TextFonts::For(c)); };
	for (size_t row = 0; row < ShownRows() && fTop + row < fLines; row++) {
		request.line = fTop + row;
		rows.push_back(LayOutRow(fIndex, request));
	}
	bool showCaret = Fl::focus() == this;
	LineIndex::Position caret;
	if (showCaret)
		caret = fIndex.Locate(text.bytes, fTakenIn, true, fCaret);
	reading.unlock();

	Fl_Color selectionColour = Fl::focus() == this
		? selection_color()
		: fl_color_average(selection_color(), color(), 0.5f);
	int x0 = TextX();
	for (size_t r = 0; r < rows.size(); r++) {
		const RowLayout& row = rows[r];
		int top = TextY() + int(r) * fLineHeight;
		int baseline = Baseline(top);
		auto cellX = [&](size_t cell) {
			// Cell 10 in a row whose leftCell is 4, with cells 8 pixels wide, starts 48 pixels
			// right of x0.
			return x0 + int((long long)cell - row.leftCell) * fCellWidth;
		};
		// Matches are painted first, the selection over them and the text last, so the current
		// match shows in the selection's colour.
		fl_color(kMatchColour);
		for (const auto& shade : row.highlights)
			fl_rectf(cellX(shade.first), top, int(shade.second) * fCellWidth, fLineHeight);
		fl_color(selectionColour);
		for (const auto& shade : row.shades)
			fl_rectf(cellX(shade.first), top, int(shade.second) * fCellWidth, fLineHeight);
		for (const RowPiece& piece : row.pieces) {
			fl_font(piece.font, Look::FontSize());
			Fl_Color ink = piece.mark ? kMarkColour : FL_FOREGROUND_COLOR;
			// Selected text takes a colour that can be read on the selection, which is paler while
			// the view lacks the keyboard.
			fl_color(piece.selected ? fl_contrast(ink, selectionColour) : ink);
			int x = cellX(piece.cell);
			if (!piece.run) {
				int width = int(fl_width(piece.text.c_str(), int(piece.text.size())));
				// A piece that is not a run is centred in its cells, as its font may have another
				// width: 12 pixels in two cells of 8 start 2 pixels in.
				x += (int(piece.cells) * fCellWidth - width) / 2;
			}
			fl_draw(piece.text.c_str(), int(piece.text.size()), x, baseline);
		}
	}
	size_t noticeRow = RowCount() - 1;
	if (fTruncated && fCaughtUp && noticeRow >= fTop && noticeRow - fTop < ShownRows())
		DrawNotice(TextY() + int(noticeRow - fTop) * fLineHeight);
	if (showCaret)
		DrawCaret(caret);
}

void TextWidget::DrawNotice(int rowTop)
{
	fl_font(TextFonts::Fixed(), Look::FontSize());
	fl_color(kMarkColour);
	fl_draw(fNotice.c_str(), TextX(), Baseline(rowTop));
}

void TextWidget::DrawCaret(const LineIndex::Position& at)
{
	// Each lower bound is tested before its subtraction, which is unsigned and would wrap for a
	// caret above or left of the view.
	if (at.line < fTop || at.line - fTop >= ShownRows() || at.column < fLeft
		|| at.column - fLeft > ShownColumns())
		return;
	int x = TextX() + int(at.column - fLeft) * fCellWidth;
	int top = TextY() + int(at.line - fTop) * fLineHeight;
	fl_color(FL_FOREGROUND_COLOR);
	fl_line(x, top, x, top + fLineHeight - 1);
}

// ---- Selection and the clipboard

void TextWidget::SelectAll()
{
	// Without this, fTakenIn could be the end of a part only, and the selection would stop there.
	CatchUp();
	fAnchor = 0;
	fCaret = fTakenIn;
	redraw();
}

void TextWidget::CopySelection(int clipboard)
{
	Selection selection = Selected();
	std::string shown;
	{
		auto reading = fStore->LockForReading();
		TextStore::Snapshot text = fStore->Read();
		if (text.generation != fGeneration || selection.from >= selection.to)
			return;
		size_t to = std::min(selection.to, text.size);
		// Copies the text as the view presents it, not the raw bytes. The string is built under
		// the lock and given to the clipboard after it.
		shown = Present(reinterpret_cast<const char*>(text.bytes) + selection.from,
			to - selection.from);
	}
	// A selection that presents as nothing leaves the clipboard as it was.
	if (!shown.empty())
		Selections::Copy(clipboard, std::move(shown));
}
