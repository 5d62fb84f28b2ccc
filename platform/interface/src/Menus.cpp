#include <FL/Fl_Group.H>
#include <FL/Fl_Menu_Button.H>
#include <FL/Fl_Menu_Item.H>

#include <vector>

#include "Menu.h"
#include "MenuField.h"
#include "MenuItem.h"
#include "Accessibility.h"
#include "Display.h"
#include "KitTestAccess.h"
#include "LabelledRow.h"
#include "Look.h"

// ---- BMenuItem

BMenuItem::BMenuItem(const char* label, BMessage* message, char, uint32)
	: fLabel(label != nullptr ? label : ""), fMessage(message)
{
}

BMenuItem::~BMenuItem()
{
	delete fMessage;
}

void BMenuItem::SetMarked(bool marked)
{
	DisplayLock lock;
	if (fMarked == marked)
		return;
	fMarked = marked;
	if (fMenu != nullptr)
		fMenu->MarkChanged(this);
}

bool BMenuItem::IsMarked() const
{
	DisplayLock lock;
	return fMarked;
}

// ---- BMenu

BMenu::BMenu(const char* name, menu_layout)
	: fName(name != nullptr ? name : "")
{
}

BMenu::~BMenu()
{
	DisplayLock lock;
	for (BMenuItem* item : fItems)
		delete item;
}

bool BMenu::AddItem(BMenuItem* item)
{
	return AddItem(item, CountItems());
}

bool BMenu::AddItem(BMenuItem* item, int32 index)
{
	DisplayLock lock;
	if (item == nullptr || item->Menu() != nullptr || index < 0
		|| size_t(index) > fItems.size())
		return false;
	fItems.insert(fItems.begin() + index, item);
	item->fMenu = this;
	if (item->IsMarked())
		MarkChanged(item);
	Changed();
	return true;
}

bool BMenu::AddSeparatorItem()
{
	return AddItem(new BSeparatorItem);
}

bool BMenu::RemoveItems(int32 index, int32 count, bool deleteItems)
{
	DisplayLock lock;
	if (index < 0 || count < 0 || size_t(index) + size_t(count) > fItems.size())
		return false;
	auto first = fItems.begin() + index, last = first + count;
	for (auto it = first; it != last; ++it) {
		(*it)->fMenu = nullptr;
		if (deleteItems)
			delete *it;
	}
	fItems.erase(first, last);
	Changed();
	return true;
}

int32 BMenu::CountItems() const
{
	DisplayLock lock;
	return int32(fItems.size());
}

BMenuItem* BMenu::ItemAt(int32 index) const
{
	DisplayLock lock;
	if (index < 0 || size_t(index) >= fItems.size())
		return nullptr;
	return fItems[size_t(index)];
}

BMenuItem* BMenu::FindItem(const char* label) const
{
	if (label == nullptr)
		return nullptr;
	DisplayLock lock;
	for (BMenuItem* item : fItems) {
		if (!item->IsSeparator() && std::string(item->Label()) == label)
			return item;
	}
	return nullptr;
}

BMenuItem* BMenu::FindMarked() const
{
	DisplayLock lock;
	for (BMenuItem* item : fItems) {
		if (item->IsMarked())
			return item;
	}
	return nullptr;
}

void BMenu::SetLabelFromMarked(bool labelFromMarked)
{
	DisplayLock lock;
	fLabelFromMarked = labelFromMarked;
	Changed();
}

bool BMenu::IsLabelFromMarked() const
{
	DisplayLock lock;
	return fLabelFromMarked;
}

void BMenu::MarkChanged(BMenuItem* item)
{
	if (fLabelFromMarked && item->IsMarked()) {
		for (BMenuItem* other : fItems) {
			if (other != item)
				other->fMarked = false;
		}
	}
	Changed();
}

void BMenu::Changed()
{
	fGeneration++;
	if (fField != nullptr)
		fField->UpdateShownLabel();
	Accessibility::MenuChanged(this);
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
		unsigned long generation = menu->fGeneration;
		fLabels.clear();
		fIndexes.clear();
		std::vector<Fl_Menu_Item> items;
		const std::vector<BMenuItem*>& kitItems = menu->fItems;
		for (size_t i = 0; i < kitItems.size(); i++) {
			if (kitItems[i]->IsSeparator())
				continue;
			fLabels.push_back(Look::LiteralLabel(kitItems[i]->Label()));
			fIndexes.push_back(int32(i));
		}
		for (size_t i = 0; i < fLabels.size(); i++) {
			Fl_Menu_Item item = {};
			item.text = fLabels[i].c_str();
			item.labelsize_ = Look::FontSize();
			// In a radio menu every item shows whether it is the marked one.
			if (menu->fLabelFromMarked)
				item.flags |= FL_MENU_RADIO;
			else if (kitItems[size_t(fIndexes[i])]->IsMarked())
				item.flags |= FL_MENU_TOGGLE;
			if (kitItems[size_t(fIndexes[i])]->IsMarked())
				item.flags |= FL_MENU_VALUE;
			items.push_back(item);
		}
		ApplyDividers(kitItems, &items);
		items.push_back(Fl_Menu_Item{});
		// Opens with the marked item under the pointer, as the field shows it.
		const Fl_Menu_Item* marked = nullptr;
		for (const Fl_Menu_Item& item : items) {
			if (item.flags & FL_MENU_VALUE)
				marked = &item;
		}
		// The pop-up runs a loop of its own, in which the window may close.
		Fl_Widget_Tracker alive(this);
		const Fl_Menu_Item* picked = items.size() > 1
			? items.data()->pulldown(x(), y(), w(), h(), marked, this)
			: nullptr;
		if (picked != nullptr && !alive.deleted())
			fField->Chosen(fIndexes[size_t(picked - items.data())], generation);
	}

	static void ApplyDividers(const std::vector<BMenuItem*>& kitItems,
		std::vector<Fl_Menu_Item>* items)
	{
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
	Fl_Group::current(nullptr);
	int x = Look::Pixels(frame.left), y = Look::Pixels(frame.top), width = Look::PixelWidth(frame);
	int height = frame.bottom < frame.top ? Look::ControlHeight() : Look::PixelHeight(frame);
	fRow = std::make_unique<LabelledRow>(x, y, width, height, fLabel.c_str());
	fButton = new MenuButtonWidget(this, x, y, width, height);
	fButton->labelsize(Look::FontSize());
	fButton->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_CLIP);
	SetWidget(fRow->End());
	if ((flags & B_NAVIGABLE) == 0)
		fButton->clear_visible_focus();
	if (fMenu != nullptr)
		fMenu->fField = this;
	UpdateShownLabel();
}

BMenuField::~BMenuField()
{
	DisplayLock lock;
	delete fMenu;
}

void BMenuField::SetDivider(float divider)
{
	DisplayLock lock;
	fRow->SetDivider(fButton, Look::Pixels(divider));
	DisplayLoop::Wake();
}

std::string KitTestAccess::ShownLabel(const BMenuField* field)
{
	return field->ShownLabel();
}

std::string BMenuField::ShownLabel() const
{
	DisplayLock lock;
	if (fMenu == nullptr)
		return std::string();
	if (!fMenu->IsLabelFromMarked())
		return fMenu->Name();
	BMenuItem* marked = fMenu->FindMarked();
	return marked != nullptr ? marked->Label() : "";
}

void BMenuField::UpdateShownLabel()
{
	// A menu rebuilt item by item changes what is shown once, not once per item.
	std::string label = Look::LiteralLabel(ShownLabel().c_str());
	if (fButton->label() != nullptr && label == fButton->label())
		return;
	fButton->copy_label(label.c_str());
	fButton->redraw();
	DisplayLoop::Wake();
}

void BMenuField::Chosen(int32 index, unsigned long generation)
{
	// The menu may have been rebuilt while it was open; then the choice is void.
	if (fMenu == nullptr || fMenu->fGeneration != generation)
		return;
	BMenuItem* item = fMenu->ItemAt(index);
	if (item == nullptr)
		return;
	if (fMenu->fLabelFromMarked)
		item->SetMarked(true);
	SendToWindow(item->Message());
}
