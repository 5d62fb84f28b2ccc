/*
 * Keeps one counter per limited kind: Admit raises it, and the callback given to
 * OutsideOrigin::Mark lowers it again.
 */
#include "OutsideLimits.h"

#include "OutsideOrigin.h"

OutsideLimits::OutsideLimits(const std::vector<outside_post_limit>& limits)
{
	for (const outside_post_limit& kind : limits) {
		fLimits.push_back({kind, kind.counted != nullptr ? kind.counted : "",
			std::make_shared<std::atomic<int>>(0)});
	}
}

bool OutsideLimits::Admit(bool toWindow, BMessage* message, std::string* refusal)
{
	// The first entry matching both target and code decides.
	for (const Limit& limit : fLimits) {
		if (limit.kind.toWindow != toWindow || limit.kind.what != message->what)
			continue;
		// Only the bridge's thread adds; the origins take away from any thread.
		if (*limit.underWay >= limit.kind.most) {
			*refusal =
				"at most " + std::to_string(limit.kind.most) + " " + limit.counted + " at once";
			return false;
		}
		++*limit.underWay;
		// Captures the counter's shared pointer, not this object, so the count can still be
		// lowered after the limits are gone.
		OutsideOrigin::Mark(message, [underWay = limit.underWay] { --*underWay; });
		return true;
	}
	OutsideOrigin::Mark(message, nullptr);
	return true;
}
