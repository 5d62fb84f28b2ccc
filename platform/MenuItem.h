// BMenuItem: a labelled item carrying the message it sends when chosen.
// Owned by its menu once added. Calls take the display lock; any thread may call.
#pragma once

#include <string>

#include "Message.h"

class BMenu;

class BMenuItem {
public:
	BMenuItem(const char* label, BMessage* message, char shortcut = 0, uint32 modifiers = 0);
	virtual ~BMenuItem();
	BMenuItem(const BMenuItem&) = delete;
	BMenuItem& operator=(const BMenuItem&) = delete;

	const char* Label() const { return fLabel.c_str(); }
	BMessage* Message() const { return fMessage; }
	char Shortcut(uint32* modifiers = nullptr) const;
	BMenu* Menu() const { return fMenu; }

	// In a radio menu, marking one item unmarks the others.
	void SetMarked(bool marked);
	bool IsMarked() const;
	virtual bool IsSeparator() const { return false; }

	void _SetMenu(BMenu* menu) { fMenu = menu; }
	void _SetMarkedQuietly(bool marked) { fMarked = marked; }

private:
	std::string fLabel;
	BMessage* fMessage;
	char fShortcut;
	uint32 fModifiers;
	bool fMarked = false;
	BMenu* fMenu = nullptr;
};

class BSeparatorItem : public BMenuItem {
public:
	BSeparatorItem() : BMenuItem("", nullptr) {}
	bool IsSeparator() const override { return true; }
};
