// BMenuItem: a labelled item carrying the message it sends when chosen.
// Owned by its menu once added. Any thread may call; the label never changes, and the
// mark is kept under the kit's menu mutex.
#pragma once

#include "Message.h"
#include "SharedText.h"

class BMenu;

class BMenuItem {
public:
	// The kit's menus are chosen from by pointer and by keys in the pop-up; items
	// have no shortcuts of their own.
	BMenuItem(const char* label, BMessage* message, char shortcut = 0, uint32 modifiers = 0);
	virtual ~BMenuItem();
	BMenuItem(const BMenuItem&) = delete;
	BMenuItem& operator=(const BMenuItem&) = delete;
	// Made by the thousand (one per server), so from a pool of the kit's.
	static void* operator new(size_t size);
	static void operator delete(void* item, size_t size);

	const char* Label() const { return fLabel.c_str(); }
	BMessage* Message() const { return fMessage; }
	BMenu* Menu() const { return fMenu; }

	// In a radio menu, marking one item unmarks the others.
	void SetMarked(bool marked);
	bool IsMarked() const;
	// An item that is not markable (an action, such as one that opens a window) is
	// never marked: choosing it only sends its message, and the mark stays where it is.
	void SetMarkable(bool markable);
	virtual bool IsSeparator() const { return false; }

private:
	friend class AccessibleKit;
	friend class BMenu;
	friend class MenuFieldButton;

	// Shared with the message's text when the message names the same (a server item
	// and its server): thousands of items keep each name once.
	SharedText fLabel;
	BMessage* fMessage;
	bool fMarked = false;
	bool fMarkable = true;
	BMenu* fMenu = nullptr;
};

class BSeparatorItem : public BMenuItem {
public:
	BSeparatorItem() : BMenuItem("", nullptr) {}
	bool IsSeparator() const override { return true; }
};
