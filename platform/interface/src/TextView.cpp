#include "TextView.h"

#include <FL/Fl_Text_Buffer.H>
#include <FL/Fl_Text_Editor.H>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

#include "ByteBuffer.h"
#include "Display.h"
#include "KitTestAccess.h"
#include "Look.h"
#include "TextPresentation.h"

// Grows by half its length at a time, so a long text arriving in pieces is copied a
// few times rather than once per piece; the unused gap is never touched.
class TextBuffer : public Fl_Text_Buffer {
public:
	explicit TextBuffer(int gap) : Fl_Text_Buffer(0, gap), fMinimumGap(gap)
	{
		canUndo(0);  // an undo copy of every removed text would outlive it
	}

	void Append(const char* text)
	{
		mPreferredGapSize = std::max(fMinimumGap, length() / 2);
		append(text);
	}

private:
	int fMinimumGap;
};

class TextWidget : public Fl_Text_Editor {
public:
	using Fl_Text_Editor::Fl_Text_Editor;
	bool editable = true;
	bool scrollBars = false;

	int handle(int event) override
	{
		// Read-only: the display's own handling (selection, Ctrl+A, Ctrl+C) and no edits.
		return editable ? Fl_Text_Editor::handle(event) : Fl_Text_Display::handle(event);
	}

	// A view outside a scroll view has no scroll bars: the text gets the whole frame.
	void resize(int x, int y, int w, int h) override
	{
		Fl_Text_Editor::resize(x, y, w, h);
		if (scrollBars)
			return;
		mHScrollBar->clear_visible();
		mVScrollBar->clear_visible();
		text_area.x = x + Fl::box_dx(box()) + 1;
		text_area.w = w - Fl::box_dw(box()) - 2;
		text_area.h = h - Fl::box_dh(box());
	}

	void draw() override
	{
		if (!scrollBars) {
			mHScrollBar->clear_visible();
			mVScrollBar->clear_visible();
		}
		Fl_Text_Editor::draw();
	}

	// FLTK decides on its scroll bars only when the size changes. Text changes limit
	// the next redraw to the changed lines, so the bars ask for their own area too.
	void Relayout()
	{
		int x0 = x(), y0 = y(), w0 = w(), h0 = h();
		resize(x0, y0, w0, h0 + 1);
		resize(x0, y0, w0, h0);
		for (Fl_Widget* bar : {static_cast<Fl_Widget*>(mVScrollBar), static_cast<Fl_Widget*>(mHScrollBar)}) {
			if (!bar->visible())
				continue;
			bar->redraw();
			damage(FL_DAMAGE_CHILD, bar->x(), bar->y(), bar->w(), bar->h());
		}
	}
};

namespace {

// Views whose text the display has not caught up with.
std::mutex sDirtyMutex;
std::vector<BTextView*> sDirtyViews;
bool sSyncScheduled = false;
std::chrono::steady_clock::time_point sLastSync;  // display thread
constexpr double kFrameSeconds = 1.0 / 60.0;
// The display converts and takes over text in slices of this size.
constexpr size_t kSliceBytes = 64 * 1024;

}  // namespace

// The display's side of text changes: catches up with the views that changed.
class TextSync {
public:
	static void SyncDirtyViews(void*);
};

void TextSync::SyncDirtyViews(void*)
{
	sLastSync = std::chrono::steady_clock::now();
	std::vector<BTextView*> views;
	{
		std::lock_guard<std::mutex> guard(sDirtyMutex);
		views.swap(sDirtyViews);
		sSyncScheduled = false;
	}
	for (BTextView* view : views)
		view->SyncToDisplay();
}

namespace {

void ScheduleSync(BTextView* view)
{
	{
		std::lock_guard<std::mutex> guard(sDirtyMutex);
		sDirtyViews.push_back(view);
		if (sSyncScheduled)
			return;
		sSyncScheduled = true;
	}
	DisplayLoop::Post([] {
		std::chrono::duration<double> since = std::chrono::steady_clock::now() - sLastSync;
		Fl::add_timeout(std::max(0.0, kFrameSeconds - since.count()), TextSync::SyncDirtyViews);
	});
}

}  // namespace

BTextView::BTextView(BRect frame, const char* name, BRect, uint32 resizingMode,
		uint32 flags)
	: BView(frame, name, resizingMode, flags), fText(std::make_unique<ByteBuffer>())
{
	DisplayLock lock;
	Fl_Group::current(nullptr);
	fBuffer = new TextBuffer(int(kSliceBytes));
	fTextWidget = new TextWidget(int(frame.left), int(frame.top), frame.PixelWidth(),
		frame.PixelHeight());
	fTextWidget->buffer(fBuffer);
	fTextWidget->box(FL_FLAT_BOX);
	fTextWidget->color(FL_WHITE);
	fTextWidget->textfont(Look::kFont);
	fTextWidget->textsize(Look::kFontSize);
	fTextWidget->resize(fTextWidget->x(), fTextWidget->y(), fTextWidget->w(), fTextWidget->h());
	fBuffer->add_modify_callback(UserEdited, this);
	SetWidget(fTextWidget);
}

BTextView::~BTextView()
{
	DisplayLock lock;  // no sync runs meanwhile
	{
		std::lock_guard<std::mutex> guard(sDirtyMutex);
		sDirtyViews.erase(std::remove(sDirtyViews.begin(), sDirtyViews.end(), this),
			sDirtyViews.end());
	}
	fBuffer->remove_modify_callback(UserEdited, this);
	fTextWidget->buffer(nullptr);
	delete fBuffer;
}

void BTextView::SetText(const char* text)
{
	SetText(text, text != nullptr ? int32(std::strlen(text)) : 0);
}

void BTextView::SetText(const char* text, int32 length)
{
	std::lock_guard<std::mutex> guard(fTextMutex);
	fText->Assign(text != nullptr ? text : "", text != nullptr ? size_t(std::max(length, 0)) : 0);
	fInsertionPoint = fText->Size();
	TextChanged(0);
}

void BTextView::Insert(const char* text)
{
	Insert(text, text != nullptr ? int32(std::strlen(text)) : 0);
}

void BTextView::Insert(const char* text, int32 length)
{
	if (text == nullptr || length <= 0)
		return;
	std::lock_guard<std::mutex> guard(fTextMutex);
	size_t at = std::min(fInsertionPoint, fText->Size());
	fText->Insert(at, text, size_t(length));
	fInsertionPoint = at + size_t(length);
	TextChanged(at);
}

const char* BTextView::Text() const
{
	return fText->Data();
}

int32 BTextView::TextLength() const
{
	std::lock_guard<std::mutex> guard(fTextMutex);
	return int32(fText->Size());
}

int32 BTextView::InsertionPoint() const
{
	std::lock_guard<std::mutex> guard(fTextMutex);
	return int32(fInsertionPoint);
}

void BTextView::TextChanged(size_t unchangedPrefix)
{
	if (fObserver)
		fObserver(fText->Data());
	if (fDirty) {
		fUnchangedPrefix = std::min(fUnchangedPrefix, unchangedPrefix);
		return;
	}
	fDirty = true;
	fUnchangedPrefix = unchangedPrefix;
	ScheduleSync(this);
}

// Replaces only what changed, usually the tail after the last stable byte, a slice at
// a time so that neither lock is held long and no second copy of a long text is made.
void BTextView::SyncToDisplay()
{
	size_t from, shownLength;
	{
		std::lock_guard<std::mutex> guard(fTextMutex);
		if (!fDirty)
			return;
		fDirty = false;
		from = fShownStableBytes;
		shownLength = fShownStableLength;
		if (fUnchangedPrefix < from)
			from = shownLength = 0;
	}
	fSyncing = true;
	fBuffer->remove(int(shownLength), fBuffer->length());
	for (;;) {
		std::string slice;
		bool last;
		{
			std::lock_guard<std::mutex> guard(fTextMutex);
			slice = fText->Slice(from, kSliceBytes);
			last = from + slice.size() >= fText->Size();
		}
		Presentation shown = Present(slice.data(), slice.size());
		if (last) {
			fBuffer->Append(shown.text.c_str());
			fShownStableBytes = from + shown.stableBytes;
			fShownStableLength = shownLength + shown.stableLength;
			break;
		}
		fBuffer->Append(shown.text.substr(0, shown.stableLength).c_str());
		from += shown.stableBytes;
		shownLength += shown.stableLength;
	}
	fSyncing = false;
	fTextWidget->Relayout();
}

void BTextView::UserEdited(int, int inserted, int deleted, int, const char*, void* data)
{
	auto* view = static_cast<BTextView*>(data);
	if (view->fSyncing || (inserted == 0 && deleted == 0))  // or only the selection changed
		return;
	// The person typed: what they see becomes the text.
	char* typed = view->fBuffer->text();
	std::lock_guard<std::mutex> guard(view->fTextMutex);
	view->fText->Assign(typed, std::strlen(typed));
	free(typed);
	view->fInsertionPoint = size_t(view->fTextWidget->insert_position());
	view->fShownStableBytes = view->fShownStableLength = 0;
	view->fUnchangedPrefix = 0;
}

void BTextView::MakeEditable(bool editable)
{
	DisplayLock lock;
	fTextWidget->editable = editable;
	fTextWidget->show_cursor(editable ? 1 : 0);
}

void BTextView::SelectAll()
{
	DisplayLock lock;
	SyncToDisplay();
	fBuffer->select(0, fBuffer->length());
	DisplayLoop::Wake();
}

void BTextView::Copy()
{
	DisplayLock lock;
	char* selected = fBuffer->selection_text();
	if (selected != nullptr && selected[0] != '\0')
		Fl::copy(selected, int(std::strlen(selected)), 1);
	free(selected);
}

std::string KitTestAccess::ShownText(const BTextView* view)
{
	return view->ShownText();
}

size_t KitTestAccess::ShownBytes(const BTextView* view)
{
	DisplayLock lock;
	return view->fShownStableBytes;
}

void KitTestAccess::SetTextObserver(BTextView* view,
	std::function<void(const char* text)> observer)
{
	std::lock_guard<std::mutex> guard(view->fTextMutex);
	view->fObserver = std::move(observer);
}

std::string BTextView::ShownText() const
{
	DisplayLock lock;
	char* shown = fBuffer->text();
	std::string text = shown;
	free(shown);
	return text;
}

void BTextView::ShowScrollBars(int thickness)
{
	DisplayLock lock;
	fTextWidget->scrollBars = thickness > 0;
	fTextWidget->scrollbar_width(thickness);
	fTextWidget->resize(fTextWidget->x(), fTextWidget->y(), fTextWidget->w(), fTextWidget->h());
}
