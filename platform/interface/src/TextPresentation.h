// How the bytes of a text view are shown. The view keeps its bytes exactly; only the
// drawing differs: CR before LF is a plain line end, a lone CR is a line end, NUL is
// not drawn, and bytes that are not valid UTF-8 are drawn one by one as Latin-1.
#pragma once

#include <cstddef>
#include <string>

struct Presentation {
	std::string text;         // UTF-8 for the display
	size_t stableBytes = 0;   // leading input bytes whose presentation more input can't change
	size_t stableLength = 0;  // length of their presentation within `text`
};

Presentation Present(const char* bytes, size_t length);
