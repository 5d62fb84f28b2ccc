#include "View.h"

#include <FL/Fl_Group.H>
#include <FL/Fl_Widget.H>

#include <cstring>

#include "Window.h"
#include "Accessibility.h"
#include "Display.h"
#include "TextWidget.h"
#include "KitTestAccess.h"

BView::BView(BRect frame, const char* name, uint32 resizingMode, uint32 flags)
	: fFrame(frame), fName(name != nullptr ? name : ""), fResizingMode(resizingMode), fFlags(flags)
{
}

BView::~BView()
{
	DisplayLock lock;
	Accessibility::ViewRemoved(this);
	for (BView* child : fChildren)
		delete child;
	fChildren.clear();
	delete fWidget;
}

namespace {

// The groups that rows and scroll views build around their controls pass Tab on to what
// they hold. A text view's widget is a group too (of its scroll bars), but one control.
bool PassesFocusOn(Fl_Widget* widget)
{
	return widget->as_group() != nullptr && dynamic_cast<TextWidget*>(widget) == nullptr;
}

}  // namespace

// Tab reaches a view only when it is navigable; a click may still give it the focus.
void BView::SetWidget(Fl_Widget* widget)
{
	fWidget = widget;
	widget->user_data(this);
	if ((fFlags & B_NAVIGABLE) == 0 && !PassesFocusOn(widget))
		widget->clear_visible_focus();
}

void BView::AddChild(BView* child)
{
	if (child == nullptr || child->fParent != nullptr)
		return;
	DisplayLock lock;
	child->fParent = this;
	fChildren.push_back(child);
	if (Fl_Group* group = fWidget->as_group())
		group->add(child->fWidget);
	child->AttachTo(fWindow);
	Accessibility::ViewAdded(child);
}

BView* BView::FindView(const char* name)
{
	if (name != nullptr && fName == name)
		return this;
	for (BView* child : fChildren) {
		if (BView* found = child->FindView(name))
			return found;
	}
	return nullptr;
}

void BView::AttachTo(BWindow* window)
{
	fWindow = window;
	for (BView* child : fChildren)
		child->AttachTo(window);
}

bool BView::IsFocus() const
{
	DisplayLock lock;
	for (Fl_Widget* w = Fl::focus(); w != nullptr; w = w->parent()) {
		if (w == fWidget)
			return true;
	}
	return false;
}

void BView::SendToWindow(const BMessage* message) const
{
	if (fWindow != nullptr && message != nullptr)
		fWindow->PostMessage(message);
}

Fl_Widget* KitTestAccess::DisplayWidget(const BView* view)
{
	return view->Widget();
}
