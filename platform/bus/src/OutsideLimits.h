// What posts from outside may keep under way at once. A post counts from the moment the
// bridge accepts it until it has been handled and whatever its handling opened has gone
// (an alert waits for the person while its message is handled; a window stays open
// after). Posts of a kind at its limit are refused.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "Message.h"

class OutsideLimits {
public:
	OutsideLimits();
	// Marks the message as come from outside and counts it under its kind's limit;
	// false, with the refusal in words, when that kind is at its limit.
	bool Admit(bool toWindow, BMessage* message, std::string* refusal);

private:
	struct Limit {
		bool toWindow;  // posted to a window, else to the application
		uint32 code;
		int most;
		const char* what;  // "at most <most> <what> at once"
		std::shared_ptr<std::atomic<int>> underWay;  // shared with the messages' origins
	};
	std::vector<Limit> fLimits;
};
