/*
 * Shows a menu as a labelled button and turns a choice from its pop-up into a message to the
 * window. A press or key reaches the button's handle, which calls Open; that copies the items into
 * rows along with the menu's generation, and the pop-up's callback brings the picked index and
 * that generation to Chosen. In the other direction, the menu calls UpdateShownLabel when its
 * label changes. Where both locks are held, the display lock is taken before MenuLock.
 */
#include <FL/Fl_Group.H>
#include <FL/Fl_Widget.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <vector>

#include "Menu.h"
#include "MenuField.h"
#include "MenuItem.h"
#include "Display.h"
#include "Ellipsis.h"
#include "KitTestAccess.h"
#include "LabelledRow.h"
#include "Look.h"
#include "MenuLock.h"
#include "PopUpMenu.h"

// The field's button: shows the label (cut in the middle when too long) and opens the
// pop-up by pointer, or by Space, Enter or Down when it has the focus.
class MenuFieldButton : public Fl_Widget {
public:
	MenuFieldButton(BMenuField* field, int x, int y, int w, int h)
		: Fl_Widget(x, y, w, h), fField(field)
	{
		box(FL_UP_BOX);
	}

	~MenuFieldButton() override
	{
		// The pop-up's callback holds a pointer to this button, so an open one is abandoned before
		// the button goes.
		if (fPopUp != nullptr)
			fPopUp->Abandon();
	}

	const std::string& Text() const { return fText; }
	void SetText(const std::string& text)
	{
		fText = text;
		redraw();
	}

	int handle(int event) override
	{
		switch (event) {
			case FL_PUSH:
				if (Fl::visible_focus())
					Fl::focus(this);
				Open(false);
				return 1;
			case FL_KEYBOARD:
				if (Fl::focus() != this || Fl::event_state(FL_SHIFT | FL_CTRL | FL_ALT | FL_META))
					return 0;
				switch (Fl::event_key()) {
					case ' ':
					case FL_Enter:
					case FL_KP_Enter:
					case FL_Down:
						Open(true);
						return 1;
					default:
						return 0;
				}
			case FL_FOCUS:
			case FL_UNFOCUS:
				redraw();
				return 1;
			case FL_ENTER:
			case FL_LEAVE:
				return 1;
			default:
				return 0;
		}
	}

	void draw() override
	{
		draw_box();
		// An even number of units, so that half the arrow is whole: 12 - 3 = 9, and clearing the
		// lowest bit gives 8.
		int arrow = Look::Pixels((Look::kFontSize - 3) & -2);
		int left = x() + Fl::box_dx(box()) + Look::Pixels(3);
		int right = x() + w() - 2 * arrow - Look::Pixels(3);
		fl_font(Look::kFont, Look::FontSize());
		// Widths are measured in the current font, so fl_font has to come first.
		std::string shown = MiddleEllipsis(fText, right - left,
			[](const std::string& text) { return fl_width(text.c_str(), int(text.size())); });
		fl_color(active_r() ? FL_FOREGROUND_COLOR : fl_inactive(FL_FOREGROUND_COLOR));
		// Even the ellipsis alone may be wider than the room, which can fall below zero in a
		// narrow button.
		fl_push_clip(left, y(), std::max(0, right - left), h());
		fl_draw(shown.c_str(), int(shown.size()), left,
			y() + (h() - fl_height()) / 2 + fl_height() - fl_descent());
		fl_pop_clip();
		if (Fl::focus() == this)
			draw_focus();
		int arrowX = x() + w() - 2 * arrow, arrowY = y() + (h() - arrow) / 2;
		fl_line_style(FL_SOLID, Look::LineWidth());
		fl_color(active_r() ? FL_DARK3 : fl_inactive(FL_DARK3));
		fl_line(arrowX + arrow / 2, arrowY + arrow, arrowX, arrowY, arrowX + arrow, arrowY);
		fl_color(active_r() ? FL_LIGHT3 : fl_inactive(FL_LIGHT3));
		fl_line(arrowX + arrow, arrowY, arrowX + arrow / 2, arrowY + arrow);
		fl_line_style(FL_SOLID);
	}

private:
	// Built afresh from the kit's items each time, so the menu can change at any time.
	void Open(bool fromKeyboard)
	{
		BMenu* menu = fField->Menu();
		if (fPopUp != nullptr || menu == nullptr || window() == nullptr)
			return;
		std::vector<PopUpList::Row> rows;
		unsigned long generation = 0;
		bool radio = false;
		{
			MenuLock lock;
			// Read under the same lock as the rows, so the number belongs to the very list the
			// person sees.
			generation = menu->fGeneration;
			radio = menu->fLabelFromMarked;
			rows.reserve(menu->fItems.size());
			for (size_t i = 0; i < menu->fItems.size(); i++) {
				const BMenuItem* item = menu->fItems[i];
				rows.push_back({item->Label(), int32(i), item->IsSeparator(), item->fMarked});
			}
		}
		if (rows.empty())
			return;
		Fl_Window* top = window();
		fPopUp = PopUpMenu::Open(std::move(rows), radio, top->x() + x(), top->y() + y(), w(), h(),
			fromKeyboard, [this, generation](int32 item) {
				// Cleared whatever the outcome, or the first test in Open would keep the menu from
				// opening again; a negative item sends nothing on.
				fPopUp = nullptr;
				if (item >= 0)
					fField->Chosen(item, generation);
			});
	}

	BMenuField* fField;
	std::string fText;
	PopUpMenu* fPopUp = nullptr;
};

BMenuField::BMenuField(BRect frame, const char* name, const char* label, BMenu* menu,
	uint32 resizingMode, uint32 flags)
	: BView(frame, name, resizingMode, flags), fLabel(label != nullptr ? label : ""), fMenu(menu)
{
	DisplayLock lock;
	// New FLTK widgets join the current group; with none current, these cannot land in one left
	// open elsewhere.
	Fl_Group::current(nullptr);
	int x = Look::Pixels(frame.left), y = Look::Pixels(frame.top), width = Look::PixelWidth(frame);
	// A frame whose bottom lies above its top states no height, so the font decides it.
	int height = frame.bottom < frame.top ? Look::ControlHeight() : Look::PixelHeight(frame);
	fRow = std::make_unique<LabelledRow>(x, y, width, height, fLabel.c_str());
	// Always a Tab stop: a menu the keyboard cannot reach is a menu some cannot use.
	fButton = new MenuFieldButton(this, x, y, width, height);
	SetWidget(fRow->End());
	if (fMenu != nullptr) {
		MenuLock menuLock;
		// From here on the menu's changes can reach this field; fLabelShown is the text Changed
		// compares them with.
		fMenu->fField = this;
		fMenu->fLabelShown = fMenu->ShownLabel();
	}
	UpdateShownLabel();
}

BMenuField::~BMenuField()
{
	DisplayLock lock;
	// The field owns its menu, and the menu its items.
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
	return fButton->Text();
}

void BMenuField::UpdateShownLabel()
{
	DisplayLock lock;
	std::string label;
	if (fMenu != nullptr) {
		MenuLock menuLock;
		label = fMenu->ShownLabel();
	}
	if (label == fButton->Text())
		return;
	fButton->SetText(label);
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
	// The mark is set before the message goes out, and both happen with MenuLock released. Outside
	// a radio menu no mark is touched here.
	if (radio)
		item->SetMarked(true);
	SendToWindow(item->Message());
}
