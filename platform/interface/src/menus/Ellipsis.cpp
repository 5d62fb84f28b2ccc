#include "Ellipsis.h"

#include <vector>

namespace {

const char* const kEllipsis = "\xE2\x80\xA6";  // U+2026

// Where each character begins, and the text's end.
std::vector<size_t> CharacterStarts(const std::string& text)
{
	std::vector<size_t> starts;
	for (size_t i = 0; i < text.size(); i++) {
		if (i == 0 || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
			starts.push_back(i);
	}
	starts.push_back(text.size());
	return starts;
}

}  // namespace

std::string MiddleEllipsis(const std::string& text, double width,
	const std::function<double(const std::string&)>& widthOf)
{
	if (text.empty() || widthOf(text) <= width)
		return text;
	std::vector<size_t> starts = CharacterStarts(text);
	size_t count = starts.size() - 1;
	// Keeps `kept` characters: the larger half from the start, the rest from the end.
	auto shortened = [&](size_t kept) {
		size_t head = (kept + 1) / 2, tail = kept / 2;
		return text.substr(0, starts[head]) + kEllipsis + text.substr(starts[count - tail]);
	};
	size_t low = 0, high = count - 1;
	while (low < high) {
		size_t middle = (low + high + 1) / 2;
		if (widthOf(shortened(middle)) <= width)
			low = middle;
		else
			high = middle - 1;
	}
	return shortened(low);
}
