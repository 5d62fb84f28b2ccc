#include "Accessibility.h"

#include <image.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "AccessBridge.h"
#include "AccessKeys.h"
#include "AccessText.h"
#include "Announcement.h"
#include "AccessibilityWatch.h"
#include "AccessibleKit.h"
#include "Display.h"
#include "Menu.h"
#include "TextControl.h"

namespace {

// GTK 2, which FLTK loads for the desktop's file chooser, loads GAIL where the desktop
// asks for it (GTK_MODULES, as Debian's sessions set it, or the XSETTING). GAIL takes
// over ATK's global hooks from the module and drives the bridge from the display
// thread, so it is kept out. Set before main, while the process has one thread.
__attribute__((constructor)) void KeepGailOut()
{
	setenv("NO_GAIL", "1", 1);
}

// Set once the module runs. The sink is never freed (the module stays loaded, and a hook
// that read it just before Stop may still call it); sRetired keeps it after Stop.
std::atomic<AccessSink*> sSink{nullptr};
AccessSink* sRetired = nullptr;
std::unique_ptr<AccessibilityWatch> sWatch;

AccessSink* Sink()
{
	return sSink.load(std::memory_order_acquire);
}

// On the watch's thread, once the desktop says assistive technology is on.
void LoadModule()
{
	image_id module = load_add_on("libzembrik-access.so");
	void* start = nullptr;
	if (module < 0
		|| get_image_symbol(module, ZEMBRIK_ACCESS_START, B_SYMBOL_TYPE_TEXT, &start) != B_OK) {
		std::fprintf(stderr, "Zembrik: accessibility is on, but %s\n",
			module < 0 ? add_on_load_error() : "its module has no start");
		return;
	}
	AccessSink* sink = reinterpret_cast<AccessModuleStart>(start)(&AccessibleKit::Instance());
	sSink.store(sink, std::memory_order_release);
	DisplayLoop::Post([sink] {
		AccessibleKit::Instance().WatchFocus(sink);
		AccessKeys::Start(sink);
	});
}

}  // namespace

void Accessibility::Start(const char* signature)
{
	AccessibleKit::Instance().SetSignature(signature);
	sWatch = AccessibilityWatch::Start(LoadModule);
}

void Accessibility::Stop()
{
	sWatch.reset();
	AccessSink* sink = sSink.exchange(nullptr);
	if (sink == nullptr)
		return;
	sRetired = sink;
	DisplayLoop::Call([] {
		AccessKeys::Stop();
		AccessibleKit::Instance().StopWatchingFocus();
	});
	sink->Stop();
}

void Accessibility::WindowShown(BWindow* window)
{
	AccessibleKit::Instance().AddWindow(window);
	if (AccessSink* sink = Sink())
		sink->WindowShown(window);
}

void Accessibility::WindowClosing(BWindow* window)
{
	if (AccessSink* sink = Sink())
		sink->WindowClosing(window);
	AccessibleKit::Instance().RemoveWindow(window);
}

void Accessibility::AlertShown(Fl_Window* window, const std::string& title, const std::string& text,
	Fl_Widget* message, Fl_Widget* button)
{
	AccessibleKit::Instance().AddAlert(window, title, text, message, button);
	if (AccessSink* sink = Sink())
		sink->WindowShown(window);
}

void Accessibility::AlertClosing(Fl_Window* window)
{
	if (AccessSink* sink = Sink())
		sink->WindowClosing(window);
	AccessibleKit::Instance().RemoveWindow(window);
}

void Accessibility::ViewAdded(BView* view)
{
	if (AccessSink* sink = Sink())
		sink->ViewAdded(view);
}

void Accessibility::ViewRemoved(BView* view)
{
	if (AccessSink* sink = Sink())
		sink->ViewRemoved(view);
}

void Accessibility::EntryChanged(BTextControl* control)
{
	AccessSink* sink = Sink();
	if (sink == nullptr)
		return;
	std::string text;
	int caret = 0;
	AccessibleKit::EntryState(control, &text, &caret);
	sink->EntryChanged(control, text, caret);
}

void Accessibility::MenuChanged(BMenu* menu)
{
	AccessSink* sink = Sink();
	AccessKey field = sink != nullptr ? AccessibleKit::FieldOf(menu) : nullptr;
	if (field != nullptr)
		sink->MenuChanged(field);
}

void BAccessibility::Announce(BView* view, const char* text)
{
	if (AccessSink* sink = Sink())
		sink->Announce(view, ShownUtf8(text != nullptr ? text : ""));
}

void Accessibility::FindShown(Fl_Widget* bar)
{
	if (AccessSink* sink = Sink())
		sink->ViewAdded(bar);
}

void Accessibility::FindClosing(Fl_Widget* bar)
{
	if (AccessSink* sink = Sink())
		sink->ViewRemoved(bar);
}

void Accessibility::FindCountChanged(Fl_Widget* count, const std::string& text)
{
	if (AccessSink* sink = Sink())
		sink->TextChanged(count, text.data(), text.size(), 0);
}

void Accessibility::TextChanged(BTextView* view, size_t unchangedPrefix)
{
	AccessSink* sink = Sink();
	if (sink == nullptr)
		return;
	const char* bytes = nullptr;
	size_t length = 0;
	AccessibleKit::TextBytes(view, &bytes, &length);
	sink->TextChanged(view, bytes, length, unchangedPrefix);
}
