// What the interface kit and its accessibility module (platform/access, loaded with
// dlopen only when assistive technology is on) say to each other. Two abstract classes,
// so that neither side links the other:
//
// - AccessSink is the module's: the kit tells it what changed. Its calls come from any
//   kit thread, often with the display lock or a text view's mutex held; each only
//   queues and returns at once, never taking a kit lock (KeyEvent alone waits).
// - AccessSource is the kit's: the module reads kit state and acts through it, from the
//   module's own thread. Each call takes the display lock itself and first checks that
//   the node still exists; a node that is gone reads as false or empty.
//
// A node is named by the kit object it stands for: a BWindow, a BView, or the display
// window, message box or button of an alert.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using AccessKey = const void*;

enum class AccessRole {
	Frame,
	Alert,
	Label,
	Entry,
	PushButton,
	ComboBox,
	Text,
	StatusBar,
	ScrollPane,
	Panel
};

struct AccessNode {
	AccessRole role = AccessRole::Panel;
	std::string name;
	std::string id;  // the view's name, for scripts; never spoken
	std::string description;
	int x = 0, y = 0, width = 0, height = 0;  // screen coordinates
	bool focused = false, focusable = false, editable = false, isDefault = false;
	bool active = false;  // windows: has the keyboard focus
	bool resizable = false;  // windows
};

struct AccessMenuItem {
	std::string label;
	bool marked = false;
	bool separator = false;
	bool enabled = true;
	std::string shortcut = {};  // as shown ("Ctrl+C"), or none
};

struct AccessMenu {
	std::string name;
	bool radio = false;  // at most one item marked; the field shows it
	std::vector<AccessMenuItem> items;
};

// Where the caret and the selection of a text stand, as byte offsets: of what the
// display shows (UTF-8) for a text field, of the view's own bytes for a text view (the
// module maps them, knowing how it took the bytes over); start == end when nothing is
// selected.
struct AccessCaret {
	int caret = 0, selectionStart = 0, selectionEnd = 0;
};

// A key pressed or released, as X told it; `text` is what it types, or its keysym's name.
struct AccessKeyEvent {
	bool press = true;
	unsigned state = 0, keysym = 0, keycode = 0, time = 0;
	std::string text;
};

// A text view's bytes as the module reads them, without the display lock: each read
// takes the view's own lock for a moment. Still readable once the view has gone (as it
// left them).
class AccessBytes {
public:
	virtual ~AccessBytes() = default;
	// Up to `maximum` bytes from `from`; `total` is the length now, and `generation`
	// changes with every change of the bytes but appending.
	virtual void Read(size_t from, size_t maximum, std::string* bytes, size_t* total,
		uint64_t* generation) = 0;
};

class AccessSink {
public:
	// A window or an alert appeared on screen, or is about to go.
	virtual void WindowShown(AccessKey window) = 0;
	virtual void WindowClosing(AccessKey window) = 0;
	virtual void ViewAdded(AccessKey view) = 0;
	virtual void ViewRemoved(AccessKey view) = 0;
	// A text view's bytes changed; `bytes` are all of them, valid during the call only.
	// The first `unchangedPrefix` bytes are as they were.
	virtual void TextChanged(AccessKey view, const char* bytes, size_t length,
		size_t unchangedPrefix) = 0;
	// A text field's text or caret changed; the text is UTF-8 as shown.
	virtual void EntryChanged(AccessKey entry, const std::string& text, int caretByte) = 0;
	virtual void CaretMoved(AccessKey view) = 0;
	// The one call that waits: tells the screen reader's key listeners a key and answers
	// whether one of them took it (the key then goes no further). Display thread, with
	// no kit lock held, since the listeners read the kit while they decide; the wait is
	// bounded, and there is none while nobody listens to keys.
	virtual bool KeyEvent(const AccessKeyEvent& key) = 0;
	// Something to say at once, as coming from `view`; UTF-8.
	virtual void Announce(AccessKey view, const std::string& text) = 0;
	virtual void MenuChanged(AccessKey field) = 0;
	// The pop-up of a menu field, or a text view's context menu, is open with item `item`
	// chosen in it (-1: none), or (`open` false) it has closed.
	virtual void MenuOpen(AccessKey field, bool open, int item) = 0;
	// The keyboard focus moved to `node` (null: nowhere) in `window` (null: another
	// program has the focus).
	virtual void FocusChanged(AccessKey node, AccessKey window) = 0;
	// Leaves the assistive technology and ends the module's thread; no call reaches
	// the source afterwards. Later calls are ignored.
	virtual void Stop() = 0;

protected:
	~AccessSink() = default;
};

class AccessSource {
public:
	virtual std::string ApplicationName() = 0;
	// Windows and alerts on screen, in the order they were shown.
	virtual std::vector<AccessKey> Windows() = 0;
	virtual bool Describe(AccessKey node, AccessNode* description) = 0;
	virtual std::vector<AccessKey> Children(AccessKey node) = 0;
	// A text view's bytes, to read from the module's thread; null when `view` is none.
	virtual std::unique_ptr<AccessBytes> OpenBytes(AccessKey view) = 0;
	virtual bool ReadEntry(AccessKey entry, std::string* text, AccessCaret* caret) = 0;
	virtual bool ReadCaret(AccessKey view, AccessCaret* caret) = 0;
	// A menu field's menu, or a text view's context menu while it is open.
	virtual bool ReadMenu(AccessKey field, AccessMenu* menu) = 0;

	// Acts as a person would; the action runs on the display thread soon after.
	virtual bool Press(AccessKey node) = 0;  // a button; a menu field opens
	virtual bool Choose(AccessKey field, int index) = 0;  // a menu's item, as clicked
	virtual bool Focus(AccessKey node) = 0;
	// Replaces bytes [start, end) of a text field's shown text with `text`.
	virtual bool EditEntry(AccessKey entry, int start, int end, const std::string& text) = 0;
	// Byte offsets as AccessCaret has them.
	virtual bool Select(AccessKey node, int start, int end) = 0;

protected:
	~AccessSource() = default;
};

// The module's one exported function: starts its thread and returns its sink.
extern "C" {
typedef AccessSink* (*AccessModuleStart)(AccessSource* source);
}
#define ZEMBRIK_ACCESS_START "ZembrikAccessStart"
