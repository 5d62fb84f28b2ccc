// Zembrik in the bench's own process, so that the bench can see, without copying
// anything under the display lock, when a reply is wholly in the display's buffer, and
// read the display thread's CPU time. Its lookups go to 127.0.0.1, the only server.
#pragma once

#include <time.h>

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>

#include "KitTestSupport.h"

class BTextView;
class Fl_Text_Buffer;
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
	static void ShownTextChanged(int position, int inserted, int deleted, int restyled,
		const char* deletedText, void* data);

	TemporarySettings fSettings;
	std::unique_ptr<RunningApp> fRunning;
	ZembrikWindow* fWindow = nullptr;
	BTextView* fResponse = nullptr;
	Fl_Text_Buffer* fShown = nullptr;  // the display's buffer of the response view
	clockid_t fDisplayClock = CLOCK_THREAD_CPUTIME_ID;

	std::mutex fMutex;
	std::condition_variable fShownChanged;
	size_t fExpected = 0;
	bool fWaiting = false;
	double fShownAt = -1;
};
