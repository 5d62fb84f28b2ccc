// BLooper: a thread of its own with a message queue.
//
// Threads and locks:
// - PostMessage may be called from any thread (the display thread included); it takes
//   the registry of live loopers' mutex, then the queue's mutex, and returns at once.
// - Every looper has an id that is never reused. A BMessenger posts by that id, so a
//   post to a looper that has gone fails and never reaches a later looper, even one
//   at the same address.
// - The looper's thread handles one message at a time while holding the looper lock.
//   Lock()/Unlock() work from any thread and nest; Lock() waits until the message being
//   handled is finished.
// - B_QUIT_REQUESTED asks QuitRequested(); when it answers true the loop ends, the
//   looper's thread calls LoopEnded() and the looper disposes of itself.
// - A quit request posted from another thread is handled before anything queued, and
//   while the thread is still busy with a message it is interrupted (Interrupter): its
//   blocking system calls fail with EINTR and an alert it shows closes as if its button
//   were pressed, until that message is done. Quit() from another thread does the same.
// - Messages from outside the program (IsSourceRemote) queue at most 65,536 at once per
//   looper, holding at most 64 MiB of fields; a post beyond that fails with
//   B_WOULD_BLOCK (B_QUIT_REQUESTED always gets in).
#pragma once

#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "AppDefs.h"
#include "Message.h"

class OutsideOrigin;

class BLooper {
public:
	explicit BLooper(const char* name = nullptr);
	virtual ~BLooper();

	BLooper(const BLooper&) = delete;
	BLooper& operator=(const BLooper&) = delete;

	// The message is copied; the caller keeps its own object. Posting to a looper that
	// has quit fails (B_ERROR, or B_BAD_VALUE once it is gone).
	status_t PostMessage(uint32 what);
	status_t PostMessage(const BMessage* message);

	virtual void MessageReceived(BMessage* message);
	virtual bool QuitRequested();
	// On the looper's thread: the loop ends after the current message.
	// From another thread: the loop ends as soon as it gets to it.
	virtual void Quit();

	bool Lock();
	void Unlock();
	bool IsLocked() const;  // by the calling thread

	// On the looper's thread: true once the message being handled is interrupted by a
	// quit request, so that long work can end early.
	bool QuitRequestPending() const { return fQuitInterrupts.load(std::memory_order_relaxed); }

	// A message of this code posted from another thread while the looper's thread is
	// busy with a message interrupts it as a quit request does (its blocking calls fail
	// with EINTR, an alert it waits on is answered), and then waits in the queue as any
	// message does: a way to stop long work without quitting. 0 (the default): none.
	void SetStopCode(uint32 what) { fStopCode = what; }
	// On the looper's thread: true once the message being handled is interrupted by a
	// message of the stop code.
	bool StopRequestPending() const { return fStopInterrupts.load(std::memory_order_relaxed); }

	// Starts the looper's thread (once). B_NO_MORE_THREADS when the system refuses to
	// make it: the kit says so on standard error, the looper stays unstarted and its
	// caller keeps it (a later Run may try again).
	virtual status_t Run();

	const char* Name() const { return fName.c_str(); }

protected:
	// Runs the loop on the calling thread until the looper quits.
	void RunLoop();
	// On the looper's thread, after the loop ended, no lock held. Default: delete this.
	virtual void LoopEnded();
	// Handles one message; the looper lock is held. Default: quit protocol, then
	// MessageReceived.
	virtual void DispatchMessage(BMessage* message);
	// Ends the loop without asking, from any thread.
	void RequestLoopEnd();
	// The calling thread handles this looper's messages from now on (the application's
	// thread, before Run).
	void AdoptCallingThread();

private:
	friend class BMessenger;
	friend struct KitTestAccess;

	void ThreadMain();
	std::unique_ptr<BMessage> NextMessage();
	// Registry mutex held: a quit request from another thread goes ahead of the queue,
	// anything else to Enqueue.
	status_t Deliver(std::unique_ptr<BMessage> copy);
	// Registry mutex held: queues the copy and wakes the looper's thread.
	status_t Enqueue(std::unique_ptr<BMessage> copy);
	status_t QueueQuitRequest(uint32 what);
	bool IsLooperThread();
	// Queue mutex held: interrupt the thread while it is busy with a message, or stop.
	void InterruptIfBusy(bool toQuit = true);
	void StopInterrupting();
	void MessageDone();
	bool IsIdle();  // nothing queued and nothing being handled

	const uint64 fId;
	std::string fName;
	mutable std::recursive_mutex fLock;
	std::atomic<std::thread::id> fLockOwner{};
	int fLockDepth = 0;

	std::mutex fQueueMutex;
	std::condition_variable fQueueChanged;
	std::deque<std::unique_ptr<BMessage>> fQueue;
	int fInFlight = 0;  // taken from the queue, not yet handled
	int fOutsideQueued = 0;  // messages from outside in fQueue
	size_t fOutsideQueuedBytes = 0;  // what their fields take (OutsideOrigin::Bytes)
	// Started while an outside message was handled: keeps it under way while we live.
	std::shared_ptr<const OutsideOrigin> fOpenedFrom;
	std::atomic<bool> fQuitting{false};
	bool fThreadStarted = false;
	// Guarded by the queue mutex.
	std::vector<uint32> fQuitRequests;  // from other threads, each code once
	bool fHasThread = false;
	pthread_t fThread{};
	bool fWaiting = false;  // in NextMessage, nothing to handle
	std::atomic<bool> fInterrupting{false};
	// Why the message being handled is interrupted (either or both).
	std::atomic<bool> fQuitInterrupts{false};
	std::atomic<bool> fStopInterrupts{false};
	std::atomic<uint32> fStopCode{0};
};
