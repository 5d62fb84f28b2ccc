// Asks the session bus whether assistive technology is on, and watches until it is.
//
// "On" is what the desktop's accessibility bus launcher says: org.a11y.Status IsEnabled
// (the desktop's accessibility switch) or ScreenReaderEnabled, on org.a11y.Bus. The
// launcher is never started for this: without one, it is off until one appears and says
// otherwise. NO_AT_BRIDGE=1 keeps it off, as for other toolkits.
//
// The watch has a thread of its own, which reaches the bus through the bus add-on;
// `turnedOn` runs once, on that thread, and the thread ends after it. Destroying the
// watch ends the thread.
#pragma once

#include <functional>
#include <memory>

#include "BusThread.h"

class AccessibilityWatch {
public:
	static std::unique_ptr<AccessibilityWatch> Start(std::function<void()> turnedOn);
	~AccessibilityWatch();
	AccessibilityWatch(const AccessibilityWatch&) = delete;
	AccessibilityWatch& operator=(const AccessibilityWatch&) = delete;

private:
	AccessibilityWatch() = default;
	void Run(BusThread& thread);

	std::function<void()> fTurnedOn;
	BusThread fThread;  // last: it ends before the rest goes
};
