// A text widget's links: drawn as an underline in the link colour below their bytes, and
// posted when a press and its release both land on the same link.
#include <FL/Fl.H>
#include <FL/fl_draw.H>

#include <algorithm>

#include "Look.h"
#include "TextWidget.h"

namespace {

const Fl_Color kLinkColour = fl_rgb_color(0, 80, 200);

}  // namespace

void TextWidget::AddLink(size_t from, size_t to, const BMessage& message)
{
	fLinks.push_back({from, to, message});
	redraw();
}

void TextWidget::ClearLinks()
{
	if (fLinks.empty())
		return;
	fLinks.clear();
	fPressedLink = -1;
	redraw();
}

void TextWidget::DrawLinks()
{
	if (fLinks.empty())
		return;
	auto reading = fStore->LockForReading();
	TextStore::Snapshot text = fStore->Read();
	if (text.generation != fGeneration)
		return;
	fl_color(kLinkColour);
	fl_line_style(FL_SOLID, Look::LineWidth());
	for (const Link& link : fLinks) {
		if (link.to > fTakenIn)
			continue;  // drawn once its bytes are
		LineIndex::Position from = fIndex.Locate(text.bytes, fTakenIn, true, link.from);
		LineIndex::Position to = fIndex.Locate(text.bytes, fTakenIn, true, link.to);
		if (from.line != to.line || from.line < fTop || from.line - fTop >= ShownRows())
			continue;
		int top = TextY() + int(from.line - fTop) * fLineHeight;
		int y = Baseline(top) + 1 + Look::LineWidth() / 2;
		int left = TextX() + int((long long)from.column - (long long)fLeft) * fCellWidth;
		int right = TextX() + int((long long)to.column - (long long)fLeft) * fCellWidth - 1;
		fl_line(left, y, right, y);
	}
	fl_line_style(0);
}

int TextWidget::LinkAt(int x, int y) const
{
	if (fLinks.empty() || x < TextX() || y < TextY() || x >= TextX() + TextWidth()
		|| y >= TextY() + TextHeight())
		return -1;
	size_t line = fTop + size_t((y - TextY()) / fLineHeight);
	size_t column = fLeft + size_t((x - TextX()) / fCellWidth);
	if (line >= fLines)
		return -1;
	auto reading = fStore->LockForReading();
	TextStore::Snapshot text = fStore->Read();
	if (text.generation != fGeneration)
		return -1;
	LineIndex::Position at = fIndex.Seek(text.bytes, fTakenIn, true, line, column);
	// Past the end of its line, the point lies on no byte of it.
	if (at.line != line || at.column != column)
		return -1;
	for (size_t i = 0; i < fLinks.size(); i++) {
		if (at.offset >= fLinks[i].from && at.offset < fLinks[i].to)
			return int(i);
	}
	return -1;
}

void TextWidget::PostLink(int link) const
{
	if (link >= 0 && size_t(link) < fLinks.size() && post)
		post(fLinks[size_t(link)].message);
}
