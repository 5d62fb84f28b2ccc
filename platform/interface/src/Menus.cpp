/*
 * Keeps menus and their marks, and shows them through a button that opens a pop-up. A change to
 * items or marks is made under the menu mutex, which also advances the menu's generation; the
 * button is relabelled after the mutex is released, because that needs the display lock, which
 * comes first in the lock order. The pop-up works on a snapshot of the items and hands the chosen
 * index back with the snapshot's generation, so a choice from an outdated menu is dropped.
 */
#include <FL/Fl_Group.H>
#include <FL/Fl_Menu_Button.H>
#include <FL/Fl_Menu_Item.H>

#include <vector>

#include "Menu.h"
#include "MenuField.h"
#include "MenuItem.h"
#include "Display.h"
#include "KitTestAccess.h"
#include "LabelledRow.h"
#include "Look.h"
#include "MenuLock.h"

// ---- BMenuItem

BMenuItem::BMenuItem(const char* label, BMessage* message, char, uint32)
	: fLabel(label != nullptr ? label : ""), fMessage(message)
{
}

BMenuItem::~BMenuItem()
{
	// The item owns its message.
	delete fMessage;
}

void BMenuItem::SetMarked(bool marked)
{
	BMenu* menu = nullptr;
	bool labelChanged = false;
	{
		MenuLock lock;
		// Setting the mark it already has is no change: the generation stays and an open pop-up
		// remains valid.
		if (fMarked == marked)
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

// ---- BMenu

BMenu::BMenu(const char* name, menu_layout)
	: fName(name != nullptr ? name : "")
{
}

BMenu::~BMenu()
{
	// Deletes the items still in the menu; those taken out by RemoveItems without deleteItems
	// belong to the caller.
	MenuLock lock;
	for (BMenuItem* item : fItems)
		delete item;
}

bool BMenu::AddItem(BMenuItem* item)
{
	return AddItem(item, CountItems());
}

bool BMenu::AddItem(BMenuItem* item, int32 index)
{
	bool labelChanged = false;
	{
		MenuLock lock;
		// An item can be in one menu at a time. An index equal to the item count appends. On false
		// the item still belongs to the caller.
		if (item == nullptr || item->fMenu != nullptr || index < 0
			|| size_t(index) > fItems.size())
			return false;
		fItems.insert(fItems.begin() + index, item);
		item->fMenu = this;
		// An item that arrives marked takes the mark from the present holder in a radio menu.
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
		// Adding as size_t keeps two large int32 values from overflowing. With 3 items, index 1
		// and count 3 make 4 and are refused; index 3 with count 0 passes and removes nothing.
		if (index < 0 || count < 0 || size_t(index) + size_t(count) > fItems.size())
			return false;
		auto first = fItems.begin() + index, last = first + count;
		for (auto it = first; it != last; ++it) {
			// fMarked is cleared before the item can be deleted, or it would point at freed
			// memory.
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
		// The first match in menu order wins, so a later item with the same label is not found.
		if (!item->IsSeparator() && item->fLabel == label)
			return item;
	}
	return nullptr;
}

BMenuItem* BMenu::FindMarked() const
{
	MenuLock lock;
	// A radio menu tracks its marked item; other menus may have several marks, and the first in
	// order is returned.
	if (fLabelFromMarked)
		return fMarked;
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
			// With items 1 and 3 marked, turning radio mode on keeps 1 and clears 3; turning it
			// off leaves both marks alone.
			if (item->fMarked && fMarked == nullptr)
				fMarked = item;
			else if (labelFromMarked)
				item->fMarked = false;
		}
		labelChanged = Changed();
	}
	Relabel(labelChanged);
}

bool BMenu::IsLabelFromMarked() const
{
	MenuLock lock;
	return fLabelFromMarked;
}

// Call it after the item's own flag has been set: it brings fMarked and the previously marked item
// into line with that flag.
void BMenu::MarkChanged(BMenuItem* item)
{
	if (!fLabelFromMarked)
		return;
	if (item->fMarked) {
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
	return fMarked != nullptr ? fMarked->fLabel : "";
}

bool BMenu::Changed()
{
	// Counted even when no label changes, since any change can make the indexes of an open pop-up
	// wrong.
	fGeneration++;
	if (fField == nullptr)
		return false;
	// A menu rebuilt item by item changes what is shown once, not once per item.
	if (fLabelFromMarked ? (fMarked != nullptr ? fMarked->fLabel == fLabelShown
			: fLabelShown.empty())
		: fName == fLabelShown)
		return false;
	fLabelShown = ShownLabel();
	return true;
}

void BMenu::Relabel(bool labelChanged) const
{
	BMenuField* field = nullptr;
	{
		MenuLock lock;
		// Only the pointer is fetched under the mutex. UpdateShownLabel takes the display lock and
		// must be called without it.
		field = fField;
	}
	if (labelChanged && field != nullptr)
		field->UpdateShownLabel();
}

// ---- BMenuField

class MenuButtonWidget : public Fl_Menu_Button {
public:
	MenuButtonWidget(BMenuField* field, int x, int y, int w, int h)
		: Fl_Menu_Button(x, y, w, h), fField(field)
	{
	}

	int handle(int event) override
	{
		// A mouse press, or Space with the keyboard focus, opens the kit's pop-up; other events
		// keep FLTK's own handling.
		bool space = event == FL_KEYBOARD && Fl::focus() == this && Fl::event_key() == ' ';
		if (event != FL_PUSH && !space)
			return Fl_Menu_Button::handle(event);
		PopUp();
		return 1;
	}

private:
	// Built afresh from the kit's items each time, so the menu can change at any time.
	void PopUp()
	{
		BMenu* menu = fField->Menu();
		std::vector<Fl_Menu_Item> items;
		unsigned long generation = 0;
		{
		MenuLock lock;
		generation = menu->fGeneration;
		fLabels.clear();
		fIndexes.clear();
		const std::vector<BMenuItem*>& kitItems = menu->fItems;
		for (size_t i = 0; i < kitItems.size(); i++) {
			if (kitItems[i]->IsSeparator())
				continue;
			fLabels.push_back(Look::LiteralLabel(kitItems[i]->Label()));
			// Separators get no entry of their own, so positions differ from the menu's: for A,
			// separator, B this holds 0 and 2, and picking the second entry yields index 2.
			fIndexes.push_back(int32(i));
		}
		// A second loop, because text points into fLabels: adding labels could move the strings
		// and leave earlier pointers dangling.
		for (size_t i = 0; i < fLabels.size(); i++) {
			Fl_Menu_Item item = {};
			item.text = fLabels[i].c_str();
			item.labelsize_ = Look::kFontSize;
			// In a radio menu every item shows whether it is the marked one.
			if (menu->fLabelFromMarked)
				item.flags |= FL_MENU_RADIO;
			else if (kitItems[size_t(fIndexes[i])]->fMarked)
				item.flags |= FL_MENU_TOGGLE;
			if (kitItems[size_t(fIndexes[i])]->fMarked)
				item.flags |= FL_MENU_VALUE;
			items.push_back(item);
		}
		ApplyDividers(kitItems, &items);
		}
		// FLTK finds the end of a menu by an item without text. It is added before `marked` is
		// taken, since growing the vector could move the items.
		items.push_back(Fl_Menu_Item{});
		// Opens with the marked item under the pointer, as the field shows it.
		const Fl_Menu_Item* marked = nullptr;
		for (const Fl_Menu_Item& item : items) {
			if (item.flags & FL_MENU_VALUE)
				marked = &item;
		}
		// pulldown handles events until the menu closes, so this widget may be deleted meanwhile;
		// its members are touched afterwards only if it was not. The menu mutex is already
		// released, so other threads can change the menu while it is open.
		Fl_Widget_Tracker alive(this);
		// A size of 1 is the terminator alone: nothing to open.
		const Fl_Menu_Item* picked = items.size() > 1
			? items.data()->pulldown(x(), y(), w(), h(), marked, this)
			: nullptr;
		if (picked != nullptr && !alive.deleted())
			fField->Chosen(fIndexes[size_t(picked - items.data())], generation);
	}

	static void ApplyDividers(const std::vector<BMenuItem*>& kitItems,
		std::vector<Fl_Menu_Item>* items)
	{
		// Position of the last real item seen. A separator becomes a line under that item: in A,
		// separator, B it is 0, so A gets the divider. Leading separators have no item above them
		// and vanish; several in a row draw one line.
		int shown = -1;
		for (BMenuItem* item : kitItems) {
			if (!item->IsSeparator()) {
				shown++;
				continue;
			}
			if (shown >= 0 && size_t(shown) < items->size())
				(*items)[size_t(shown)].flags |= FL_MENU_DIVIDER;
		}
	}

	BMenuField* fField;
	std::vector<std::string> fLabels;
	std::vector<int32> fIndexes;
};

BMenuField::BMenuField(BRect frame, const char* name, const char* label, BMenu* menu,
		uint32 resizingMode, uint32 flags)
	: BView(frame, name, resizingMode, flags), fLabel(label != nullptr ? label : ""),
	  fMenu(menu)
{
	DisplayLock lock;
	// Without this, FLTK would add the new widgets to whichever group happens to be open.
	Fl_Group::current(nullptr);
	int x = int(frame.left), y = int(frame.top), width = frame.PixelWidth();
	int height = frame.bottom < frame.top ? Look::ControlHeight() : frame.PixelHeight();
	fRow = std::make_unique<LabelledRow>(x, y, width, height, fLabel.c_str());
	fButton = new MenuButtonWidget(this, x, y, width, height);
	fButton->labelsize(Look::kFontSize);
	fButton->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_CLIP);
	SetWidget(fRow->End());
	if ((flags & B_NAVIGABLE) == 0)
		fButton->clear_visible_focus();
	if (fMenu != nullptr) {
		MenuLock menuLock;
		fMenu->fField = this;
		// Records the starting label, so that Changed has something true to compare the first
		// change with.
		fMenu->fLabelShown = fMenu->ShownLabel();
	}
	UpdateShownLabel();
}

BMenuField::~BMenuField()
{
	DisplayLock lock;
	// Deleting the menu takes the menu mutex inside the display lock, which is the permitted
	// order.
	delete fMenu;
}

void BMenuField::SetDivider(float divider)
{
	DisplayLock lock;
	fRow->SetDivider(fButton, int(divider));
	DisplayLoop::Wake();
}

std::string KitTestAccess::ShownLabel(const BMenuField* field)
{
	return field->ShownLabel();
}

std::string BMenuField::ShownLabel() const
{
	MenuLock lock;
	// Gives the label last recorded under the menu mutex, without waiting for the display.
	return fMenu != nullptr ? fMenu->fLabelShown : "";
}

void BMenuField::UpdateShownLabel()
{
	DisplayLock lock;
	std::string label;
	if (fMenu != nullptr) {
		MenuLock menuLock;
		// Read afresh rather than passed in: when two threads change the menu, whichever updates
		// last still shows the newest label.
		label = fMenu->ShownLabel();
	}
	label = Look::LiteralLabel(label.c_str());
	// The button holds the escaped text, so the comparison comes after escaping.
	if (fButton->label() != nullptr && label == fButton->label())
		return;
	fButton->copy_label(label.c_str());
	fButton->redraw();
	DisplayLoop::Wake();
}

void BMenuField::Chosen(int32 index, unsigned long generation)
{
	BMenuItem* item = nullptr;
	bool radio = false;
	{
		// The menu may have been rebuilt while it was open; then the choice is void.
		MenuLock lock;
		if (fMenu == nullptr || fMenu->fGeneration != generation || index < 0
			|| size_t(index) >= fMenu->fItems.size())
			return;
		item = fMenu->fItems[size_t(index)];
		radio = fMenu->fLabelFromMarked;
	}
	// SetMarked takes the menu mutex itself, so it is called outside the block above. Choosing the
	// item already marked changes nothing, yet its message is still sent.
	if (radio)
		item->SetMarked(true);
	SendToWindow(item->Message());
}
