// The kit state that the accessibility module reads and acts on (AccessSource), and the
// list of windows on screen that the hooks keep. Friend of the kit's view classes.
//
// The list of windows is guarded by the display lock: it changes on the display thread
// only, and every read takes the lock. A node the module names is looked up in it, or
// among the views of its windows, before it is touched.
#pragma once

#include <string>
#include <vector>

#include "AccessBridge.h"

class BTextView;
class BTextControl;
class FindBar;
class Fl_Input;
class BView;
class BWindow;
class Fl_Widget;
class Fl_Window;

class AccessibleKit final : public AccessSource {
public:
	static AccessibleKit& Instance();

	// The list of windows on screen; display lock held.
	void AddWindow(BWindow* window);
	void AddAlert(Fl_Window* window, const std::string& title, const std::string& text,
		Fl_Widget* message, Fl_Widget* button);
	void RemoveWindow(AccessKey window);

	void SetSignature(const char* signature) { fSignature = signature; }
	// From now on every FLTK event is followed by a look at the focus. Display thread.
	void WatchFocus(AccessSink* sink);
	void StopWatchingFocus();

	// For the hooks, with the locks they name held; the text as shown (UTF-8), the caret
	// a byte offset in it.
	static void EntryState(BTextControl* control, std::string* text, int* caret);
	static void TextBytes(BTextView* view, const char** bytes, size_t* length);
	static AccessKey FieldOf(class BMenu* menu);

	std::string ApplicationName() override;
	std::vector<AccessKey> Windows() override;
	bool Describe(AccessKey node, AccessNode* description) override;
	std::vector<AccessKey> Children(AccessKey node) override;
	std::unique_ptr<AccessBytes> OpenBytes(AccessKey view) override;
	bool ReadEntry(AccessKey entry, std::string* text, AccessCaret* caret) override;
	bool ReadCaret(AccessKey view, AccessCaret* caret) override;
	bool ReadMenu(AccessKey field, AccessMenu* menu) override;
	bool Press(AccessKey node) override;
	bool Choose(AccessKey field, int index) override;
	bool Focus(AccessKey node) override;
	bool EditEntry(AccessKey entry, int start, int end, const std::string& text) override;
	bool Select(AccessKey node, int start, int end) override;

private:
	struct Shown {
		AccessKey key;
		BWindow* window;  // null for an alert
		Fl_Window* display;
		std::string title, text;
		Fl_Widget* message = nullptr;  // alerts
		Fl_Widget* button = nullptr;
	};
	// What a key stands for, found under the display lock.
	struct Found {
		const Shown* shown = nullptr;
		BView* view = nullptr;
		bool message = false, button = false;  // parts of an alert
		FindBar* find = nullptr;  // a part of a text view's open find bar:
		Fl_Widget* findPart = nullptr;  // its field or its count
		bool Valid() const { return shown != nullptr; }
	};
	Found Find(AccessKey key) const;
	static BView* FindView(const std::vector<BView*>& views, AccessKey key);
	static FindBar* OpenFindOf(BView* view);
	static FindBar* FindBarHolding(const std::vector<BView*>& views, AccessKey key);
	static Fl_Input* EntryInput(const Found& found);
	static void DescribeFindPart(const Found& found, AccessNode* description);
	const Shown* ShownOf(const Fl_Widget* widget) const;
	static Fl_Widget* FocusWidget(BView* view);
	static class TextWidget* TextDisplay(BTextView* view);
	static Fl_Widget* MenuButton(class BMenuField* field);
	static void DescribeView(BView* view, AccessNode* description);
	static void DescribeAlertPart(const Found& found, AccessNode* description);
	static void DescribeWindow(const Shown& shown, AccessNode* description);
	static void DescribeWidget(const Fl_Widget* widget, AccessNode* description);
	static bool IsStatusLine(BView* view);
	AccessKey NodeOfWidget(const Fl_Widget* widget, AccessKey* window) const;
	static void LookAtFocusAfterEvent();
	void LookAtFocus();
	void TellFocus(AccessKey node, AccessKey window);
	bool PopUpIsOf(AccessKey node) const;
	void LookAtPopUp();
	static bool ReadContextMenu(BTextView* view, AccessMenu* menu);

	std::string fSignature;
	std::vector<Shown> fShown;

	// Display thread only.
	AccessSink* fFocusSink = nullptr;
	AccessKey fFocusNode = nullptr, fFocusWindow = nullptr;
	std::string fEntryText;
	int fEntryCaret = -1;
	AccessCaret fTextCaret;
	AccessKey fPopUpField = nullptr;  // the field whose pop-up is open
	int fPopUpItem = -1;
};
