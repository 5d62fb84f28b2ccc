// Kit-private codes of the quit protocol, and which codes ask a looper to quit.
#pragma once

#include "AppDefs.h"

// The application asks a window whether it agrees to close.
constexpr uint32 kAskToQuit = 0x5F514153;  // '_QAS'

inline bool IsQuitRequest(uint32 what)
{
	return what == B_QUIT_REQUESTED || what == kAskToQuit;
}
