#include "AccessibleKit.h"

#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Text_Buffer.H>

#include <algorithm>

#include "AccessText.h"
#include "Button.h"
#include "ButtonWidget.h"
#include "ByteBuffer.h"
#include "Display.h"
#include "MenuLock.h"
#include "PopUpMenu.h"
#include "TextStore.h"
#include "TextWidget.h"
#include "Menu.h"
#include "MenuField.h"
#include "ScrollView.h"
#include "TextControl.h"
#include "TextPresentation.h"
#include "TextView.h"
#include "View.h"
#include "Window.h"

namespace {

bool IsEditable(const TextWidget* display)
{
	return display->Editable();
}

AccessCaret CaretOf(const TextWidget* display)
{
	AccessCaret caret;
	caret.caret = int(display->CaretOffset());
	caret.selectionStart = int(std::min(display->AnchorOffset(), display->CaretOffset()));
	caret.selectionEnd = int(std::max(display->AnchorOffset(), display->CaretOffset()));
	return caret;
}

void Place(const Fl_Widget* widget, AccessNode* description)
{
	const Fl_Window* top = widget->top_window();
	int left = top != nullptr ? top->x_root() : 0, above = top != nullptr ? top->y_root() : 0;
	bool isTop = widget == top;
	description->x = isTop ? left : left + widget->x();
	description->y = isTop ? above : above + widget->y();
	description->width = widget->w();
	description->height = widget->h();
}

void ShowAsUtf8(AccessNode* description)
{
	description->name = ShownUtf8(description->name);
	description->id = ShownUtf8(description->id);
	description->description = ShownUtf8(description->description);
}

// A field's bytes as shown, with its caret and selection in that text.
void ReadInput(const Fl_Input* input, std::string* text, AccessCaret* caret)
{
	std::string bytes(input->value(), size_t(input->size()));
	*text = ShownUtf8(bytes);
	auto shown = [&](int offset) { return int(ShownOffsetOf(bytes, size_t(offset))); };
	caret->caret = shown(input->position());
	caret->selectionStart = shown(std::min(input->position(), input->mark()));
	caret->selectionEnd = shown(std::max(input->position(), input->mark()));
}

// A byte offset of the field for an offset of its shown text.
int InputOffset(const Fl_Input* input, int shownOffset)
{
	std::string bytes(input->value(), size_t(input->size()));
	return int(ByteOffsetOf(bytes, size_t(std::max(shownOffset, 0))));
}

}  // namespace

AccessibleKit& AccessibleKit::Instance()
{
	static AccessibleKit* kit = new AccessibleKit;  // outlives static destructors
	return *kit;
}

void AccessibleKit::AddWindow(BWindow* window)
{
	RemoveWindow(window);
	fShown.push_back(Shown{window, window, window->fDisplayWindow, {}, {}, nullptr, nullptr});
}

void AccessibleKit::AddAlert(Fl_Window* window, const std::string& title, const std::string& text,
	Fl_Widget* message, Fl_Widget* button)
{
	fShown.push_back(Shown{window, nullptr, window, title, text, message, button});
}

void AccessibleKit::RemoveWindow(AccessKey window)
{
	fShown.erase(std::remove_if(fShown.begin(), fShown.end(),
					 [&](const Shown& shown) { return shown.key == window; }),
		fShown.end());
}

BView* AccessibleKit::FindView(const std::vector<BView*>& views, AccessKey key)
{
	for (BView* view : views) {
		if (view == key)
			return view;
		if (BView* found = FindView(view->fChildren, key))
			return found;
	}
	return nullptr;
}

AccessibleKit::Found AccessibleKit::Find(AccessKey key) const
{
	Found found;
	for (const Shown& shown : fShown) {
		found.shown = &shown;
		if (shown.key == key)
			return found;
		if (shown.window == nullptr) {
			found.message = key == shown.message;
			found.button = key == shown.button;
			if (found.message || found.button)
				return found;
			continue;
		}
		if ((found.view = FindView(shown.window->fChildren, key)) != nullptr)
			return found;
	}
	return Found{};
}

const AccessibleKit::Shown* AccessibleKit::ShownOf(const Fl_Widget* widget) const
{
	for (const Shown& shown : fShown) {
		if (shown.display == widget)
			return &shown;
	}
	return nullptr;
}

std::string AccessibleKit::ApplicationName()
{
	// "application/x-vnd.Zembrik" is "Zembrik".
	size_t dot = fSignature.find_last_of("./");
	return ShownUtf8(dot == std::string::npos ? fSignature : fSignature.substr(dot + 1));
}

std::vector<AccessKey> AccessibleKit::Windows()
{
	DisplayLock lock;
	std::vector<AccessKey> keys;
	for (const Shown& shown : fShown)
		keys.push_back(shown.key);
	return keys;
}

bool AccessibleKit::IsStatusLine(BView* view)
{
	auto* text = dynamic_cast<BTextView*>(view);
	return text != nullptr && !IsEditable(TextDisplay(text))
		&& dynamic_cast<BScrollView*>(view->fParent) == nullptr;
}

Fl_Widget* AccessibleKit::FocusWidget(BView* view)
{
	if (auto* control = dynamic_cast<BTextControl*>(view))
		return control->fInput;
	if (auto* field = dynamic_cast<BMenuField*>(view))
		return MenuButton(field);
	return view->fWidget;
}

TextWidget* AccessibleKit::TextDisplay(BTextView* view)
{
	return static_cast<TextWidget*>(view->fWidget);
}

// The field's row holds its label, then its button.
Fl_Widget* AccessibleKit::MenuButton(BMenuField* field)
{
	return static_cast<Fl_Group*>(field->fWidget)->child(1);
}

void AccessibleKit::DescribeView(BView* view, AccessNode* description)
{
	description->id = view->Name();
	Fl_Widget* focusWidget = FocusWidget(view);
	description->focusable = focusWidget->visible_focus() != 0;
	description->focused = Fl::focus() == focusWidget;
	Place(view->fWidget, description);
	if (auto* control = dynamic_cast<BTextControl*>(view)) {
		description->role = AccessRole::Entry;
		description->name = control->fLabel;
		description->editable = true;
	} else if (auto* button = dynamic_cast<BButton*>(view)) {
		description->role = AccessRole::PushButton;
		description->name = button->fLabel;
		description->isDefault = button->fButton->isDefault;
	} else if (auto* field = dynamic_cast<BMenuField*>(view)) {
		description->role = AccessRole::ComboBox;
		description->name = field->fLabel;
	} else if (auto* text = dynamic_cast<BTextView*>(view)) {
		description->editable = IsEditable(TextDisplay(text));
		description->role = IsStatusLine(view) ? AccessRole::StatusBar : AccessRole::Text;
		if (description->role == AccessRole::StatusBar) {
			std::lock_guard<std::mutex> guard(text->fStore->writeMutex);
			const ByteBuffer& shown = text->fStore->Bytes();
			description->name = OneLine(Present(shown.Data(), shown.Size()));
		}
	} else if (dynamic_cast<BScrollView*>(view) != nullptr)
		description->role = AccessRole::ScrollPane;
	else
		description->role = AccessRole::Panel;
}

bool AccessibleKit::Describe(AccessKey node, AccessNode* description)
{
	DisplayLock lock;
	Found found = Find(node);
	if (!found.Valid())
		return false;
	*description = AccessNode{};
	if (found.view != nullptr)
		DescribeView(found.view, description);
	else if (found.message || found.button)
		DescribeAlertPart(found, description);
	else
		DescribeWindow(*found.shown, description);
	ShowAsUtf8(description);
	return true;
}

void AccessibleKit::DescribeAlertPart(const Found& found, AccessNode* description)
{
	Fl_Widget* widget = found.message ? found.shown->message : found.shown->button;
	Place(widget, description);
	description->role = found.message ? AccessRole::Label : AccessRole::PushButton;
	description->name = found.message ? found.shown->text : widget->label();
	description->isDefault = found.button;
	description->focusable = found.button;
	description->focused = found.button && Fl::focus() == widget;
}

void AccessibleKit::DescribeWindow(const Shown& shown, AccessNode* description)
{
	Place(shown.display, description);
	description->active = Fl::focus() != nullptr && Fl::focus()->top_window() == shown.display;
	if (shown.window == nullptr) {
		// The text is its label's alone: a screen reader reads an alert's labels and
		// then its description, so both would say it twice.
		description->role = AccessRole::Alert;
		description->name = shown.title;
		return;
	}
	description->role = AccessRole::Frame;
	description->name = shown.window->fTitle;
	description->resizable = (shown.window->fFlags & B_NOT_RESIZABLE) == 0;
}

std::vector<AccessKey> AccessibleKit::Children(AccessKey node)
{
	DisplayLock lock;
	Found found = Find(node);
	std::vector<AccessKey> keys;
	if (!found.Valid() || found.message || found.button)
		return keys;
	if (found.view == nullptr && found.shown->window == nullptr)
		return {found.shown->message, found.shown->button};
	const std::vector<BView*>& views =
		found.view != nullptr ? found.view->fChildren : found.shown->window->fChildren;
	keys.assign(views.begin(), views.end());
	return keys;
}

bool AccessibleKit::ReadBytes(AccessKey view, size_t from, size_t maximum, std::string* bytes,
	size_t* total)
{
	DisplayLock lock;
	auto* text = dynamic_cast<BTextView*>(Find(view).view);
	if (text == nullptr)
		return false;
	std::lock_guard<std::mutex> guard(text->fStore->writeMutex);
	const ByteBuffer& all = text->fStore->Bytes();
	*total = all.Size();
	size_t start = std::min(from, *total);
	bytes->assign(all.Data() + start, std::min(maximum, *total - start));
	return true;
}

bool AccessibleKit::ReadEntry(AccessKey entry, std::string* text, AccessCaret* caret)
{
	DisplayLock lock;
	auto* control = dynamic_cast<BTextControl*>(Find(entry).view);
	if (control == nullptr)
		return false;
	ReadInput(control->fInput, text, caret);
	return true;
}

bool AccessibleKit::ReadCaret(AccessKey view, AccessCaret* caret)
{
	DisplayLock lock;
	auto* text = dynamic_cast<BTextView*>(Find(view).view);
	if (text == nullptr)
		return false;
	*caret = CaretOf(TextDisplay(text));
	return true;
}

bool AccessibleKit::ReadMenu(AccessKey field, AccessMenu* menu)
{
	DisplayLock lock;
	auto* menuField = dynamic_cast<BMenuField*>(Find(field).view);
	if (menuField == nullptr || menuField->fMenu == nullptr)
		return false;
	BMenu* kitMenu = menuField->fMenu;
	MenuLock menuLock;
	menu->name = ShownUtf8(kitMenu->fName);
	menu->radio = kitMenu->fLabelFromMarked;
	menu->items.clear();
	for (BMenuItem* item : kitMenu->fItems)
		menu->items.push_back(
			AccessMenuItem{ShownUtf8(item->Label()), item->fMarked, item->IsSeparator()});
	return true;
}

AccessKey AccessibleKit::FieldOf(BMenu* menu)
{
	MenuLock menuLock;
	return menu->fField;
}

bool AccessibleKit::Press(AccessKey node)
{
	{
		DisplayLock lock;
		Found found = Find(node);
		if (!found.button && dynamic_cast<BButton*>(found.view) == nullptr
			&& dynamic_cast<BMenuField*>(found.view) == nullptr)
			return false;
	}
	// As a click would: on the display thread, if the node is still there then.
	DisplayLoop::Post([this, node] {
		Found found = Find(node);
		if (found.button)
			found.shown->button->do_callback();
		else if (auto* button = dynamic_cast<BButton*>(found.view))
			button->fButton->do_callback();
		else if (auto* field = dynamic_cast<BMenuField*>(found.view))
			MenuButton(field)->handle(FL_PUSH);
	});
	return true;
}

bool AccessibleKit::Choose(AccessKey field, int index)
{
	{
		DisplayLock lock;
		auto* menuField = dynamic_cast<BMenuField*>(Find(field).view);
		if (menuField == nullptr || menuField->fMenu == nullptr || index < 0)
			return false;
		MenuLock menuLock;
		if (size_t(index) >= menuField->fMenu->fItems.size()
			|| menuField->fMenu->fItems[size_t(index)]->IsSeparator())
			return false;
	}
	DisplayLoop::Post([this, field, index] {
		auto* menuField = dynamic_cast<BMenuField*>(Find(field).view);
		if (menuField == nullptr || menuField->fMenu == nullptr)
			return;
		unsigned long generation = 0;
		{
			MenuLock menuLock;
			generation = menuField->fMenu->fGeneration;
		}
		menuField->Chosen(index, generation);
	});
	return true;
}

bool AccessibleKit::Focus(AccessKey node)
{
	{
		DisplayLock lock;
		if (!Find(node).Valid())
			return false;
	}
	DisplayLoop::Post([this, node] {
		Found found = Find(node);
		if (!found.Valid())
			return;
		Fl_Widget* widget = found.view != nullptr ? FocusWidget(found.view)
			: found.button                        ? found.shown->button
												  : found.shown->display;
		if (widget == found.shown->display)
			found.shown->display->show();  // raises it
		else
			widget->take_focus();
		LookAtFocus();
	});
	return true;
}

bool AccessibleKit::EditEntry(AccessKey entry, int start, int end, const std::string& text)
{
	DisplayLock lock;
	auto* control = dynamic_cast<BTextControl*>(Find(entry).view);
	if (control == nullptr)
		return false;
	start = InputOffset(control->fInput, start);
	end = std::max(InputOffset(control->fInput, end), start);
	control->fInput->replace(start, end, text.data(), int(text.size()));
	DisplayLoop::Wake();
	return true;
}

bool AccessibleKit::Select(AccessKey node, int start, int end)
{
	DisplayLock lock;
	Found found = Find(node);
	if (auto* control = dynamic_cast<BTextControl*>(found.view)) {
		control->fInput->position(InputOffset(control->fInput, end),
			InputOffset(control->fInput, start));
	} else if (auto* text = dynamic_cast<BTextView*>(found.view)) {
		TextDisplay(text)->SetSelection(size_t(start), size_t(end));
	} else
		return false;
	DisplayLoop::Wake();
	return true;
}

void AccessibleKit::EntryState(BTextControl* control, std::string* text, int* caret)
{
	AccessCaret where;
	ReadInput(control->fInput, text, &where);
	*caret = where.caret;
}

void AccessibleKit::TextBytes(BTextView* view, const char** bytes, size_t* length)
{
	*bytes = view->fStore->Bytes().Data();
	*length = view->fStore->Bytes().Size();
}

// ---- Focus: FLTK tells nobody when it moves, so every event is followed by a look.

void AccessibleKit::WatchFocus(AccessSink* sink)
{
	fFocusSink = sink;
	DisplayEvents::AddWatch(LookAtFocusAfterEvent);
	LookAtFocus();
}

void AccessibleKit::StopWatchingFocus()
{
	DisplayEvents::RemoveWatch(LookAtFocusAfterEvent);
	fFocusSink = nullptr;
}

void AccessibleKit::LookAtFocusAfterEvent()
{
	Instance().LookAtFocus();
}

AccessKey AccessibleKit::NodeOfWidget(const Fl_Widget* widget, AccessKey* window) const
{
	*window = nullptr;
	if (widget == nullptr)
		return nullptr;
	const Shown* shown = ShownOf(widget->top_window());
	if (shown == nullptr)
		return nullptr;
	*window = shown->key;
	if (shown->window == nullptr)
		return widget == shown->button ? shown->button : shown->key;
	// The deepest view whose widget holds the focus.
	AccessKey node = shown->key;
	const std::vector<BView*>* views = &shown->window->fChildren;
	for (bool deeper = true; deeper;) {
		deeper = false;
		for (BView* view : *views) {
			if (view->fWidget->contains(widget)) {
				node = view;
				views = &view->fChildren;
				deeper = true;
				break;
			}
		}
	}
	return node;
}

// While a field's pop-up is open the field keeps the focus, and the row chosen in the
// pop-up is told as the focused item of the field's menu.
void AccessibleKit::LookAtPopUp()
{
	bool open = PopUpMenu::IsOpen() && dynamic_cast<BMenuField*>(Find(fFocusNode).view) != nullptr;
	AccessKey field = open ? fFocusNode : nullptr;
	int item = open ? PopUpMenu::ChosenItem() : -1;
	if (field == fPopUpField && item == fPopUpItem)
		return;
	if (fPopUpField != nullptr && field != fPopUpField)
		fFocusSink->MenuOpen(fPopUpField, false, -1);
	fPopUpField = field;
	fPopUpItem = item;
	if (field != nullptr)
		fFocusSink->MenuOpen(field, true, item);
}

void AccessibleKit::LookAtFocus()
{
	if (fFocusSink == nullptr)
		return;
	if (PopUpMenu::IsOpen() && fFocusNode != nullptr) {
		LookAtPopUp();
		return;
	}
	LookAtPopUp();
	AccessKey window = nullptr;
	AccessKey node = NodeOfWidget(Fl::focus(), &window);
	if (node != fFocusNode || window != fFocusWindow) {
		fFocusNode = node;
		fFocusWindow = window;
		fEntryCaret = -1;
		fTextCaret = AccessCaret{-1, -1, -1};
		fFocusSink->FocusChanged(node, window);
	}
	Found found = Find(node);
	if (auto* control = dynamic_cast<BTextControl*>(found.view)) {
		std::string text;
		int caret = 0;
		EntryState(control, &text, &caret);
		if (text != fEntryText || caret != fEntryCaret) {
			fEntryText = text;
			fEntryCaret = caret;
			fFocusSink->EntryChanged(node, text, caret);
		}
	} else if (auto* view = dynamic_cast<BTextView*>(found.view)) {
		AccessCaret caret = CaretOf(TextDisplay(view));
		if (caret.caret != fTextCaret.caret || caret.selectionStart != fTextCaret.selectionStart
			|| caret.selectionEnd != fTextCaret.selectionEnd) {
			fTextCaret = caret;
			fFocusSink->CaretMoved(node);
		}
	}
}
