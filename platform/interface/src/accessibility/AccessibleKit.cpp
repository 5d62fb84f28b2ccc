/*
 * Answers the accessibility module's questions about what is on screen and carries out its
 * requests, and tells it where the focus goes. The list of shown windows and alerts is the root: a
 * node's key is looked up from there on each call, through views, alert parts and open find bars,
 * so a key whose node has gone finds nothing. Reads take the display lock; presses, menu choices
 * and focus moves are checked under it, then posted to the display thread and looked up again
 * there. After each event the focus, pop-up and caret are compared with what was last told, and
 * the sink hears of differences.
 */
#include "AccessibleKit.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Text_Buffer.H>

#include <algorithm>
#include <memory>
#include <mutex>

#include "AccessText.h"
#include "Button.h"
#include "ButtonWidget.h"
#include "ByteBuffer.h"
#include "Display.h"
#include "FindBar.h"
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
	// The anchor may lie on either side of the caret. With the anchor at 9 and the caret at 4, the
	// caret is 4 and the selection runs from 4 to 9; with both equal the selection is empty.
	caret.selectionStart = int(std::min(display->AnchorOffset(), display->CaretOffset()));
	caret.selectionEnd = int(std::max(display->AnchorOffset(), display->CaretOffset()));
	return caret;
}

// Gives the node's place on the screen. FLTK counts a widget's x and y from its window, so the top
// window's origin is added: a widget at 10, 20 in a window at 100, 50 is at 110, 70. The top
// window is placed by its origin alone, and a widget with no window counts from 0, 0.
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

// Run once at the end of Describe, so the methods that fill in a node can store names and ids as
// the kit holds them.
void ShowAsUtf8(AccessNode* description)
{
	description->name = ShownUtf8(description->name);
	description->id = ShownUtf8(description->id);
	description->description = ShownUtf8(description->description);
}

// A field's bytes as shown, with its caret and selection in that text.
void ReadInput(const Fl_Input* input, std::string* text, AccessCaret* caret)
{
	// Built with its size, not as a C string, so a zero byte in the field does not cut the text
	// short.
	std::string bytes(input->value(), size_t(input->size()));
	*text = ShownUtf8(bytes);
	// FLTK counts bytes of the stored value, while the module is given the shown text, whose
	// length can differ. Each offset is therefore translated against the same bytes the text was
	// made from.
	auto shown = [&](int offset) { return int(ShownOffsetOf(bytes, size_t(offset))); };
	caret->caret = shown(input->position());
	caret->selectionStart = shown(std::min(input->position(), input->mark()));
	caret->selectionEnd = shown(std::max(input->position(), input->mark()));
}

// A byte offset of the field for an offset of its shown text.
int InputOffset(const Fl_Input* input, int shownOffset)
{
	std::string bytes(input->value(), size_t(input->size()));
	// The reverse of the translation in ReadInput. A negative offset counts as 0, since the cast
	// to size_t would otherwise turn it into a huge one.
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
	// Showing a window again replaces its entry, so it is listed once and moves to the end.
	RemoveWindow(window);
	fShown.push_back(Shown{window, window, window->fDisplayWindow, {}, {}, nullptr, nullptr});
}

void AccessibleKit::AddAlert(Fl_Window* window, const std::string& title, const std::string& text,
	Fl_Widget* message, Fl_Widget* button)
{
	// A null window pointer is what marks an entry as an alert. Find, Children, DescribeWindow and
	// NodeOfWidget all tell the two kinds apart by it.
	fShown.push_back(Shown{window, nullptr, window, title, text, message, button});
}

void AccessibleKit::RemoveWindow(AccessKey window)
{
	fShown.erase(std::remove_if(fShown.begin(), fShown.end(),
					 [&](const Shown& shown) { return shown.key == window; }),
		fShown.end());
}

// Searches depth first through the views and their children. The key is compared as an address and
// not followed, so it may belong to a view that no longer exists.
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

// Finds what a key stands for by walking the shown windows. The result tells the kind of node: a
// view, a find bar with its part, an alert's message or button, or, with none of these set, the
// window or alert itself. It points into fShown, so it must not be kept once the list may change
// or the display lock is let go.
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
		if ((found.find = FindBarHolding(shown.window->fChildren, key)) != nullptr) {
			// The key is one of the bar's two parts, so it is the count unless it matches the
			// field.
			found.findPart = found.find->fCount;
			if (key == found.find->fField)
				found.findPart = found.find->fField;
			return found;
		}
	}
	// By now found.shown points at the last entry looked at, so a fresh result is returned to mean
	// that nothing matched.
	return Found{};
}

// Null for a view that is not a text view, for one without a bar and for a closed bar, so a closed
// bar's parts are not nodes. A null view is accepted, which NodeOfWidget relies on when no view
// holds the focus.
FindBar* AccessibleKit::OpenFindOf(BView* view)
{
	auto* text = dynamic_cast<BTextView*>(view);
	FindBar* bar = text != nullptr ? TextDisplay(text)->fFind : nullptr;
	return bar != nullptr && bar->IsOpen() ? bar : nullptr;
}

FindBar* AccessibleKit::FindBarHolding(const std::vector<BView*>& views, AccessKey key)
{
	for (BView* view : views) {
		FindBar* bar = OpenFindOf(view);
		if (bar != nullptr && (key == bar->fField || key == bar->fCount))
			return bar;
		if (FindBar* inner = FindBarHolding(view->fChildren, key))
			return inner;
	}
	return nullptr;
}

// The text field a node stands for: a text control's, or a find bar's.
Fl_Input* AccessibleKit::EntryInput(const Found& found)
{
	if (auto* control = dynamic_cast<BTextControl*>(found.view))
		return control->fInput;
	if (found.find != nullptr && found.findPart == found.find->fField)
		return found.find->fField;
	return nullptr;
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
	// A signature with neither a dot nor a slash is used whole.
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

// A read-only text view counts as a status line unless its direct parent is a scroll view; in a
// scroll view it is a text to be read through.
bool AccessibleKit::IsStatusLine(BView* view)
{
	auto* text = dynamic_cast<BTextView*>(view);
	return text != nullptr && !IsEditable(TextDisplay(text))
		&& dynamic_cast<BScrollView*>(view->fParent) == nullptr;
}

// The widget that takes the keyboard for a view. A text control and a menu field are drawn by an
// outer widget, but the focus sits on the input or the button inside it, so comparing Fl::focus()
// with the outer one would miss it.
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

// Focus is judged by the inner widget that takes the keyboard, but the place is that of the view's
// whole widget.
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
			// The display lock does not guard the text, which can change on another thread, so the
			// store's own mutex is held while its bytes are copied into the name. It is taken
			// after the display lock; taking the two the other way round elsewhere could deadlock.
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
	if (found.find != nullptr)
		DescribeFindPart(found, description);
	else if (found.view != nullptr)
		DescribeView(found.view, description);
	else if (found.message || found.button)
		DescribeAlertPart(found, description);
	else
		DescribeWindow(*found.shown, description);
	// Done here, after the branches, so that it covers whichever of them filled in the node.
	ShowAsUtf8(description);
	return true;
}

// The field is named for what it does; the count is a status line of its own.
void AccessibleKit::DescribeFindPart(const Found& found, AccessNode* description)
{
	Place(found.findPart, description);
	if (found.findPart == found.find->fField) {
		description->role = AccessRole::Entry;
		description->name = "Find";
		description->id = "find";
		description->editable = true;
		description->focusable = true;
		description->focused = Fl::focus() == found.findPart;
		return;
	}
	description->role = AccessRole::StatusBar;
	description->name = found.find->fCountText;
	description->id = "findCount";
}

void AccessibleKit::DescribeAlertPart(const Found& found, AccessNode* description)
{
	Fl_Widget* widget = found.message ? found.shown->message : found.shown->button;
	Place(widget, description);
	description->role = found.message ? AccessRole::Label : AccessRole::PushButton;
	// The message's words come from the text given to AddAlert, the button's from its widget's
	// label.
	description->name = found.message ? found.shown->text : widget->label();
	description->isDefault = found.button;
	description->focusable = found.button;
	description->focused = found.button && Fl::focus() == widget;
}

void AccessibleKit::DescribeWindow(const Shown& shown, AccessNode* description)
{
	Place(shown.display, description);
	// A window is active while the focused widget is inside it or is the window itself; with no
	// focus anywhere, no window is active.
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
	// Alert parts and find bar parts are leaves, and a key that is not found has no children
	// either.
	if (!found.Valid() || found.message || found.button || found.find != nullptr)
		return keys;
	if (found.view == nullptr && found.shown->window == nullptr)
		return {found.shown->message, found.shown->button};
	const std::vector<BView*>& views =
		found.view != nullptr ? found.view->fChildren : found.shown->window->fChildren;
	// An open find bar has no view of its own, so its field and count are added after the text
	// view's real children.
	keys.assign(views.begin(), views.end());
	if (FindBar* bar = found.view != nullptr ? OpenFindOf(found.view) : nullptr) {
		keys.push_back(bar->fField);
		keys.push_back(bar->fCount);
	}
	return keys;
}

namespace {

// Read under the writers' lock: the view tells of each change holding it, so a change
// read here has been told to the module too.
class StoreBytes final : public AccessBytes {
public:
	// Sharing the store keeps the text readable after the view is gone, and Read can do without
	// the display lock.
	explicit StoreBytes(std::shared_ptr<TextStore> store) : fStore(std::move(store)) {}

	void Read(size_t from, size_t maximum, std::string* bytes, size_t* total,
		uint64_t* generation) override
	{
		std::lock_guard<std::mutex> guard(fStore->writeMutex);
		const ByteBuffer& all = fStore->Bytes();
		*total = all.Size();
		*generation = fStore->Read().generation;
		// Clamps the range to the text. Of 10 bytes, a read of 5 from 8 gives 2, and a read from
		// 12 gives none; the total is 10 each time. Bytes, total and generation are taken under
		// one lock, so they belong to the same state of the text.
		size_t start = std::min(from, *total);
		bytes->assign(all.Data() + start, std::min(maximum, *total - start));
	}

private:
	std::shared_ptr<TextStore> fStore;
};

// A short text as it was when opened: a find bar's count, read at once.
class CopiedBytes final : public AccessBytes {
public:
	explicit CopiedBytes(std::string text) : fText(std::move(text)) {}

	void Read(size_t from, size_t maximum, std::string* bytes, size_t* total,
		uint64_t* generation) override
	{
		*total = fText.size();
		*generation = 0;
		// The start is clamped because assign throws when it lies past the end of the string. The
		// copy never changes, so its generation can stay 0.
		bytes->assign(fText, std::min(from, *total), maximum);
	}

private:
	std::string fText;
};

}  // namespace

std::unique_ptr<AccessBytes> AccessibleKit::OpenBytes(AccessKey view)
{
	DisplayLock lock;
	Found found = Find(view);
	if (found.find != nullptr && found.findPart == found.find->fCount)
		return std::make_unique<CopiedBytes>(found.find->fCountText);
	// For a node that is not a view found.view is null, and the cast then gives null too.
	auto* text = dynamic_cast<BTextView*>(found.view);
	if (text == nullptr)
		return nullptr;
	return std::make_unique<StoreBytes>(text->fStore);
}

bool AccessibleKit::ReadEntry(AccessKey entry, std::string* text, AccessCaret* caret)
{
	DisplayLock lock;
	Fl_Input* input = EntryInput(Find(entry));
	if (input == nullptr)
		return false;
	ReadInput(input, text, caret);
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

// The context menu's rows, each as shown; a row's item is its index.
bool AccessibleKit::ReadContextMenu(BTextView* view, AccessMenu* menu)
{
	const PopUpMenu* popUp = TextDisplay(view)->ContextMenu();
	if (popUp == nullptr)
		return false;
	*menu = AccessMenu{};
	const PopUpList& list = popUp->List();
	for (int row = 0; row < list.Count(); row++) {
		const PopUpList::Row& shown = list.At(row);
		menu->items.push_back(AccessMenuItem{ShownUtf8(shown.label), shown.marked, shown.separator,
			shown.enabled, shown.shortcut});
	}
	return true;
}

bool AccessibleKit::ReadMenu(AccessKey field, AccessMenu* menu)
{
	DisplayLock lock;
	Found found = Find(field);
	if (auto* text = dynamic_cast<BTextView*>(found.view))
		return ReadContextMenu(text, menu);
	auto* menuField = dynamic_cast<BMenuField*>(found.view);
	if (menuField == nullptr || menuField->fMenu == nullptr)
		return false;
	BMenu* kitMenu = menuField->fMenu;
	// Taken after the display lock, as in Choose, and held until the items are copied.
	MenuLock menuLock;
	menu->name = ShownUtf8(kitMenu->fName);
	menu->radio = kitMenu->fLabelFromMarked;
	// The caller may pass a menu it has filled before, so old rows must go first.
	menu->items.clear();
	for (BMenuItem* item : kitMenu->fItems)
		menu->items.push_back(
			AccessMenuItem{ShownUtf8(item->Label()), item->fMarked, item->IsSeparator()});
	return true;
}

// Null when the menu belongs to no field; Accessibility::MenuChanged then tells nothing.
AccessKey AccessibleKit::FieldOf(BMenu* menu)
{
	MenuLock menuLock;
	return menu->fField;
}

// True means the press was accepted and posted, not that it has happened. Capturing the kit in the
// posted call is sound because the single instance is never freed.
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
		// Looked up afresh, because the window or view may have gone between the check and this
		// call; then nothing is done.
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

// Picks a row of a text view's open context menu or of a menu field. The row is checked under the
// lock so that the caller gets a false at once for one that cannot be chosen; the choice itself is
// posted, and true means only that it was.
bool AccessibleKit::Choose(AccessKey field, int index)
{
	{
		DisplayLock lock;
		if (auto* text = dynamic_cast<BTextView*>(Find(field).view)) {
			PopUpMenu* popUp = TextDisplay(text)->ContextMenu();
			if (popUp == nullptr || !popUp->List().Selectable(index))
				return false;
			DisplayLoop::Post([this, field, index] {
				auto* shown = dynamic_cast<BTextView*>(Find(field).view);
				if (PopUpMenu* open =
						shown != nullptr ? TextDisplay(shown)->ContextMenu() : nullptr)
					open->Choose(index);
			});
			return true;
		}
		auto* menuField = dynamic_cast<BMenuField*>(Find(field).view);
		// A negative index must be refused before the cast to size_t below, which would make it a
		// large number.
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
			// The inner block lets the menu lock go before Chosen is called.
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
		// An alert's message cannot take the keyboard, so it falls through to the alert's window,
		// which is raised instead.
		Fl_Widget* widget = found.find != nullptr ? found.findPart
			: found.view != nullptr               ? FocusWidget(found.view)
			: found.button                        ? found.shown->button
												  : found.shown->display;
		if (widget == found.shown->display)
			found.shown->display->show();  // raises it
		else
			widget->take_focus();
		// This move comes from a posted call and not from an event, so the focus is looked at here
		// rather than after whatever event comes next.
		LookAtFocus();
	});
	return true;
}

bool AccessibleKit::EditEntry(AccessKey entry, int start, int end, const std::string& text)
{
	DisplayLock lock;
	Fl_Input* input = EntryInput(Find(entry));
	if (input == nullptr)
		return false;
	start = InputOffset(input, start);
	// An end before the start is moved up to it, so nothing is removed and the text is inserted: 4
	// and 2 become 4 and 4. With an empty text the range is simply deleted.
	end = std::max(InputOffset(input, end), start);
	input->replace(start, end, text.data(), int(text.size()));
	// The field was changed on the caller's thread, so the display loop has to be woken to take
	// notice.
	DisplayLoop::Wake();
	return true;
}

bool AccessibleKit::Select(AccessKey node, int start, int end)
{
	DisplayLock lock;
	Found found = Find(node);
	if (Fl_Input* input = EntryInput(found)) {
		// FLTK takes the caret first and the mark second, so selecting 2 to 5 leaves the caret at
		// 5. Equal offsets just move the caret.
		input->position(InputOffset(input, end), InputOffset(input, start));
	} else if (auto* text = dynamic_cast<BTextView*>(found.view)) {
		TextDisplay(text)->SetSelection(size_t(start), size_t(end));
	} else
		return false;
	DisplayLoop::Wake();
	return true;
}

// Takes no lock: it is called from the EntryChanged hook, whose callers already hold the display
// lock.
void AccessibleKit::EntryState(BTextControl* control, std::string* text, int* caret)
{
	AccessCaret where;
	ReadInput(control->fInput, text, &where);
	*caret = where.caret;
}

// Must not lock the store's mutex: the TextChanged hook runs with it held, and a std::mutex cannot
// be locked twice by one thread. The bytes are not copied, so the pointer is good only while the
// caller holds that mutex.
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
	// Tells the present focus at once, without waiting for an event. The sink must be set by then,
	// since LookAtFocus does nothing without one.
	LookAtFocus();
}

void AccessibleKit::StopWatchingFocus()
{
	// The watch goes before the sink is cleared. A Focus call posted earlier may still run after
	// this, and LookAtFocus then returns at once.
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
	// In an alert, a focus anywhere but on the button is told as the alert itself.
	if (shown->window == nullptr)
		return widget == shown->button ? shown->button : shown->key;
	// The deepest view whose widget holds the focus, or the field of its find bar.
	BView* deepest = nullptr;
	const std::vector<BView*>* views = &shown->window->fChildren;
	// Goes down one level each pass, taking the view whose widget contains the focused one, and
	// ends when no child does. For a text view in a scroll view, the first pass finds the scroll
	// view and the second the text view.
	for (bool deeper = true; deeper;) {
		deeper = false;
		for (BView* view : *views) {
			if (view->fWidget->contains(widget)) {
				deepest = view;
				views = &view->fChildren;
				deeper = true;
				break;
			}
		}
	}
	FindBar* bar = OpenFindOf(deepest);
	if (bar != nullptr && bar->fField == widget)
		return bar->fField;
	// With the focus in the window but in none of its views, the window is the node.
	return deepest != nullptr ? static_cast<AccessKey>(deepest) : shown->key;
}

// While a field's pop-up or a text view's context menu is open the field or view keeps
// the focus, and the row chosen in the pop-up is told as the focused item of its menu.
bool AccessibleKit::PopUpIsOf(AccessKey node) const
{
	BView* view = Find(node).view;
	if (auto* text = dynamic_cast<BTextView*>(view))
		return TextDisplay(text)->ContextMenu() != nullptr;
	return dynamic_cast<BMenuField*>(view) != nullptr;
}

// Compares the open pop-up and its chosen row with what was last told. Moving from row 2 to row 3
// gives one call with 3; closing gives one call with false and -1. fFocusSink is used unchecked,
// so it is to be called only after LookAtFocus has tested it.
void AccessibleKit::LookAtPopUp()
{
	bool open = PopUpMenu::IsOpen() && PopUpIsOf(fFocusNode);
	AccessKey field = open ? fFocusNode : nullptr;
	int item = open ? PopUpMenu::ChosenItem() : -1;
	if (field == fPopUpField && item == fPopUpItem)
		return;
	// The old field's menu is told closed before another's is told open.
	if (fPopUpField != nullptr && field != fPopUpField)
		fFocusSink->MenuOpen(fPopUpField, false, -1);
	fPopUpField = field;
	fPopUpItem = item;
	if (field != nullptr)
		fFocusSink->MenuOpen(field, true, item);
}

void AccessibleKit::TellFocus(AccessKey node, AccessKey window)
{
	fFocusNode = node;
	fFocusWindow = window;
	// No real caret is -1, so the comparison in LookAtFocus fails next time and the newly focused
	// field or text has its caret told, even when its text equals the last one's.
	fEntryCaret = -1;
	fTextCaret = AccessCaret{-1, -1, -1};
	fFocusSink->FocusChanged(node, window);
}

void AccessibleKit::LookAtFocus()
{
	if (fFocusSink == nullptr)
		return;
	AccessKey window = nullptr;
	AccessKey node = NodeOfWidget(Fl::focus(), &window);
	// A click that gives a view the focus may open its context menu at once; while a
	// pop-up is open, the focus is where it was when it opened.
	if (PopUpMenu::IsOpen() && fFocusNode != nullptr) {
		// A focus that is nowhere is ignored while the pop-up is open, so the node it belongs to
		// is kept.
		if (node != nullptr && node != fFocusNode)
			TellFocus(node, window);
		LookAtPopUp();
		return;
	}
	// Runs before the focus is told, so that a closed pop-up is reported while its field is still
	// the focused node.
	LookAtPopUp();
	if (node != fFocusNode || window != fFocusWindow)
		TellFocus(node, window);
	Found found = Find(node);
	if (Fl_Input* input = EntryInput(found)) {
		std::string text;
		AccessCaret caret;
		ReadInput(input, &text, &caret);
		// Catches typing and caret moves alike, for a text control and for a find bar's field.
		// What was told is stored first, so an unchanged field stays quiet on later events.
		if (text != fEntryText || caret.caret != fEntryCaret) {
			fEntryText = text;
			fEntryCaret = caret.caret;
			fFocusSink->EntryChanged(node, text, caret.caret);
		}
	} else if (auto* view = dynamic_cast<BTextView*>(found.view)) {
		AccessCaret caret = CaretOf(TextDisplay(view));
		// The selection is compared too, because it can change while the caret stays put. The text
		// itself is not looked at here; the TextChanged hook tells of that.
		if (caret.caret != fTextCaret.caret || caret.selectionStart != fTextCaret.selectionStart
			|| caret.selectionEnd != fTextCaret.selectionEnd) {
			fTextCaret = caret;
			fFocusSink->CaretMoved(node);
		}
	}
}
