#include "InProcessZembrik.h"

#include <FL/Fl_Text_Display.H>
#include <KitTestAccess.h>
#include <TextView.h>
#include <pthread.h>

#include <chrono>
#include <stdexcept>

#include "Clock.h"
#include "app/ZembrikApp.h"
#include "Display.h"
#include "windows/Messages.h"
#include "windows/ZembrikWindow.h"

InProcessZembrik::InProcessZembrik()
{
	fSettings.AddServer("127.0.0.1");
	auto* app = new CZembrikApp;
	fRunning = std::make_unique<RunningApp>(app);
	fWindow = static_cast<ZembrikWindow*>(app->WindowAt(0));
	fResponse = static_cast<BTextView*>(fWindow->FindView("ctlResponse"));
	pthread_t display;
	DisplayLoop::Call([&] { display = pthread_self(); });
	pthread_getcpuclockid(display, &fDisplayClock);
	DisplayLock lock;
	auto* view = dynamic_cast<Fl_Text_Display*>(KitTestAccess::DisplayWidget(fResponse));
	if (view == nullptr)
		throw std::runtime_error("the response view is not an FLTK text display");
	fShown = view->buffer();
	fShown->add_modify_callback(ShownTextChanged, this);
}

InProcessZembrik::~InProcessZembrik()
{
	DisplayLock lock;
	fShown->remove_modify_callback(ShownTextChanged, this);
}

// On the display thread, under the display lock: it only compares two lengths.
void InProcessZembrik::ShownTextChanged(int, int inserted, int, int, const char*, void* data)
{
	auto* self = static_cast<InProcessZembrik*>(data);
	if (inserted == 0)
		return;
	std::lock_guard<std::mutex> guard(self->fMutex);
	// A new lookup empties the buffer first, so an insert that fills it is the new reply.
	if (!self->fWaiting || size_t(self->fShown->length()) != self->fExpected)
		return;
	self->fShownAt = MonotonicMs();
	self->fWaiting = false;
	self->fShownChanged.notify_all();
}

void InProcessZembrik::StartLookup(size_t bytes)
{
	{
		std::lock_guard<std::mutex> guard(fMutex);
		fExpected = bytes;
		fWaiting = true;
		fShownAt = -1;
	}
	fWindow->PostMessage(MSG_WHOIS);
}

double InProcessZembrik::WaitUntilDrawn(int timeoutMs)
{
	std::unique_lock<std::mutex> guard(fMutex);
	if (!fShownChanged.wait_for(guard, std::chrono::milliseconds(timeoutMs),
			[this] { return fShownAt >= 0; }))
		return -1;
	guard.unlock();
	DisplayLoop::Call([] { Fl::flush(); });
	double drawnAt = MonotonicMs();
	fWindow->Lock();  // the lookup's message is done
	fWindow->Unlock();
	return drawnAt;
}

size_t InProcessZembrik::ResponseLength() const
{
	return size_t(fResponse->TextLength());
}

double InProcessZembrik::DisplayCpuMs() const
{
	timespec used;
	clock_gettime(fDisplayClock, &used);
	return double(used.tv_sec) * 1e3 + double(used.tv_nsec) / 1e6;
}
