// A text view's context menu, on the kit's pop-up: the view's own items (Copy, Select
// All, Save Reply As…, Open in Window), then, below a divider, the program's entries as
// they stood when it opened.
#include "TextWidget.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>

#include <functional>
#include <utility>

#include "PopUpMenu.h"

void TextWidget::ShowMenu(int x, int y)
{
	Fl_Window* shown = window();
	if (fMenu != nullptr || shown == nullptr)
		return;
	// Each row's item is its index, which picks its action.
	std::vector<PopUpList::Row> rows;
	std::vector<std::function<void()>> actions;
	auto add = [&](std::string label, std::string shortcut, bool enabled,
				   std::function<void()> action) {
		rows.push_back(
			{std::move(label), int32(rows.size()), false, false, std::move(shortcut), enabled});
		actions.push_back(std::move(action));
	};
	add("Copy", "Ctrl+C", fAnchor != fCaret, [this] { CopySelection(1); });
	add("Select All", "Ctrl+A", true, [this] { SelectAll(); });
	if (save)
		add("Save Reply As\xE2\x80\xA6", "Ctrl+S", true, [this] { Save(); });
	if (openInWindow)
		add("Open in Window", "Ctrl+N", true, [this] { OpenInWindow(); });
	if (!menuEntries.empty()) {
		rows.push_back({"", int32(rows.size()), true, false});
		actions.push_back(nullptr);
	}
	for (const BTextView::MenuEntry& entry : menuEntries)
		add(entry.label, "", entry.enabled, [this, what = entry.what] { PostEntry(what); });
	// The menu is abandoned with the widget, so a choice always finds it.
	fMenu = PopUpMenu::OpenAt(std::move(rows), shown->x_root() + x, shown->y_root() + y,
		[this, actions = std::move(actions)](int32 item) {
			fMenu = nullptr;
			if (item >= 0 && size_t(item) < actions.size() && actions[size_t(item)])
				actions[size_t(item)]();
		});
}

// Below the caret where it is in view, else at the text's corner.
void TextWidget::ShowMenuAtCaret()
{
	int x = TextX(), y = TextY();
	{
		auto reading = fStore->LockForReading();
		TextStore::Snapshot text = fStore->Read();
		if (text.generation == fGeneration) {
			LineIndex::Position at = fIndex.Locate(text.bytes, fTakenIn, true, fCaret);
			if (at.line >= fTop && at.line - fTop < ShownRows() && at.column >= fLeft
				&& at.column - fLeft <= ShownColumns()) {
				x += int(at.column - fLeft) * fCellWidth;
				y += int(at.line - fTop + 1) * fLineHeight;
			}
		}
	}
	ShowMenu(x, y);
}

void TextWidget::CloseMenu()
{
	if (fMenu != nullptr)
		fMenu->Abandon();
	fMenu = nullptr;
}

void TextWidget::PostEntry(uint32 what) const
{
	if (post)
		post(BMessage(what));
}
