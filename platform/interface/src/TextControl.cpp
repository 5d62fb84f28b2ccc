/*
 * A labelled input field: the constructor builds the row and the field, the text and divider
 * methods reach them under the display lock, and a finished edit goes through Modified, which
 * sends the control's message to the window.
 */
#include "TextControl.h"

#include <FL/Fl_Group.H>
#include <FL/Fl_Input.H>

#include <climits>

#include "Display.h"
#include "LabelledRow.h"
#include "Look.h"

BTextControl::BTextControl(BRect frame, const char* name, const char* label, const char* text,
		BMessage* message, uint32 resizingMode, uint32 flags)
	: BView(frame, name, resizingMode, flags), fLabel(label != nullptr ? label : ""),
	  fMessage(message)
{
	DisplayLock lock;
	// Otherwise FLTK would add the new widgets to whatever group is current.
	Fl_Group::current(nullptr);
	int x = Look::Pixels(frame.left), y = Look::Pixels(frame.top), width = Look::PixelWidth(frame);
	int height = Look::ControlHeight();
	fRow = std::make_unique<LabelledRow>(x, y, width, height, fLabel.c_str());
	fInput = new Fl_Input(x, y, width, height);
	fInput->textsize(Look::FontSize());
	fInput->maximum_size(INT_MAX / 2);
	fInput->value(text != nullptr ? text : "");
	fInput->callback(Modified, this);
	fInput->when(FL_WHEN_RELEASE);
	SetWidget(fRow->End());
	if ((flags & B_NAVIGABLE) == 0)
		fInput->clear_visible_focus();
}

BTextControl::~BTextControl()
{
	// The control owns the message it was constructed with, so the caller must not delete it.
	delete fMessage;
}

const char* BTextControl::Text() const
{
	DisplayLock lock;
	// The copy keeps the returned pointer usable after the lock is released, until the next Text
	// call overwrites it.
	fText.assign(fInput->value(), size_t(fInput->size()));
	return fText.c_str();
}

void BTextControl::SetText(const char* text)
{
	DisplayLock lock;
	fInput->value(text != nullptr ? text : "");
	DisplayLoop::Wake();
}

void BTextControl::SetDivider(float divider)
{
	DisplayLock lock;
	fDivider = Look::Units(fRow->SetDivider(fInput, Look::Pixels(divider)));
	DisplayLoop::Wake();
}

// Sent when the person leaves the field after changing it.
void BTextControl::Modified(Fl_Widget*, void* data)
{
	auto* control = static_cast<BTextControl*>(data);
	control->SendToWindow(control->fMessage);
}
