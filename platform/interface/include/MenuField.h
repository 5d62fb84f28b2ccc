// BMenuField: a label and a pop-up menu. It shows the marked item's label (nothing
// when no item is marked) when its menu takes its label from the marked item, else the
// menu's name. A frame whose bottom lies above its top takes its height from the font.
// Choosing an item marks it (radio menus) and posts a copy of its message to the
// window. The field owns its menu.
#pragma once

#include <memory>
#include <string>

#include "View.h"

class BMenu;
class LabelledRow;
class MenuFieldButton;

class BMenuField : public BView {
public:
	BMenuField(BRect frame, const char* name, const char* label, BMenu* menu,
		uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
		uint32 flags = B_WILL_DRAW | B_NAVIGABLE);
	~BMenuField() override;

	BMenu* Menu() const { return fMenu; }
	const char* Label() const { return fLabel.c_str(); }
	void SetDivider(float divider);

private:
	friend class AccessibleKit;
	friend class BMenu;
	friend class MenuFieldButton;
	friend struct KitTestAccess;

	std::string ShownLabel() const;
	void UpdateShownLabel();  // display lock held
	void Chosen(int32 index, unsigned long generation);  // display thread

	std::string fLabel;
	BMenu* fMenu;
	std::unique_ptr<LabelledRow> fRow;
	MenuFieldButton* fButton = nullptr;
};
