// Messages from outside the program (the bus bridge posts them). Each carries an origin:
// every copy of the message holds it, and so does every looper started on a thread
// while that thread handles the message (a window the message opened). When the last
// holder lets go, the origin's `finished` runs, on that thread and possibly under a
// queue's mutex: it must be quick and take no lock. The bridge counts with it what
// outside posts still keep under way.
#pragma once

#include <functional>
#include <memory>

#include "Message.h"

// Outside messages one looper holds queued at most, by count and by the memory their
// fields take (Bytes); B_QUIT_REQUESTED always gets in.
constexpr int kMostQueuedOutsideMessages = 65536;
constexpr size_t kMostQueuedOutsideBytes = size_t(64) << 20;

class OutsideOrigin {
public:
	explicit OutsideOrigin(std::function<void()> finished) : fFinished(std::move(finished)) {}
	~OutsideOrigin();
	OutsideOrigin(const OutsideOrigin&) = delete;
	OutsideOrigin& operator=(const OutsideOrigin&) = delete;

	// Marks the message as come from outside; `finished` may be empty.
	static void Mark(BMessage* message, std::function<void()> finished);
	// The origin of the outside message the calling thread is handling, or none.
	static std::shared_ptr<const OutsideOrigin> OfMessageBeingHandled();
	// About what the message's fields take in memory: their names and values, and the
	// bookkeeping of each field and value.
	static size_t Bytes(const BMessage& message);

	// While it lives, `message` is the one the calling thread is handling.
	class Handling {
	public:
		explicit Handling(const BMessage* message);
		~Handling();
		Handling(const Handling&) = delete;
		Handling& operator=(const Handling&) = delete;

	private:
		const BMessage* fPrevious;
	};

private:
	std::function<void()> fFinished;
};
