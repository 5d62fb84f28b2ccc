// What posts from outside may keep under way at once, kind by kind as the program set
// them (outside_post_limit). A post counts from the moment the
// bridge accepts it until it has been handled and whatever its handling opened has gone
// (an alert waits for the person while its message is handled; a window stays open
// after). Posts of a kind at its limit are refused.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "Message.h"
#include "OutsidePostLimit.h"

class OutsideLimits {
public:
	explicit OutsideLimits(const std::vector<outside_post_limit>& limits);
	// Marks the message as come from outside and counts it under its kind's limit;
	// false, with the refusal in words, when that kind is at its limit.
	bool Admit(bool toWindow, BMessage* message, std::string* refusal);

private:
	struct Limit {
		outside_post_limit kind;
		std::string counted;  // the kind's words, kept past the caller's
		std::shared_ptr<std::atomic<int>> underWay;  // shared with the messages' origins
	};
	std::vector<Limit> fLimits;
};
