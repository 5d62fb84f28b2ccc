// SpinLock: a lock for sections of a few instructions that are taken by the thousand
// (one per menu item made) and almost never contended. Taking and leaving it is one
// atomic exchange and one store, where a mutex makes two calls and two atomic
// operations. A waiter gives its time slice away rather than spin on a holder that was
// descheduled. Usable with std::lock_guard.
#pragma once

#include <atomic>
#include <thread>

class SpinLock {
public:
	SpinLock() = default;
	SpinLock(const SpinLock&) = delete;
	SpinLock& operator=(const SpinLock&) = delete;

	void lock()
	{
		while (fHeld.exchange(true, std::memory_order_acquire)) {
			while (fHeld.load(std::memory_order_relaxed))
				std::this_thread::yield();
		}
	}
	void unlock() { fHeld.store(false, std::memory_order_release); }

private:
	std::atomic<bool> fHeld{false};
};
