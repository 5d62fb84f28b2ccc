// What standard output writes when it is a terminal: the bytes as the reply view shows
// them, so that nothing a server sends acts on the terminal (sets its title, clears
// it, writes the clipboard).
// - TAB, LF and CR, and well-formed UTF-8 other than C1, are written as they are;
// - the other control bytes and DEL in caret notation, as the view draws them: NUL
//   "^@", ESC "^[", DEL "^?";
// - C1 controls (U+0080 to U+009F, as UTF-8 or as a raw byte) as "M-" and the caret
//   form of the control 0x80 below: CSI (0x9B) as "M-^[";
// - any other byte that is not part of well-formed UTF-8 as its Latin-1 character, in
//   UTF-8, as the view draws it.
// So the terminal gets only well-formed UTF-8 without control characters but TAB, LF
// and CR. Not thread-safe: its user serialises the calls.
#pragma once

#include <cstddef>
#include <string>

class TerminalText {
public:
	// Appends the terminal form of `bytes` to `out`. A UTF-8 character cut off at the
	// end is kept back until the bytes that follow say what it is.
	void Append(const char* bytes, size_t length, std::string* out);
	// Appends what was kept back, as though nothing followed.
	void Flush(std::string* out);

private:
	std::string fKept;
};
