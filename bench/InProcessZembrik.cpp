/*
 * Runs the whole application in the bench's process and splits a timed lookup in two: StartLookup
 * stores the expected size and posts the message, WaitUntilDrawn polls for that size. The caller
 * must know that the lookup has begun before it waits, since an earlier reply of the same size
 * would satisfy the wait at once.
 */
#include "InProcessZembrik.h"

#include <KitTestAccess.h>
#include <TextView.h>
#include <pthread.h>

#include <chrono>
#include <stdexcept>
#include <thread>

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
	// pthread_self has to run on the display thread to name it; the clock got from it can then be
	// read from the bench's thread.
	DisplayLoop::Call([&] { display = pthread_self(); });
	pthread_getcpuclockid(display, &fDisplayClock);
}

InProcessZembrik::~InProcessZembrik() = default;

void InProcessZembrik::StartLookup(size_t bytes)
{
	fExpected = bytes;
	fWindow->PostMessage(MSG_WHOIS);
}

// Polls how much of the current text the display has taken in: a count read under the
// display lock, nothing copied.
double InProcessZembrik::WaitUntilDrawn(int timeoutMs)
{
	auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
	while (!KitTestAccess::IsIdle(fWindow) || KitTestAccess::ShownBytes(fResponse) != fExpected) {
		if (std::chrono::steady_clock::now() >= deadline)
			return -1;
		std::this_thread::sleep_for(std::chrono::microseconds(200));
	}
	DisplayLoop::Call([] { Fl::flush(); });
	return MonotonicMs();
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
