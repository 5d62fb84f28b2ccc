// BTextView: a multi-line text, kept byte for byte as given (Text() returns exactly
// the bytes set and inserted). The insertion point is a byte offset; SetText leaves it
// at the end of the new text, Insert leaves it behind the inserted text.
//
// The display catches up at frame rate: a burst of inserts costs one redraw per frame.
// The bytes have a mutex of their own, so an insert never waits for drawing.
// A read-only view can still be selected and copied (mouse, Ctrl+A, Ctrl+C).
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "View.h"

class ByteBuffer;
class TextBuffer;
class TextWidget;

class BTextView : public BView {
public:
	BTextView(BRect frame, const char* name, BRect textRect, uint32 resizingMode,
		uint32 flags);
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

	void SelectAll();
	// Copies the selection, as shown, to the clipboard.
	void Copy();

private:
	friend class AccessibleKit;
	friend class BScrollView;
	friend class TextSync;
	friend struct KitTestAccess;

	std::string ShownText() const;  // what the display holds now
	void ShowScrollBars(int thickness);
	void SyncToDisplay();  // display thread
	void TextChanged(size_t unchangedPrefix);
	static void UserEdited(int, int, int, int, const char*, void* data);

	// The text, guarded by fTextMutex.
	mutable std::mutex fTextMutex;
	std::unique_ptr<ByteBuffer> fText;
	size_t fInsertionPoint = 0;
	bool fDirty = false;          // changed since the display last caught up
	size_t fUnchangedPrefix = 0;  // leading bytes unchanged since then
	// Called with the whole text after every change, on the changing thread.
	std::function<void(const char* text)> fObserver;

	// Display side, guarded by the display lock.
	TextWidget* fTextWidget = nullptr;
	TextBuffer* fBuffer = nullptr;
	bool fSyncing = false;
	size_t fShownStableBytes = 0;   // leading bytes the display shows for good
	size_t fShownStableLength = 0;  // their length in the display's buffer
};
