// BMenu: an ordered list of items. With SetLabelFromMarked(true) it is a radio menu
// (at most one item marked) and its menu field shows the marked item's label.
// Menu state is guarded by the display lock; every call takes it.
#pragma once

#include <string>
#include <vector>

#include "InterfaceDefs.h"
#include "MenuItem.h"

class BMenuField;

class BMenu {
public:
	explicit BMenu(const char* name, menu_layout layout = B_ITEMS_IN_COLUMN);
	virtual ~BMenu();
	BMenu(const BMenu&) = delete;
	BMenu& operator=(const BMenu&) = delete;

	bool AddItem(BMenuItem* item);
	bool AddItem(BMenuItem* item, int32 index);
	bool AddSeparatorItem();
	BMenuItem* RemoveItem(int32 index);
	bool RemoveItems(int32 index, int32 count, bool deleteItems = false);

	int32 CountItems() const;
	BMenuItem* ItemAt(int32 index) const;
	int32 IndexOf(const BMenuItem* item) const;
	BMenuItem* FindItem(const char* label) const;
	BMenuItem* FindMarked() const;

	void SetLabelFromMarked(bool labelFromMarked);
	bool IsLabelFromMarked() const;
	void SetRadioMode(bool radio);
	bool IsRadioMode() const;

	const char* Name() const { return fName.c_str(); }
	menu_layout Layout() const { return fLayout; }

	// Kit-internal; display lock held.
	void _MarkChanged(BMenuItem* item);
	void _SetField(BMenuField* field) { fField = field; }
	unsigned long _Generation() const { return fGeneration; }
	const std::vector<BMenuItem*>& _Items() const { return fItems; }

private:
	void Changed();

	std::string fName;
	menu_layout fLayout;
	std::vector<BMenuItem*> fItems;
	bool fLabelFromMarked = false;
	bool fRadioMode = false;
	BMenuField* fField = nullptr;
	unsigned long fGeneration = 0;
};
