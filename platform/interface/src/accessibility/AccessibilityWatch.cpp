/*
 * Waits on a thread of its own for assistive technology to come on, then calls back once from
 * there; a null watch means the wait was turned off or its thread did not start.
 */
#include "AccessibilityWatch.h"

#include <cstdlib>
#include <cstring>

#include "BusAddOn.h"

namespace {

bool TurnedOff()
{
	const char* off = std::getenv("NO_AT_BRIDGE");
	return off != nullptr && std::strcmp(off, "1") == 0;
}

}  // namespace

std::unique_ptr<AccessibilityWatch> AccessibilityWatch::Start(std::function<void()> turnedOn)
{
	if (TurnedOff())
		return nullptr;
	std::unique_ptr<AccessibilityWatch> watch(new AccessibilityWatch);
	// Set before the thread starts, because Run reads it there without a lock.
	watch->fTurnedOn = std::move(turnedOn);
	if (!watch->fThread.Start("accessibility watch",
			[raw = watch.get()](BusThread& thread) { raw->Run(thread); }))
		return nullptr;
	return watch;
}

AccessibilityWatch::~AccessibilityWatch() = default;

void AccessibilityWatch::Run(BusThread& thread)
{
	const BusAddOnCalls* calls = BusAddOn::Calls(thread.StopFd());
	if (calls != nullptr && calls->waitForAccessibility(thread.StopFd()))
		fTurnedOn();
}
