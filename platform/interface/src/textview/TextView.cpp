/*
 * Keeps a view's text in a TextStore and has a TextWidget show it. SetText, Insert and typed edits
 * change the store under its write mutex and end in TextChanged, which marks the view dirty and
 * schedules a sync; on the display thread the widget then takes the bytes in, over several rounds
 * when there are many. Methods here that need both the write mutex and the display lock never take
 * the display lock while holding the write mutex, because typed edits come from the widget and
 * then take the write mutex.
 */
#include "TextView.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>
#include <vector>

#include "Accessibility.h"
#include "Application.h"
#include "Display.h"
#include "KitTestAccess.h"
#include "Look.h"
#include "ReplySaver.h"
#include "TextFollowers.h"
#include "TextStore.h"
#include "TextWidget.h"

namespace {

// What a view keeps at most (less when memory runs out); the display says where it
// stopped.
constexpr size_t kTextLimit = 256 * 1024 * 1024;

// Views whose text the display has not caught up with.
std::mutex sDirtyMutex;
std::vector<BTextView*> sDirtyViews;
// Guarded by sDirtyMutex, like the list. True from the first view listed until a sync takes the
// list, so one timeout serves the views that change in between.
bool sSyncScheduled = false;
std::chrono::steady_clock::time_point sLastSync;  // display thread
constexpr double kFrameSeconds = 1.0 / 60.0;

}  // namespace

// The display's side of text changes: catches up with the views that changed.
class TextSync {
public:
	static void SyncDirtyViews(void*);
	// At the next frame, or at once for a view the display is catching up with.
	static void Schedule(BTextView* view, bool now);
};

void TextSync::SyncDirtyViews(void*)
{
	sLastSync = std::chrono::steady_clock::now();
	std::vector<BTextView*> views;
	{
		std::lock_guard<std::mutex> guard(sDirtyMutex);
		// The list is taken out whole and the mutex released before the views sync: a view that is
		// not finished calls Schedule, which locks the same mutex.
		views.swap(sDirtyViews);
		sSyncScheduled = false;
	}
	for (BTextView* view : views)
		view->SyncToDisplay();
}

void TextSync::Schedule(BTextView* view, bool now)
{
	{
		std::lock_guard<std::mutex> guard(sDirtyMutex);
		sDirtyViews.push_back(view);
		if (sSyncScheduled)
			return;
		sSyncScheduled = true;
	}
	if (now && DisplayLoop::IsDisplayThread()) {
		// A timeout of 0 goes back through the event loop, so input is handled between two rounds
		// of taking in.
		Fl::add_timeout(0, SyncDirtyViews);
		return;
	}
	DisplayLoop::Post([] {
		// Runs on the display thread, where sLastSync may be read. With the last sync 5 ms ago the
		// next waits about 11.7 ms; with 40 ms gone it waits 0.
		std::chrono::duration<double> since = std::chrono::steady_clock::now() - sLastSync;
		Fl::add_timeout(std::max(0.0, kFrameSeconds - since.count()), TextSync::SyncDirtyViews);
	});
}

BTextView::BTextView(BRect frame, const char* name, BRect, uint32 resizingMode, uint32 flags)
	: BView(frame, name, resizingMode, flags), fStore(std::make_shared<TextStore>(kTextLimit))
{
	DisplayLock lock;
	// FLTK adds a new widget to the current group; with none current, this one joins no group that
	// happens to be open.
	Fl_Group::current(nullptr);
	fTextWidget = new TextWidget(Look::Pixels(frame.left), Look::Pixels(frame.top),
		Look::PixelWidth(frame), Look::PixelHeight(frame), fStore);
	fTextWidget->edited = [this](size_t from, size_t to, const std::string& bytes) {
		Edited(from, to, bytes);
	};
	fTextWidget->post = [this](const BMessage& posted) { SendToWindow(&posted); };
	SetWidget(fTextWidget);
}

BTextView::~BTextView()
{
	// Leaving comes first, so that no append from the followed view reaches this one while it is
	// taken down.
	if (fFollowed)
		fFollowed->Leave(this);
	if (fFollowers)
		fFollowers->Gone();
	DisplayLock lock;  // no sync runs meanwhile
	std::lock_guard<std::mutex> guard(sDirtyMutex);
	sDirtyViews.erase(std::remove(sDirtyViews.begin(), sDirtyViews.end(), this), sDirtyViews.end());
}

void BTextView::SetText(const char* text)
{
	SetText(text, text != nullptr ? int32(std::strlen(text)) : 0);
}

void BTextView::SetText(const char* text, int32 length)
{
	// The flag spares a view without links the display lock. The lock is released again before the
	// write mutex is taken.
	if (fHasLinks.exchange(false)) {
		DisplayLock lock;
		fTextWidget->ClearLinks();
	}
	std::lock_guard<std::mutex> guard(fStore->writeMutex);
	fStore->Replace(text != nullptr ? text : "", text != nullptr ? size_t(std::max(length, 0)) : 0);
	// The end of what the store kept, which its limit can make shorter than the text passed in.
	fInsertionPoint = fStore->Bytes().Size();
	TextChanged(0);
	if (fFollowers)
		fFollowers->Replaced();
}

void BTextView::Insert(const char* text)
{
	Insert(text, text != nullptr ? int32(std::strlen(text)) : 0);
}

void BTextView::Insert(const char* text, int32 length)
{
	if (text == nullptr || length <= 0)
		return;
	std::lock_guard<std::mutex> guard(fStore->writeMutex);
	size_t at = std::min(fInsertionPoint, fStore->Bytes().Size());
	// Moves on by what Splice returns, not by `length`: from 10, a return of 5 gives 15.
	fInsertionPoint = at + fStore->Splice(at, at, text, size_t(length));
	TextChanged(at);
	if (fFollowers)
		fFollowers->Appended(text, size_t(length));
}

const char* BTextView::Text() const
{
	return fStore->Bytes().Data();
}

int32 BTextView::TextLength() const
{
	std::lock_guard<std::mutex> guard(fStore->writeMutex);
	return int32(fStore->Bytes().Size());
}

int32 BTextView::InsertionPoint() const
{
	std::lock_guard<std::mutex> guard(fStore->writeMutex);
	return int32(fInsertionPoint);
}

// With the write mutex held; the bytes before `unchangedPrefix` are as they were.
void BTextView::TextChanged(size_t unchangedPrefix)
{
	Accessibility::TextChanged(this, unchangedPrefix);
	if (fObserver)
		fObserver(fStore->Bytes().Data());
	// Only the change that finds the flag clear schedules a sync; later ones are taken in by the
	// sync already due.
	if (!fDirty.exchange(true))
		TextSync::Schedule(this, false);
}

void BTextView::SyncToDisplay()
{
	// Cleared before the bytes are read: a change arriving during TakeIn then marks the view
	// again, where clearing afterwards could lose it.
	fDirty.store(false);
	// TakeIn stopped at its time budget. If a writer has set the flag meanwhile, that writer
	// schedules the next sync, so the view is not listed twice.
	if (!fTextWidget->TakeIn() && !fDirty.exchange(true))
		TextSync::Schedule(this, true);
}

// The person typed: what they see becomes the text.
void BTextView::Edited(size_t from, size_t to, const std::string& bytes)
{
	std::lock_guard<std::mutex> guard(fStore->writeMutex);
	// The program's next Insert continues behind what was typed.
	fInsertionPoint = from + fStore->Splice(from, to, bytes.data(), bytes.size());
	TextChanged(from);
}

void BTextView::MakeEditable(bool editable)
{
	DisplayLock lock;
	fTextWidget->SetEditable(editable);
}

void BTextView::SetOpenInWindowMessage(BMessage* message)
{
	std::string source;
	{
		std::lock_guard<std::mutex> guard(fStore->writeMutex);
		if (!fFollowers)
			fFollowers = TextFollowers::Make(fStore);
		source = fFollowers->Name();
	}
	DisplayLock lock;
	// The view owns the message from here on; null takes the command away. The old message and the
	// function that points to it are replaced under one display lock, so the widget cannot call
	// the function in between.
	fOpenInWindow.reset(message);
	BMessage* posted = fOpenInWindow.get();
	if (posted == nullptr) {
		fTextWidget->openInWindow = nullptr;
		return;
	}
	fTextWidget->openInWindow = [posted, source] {
		// The source name goes into a copy, so the kept message does not gain another "source"
		// each time the command is chosen.
		BMessage copy(*posted);
		copy.AddString("source", source);
		if (be_app != nullptr)
			be_app->PostMessage(&copy);
	};
}

status_t BTextView::FollowText(const BMessage* message)
{
	const char* source = nullptr;
	if (message == nullptr || message->FindString("source", &source) != B_OK)
		return B_BAD_VALUE;
	std::shared_ptr<TextFollowers> followers = TextFollowers::Named(source);
	// A view must not follow itself: Follow holds the store's write mutex while it calls SetText,
	// which would lock the same mutex again. A refusal leaves the view with the source it had.
	if (!followers || followers == fFollowers || !followers->Follow(this))
		return B_BAD_VALUE;
	if (fFollowed)
		fFollowed->Leave(this);
	fFollowed = std::move(followers);
	return B_OK;
}

void BTextView::ShowScrollBars(int thickness)
{
	DisplayLock lock;
	fTextWidget->SetScrollBars(thickness);
	// A view that scrolls holds a document, which can be saved.
	std::shared_ptr<TextStore> store = fStore;
	// The function shares ownership of the store, so the store lives as long as the function does.
	if (thickness > 0)
		fTextWidget->save = [store, widget = fTextWidget] {
			ReplySaver::ChooseAndSave(store, widget->saveName);
		};
}

void BTextView::SetLimit(size_t bytes)
{
	std::lock_guard<std::mutex> guard(fStore->writeMutex);
	fStore->SetCapacity(bytes);
	// After a change of capacity no byte counts as unchanged, and insertion starts at the
	// beginning.
	fInsertionPoint = 0;
	TextChanged(0);
}

std::string KitTestAccess::ShownText(const BTextView* view)
{
	DisplayLock lock;
	return view->fTextWidget->ShownText();
}

std::vector<std::string> KitTestAccess::ContextItems(const BTextView* view)
{
	DisplayLock lock;
	std::vector<std::string> labels;
	for (const BTextView::MenuEntry& entry : view->fTextWidget->menuEntries)
		labels.push_back(entry.label);
	return labels;
}

void KitTestAccess::ChooseContextItem(BTextView* view, size_t index)
{
	DisplayLock lock;
	TextWidget* widget = view->fTextWidget;
	// An index past the end, a disabled entry or a widget without `post` does nothing.
	if (index < widget->menuEntries.size() && widget->menuEntries[index].enabled && widget->post)
		widget->post(BMessage(widget->menuEntries[index].what));
}

size_t KitTestAccess::ShownBytes(const BTextView* view)
{
	DisplayLock lock;
	return view->fTextWidget->TakenIn();
}

void KitTestAccess::SetTextObserver(BTextView* view, std::function<void(const char* text)> observer)
{
	std::lock_guard<std::mutex> guard(view->fStore->writeMutex);
	view->fObserver = std::move(observer);
}

void KitTestAccess::SetTextLimit(BTextView* view, size_t bytes)
{
	view->SetLimit(bytes);
}

size_t KitTestAccess::HeldTextBytes(const BTextView* view)
{
	size_t committed;
	{
		// The write mutex is released before the display lock is taken, so the two figures may
		// belong to slightly different moments.
		std::lock_guard<std::mutex> guard(view->fStore->writeMutex);
		committed = view->fStore->Bytes().Committed();
	}
	DisplayLock lock;
	return committed + view->fTextWidget->IndexBytes();
}

KitTestAccess::TextGrid KitTestAccess::Grid(const BTextView* view)
{
	DisplayLock lock;
	const TextWidget* widget = view->fTextWidget;
	return {widget->TextX(), widget->TextY(), widget->CellWidth(), widget->LineHeight(),
		widget->TopLine(), widget->PageLines(), widget->TextWidth()};
}
