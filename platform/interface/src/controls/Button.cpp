/*
 * A push button that sends its message to its window. A click reaches Pressed(), which calls
 * Invoke(), so clicks and calls from code take the same path.
 */
#include "Button.h"

#include <FL/Fl_Group.H>

#include "ButtonWidget.h"
#include "Display.h"
#include "Look.h"

BButton::BButton(BRect frame, const char* name, const char* label, BMessage* message,
	uint32 resizingMode, uint32 flags)
	: BView(frame, name, resizingMode, flags), fLabel(label != nullptr ? label : ""),
	  fMessage(message)
{
	DisplayLock lock;
	Fl_Group::current(nullptr);
	// The height comes from Look; the frame's own height is not used.
	fButton = new ButtonWidget(Look::Pixels(frame.left), Look::Pixels(frame.top),
		Look::PixelWidth(frame), Look::ButtonHeight());
	fButton->copy_label(Look::LiteralLabel(fLabel.c_str()).c_str());
	fButton->labelsize(Look::FontSize());
	fButton->callback(Pressed, this);
	SetWidget(fButton);
}

BButton::~BButton()
{
	// The button owns its message; Invoke() sends it again on every press.
	delete fMessage;
}

void BButton::MakeDefault(bool isDefault)
{
	DisplayLock lock;
	fButton->isDefault = isDefault;
	fButton->redraw();
	DisplayLoop::Wake();
}

status_t BButton::Invoke()
{
	if (fMessage == nullptr || Window() == nullptr)
		return B_BAD_VALUE;
	SendToWindow(fMessage);
	return B_OK;
}

void BButton::Pressed(Fl_Widget*, void* data)
{
	static_cast<BButton*>(data)->Invoke();
}
