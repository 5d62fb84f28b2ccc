/*
 * Hands the kit this add-on's two functions in a constant table, through one exported C symbol.
 */
#include "AccessibilityStatus.h"
#include "BridgeService.h"
#include "BusAddOnCalls.h"

namespace {

const BusAddOnCalls kCalls = {ServeBridge, WaitForAccessibility};

}  // namespace

extern "C" __attribute__((visibility("default"))) const BusAddOnCalls* ZembrikBusAddOn()
{
	return &kCalls;
}
