// Zembrik in the bench's own process, so that the bench can see, without copying
// anything under the display lock, when the display has taken in a whole reply, and
// read the display thread's CPU time. Its lookups go to 127.0.0.1, the only server.
#pragma once

#include <time.h>

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>

#include "KitTestSupport.h"

class BTextView;
class ZembrikWindow;

class InProcessZembrik {
public:
	InProcessZembrik();
	~InProcessZembrik();
	InProcessZembrik(const InProcessZembrik&) = delete;
	InProcessZembrik& operator=(const InProcessZembrik&) = delete;

	// Posts MSG_WHOIS to the main window; the reply will have `bytes` bytes.
	void StartLookup(size_t bytes);
	// Waits until the whole reply is in the display's buffer and drawn, and the lookup's
	// message is done. When it was drawn (MonotonicMs), or -1 after the timeout.
	double WaitUntilDrawn(int timeoutMs);
	size_t ResponseLength() const;
	// CPU time the display thread has used so far.
	double DisplayCpuMs() const;

private:
	TemporarySettings fSettings;
	std::unique_ptr<RunningApp> fRunning;
	ZembrikWindow* fWindow = nullptr;
	BTextView* fResponse = nullptr;
	clockid_t fDisplayClock = CLOCK_THREAD_CPUTIME_ID;

	size_t fExpected = 0;
};
