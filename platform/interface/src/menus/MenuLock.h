// The kit's menu mutex: guards every menu's items and marks and each item's menu (see
// Menu.h). Held only briefly, never while waiting for anything; the display lock, if
// needed too, is taken first.
#pragma once

#include <mutex>

class MenuLock {
public:
	MenuLock() : fGuard(Mutex()) {}
	MenuLock(const MenuLock&) = delete;
	MenuLock& operator=(const MenuLock&) = delete;

private:
	static std::mutex& Mutex()
	{
		static std::mutex* mutex = new std::mutex;  // outlives static destructors
		return *mutex;
	}

	std::lock_guard<std::mutex> fGuard;
};
