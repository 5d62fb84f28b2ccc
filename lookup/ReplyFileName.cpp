/*
 * Builds the name in a fixed order: replace, trim, cut, trim again, and fall back to "reply"
 * before the extension goes on.
 */
#include "ReplyFileName.h"

namespace {

constexpr const char* kExtension = ".txt";

bool IsUnsafe(unsigned char c)
{
	return c < 0x20 || c == 0x7f || c == '/' || c == '\\';
}

// Cut to at most `length` bytes, never inside a UTF-8 character.
void CutTo(std::string& name, size_t length)
{
	if (name.size() <= length)
		return;
	// name[length] is the first byte dropped: while it continues a character, the cut moves back
	// to that character's start.
	while (length > 0 && (static_cast<unsigned char>(name[length]) & 0xC0) == 0x80)
		length--;
	name.resize(length);
}

void TrimEnds(std::string& name)
{
	size_t start = name.find_first_not_of(" .");
	name.erase(0, start == std::string::npos ? name.size() : start);
	size_t end = name.find_last_not_of(' ');
	name.erase(end == std::string::npos ? 0 : end + 1);
}

}  // namespace

std::string ReplyFileName(const std::string& query)
{
	std::string name;
	for (char c : query)
		name += IsUnsafe(static_cast<unsigned char>(c)) ? '_' : c;
	TrimEnds(name);
	CutTo(name, kLongestReplyFileName - std::char_traits<char>::length(kExtension));
	// The cut at 128 - 4 = 124 bytes can leave a space at the end.
	TrimEnds(name);
	if (name.empty())
		name = "reply";
	return name + kExtension;
}
