#include "AccessText.h"

#include "TextPresentation.h"

namespace {

// Appends how the unit at `at` is shown: a character as its UTF-8, anything else (line
// ends, tabs, control bytes, all ASCII) as it is. Returns the unit's length in bytes.
size_t AppendShown(const std::string& bytes, size_t at, std::string* shown)
{
	const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
	TextUnit unit = DecodeUnit(p + at, bytes.size() - at, true);
	if (unit.kind == TextUnit::Character)
		AppendUtf8(shown, unit.character);
	else
		shown->append(bytes, at, unit.bytes);
	return unit.bytes;
}

size_t MapOffset(const std::string& bytes, size_t offset, bool fromBytes)
{
	std::string shown;
	for (size_t at = 0; at < bytes.size();) {
		size_t shownAt = shown.size();
		size_t length = AppendShown(bytes, at, &shown);
		size_t shownLength = shown.size() - shownAt;
		size_t from = fromBytes ? at : shownAt, to = fromBytes ? shownAt : at;
		if (offset < from + (fromBytes ? length : shownLength))
			return length == shownLength ? to + (offset - from) : to;
		at += length;
	}
	return fromBytes ? shown.size() : bytes.size();
}

}  // namespace

std::string ShownUtf8(const std::string& bytes)
{
	std::string shown;
	for (size_t at = 0; at < bytes.size();)
		at += AppendShown(bytes, at, &shown);
	return shown;
}

size_t ShownOffsetOf(const std::string& bytes, size_t offset)
{
	return MapOffset(bytes, offset, true);
}

size_t ByteOffsetOf(const std::string& bytes, size_t shownOffset)
{
	return MapOffset(bytes, shownOffset, false);
}
