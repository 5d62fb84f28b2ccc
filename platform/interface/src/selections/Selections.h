// The X selections, the clipboard and the primary selection, read and served by the kit
// itself. FLTK 1.3 answers a request in one X request, so a text longer than the
// server's largest request never arrives, and its reading of a large paste crashes;
// the kit speaks ICCCM instead: TARGETS, TIMESTAMP, UTF8_STRING, STRING (Latin-1) and
// TEXT, with INCR transfers both ways, chunk by chunk as the events come.
//
// - Display thread only, with the display lock held (widgets call it from their
//   handlers). Nothing here waits for another program: a transfer goes on as its
//   events arrive, and one that makes no progress for the time-out is given up.
// - `clipboard` is 1 for the clipboard, 0 for the primary selection, as in FLTK.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace Selections {

// Offers the text (UTF-8) as the selection until another program takes it.
void Copy(int clipboard, std::string text);

// Asks for the selection's text, as UTF-8. `arrived` runs later (or at once, when the
// kit holds the selection itself) with the whole text, unless there is none. A text of
// more than `limit` bytes, or an owner that stops answering, is refused with an alert
// that says why, and `arrived` is not called.
void Paste(int clipboard, size_t limit, std::function<void(std::string)> arrived);

// Which selection a one-line field's event asks to paste: 1 the clipboard (Ctrl+V,
// Shift+Insert), 0 the primary selection (the middle button's release), -1 none.
int PasteAsked(int event);

// Says, in an alert, that a text of `size` bytes is more than a field takes at once.
// `where` names where it came from ("The clipboard").
void RefuseTooLarge(const std::string& where, size_t size, bool atLeast, size_t limit);

}  // namespace Selections
