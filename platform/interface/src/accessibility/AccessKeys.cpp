#include "AccessKeys.h"

#include <FL/Fl.H>
#include <FL/x.H>
#include <X11/Xutil.h>

#include "AccessBridge.h"
#include "Display.h"

namespace {

AccessSink* sSink = nullptr;  // display thread

// The key as the X server sent it: its keysym, the modifiers and buttons held, and the
// text it types, or the keysym's name for a key that types nothing ("Tab", "KP_Add").
AccessKeyEvent KeyOf(const XKeyEvent& x)
{
	AccessKeyEvent key;
	key.press = x.type == KeyPress;
	key.state = x.state;
	key.keycode = x.keycode;
	key.time = unsigned(x.time);
	char typed[16];
	KeySym keysym = NoSymbol;
	XKeyEvent copy = x;
	int length = XLookupString(&copy, typed, int(sizeof typed), &keysym, nullptr);
	key.keysym = unsigned(keysym);
	bool printable = length > 0 && static_cast<unsigned char>(typed[0]) >= 0x20 && typed[0] != 0x7F;
	if (printable)
		key.text.assign(typed, size_t(length));
	else if (const char* name = XKeysymToString(keysym))
		key.text = name;
	return key;
}

// While the screen reader decides, the display lock is let go: it reads the kit (the
// focused field's text, its caret) through the module, and those reads take the lock.
// Nothing else runs on the display thread meanwhile, so the keys keep their order.
bool AskScreenReader(const AccessKeyEvent& key)
{
	Fl::unlock();
	bool taken = sSink->KeyEvent(key);
	Fl::lock();
	return taken;
}

bool TellKey(int event, Fl_Window*)
{
	if ((event != FL_KEYDOWN && event != FL_KEYUP) || sSink == nullptr || fl_xevent == nullptr)
		return false;
	if (fl_xevent->type != KeyPress && fl_xevent->type != KeyRelease)
		return false;
	return AskScreenReader(KeyOf(fl_xevent->xkey));
}

}  // namespace

void AccessKeys::Start(AccessSink* sink)
{
	sSink = sink;
	DisplayEvents::AddFilter(TellKey);
}

void AccessKeys::Stop()
{
	DisplayEvents::RemoveFilter(TellKey);
	sSink = nullptr;
}
