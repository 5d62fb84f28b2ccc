// How many posts of one kind from outside the program may keep under way at once.
#pragma once

#include "SupportDefs.h"

// A post counts from the moment the bridge accepts it until it has been handled and
// every looper started while it was handled (a window it opened) has gone. One more is
// refused with kit.Error.LimitReached: "at most <most> <counted> at once".
struct outside_post_limit {
	uint32 what;
	bool toWindow;  // posted to a window, else to the application
	int32 most;
	const char* counted;  // what the refusal names, e.g. "alerts from outside wait"
};
