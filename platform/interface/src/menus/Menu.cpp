/*
 * Holds a menu's items and works out which label its field should show. Adding or removing items
 * runs under MenuLock and ends in Changed, which raises the generation and reports whether the
 * label differs from the one last shown; Relabel passes that on after the lock is released. The
 * order matters: the field takes the display lock and then MenuLock, so calling it with MenuLock
 * held could deadlock.
 */
#include "Menu.h"

#include <string>

#include "MenuField.h"
#include "MenuItem.h"
#include "Accessibility.h"
#include "MenuLock.h"

BMenu::BMenu(const char* name, menu_layout) : fName(name != nullptr ? name : "")
{
}

BMenu::~BMenu()
{
	MenuLock lock;
	for (BMenuItem* item : fItems)
		delete item;
}

bool BMenu::AddItem(BMenuItem* item)
{
	bool labelChanged = false;
	{
		MenuLock lock;
		// An item belongs to one menu at most; on refusal the caller still has it.
		if (item == nullptr || item->fMenu != nullptr)
			return false;
		fItems.push_back(item);
		item->fMenu = this;
		if (item->fMarked)
			MarkChanged(item);
		labelChanged = Changed();
	}
	Relabel(labelChanged);
	return true;
}

bool BMenu::AddSeparatorItem()
{
	return AddItem(new BSeparatorItem);
}

bool BMenu::RemoveItems(int32 index, int32 count, bool deleteItems)
{
	bool labelChanged = false;
	{
		MenuLock lock;
		// The sum is taken in size_t, as two large int32 values could overflow.
		if (index < 0 || count < 0 || size_t(index) + size_t(count) > fItems.size())
			return false;
		auto first = fItems.begin() + index, last = first + count;
		for (auto it = first; it != last; ++it) {
			// fMarked must not go on pointing at an item that has left the menu.
			if (*it == fMarked)
				fMarked = nullptr;
			(*it)->fMenu = nullptr;
			if (deleteItems)
				delete *it;
		}
		fItems.erase(first, last);
		labelChanged = Changed();
	}
	Relabel(labelChanged);
	return true;
}

int32 BMenu::CountItems() const
{
	MenuLock lock;
	return int32(fItems.size());
}

BMenuItem* BMenu::ItemAt(int32 index) const
{
	MenuLock lock;
	if (index < 0 || size_t(index) >= fItems.size())
		return nullptr;
	return fItems[size_t(index)];
}

BMenuItem* BMenu::FindItem(const char* label) const
{
	if (label == nullptr)
		return nullptr;
	MenuLock lock;
	for (BMenuItem* item : fItems) {
		if (!item->IsSeparator() && item->fLabel.Equals(label))
			return item;
	}
	return nullptr;
}

BMenuItem* BMenu::FindMarked() const
{
	MenuLock lock;
	if (fLabelFromMarked)
		return fMarked;
	// Outside radio mode several items may be marked and MarkChanged leaves fMarked alone, so the
	// items themselves are searched.
	for (BMenuItem* item : fItems) {
		if (item->fMarked)
			return item;
	}
	return nullptr;
}

void BMenu::SetLabelFromMarked(bool labelFromMarked)
{
	bool labelChanged = false;
	{
		MenuLock lock;
		fLabelFromMarked = labelFromMarked;
		fMarked = nullptr;
		// A radio menu keeps the first of its marks.
		for (BMenuItem* item : fItems) {
			if (item->fMarked && fMarked == nullptr)
				fMarked = item;
			else if (labelFromMarked)
				item->fMarked = false;
		}
		labelChanged = Changed();
	}
	Relabel(labelChanged);
}

void BMenu::MarkChanged(BMenuItem* item)
{
	if (!fLabelFromMarked)
		return;
	if (item->fMarked) {
		// Clears the former mark directly, so that a radio menu has one at most.
		if (fMarked != nullptr && fMarked != item)
			fMarked->fMarked = false;
		fMarked = item;
	} else if (fMarked == item) {
		fMarked = nullptr;
	}
}

std::string BMenu::ShownLabel() const
{
	if (!fLabelFromMarked)
		return fName;
	return fMarked != nullptr ? fMarked->Label() : "";
}

bool BMenu::Changed()
{
	// Raised even without a field or a new label, since the choice from an open pop-up is checked
	// against it.
	fGeneration++;
	if (fField == nullptr)
		return false;
	// A menu rebuilt item by item changes what is shown once, not once per item.
	if (fLabelFromMarked
			? (fMarked != nullptr ? fLabelShown == fMarked->Label() : fLabelShown.empty())
			: fName == fLabelShown)
		return false;
	fLabelShown = ShownLabel();
	return true;
}

void BMenu::Relabel(bool labelChanged) const
{
	// Only a change of the label takes the mutex again: menus are built item by item.
	if (labelChanged) {
		BMenuField* field = nullptr;
		{
			MenuLock lock;
			field = fField;
		}
		if (field != nullptr)
			field->UpdateShownLabel();
	}
	Accessibility::MenuChanged(const_cast<BMenu*>(this));
}
