// BMenu: an ordered list of items. With SetLabelFromMarked(true) it is a radio menu
// (at most one item marked) and its menu field shows the marked item's label.
// Menu state (items, marks) is guarded by the kit's menu mutex, never by the display
// lock, so reading a mark never waits for the display; every call takes the mutex
// briefly. Lock order: display lock, then menu mutex; nothing waits while holding it.
#pragma once

#include <string>
#include <vector>

#include "InterfaceDefs.h"
#include "MenuItem.h"

class BMenuField;

class BMenu {
public:
	// Items are always shown in a column.
	explicit BMenu(const char* name, menu_layout layout = B_ITEMS_IN_COLUMN);
	virtual ~BMenu();
	BMenu(const BMenu&) = delete;
	BMenu& operator=(const BMenu&) = delete;

	bool AddItem(BMenuItem* item);
	bool AddSeparatorItem();
	bool RemoveItems(int32 index, int32 count, bool deleteItems = false);

	int32 CountItems() const;
	BMenuItem* ItemAt(int32 index) const;
	BMenuItem* FindItem(const char* label) const;
	BMenuItem* FindMarked() const;

	void SetLabelFromMarked(bool labelFromMarked);

	const char* Name() const { return fName.c_str(); }

private:
	friend class AccessibleKit;
	friend class BMenuItem;
	friend class BMenuField;
	friend class MenuFieldButton;

	// Menu mutex held.
	void MarkChanged(BMenuItem* item);
	// Notes a change; true when what the field shows changed with it.
	bool Changed();
	std::string ShownLabel() const;
	// Menu mutex not held: brings the field's label up to date.
	void Relabel(bool labelChanged) const;

	std::string fName;
	std::vector<BMenuItem*> fItems;
	bool fLabelFromMarked = false;
	BMenuItem* fMarked = nullptr;  // the marked item of a radio menu
	std::string fLabelShown;  // what the field was last told to show
	BMenuField* fField = nullptr;
	unsigned long fGeneration = 0;
};
