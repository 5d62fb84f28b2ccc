// How the bytes of a text view are shown. The view keeps its bytes exactly; only the
// drawing differs. The bytes are read as units, each drawn in whole cells of the
// fixed-pitch grid:
// - CR LF, a lone CR and LF end a line;
// - TAB moves to the next multiple of eight cells;
// - NUL and the other control bytes (and DEL) are drawn as visible marks of two cells,
//   in caret notation: NUL as "^@", ESC as "^[", DEL as "^?";
// - well-formed UTF-8 is its character: two cells for East Asian wide ones, none for
//   combining marks, one for the rest;
// - any other byte is drawn on its own as its Latin-1 character.
#pragma once

#include <cstddef>
#include <string>

struct TextUnit {
	enum Kind { Character, Control, LineEnd, Tab };
	Kind kind = Character;
	char32_t character = 0;  // a Character's; a Control's byte
	size_t bytes = 0;  // 0: undecided until more bytes arrive
};

constexpr size_t kTabCells = 8;

// The unit at `p`, of the `available` bytes there. With `final` false, a CR at the
// very end or a sequence cut off by the end is undecided (its bytes are 0), since the
// bytes that follow may change what it is.
TextUnit DecodeUnit(const unsigned char* p, size_t available, bool final);

// Cells a character takes: 0, 1 or 2.
size_t CellsOf(char32_t character);
// Cells a unit takes when it starts at `column` (line ends take none).
size_t CellsAt(const TextUnit& unit, size_t column);
// How a control byte is shown: "^@" for NUL.
std::string ControlMark(char32_t byte);

// The text as shown, in UTF-8, with every line end as LF (what Copy puts on the
// clipboard). `final`: no more bytes follow.
std::string Present(const char* bytes, size_t length, bool final = true);
// Appends how one unit is shown, as Present shows it; and how many characters that is.
void AppendShown(std::string* shown, const TextUnit& unit);
size_t ShownCharacters(const TextUnit& unit);

// Shown text as one line, as a status line reads: line ends as spaces, none at the end.
std::string OneLine(const std::string& shown);

void AppendUtf8(std::string* out, char32_t character);
