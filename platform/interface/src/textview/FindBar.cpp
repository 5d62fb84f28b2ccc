/*
 * Runs the find bar of a text widget. A change in the field builds a new search, shows a match
 * through the owner's selection and restarts the count; Step moves from match to match. Counting
 * runs in short timer slices over fCounted and fTotal, while fIndex holds the current match's
 * number from 1, or 0 while it is unknown. Bytes taken with ReadBytes are let go before Show,
 * which reads them again.
 */
#include "FindBar.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <chrono>
#include <memory>

#include "Accessibility.h"
#include "Display.h"
#include "KitTestAccess.h"
#include "Look.h"
#include "Selections.h"
#include "TextView.h"
#include "TextWidget.h"

namespace {

// A slice of counting stops after this long, so that the display answers meanwhile.
constexpr auto kCountBudget = std::chrono::milliseconds(4);
// The clock is looked at only between chunks, so this bounds how far a slice can overrun its
// budget.
constexpr size_t kCountChunk = 1 << 20;
constexpr size_t kFieldLimit = 64 * 1024;  // a paste into the field
constexpr int kPadding = 2;

// The find field: Enter steps, and pastes come from the kit's selections.
class FindField : public Fl_Input {
public:
	FindField(FindBar* bar, int x, int y, int w, int h) : Fl_Input(x, y, w, h), fBar(bar) {}

	int handle(int event) override
	{
		// Shift is left out of the test because it turns the step backwards; Enter with Ctrl, Alt
		// or Meta goes on to the input.
		if (event == FL_KEYBOARD && !Fl::event_state(FL_CTRL | FL_ALT | FL_META)
			&& (Fl::event_key() == FL_Enter || Fl::event_key() == FL_KP_Enter)) {
			fBar->Step(!Fl::event_state(FL_SHIFT));
			return 1;
		}
		int clipboard = Selections::PasteAsked(event);
		if (clipboard >= 0) {
			// The callback may run after the field is gone, so it holds a tracker and drops the
			// text once the widget is deleted.
			auto alive = std::make_shared<Fl_Widget_Tracker>(this);
			Selections::Paste(clipboard, kFieldLimit, [this, alive](std::string text) {
				if (alive->deleted())
					return;
				// Keeps the needle on one line; a CR LF pair becomes two spaces.
				std::replace(text.begin(), text.end(), '\n', ' ');
				std::replace(text.begin(), text.end(), '\r', ' ');
				text.erase(std::remove(text.begin(), text.end(), '\0'), text.end());
				// Puts the text in place of the selection, or at the cursor when position and mark
				// are equal.
				replace(position(), mark(), text.data(), int(text.size()));
			});
			return 1;
		}
		if (event == FL_PASTE)
			return 1;  // drops: FLTK's own transfer, which the kit does not use
		return Fl_Input::handle(event);
	}

private:
	FindBar* fBar;
};

// The scrolling text view of `window` that finds: the one with the keyboard, else the
// first.
TextWidget* FindingView(Fl_Group* group, TextWidget* first = nullptr)
{
	for (int i = 0; i < group->children(); i++) {
		Fl_Widget* child = group->child(i);
		if (auto* view = dynamic_cast<TextWidget*>(child)) {
			// The first view that finds is kept until one holding the focus replaces it. `first`
			// is handed down the recursion, so the rule holds across nested groups.
			if (view->Finds() && (first == nullptr || view->contains(Fl::focus())))
				first = view;
			continue;
		}
		if (Fl_Group* inner = child->as_group())
			first = FindingView(inner, first);
	}
	return first;
}

// The keys of a window's scrolling text view, wherever the keyboard is in the window.
bool TakeFindKeys(int event, Fl_Window* window)
{
	// While a menu or another grab has the events, the keys belong to it.
	if (event != FL_KEYBOARD || window == nullptr || Fl::grab() != nullptr || window->menu_window())
		return false;
	// Shift is not in the mask, so Shift+F3 passes as F3 and can step backwards, while Ctrl+F and
	// Ctrl+N are refused with Shift.
	int modifiers = Fl::event_state() & (FL_CTRL | FL_ALT | FL_META);
	int key = Fl::event_key();
	bool ctrl = modifiers == FL_CTRL && !Fl::event_state(FL_SHIFT);
	bool viewKey = (ctrl && (key == 'f' || key == 'n'))
		|| (modifiers == 0 && (key == FL_F + 3 || key == FL_Escape));
	if (!viewKey)
		return false;
	TextWidget* view = FindingView(window);
	if (view == nullptr)
		return false;
	if (ctrl && key == 'f') {
		view->Find().Open();
		return true;
	}
	if (ctrl && key == 'n') {
		// Without a handler the key is not taken and goes on to others.
		if (!view->openInWindow)
			return false;
		view->OpenInWindow();
		return true;
	}
	if (!view->Find().IsOpen())
		return false;  // Escape and F3 go on as usual
	if (key == FL_Escape)
		view->Find().Close();
	else
		view->Find().Step(!Fl::event_state(FL_SHIFT));
	return true;
}

}  // namespace

FindBar::FindBar(TextWidget* owner)
	: Fl_Group(owner->x(), owner->y(), owner->w(), Height()), fOwner(owner)
{
	// Until end() is called, new widgets become children of this group. Their 1 by 1 sizes are
	// placeholders that resize() replaces.
	fLabel = new Fl_Box(x(), y(), 1, 1, "Find:");
	fLabel->labelsize(Look::FontSize());
	fLabel->align(FL_ALIGN_INSIDE | FL_ALIGN_LEFT);
	fField = new FindField(this, x(), y(), 1, 1);
	fField->textsize(Look::FontSize());
	fField->callback(Changed, this);
	fField->when(FL_WHEN_CHANGED);
	fCount = new Fl_Box(x(), y(), 1, 1);
	fCount->labelsize(Look::FontSize());
	fCount->align(FL_ALIGN_INSIDE | FL_ALIGN_RIGHT);
	end();
	box(FL_FLAT_BOX);
	color(FL_BACKGROUND_COLOR);
	resize(x(), y(), w(), h());
	hide();
}

FindBar::~FindBar()
{
	// The timer holds a bare pointer to this bar, so it must not outlive it.
	Fl::remove_timeout(CountLater, this);
}

int FindBar::Height()
{
	return Look::ControlHeight() + 2 * kPadding;
}

void FindBar::resize(int x, int y, int w, int h)
{
	// Calls Fl_Widget's version, not Fl_Group's, which would scale the children; they are placed
	// by hand below.
	Fl_Widget::resize(x, y, w, h);
	// The count's room fits the longest it can say of a full view.
	fl_font(fCount->labelfont(), fCount->labelsize());
	int labelWidth = Look::Pixels(34), countWidth = int(fl_width("99999999 of 99999999+")) + 1;
	int fieldHeight = h - 2 * kPadding;
	fLabel->resize(x + kPadding, y + kPadding, labelWidth, fieldHeight);
	int fieldX = x + kPadding + labelWidth;
	// The field keeps a minimum width even when the label and the count leave less room.
	int fieldWidth = std::max(Look::Pixels(40), w - labelWidth - countWidth - 4 * kPadding);
	fField->resize(fieldX, y + kPadding, fieldWidth, fieldHeight);
	fCount->resize(fieldX + fieldWidth + kPadding, y + kPadding, countWidth, fieldHeight);
}

void FindBar::Open()
{
	if (!IsOpen()) {
		// Remembered only when the bar was closed, and before the field takes the focus; otherwise
		// Close would find the field itself here.
		fFormerFocus = std::make_unique<Fl_Widget_Tracker>(Fl::focus());
		show();
		fOwner->FindOpened();
		Accessibility::FindShown(this);
	}
	fField->take_focus();
	// Selects the whole old needle, so typing replaces it.
	fField->position(fField->size(), 0);
	redraw();
}

void FindBar::Close()
{
	if (!IsOpen())
		return;
	Fl::remove_timeout(CountLater, this);
	Accessibility::FindClosing(this);
	hide();
	fOwner->FindClosed();
	// The widget that had the focus may have been deleted meanwhile; the text view then takes it.
	Fl_Widget* former = fFormerFocus && !fFormerFocus->deleted() ? fFormerFocus->widget() : nullptr;
	fFormerFocus.reset();
	if (former != nullptr && former != fField)
		former->take_focus();
	else
		fOwner->take_focus();
}

// Points at the bar's own search, which NeedleChanged assigns over, so it stays current as the
// needle changes.
const TextSearch* FindBar::Highlighting() const
{
	return IsOpen() && !fSearch.Empty() ? &fSearch : nullptr;
}

void FindBar::Changed(Fl_Widget*, void* data)
{
	static_cast<FindBar*>(data)->NeedleChanged();
}

// Typing finds the first match from where the current one starts (so a longer needle
// stays on it when it still matches), else from the first line shown.
void FindBar::NeedleChanged()
{
	fSearch = TextSearch(std::string(fField->value(), size_t(fField->size())));
	// Read before fCurrent is cleared on the next line.
	size_t from = fCurrent != TextSearch::kNone ? fCurrent : fOwner->TopOffset();
	fCurrent = TextSearch::kNone;
	fIndex = 0;
	RestartCount();
	if (!fSearch.Empty()) {
		TextWidget::Bytes text = fOwner->ReadBytes();
		size_t match = fSearch.Next(text.bytes, text.size, from);
		// Nothing from there on, so the search wraps to the start of the text.
		if (match == TextSearch::kNone)
			match = fSearch.Next(text.bytes, text.size, 0);
		text = {};  // showing reads the bytes again
		Show(match);
	}
	UpdateCount();
	fOwner->redraw();
}

void FindBar::Step(bool forward)
{
	if (fSearch.Empty())
		return;
	TextWidget::Bytes text = fOwner->ReadBytes();
	size_t match;
	bool wrapped = false;
	if (forward) {
		// One past the current start, so an overlapping match is found too: from a match at 20 the
		// search begins at 21.
		size_t from = fCurrent != TextSearch::kNone ? fCurrent + 1 : fOwner->TopOffset();
		match = fSearch.Next(text.bytes, text.size, from);
		if (match == TextSearch::kNone) {
			match = fSearch.Next(text.bytes, text.size, 0);
			wrapped = true;
		}
	} else {
		// Previous leaves out `before` itself, so the current match is not found again unless the
		// search wraps.
		size_t before = fCurrent != TextSearch::kNone ? fCurrent : fOwner->TopOffset();
		match = fSearch.Previous(text.bytes, text.size, before);
		if (match == TextSearch::kNone) {
			match = fSearch.Previous(text.bytes, text.size, text.size);
			wrapped = true;
		}
	}
	text = {};
	// The number follows the steps only while it is known. Forward from 3 gives 4 and a wrap gives
	// 1; backward past 1 gives the total, but only once counting is done, else 0 for unknown.
	if (fIndex == 0 || match == TextSearch::kNone)
		fIndex = 0;
	else if (forward)
		fIndex = wrapped ? 1 : fIndex + 1;
	else
		fIndex = !wrapped ? fIndex - 1 : CountDone() ? fTotal : 0;
	Show(match);
	// A number lost behind the count is found again by counting afresh.
	if (fCurrent != TextSearch::kNone && fIndex == 0 && fCurrent < fCounted)
		RestartCount();
	UpdateCount();
}

void FindBar::Show(size_t match)
{
	fCurrent = match;
	if (match == TextSearch::kNone) {
		// Collapses the selection to the caret, so no former match stays selected.
		fOwner->SetSelection(fOwner->CaretOffset(), fOwner->CaretOffset());
		return;
	}
	fOwner->SetSelection(match, match + fSearch.Length());
	fOwner->ShowRange(match, match + fSearch.Length());
}

void FindBar::TextArrived()
{
	if (!IsOpen() || fSearch.Empty())
		return;
	if (fCurrent == TextSearch::kNone) {
		// The first match to arrive is the one to show.
		TextWidget::Bytes text = fOwner->ReadBytes();
		size_t match = fSearch.Next(text.bytes, text.size, 0);
		text = {};
		if (match != TextSearch::kNone)
			Show(match);
	}
	// The count is not reset, so it carries on from fCounted over the new bytes.
	ScheduleCount();
}

// Offsets into the old text mean nothing now, so the current match and the count are dropped
// before TextArrived looks for a first match.
void FindBar::TextReplaced()
{
	fCurrent = TextSearch::kNone;
	fIndex = 0;
	RestartCount();
	TextArrived();
	UpdateCount();
}

void FindBar::RestartCount()
{
	fCounted = 0;
	fTotal = 0;
	ScheduleCount();
}

void FindBar::ScheduleCount()
{
	// The has_timeout test keeps repeated calls from queueing several timers.
	if (IsOpen() && !fSearch.Empty() && !Fl::has_timeout(CountLater, this))
		Fl::add_timeout(0, CountLater, this);
}

void FindBar::CountLater(void* data)
{
	static_cast<FindBar*>(data)->CountSome();
}

// Counts for a few milliseconds, a chunk at a time, and comes back for the rest.
void FindBar::CountSome()
{
	auto deadline = std::chrono::steady_clock::now() + kCountBudget;
	bool more = false;
	{
		// The braces end the hold on the bytes before the timer and the label are dealt with.
		TextWidget::Bytes text = fOwner->ReadBytes();
		size_t length = fSearch.Length();
		// Places where a match can start: 10 bytes and a needle of 3 give 8, and a text shorter
		// than the needle gives 0.
		size_t starts = text.size >= length ? text.size - length + 1 : 0;
		while (fCounted < starts) {
			size_t to = std::min(starts, fCounted + kCountChunk);
			// The current match lies in this chunk: with 7 matches before the chunk and 2 more
			// before the current one, its number is 10. kNone is the largest size_t, so it fails
			// the last test.
			if (fIndex == 0 && fCurrent >= fCounted && fCurrent < to)
				fIndex = fTotal + fSearch.Count(text.bytes, text.size, fCounted, fCurrent) + 1;
			fTotal += fSearch.Count(text.bytes, text.size, fCounted, to);
			fCounted = to;
			// Checked after a chunk, so even a slow slice makes progress.
			if (std::chrono::steady_clock::now() >= deadline) {
				more = fCounted < starts;
				break;
			}
		}
	}
	if (more)
		Fl::add_timeout(0, CountLater, this);
	UpdateCount();
}

// Every match of what the view holds now is counted.
bool FindBar::CountDone() const
{
	// Written as a sum because a subtraction could wrap on a short text. For 10 bytes and a needle
	// of 3, fCounted 8 is done (11 > 10) and 7 is not.
	return fCounted + fSearch.Length() > fOwner->TakenInBytes();
}

void FindBar::UpdateCount()
{
	bool whole = CountDone();
	// The plus marks a total that may still grow. Steps can run ahead of the count, so a sixth
	// match with five counted reads "6 of 6+".
	std::string more = whole ? "" : "+";
	std::string former = fCountText;
	if (fSearch.Empty())
		fCountText.clear();
	else if (fCurrent == TextSearch::kNone)
		fCountText = whole ? "No matches" : "";
	else if (fIndex == 0)
		fCountText = "? of " + std::to_string(fTotal) + more;
	else
		fCountText =
			std::to_string(fIndex) + " of " + std::to_string(std::max(fTotal, fIndex)) + more;
	// Only a real change is announced; many slices leave the text as it was.
	if (fCountText != former)
		Accessibility::FindCountChanged(fCount, fCountText);
	// FLTK keeps the pointer and does not copy, so the text lives in a member and the label is set
	// again after each assignment.
	fCount->label(fCountText.c_str());
	fCount->redraw();
}

void FindBar::InstallKeys()
{
	DisplayEvents::AddFilter(TakeFindKeys);
}

KitTestAccess::FindState KitTestAccess::Find(const BTextView* view)
{
	DisplayLock lock;
	const TextWidget* widget = view->fTextWidget;
	FindState state;
	// The anchor may lie after the caret when a selection was made backwards, so the two are put
	// in order.
	state.selectionFrom = std::min(widget->AnchorOffset(), widget->CaretOffset());
	state.selectionTo = std::max(widget->AnchorOffset(), widget->CaretOffset());
	if (widget->fFind != nullptr && widget->fFind->IsOpen()) {
		state.open = true;
		state.count = widget->fFind->fCountText;
		state.field = widget->fFind->fField->value();
	}
	return state;
}
