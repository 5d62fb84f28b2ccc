#include "OutsideLimits.h"

#include "OutsideOrigin.h"

OutsideLimits::OutsideLimits()
	: fLimits{
		// MSG_CONNECT_FAILED: each shows an alert that waits for the person.
		{false, 123456, 64, "alerts from outside wait", nullptr},
		// MSG_ADD_NEW_SERVER: each opens an add-server window.
		{true, 16003, 32, "add-server windows opened from outside are open", nullptr},
	}
{
	for (Limit& limit : fLimits)
		limit.underWay = std::make_shared<std::atomic<int>>(0);
}

bool OutsideLimits::Admit(bool toWindow, BMessage* message, std::string* refusal)
{
	for (const Limit& limit : fLimits) {
		if (limit.toWindow != toWindow || limit.code != message->what)
			continue;
		// Only the bridge's thread adds; the origins take away from any thread.
		if (*limit.underWay >= limit.most) {
			*refusal = "at most " + std::to_string(limit.most) + " " + limit.what + " at once";
			return false;
		}
		++*limit.underWay;
		OutsideOrigin::Mark(message, [underWay = limit.underWay] { --*underWay; });
		return true;
	}
	OutsideOrigin::Mark(message, nullptr);
	return true;
}
