/*
 * Keeps a menu item's label and mark in step with the menu that holds it. A change of mark and the
 * menu's own bookkeeping happen together under the menu lock; the menu is relabelled only once
 * that lock is free again.
 */
#include "MenuItem.h"

#include <cstring>

#include "Menu.h"
#include "BlockPool.h"
#include "MenuLock.h"

void* BMenuItem::operator new(size_t size)
{
	return PoolOf<BMenuItem>().Take(size);
}

void BMenuItem::operator delete(void* item, size_t size)
{
	PoolOf<BMenuItem>().Give(item, size);
}

BMenuItem::BMenuItem(const char* label, BMessage* message, char, uint32) : fMessage(message)
{
	if (label == nullptr)
		return;
	if (message != nullptr)
		fLabel = message->FirstStringEqualTo(label);
	if (fLabel.empty())
		fLabel = SharedText(label, std::strlen(label));
}

BMenuItem::~BMenuItem()
{
	delete fMessage;
}

void BMenuItem::SetMarked(bool marked)
{
	BMenu* menu = nullptr;
	bool labelChanged = false;
	{
		MenuLock lock;
		if (fMarked == marked || (marked && !fMarkable))
			return;
		fMarked = marked;
		menu = fMenu;
		if (menu != nullptr) {
			menu->MarkChanged(this);
			labelChanged = menu->Changed();
		}
	}
	if (menu != nullptr)
		menu->Relabel(labelChanged);
}

bool BMenuItem::IsMarked() const
{
	MenuLock lock;
	return fMarked;
}

void BMenuItem::SetMarkable(bool markable)
{
	{
		MenuLock lock;
		fMarkable = markable;
	}
	// The block above has let go of the lock by now, which SetMarked takes again.
	if (!markable)
		SetMarked(false);
}
