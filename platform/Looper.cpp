/*
 * Runs a message loop on a thread of its own. PostMessage() queues a copy, RunLoop() takes one
 * message at a time and dispatches it with the looper locked, and once a quit is agreed to the
 * loop ends and the looper deletes itself on that thread. Where both are needed, the live-looper
 * mutex is taken before the queue mutex.
 */
#include "Looper.h"

#include <unordered_set>

#include "internal/ThreadReaper.h"

namespace {

// Every looper alive. A pointer kept past its looper's end (from WindowAt, say) can then
// still be posted to: the post finds no such looper and fails instead of writing into
// freed memory.
struct LiveLoopers {
	std::mutex mutex;
	std::unordered_set<const BLooper*> loopers;
};

LiveLoopers& Live()
{
	static LiveLoopers* live = new LiveLoopers;  // outlives static destructors
	return *live;
}

}  // namespace

BLooper::BLooper(const char* name) : fName(name != nullptr ? name : "")
{
	std::lock_guard<std::mutex> guard(Live().mutex);
	Live().loopers.insert(this);
}

BLooper::~BLooper()
{
	std::lock_guard<std::mutex> guard(Live().mutex);
	Live().loopers.erase(this);
}

status_t BLooper::PostMessage(uint32 what)
{
	BMessage message(what);
	return PostMessage(&message);
}

status_t BLooper::PostMessage(const BMessage* message)
{
	if (message == nullptr)
		return B_BAD_VALUE;
	auto copy = std::make_unique<BMessage>(*message);
	{
		std::lock_guard<std::mutex> live(Live().mutex);
		if (Live().loopers.count(this) == 0)
			return B_BAD_VALUE;
		// Live().mutex stays held through the push, so the destructor, which needs it too, cannot
		// go on to free the queue meanwhile.
		std::lock_guard<std::mutex> guard(fQueueMutex);
		if (fQuitting)
			return B_ERROR;
		fQueue.push_back(std::move(copy));
	}
	fQueueChanged.notify_one();
	return B_OK;
}

void BLooper::MessageReceived(BMessage*)
{
	// Messages nobody handled end here, quietly, as the program's handlers expect.
}

bool BLooper::QuitRequested()
{
	return true;
}

void BLooper::Quit()
{
	RequestLoopEnd();
}

void BLooper::RequestLoopEnd()
{
	{
		std::lock_guard<std::mutex> guard(fQueueMutex);
		fQuitting = true;
	}
	fQueueChanged.notify_all();
}

bool BLooper::Lock()
{
	fLock.lock();
	if (fLockDepth++ == 0)
		fLockOwner = std::this_thread::get_id();
	return true;
}

void BLooper::Unlock()
{
	// Cleared before the mutex is released; done afterwards, it could wipe out the id the next
	// owner has just stored.
	if (--fLockDepth == 0)
		fLockOwner = std::thread::id();
	fLock.unlock();
}

bool BLooper::IsLocked() const
{
	return fLockOwner.load() == std::this_thread::get_id();
}

void BLooper::Run()
{
	if (fThreadStarted)
		return;
	fThreadStarted = true;
	std::thread thread([this] { ThreadMain(); });
	// The looper cannot keep the handle: it deletes itself on this very thread, and destroying a
	// joinable std::thread ends the program.
	ThreadReaper::Adopt(std::move(thread));
}

std::unique_ptr<BMessage> BLooper::NextMessage()
{
	std::unique_lock<std::mutex> guard(fQueueMutex);
	fQueueChanged.wait(guard, [this] { return fQuitting || !fQueue.empty(); });
	// Quitting is looked at before the queue, so messages still waiting are dropped.
	if (fQuitting)
		return nullptr;
	std::unique_ptr<BMessage> message = std::move(fQueue.front());
	fQueue.pop_front();
	// Counted in the same locked step as the pop, so _IsIdle() cannot see an empty queue while
	// this message is still to be handled.
	fInFlight++;
	return message;
}

bool BLooper::_IsIdle()
{
	std::lock_guard<std::mutex> guard(fQueueMutex);
	return fQueue.empty() && fInFlight == 0;
}

void BLooper::RunLoop()
{
	while (std::unique_ptr<BMessage> message = NextMessage()) {
		Lock();
		DispatchMessage(message.get());
		Unlock();
		std::lock_guard<std::mutex> guard(fQueueMutex);
		fInFlight--;
	}
	std::lock_guard<std::mutex> guard(fQueueMutex);
	fQueue.clear();
}

void BLooper::DispatchMessage(BMessage* message)
{
	if (message->what == B_QUIT_REQUESTED) {
		if (QuitRequested())
			Quit();
		return;
	}
	MessageReceived(message);
}

void BLooper::ThreadMain()
{
	RunLoop();
	LoopEnded();
}

void BLooper::LoopEnded()
{
	delete this;
}
