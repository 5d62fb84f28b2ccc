// BTextView: a multi-line text, kept byte for byte as given (Text() returns exactly
// the bytes set and inserted, NUL bytes included). The insertion point is a byte
// offset; SetText leaves it at the end of the new text, Insert leaves it behind the
// inserted text.
//
// A view keeps at most 256 MiB; the bytes beyond are dropped, and the display shows a
// line saying that the rest went to standard output only.
//
// The display catches up at frame rate: a burst of inserts costs one redraw per frame.
// Appending never waits for the display, which reads the bytes where they are; the
// text is drawn in the desktop's fixed-pitch font, with fallback fonts for characters
// it lacks. A read-only view can still be selected and copied (mouse, Ctrl+A, Ctrl+C);
// a view in a scroll view also saves its bytes as a file (Ctrl+S, context menu).
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "View.h"

class TextFollowers;
class TextStore;
class TextWidget;

class BTextView : public BView {
public:
	BTextView(BRect frame, const char* name, BRect textRect, uint32 resizingMode, uint32 flags);
	~BTextView() override;

	void SetText(const char* text);
	void SetText(const char* text, int32 length);
	void Insert(const char* text);
	void Insert(const char* text, int32 length);
	// Valid until the text next changes.
	const char* Text() const;
	int32 TextLength() const;
	int32 InsertionPoint() const;

	void MakeEditable(bool editable = true);

	// "Open in Window" (in the context menu, and Ctrl+N in the view's window) posts a copy
	// of `message`, owned by the view, to the application, with the string field
	// "source" naming this view. Set it before the view is shown.
	void SetOpenInWindowMessage(BMessage* message);
	// Takes the text of the view that such a message names and then whatever is
	// appended to it, until that view's text is next replaced. B_BAD_VALUE when the
	// message names no view that is still there.
	status_t FollowText(const BMessage* message);

	// Marks the bytes [start, finish) as a link, drawn underlined in the link colour: a
	// click on it posts a copy of `message` to the view's window. Offsets as Text()
	// gives them; SetText drops every link. Any thread.
	void AddLink(int32 start, int32 finish, const BMessage* message);

	// Entries of the program's own, below the kit's in the view's context menu: choosing
	// one posts a message of its code to the view's window; a dimmed one cannot be
	// chosen. Replaces the entries set before. Any thread.
	struct MenuEntry {
		std::string label;
		uint32 what;
		bool enabled;
	};
	void SetMenuEntries(const std::vector<MenuEntry>& entries);

	// The name a save of the view's bytes proposes (a plain file name; "reply.txt" until
	// set). Any thread.
	void SetSaveName(const char* name);

private:
	friend class AccessibleKit;
	friend class BScrollView;
	friend class TextSync;
	friend struct KitTestAccess;

	void ShowScrollBars(int thickness);
	void SyncToDisplay();  // display thread
	void TextChanged(size_t unchangedPrefix);
	void Edited(size_t from, size_t to, const std::string& bytes);  // display thread
	void SetLimit(size_t bytes);

	std::shared_ptr<TextStore> fStore;
	size_t fInsertionPoint = 0;  // guarded by the store's write mutex
	// Called with the whole text after every change, on the changing thread; guarded
	// by the store's write mutex.
	std::function<void(const char* text)> fObserver;
	std::atomic<bool> fDirty{false};  // changed since the display last took in
	std::shared_ptr<TextFollowers> fFollowers;  // of this view; set before it is shown
	std::shared_ptr<TextFollowers> fFollowed;  // whose text this view follows
	std::unique_ptr<BMessage> fOpenInWindow;  // display lock
	std::atomic<bool> fHasLinks{false};

	TextWidget* fTextWidget = nullptr;  // display lock
};
