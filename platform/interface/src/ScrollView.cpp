/*
 * Wraps a target view in a bordered group. The frame is grown from the target's before the base
 * view is built; the constructor then makes the group, attaches the target and fits its widget
 * inside the border.
 */
#include "ScrollView.h"

#include <FL/Fl_Group.H>

#include "TextView.h"
#include "Display.h"

namespace {

float BorderThickness(border_style border)
{
	return border == B_FANCY_BORDER ? 2 : border == B_PLAIN_BORDER ? 1 : 0;
}

BRect FrameAround(const BView* target, bool horizontal, bool vertical, border_style border)
{
	// Without bars, a fancy border turns a target at (10, 10, 110, 60) into a frame of (8, 8, 112,
	// 62).
	BRect frame = target != nullptr ? target->Frame() : BRect(0, 0, 0, 0);
	if (vertical)
		frame.right += B_V_SCROLL_BAR_WIDTH;
	if (horizontal)
		frame.bottom += B_H_SCROLL_BAR_HEIGHT;
	float inset = BorderThickness(border);
	return BRect(frame.left - inset, frame.top - inset, frame.right + inset,
		frame.bottom + inset);
}

}  // namespace

BScrollView::BScrollView(const char* name, BView* target, uint32 resizingMode, uint32 flags,
		bool horizontal, bool vertical, border_style border)
	: BView(FrameAround(target, horizontal, vertical, border), name, resizingMode, flags),
	  fTarget(target)
{
	DisplayLock lock;
	Fl_Group::current(nullptr);
	BRect frame = Frame();
	auto* group = new Fl_Group(int(frame.left), int(frame.top), frame.PixelWidth(),
		frame.PixelHeight());
	group->end();
	group->box(border == B_FANCY_BORDER ? FL_DOWN_FRAME
		: border == B_PLAIN_BORDER ? FL_BORDER_FRAME : FL_NO_BOX);
	SetWidget(group);
	if (target == nullptr)
		return;
	// The target's own widget draws the scroll bars, inside the border.
	float inset = BorderThickness(border);
	if (auto* textView = dynamic_cast<BTextView*>(target))
		textView->ShowScrollBars(horizontal || vertical ? int(B_V_SCROLL_BAR_WIDTH) : 0);
	AddChild(target);
	// Adding the inset back returns the target to its own left and top; its widget also takes the
	// room added for scroll bars.
	target->Widget()->resize(int(frame.left + inset), int(frame.top + inset),
		int(frame.PixelWidth() - 2 * inset), int(frame.PixelHeight() - 2 * inset));
}
