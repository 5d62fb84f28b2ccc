// BMessenger: a way to post to a looper that stays safe after the looper is gone.
// It names the looper by its id, never by its address: once the looper has quit and
// been destroyed, SendMessage fails (B_BAD_VALUE) and no other looper receives it.
#pragma once

#include "Message.h"

class BLooper;

class BMessenger {
public:
	BMessenger() = default;
	// The looper must be alive here; afterwards it may go at any time.
	explicit BMessenger(const BLooper* looper);

	bool IsValid() const;
	// The message is copied, as with BLooper::PostMessage.
	status_t SendMessage(uint32 what) const;
	status_t SendMessage(const BMessage* message) const;

private:
	uint64 fId = 0;
};
