// The kit's menu lock: guards every menu's items and marks and each item's menu (see
// Menu.h). Held only briefly, never while waiting for anything; the display lock, if
// needed too, is taken first. A spin lock: a menu is built with one lock per item.
#pragma once

#include <mutex>

#include "SpinLock.h"

class MenuLock {
public:
	MenuLock() : fGuard(Lock()) {}
	MenuLock(const MenuLock&) = delete;
	MenuLock& operator=(const MenuLock&) = delete;

private:
	static SpinLock& Lock()
	{
		static SpinLock* lock = new SpinLock;  // outlives static destructors
		return *lock;
	}

	std::lock_guard<SpinLock> fGuard;
};
