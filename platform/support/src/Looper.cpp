/*
 * Queues messages for loopers and handles them one at a time on each looper's thread. A post
 * copies the message, finds the looper in a process-wide registry and queues the copy while still
 * holding the registry's mutex; the queue's mutex is taken second. The loop waits in NextMessage,
 * dispatches under the looper's own lock, then calls MessageDone. Quit requests from other threads
 * skip the queue and interrupt what the current message is blocked in. Once Run succeeds the
 * looper belongs to its thread.
 */
#include "Looper.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <system_error>
#include <unordered_map>
#include <unordered_set>

#include "Interrupter.h"
#include "KitTestAccess.h"
#include "Messenger.h"
#include "QuitProtocol.h"
#include "OutsideOrigin.h"
#include "ThreadReaper.h"

namespace {

// Every looper alive, by id and by address. A post finds its looper here, under this
// mutex, or fails; a looper leaves before any of its members is destroyed, so a post
// never touches a looper that is being destroyed.
struct LiveLoopers {
	std::mutex mutex;
	std::unordered_map<uint64, BLooper*> byId;
	std::unordered_set<const BLooper*> byAddress;
	uint64 lastId = 0;
};

LiveLoopers& Live()
{
	static LiveLoopers* live = new LiveLoopers;  // outlives static destructors
	return *live;
}

// Ids count up from 1, so 0, the id of a messenger made from a null looper, finds nothing, and an
// id isn't given again after its looper is gone.
uint64 Register(BLooper* looper)
{
	std::lock_guard<std::mutex> guard(Live().mutex);
	uint64 id = ++Live().lastId;
	Live().byId.emplace(id, looper);
	Live().byAddress.insert(looper);
	return id;
}

}  // namespace

BLooper::BLooper(const char* name) : fId(Register(this)), fName(name != nullptr ? name : "")
{
}

BLooper::~BLooper()
{
	std::lock_guard<std::mutex> guard(Live().mutex);
	Live().byId.erase(fId);
	Live().byAddress.erase(this);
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
	std::lock_guard<std::mutex> live(Live().mutex);
	if (Live().byAddress.count(this) == 0)
		return B_BAD_VALUE;
	return Deliver(std::move(copy));
}

// Until the loop has a thread, every caller counts as another thread. A request put on the quit
// list keeps only its code; one from the looper's own thread waits its turn in the queue.
status_t BLooper::Deliver(std::unique_ptr<BMessage> copy)
{
	if (IsQuitRequest(copy->what) && !IsLooperThread())
		return QueueQuitRequest(copy->what);
	return Enqueue(std::move(copy));
}

status_t BLooper::Enqueue(std::unique_ptr<BMessage> copy)
{
	size_t bytes = copy->IsSourceRemote() ? OutsideOrigin::Bytes(*copy) : 0;
	std::lock_guard<std::mutex> guard(fQueueMutex);
	if (fQuitting)
		return B_ERROR;
	if (copy->IsSourceRemote()) {
		// With 65535 outside messages queued, one more fits by count; with 65536 it gets
		// B_WOULD_BLOCK. The bytes may reach their bound exactly but not pass it.
		bool full = fOutsideQueued >= kMostQueuedOutsideMessages
			|| fOutsideQueuedBytes + bytes > kMostQueuedOutsideBytes;
		if (full && copy->what != B_QUIT_REQUESTED)
			return B_WOULD_BLOCK;
		// Counted even when a quit request gets in over the bound, as NextMessage subtracts every
		// outside message it takes.
		fOutsideQueued++;
		fOutsideQueuedBytes += bytes;
	}
	if (fStopCode != 0 && copy->what == fStopCode)
		InterruptIfBusy(false);
	fQueue.push_back(std::move(copy));
	// Signalled under the locks: the looper can't be destroyed while we hold them.
	fQueueChanged.notify_one();
	return B_OK;
}

status_t BLooper::QueueQuitRequest(uint32 what)
{
	std::lock_guard<std::mutex> guard(fQueueMutex);
	if (fQuitting)
		return B_ERROR;
	// A code already waiting isn't added again: two B_QUIT_REQUESTED posted from outside during
	// one message lead to one QuitRequested call.
	if (std::find(fQuitRequests.begin(), fQuitRequests.end(), what) == fQuitRequests.end())
		fQuitRequests.push_back(what);
	InterruptIfBusy();
	fQueueChanged.notify_one();
	return B_OK;
}

bool BLooper::IsLooperThread()
{
	std::lock_guard<std::mutex> guard(fQueueMutex);
	return fHasThread && pthread_equal(fThread, pthread_self());
}

// Queue mutex held. A looper that waits needs no signal, as fQueueChanged wakes it. fInterrupting
// pairs one Begin with one End however many requests come: Interrupter lists a thread once per
// Begin, so a second would outlast StopInterrupting.
void BLooper::InterruptIfBusy(bool toQuit)
{
	if (!fHasThread || fWaiting || pthread_equal(fThread, pthread_self()))
		return;
	(toQuit ? fQuitInterrupts : fStopInterrupts) = true;
	if (fInterrupting)
		return;
	fInterrupting = true;
	Interrupter::Begin(fThread);
}

void BLooper::StopInterrupting()
{
	if (!fInterrupting)
		return;
	fQuitInterrupts = false;
	fStopInterrupts = false;
	fInterrupting = false;
	Interrupter::End(fThread);
}

void BLooper::AdoptCallingThread()
{
	std::lock_guard<std::mutex> guard(fQueueMutex);
	// Before fThread changes, as End must name the thread that Begin was given.
	StopInterrupting();
	fThread = pthread_self();
	fHasThread = true;
}

BMessenger::BMessenger(const BLooper* looper) : fId(looper != nullptr ? looper->fId : 0)
{
}

bool BMessenger::IsValid() const
{
	std::lock_guard<std::mutex> live(Live().mutex);
	return Live().byId.count(fId) != 0;
}

status_t BMessenger::SendMessage(uint32 what) const
{
	BMessage message(what);
	return SendMessage(&message);
}

status_t BMessenger::SendMessage(const BMessage* message) const
{
	if (message == nullptr)
		return B_BAD_VALUE;
	auto copy = std::make_unique<BMessage>(*message);
	std::lock_guard<std::mutex> live(Live().mutex);
	auto found = Live().byId.find(fId);
	if (found == Live().byId.end())
		return B_BAD_VALUE;
	return found->second->Deliver(std::move(copy));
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
	std::lock_guard<std::mutex> guard(fQueueMutex);
	fQuitting = true;
	InterruptIfBusy();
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
	// The owner is cleared before the lock is let go; afterwards it could wipe out the next
	// holder's id.
	if (--fLockDepth == 0)
		fLockOwner = std::thread::id();
	fLock.unlock();
}

bool BLooper::IsLocked() const
{
	return fLockOwner.load() == std::this_thread::get_id();
}

namespace {

std::atomic<int> gThreadStartsToRefuse{0};

// The system's refusal to make a thread, or the one a test asked for.
std::thread StartThread(std::function<void()> main)
{
	// A failed exchange reloads `left`, so concurrent starts each use up one refusal: after
	// RefuseThreadStarts(2), two starts throw and the third goes through.
	for (int left = gThreadStartsToRefuse; left > 0;) {
		if (gThreadStartsToRefuse.compare_exchange_weak(left, left - 1))
			throw std::system_error(EAGAIN, std::generic_category(), "refused for a test");
	}
	return std::thread(std::move(main));
}

}  // namespace

void KitTestAccess::RefuseThreadStarts(int count)
{
	gThreadStartsToRefuse = count;
}

status_t BLooper::Run()
{
	if (fThreadStarted)
		return B_OK;
	// Set first: once the thread runs, the looper may be gone at any moment.
	fThreadStarted = true;
	// Read on the calling thread, as the message being handled is noted per thread.
	fOpenedFrom = OutsideOrigin::OfMessageBeingHandled();
	try {
		ThreadReaper::Adopt(StartThread([this] {
			// May delete the looper, so nothing after it may use `this`.
			ThreadMain();
			ThreadReaper::MarkFinished();
		}));
	} catch (const std::system_error& error) {
		fThreadStarted = false;
		fOpenedFrom.reset();
		std::fprintf(stderr, "zembrik: no thread for \"%s\": %s\n", Name(), error.what());
		return B_NO_MORE_THREADS;
	}
	return B_OK;
}

std::unique_ptr<BMessage> BLooper::NextMessage()
{
	std::unique_lock<std::mutex> guard(fQueueMutex);
	fWaiting = true;
	fQueueChanged.wait(guard,
		[this] { return fQuitting || !fQuitRequests.empty() || !fQueue.empty(); });
	fWaiting = false;
	// Ending wins over anything still queued, and quit requests win over ordinary messages.
	if (fQuitting)
		return nullptr;
	std::unique_ptr<BMessage> message;
	if (!fQuitRequests.empty()) {
		message = std::make_unique<BMessage>(fQuitRequests.front());
		fQuitRequests.erase(fQuitRequests.begin());
	} else {
		message = std::move(fQueue.front());
		fQueue.pop_front();
		if (message->IsSourceRemote()) {
			fOutsideQueued--;
			fOutsideQueuedBytes -= OutsideOrigin::Bytes(*message);
		}
	}
	// Counted before the mutex is let go, so that IsIdle sees no gap between taking a message and
	// handling it.
	fInFlight++;
	return message;
}

void BLooper::MessageDone()
{
	std::lock_guard<std::mutex> guard(fQueueMutex);
	StopInterrupting();
	fInFlight--;
}

bool KitTestAccess::IsIdle(BLooper* looper)
{
	return looper->IsIdle();
}

bool BLooper::IsIdle()
{
	std::lock_guard<std::mutex> guard(fQueueMutex);
	return fQueue.empty() && fQuitRequests.empty() && fInFlight == 0;
}

// What is still queued when the loop ends is dropped unhandled.
void BLooper::RunLoop()
{
	AdoptCallingThread();
	while (std::unique_ptr<BMessage> message = NextMessage()) {
		Lock();
		DispatchMessage(message.get());
		Unlock();
		MessageDone();
	}
	std::lock_guard<std::mutex> guard(fQueueMutex);
	// A request may have begun another interruption since the last MessageDone; with fHasThread
	// false, no later one can.
	StopInterrupting();
	fHasThread = false;
	fQueue.clear();
	fOutsideQueued = 0;
	fOutsideQueuedBytes = 0;
	fQuitRequests.clear();
}

void BLooper::DispatchMessage(BMessage* message)
{
	OutsideOrigin::Handling handling(message);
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
	// RunLoop itself doesn't come here, so a looper run on its caller's thread outlives its loop.
	delete this;
}
