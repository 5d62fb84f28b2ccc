// Asks the session bus whether assistive technology is on, and watches until it is.
#pragma once

// True once it is on; false when stopFd becomes readable first, or without a session bus.
bool WaitForAccessibility(int stopFd);
