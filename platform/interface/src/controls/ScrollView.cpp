#include "ScrollView.h"

#include <FL/Fl.H>
#include <FL/Fl_Group.H>
#include <FL/fl_draw.H>

#include <algorithm>

#include "TextView.h"
#include "Display.h"
#include "Look.h"

namespace {

// The border around the target. While the target has the focus, a dotted line runs
// round the target's text, inside the scroll bars.
class ScrollFrame : public Fl_Group {
public:
	using Fl_Group::Fl_Group;
	Fl_Widget* target = nullptr;
	int inset = 0;

	// The target keeps its place inside the border when the frame is resized.
	void resize(int x, int y, int w, int h) override
	{
		Fl_Widget::resize(x, y, w, h);
		if (target != nullptr)
			target->resize(x + inset, y + inset, w - 2 * inset, h - 2 * inset);
	}

	int handle(int event) override
	{
		Fl_Widget_Tracker alive(this);
		int used = Fl_Group::handle(event);
		// A menu or a dialog opened from here runs a loop of its own, in which the window
		// may have been disposed of.
		if (!alive.exists())
			return used;
		// Focus changes pass through here: Tab enters the group, a click reaches the
		// target through it, and losing the focus is told to every parent.
		bool focused = target != nullptr && Fl::focus() == target;
		if (focused != fShowsFocus) {
			fShowsFocus = focused;
			redraw();
		}
		return used;
	}

	void draw() override
	{
		Fl_Group::draw();
		if (fShowsFocus && Fl::visible_focus())
			DrawFocus();
	}

private:
	void DrawFocus()
	{
		int right = target->x() + target->w(), bottom = target->y() + target->h();
		if (Fl_Group* parts = target->as_group()) {
			for (int i = 0; i < parts->children(); i++) {
				Fl_Widget* bar = parts->child(i);
				if (!bar->visible())
					continue;
				if (bar->h() > bar->w())
					right = std::min(right, bar->x());
				else
					bottom = std::min(bottom, bar->y());
			}
		}
		fl_color(FL_BLACK);
		fl_line_style(FL_DOT, Look::LineWidth());
		fl_rect(target->x(), target->y(), right - target->x(), bottom - target->y());
		fl_line_style(FL_SOLID);
	}

	bool fShowsFocus = false;
};

float BorderThickness(border_style border)
{
	return border == B_FANCY_BORDER ? 2 : border == B_PLAIN_BORDER ? 1 : 0;
}

BRect FrameAround(const BView* target, bool horizontal, bool vertical, border_style border)
{
	BRect frame = target != nullptr ? target->Frame() : BRect(0, 0, 0, 0);
	if (vertical)
		frame.right += B_V_SCROLL_BAR_WIDTH;
	if (horizontal)
		frame.bottom += B_H_SCROLL_BAR_HEIGHT;
	float inset = BorderThickness(border);
	return BRect(frame.left - inset, frame.top - inset, frame.right + inset, frame.bottom + inset);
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
	auto* group = new ScrollFrame(Look::Pixels(frame.left), Look::Pixels(frame.top),
		Look::PixelWidth(frame), Look::PixelHeight(frame));
	group->end();
	group->box(border == B_FANCY_BORDER ? FL_DOWN_FRAME
			: border == B_PLAIN_BORDER  ? FL_BORDER_FRAME
										: FL_NO_BOX);
	SetWidget(group);
	if (target == nullptr)
		return;
	// The target's own widget draws the scroll bars, inside the border.
	int inset = Look::Pixels(BorderThickness(border));
	if (auto* textView = dynamic_cast<BTextView*>(target))
		textView->ShowScrollBars(horizontal || vertical ? Look::Pixels(B_V_SCROLL_BAR_WIDTH) : 0);
	AddChild(target);
	// Its text can be selected, scrolled and copied from the keyboard, so Tab stops there.
	target->Widget()->set_visible_focus();
	group->target = target->Widget();
	group->inset = inset;
	target->Widget()->resize(group->x() + inset, group->y() + inset, group->w() - 2 * inset,
		group->h() - 2 * inset);
}
