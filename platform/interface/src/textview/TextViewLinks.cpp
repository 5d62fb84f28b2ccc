// A text view's links, its context menu's entries of the program's own and the name it
// proposes for a save: the view's side, each under the display lock on its widget.
#include <algorithm>

#include "Display.h"
#include "TextView.h"
#include "TextWidget.h"

void BTextView::AddLink(int32 start, int32 finish, const BMessage* message)
{
	if (message == nullptr || start < 0 || finish <= start)
		return;
	DisplayLock lock;
	fHasLinks = true;
	fTextWidget->AddLink(size_t(start), size_t(finish), *message);
}

void BTextView::SetMenuEntries(const std::vector<MenuEntry>& entries)
{
	DisplayLock lock;
	fTextWidget->menuEntries = entries;
}

void BTextView::SetSaveName(const char* name)
{
	DisplayLock lock;
	fTextWidget->saveName = name != nullptr ? name : "";
}
