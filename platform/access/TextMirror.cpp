/*
 * Keeps a UTF-8 string with the byte offset of every 256th character, so that converting between
 * byte and character offsets starts at the nearest mark before the place instead of at the start
 * of the text. Replace skips what both tails share, then cuts with Truncate and grows with Append;
 * those two keep string, count and marks in step.
 */
#include "TextMirror.h"

#include <algorithm>

namespace {

bool IsLead(char c)
{
	return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
}

size_t CountChars(std::string_view text, size_t from, size_t to)
{
	size_t count = 0;
	for (size_t i = from; i < to; i++)
		count += IsLead(text[i]) ? 1 : 0;
	return count;
}

}  // namespace

size_t TextMirror::ByteOfChar(size_t index) const
{
	if (index >= fCharCount)
		return fText.size();
	size_t byte = fMarks[index / kStride];
	for (size_t left = index % kStride; left > 0; left--) {
		do
			byte++;
		while (byte < fText.size() && !IsLead(fText[byte]));
	}
	return byte;
}

size_t TextMirror::CharOfByte(size_t byte) const
{
	byte = std::min(byte, fText.size());
	// The last mark at or before the byte: with marks 0 and 300, byte 310 starts at 256 and adds
	// the characters that begin in [300, 310).
	auto mark = std::upper_bound(fMarks.begin(), fMarks.end(), byte);
	if (mark == fMarks.begin())
		return 0;
	size_t index = size_t(mark - fMarks.begin()) - 1;
	return index * kStride + CountChars(fText, fMarks[index], byte);
}

std::string TextMirror::Chars(size_t from, size_t to) const
{
	size_t begin = ByteOfChar(from);
	return fText.substr(begin, std::max(ByteOfChar(to), begin) - begin);
}

void TextMirror::Truncate(size_t byte)
{
	size_t chars = CharOfByte(byte);
	fText.resize(byte);
	fCharCount = chars;
	// Rounds up: 256 characters keep one mark, 257 keep two.
	fMarks.resize((chars + kStride - 1) / kStride);
}

void TextMirror::Append(const std::string& text)
{
	size_t base = fText.size();
	fText += text;
	for (size_t i = 0; i < text.size(); i++) {
		if (!IsLead(text[i]))
			continue;
		if (fCharCount % kStride == 0)
			fMarks.push_back(base + i);
		fCharCount++;
	}
}

TextChange TextMirror::Replace(size_t from, const std::string& tail, bool whole)
{
	from = std::min(from, fText.size());
	// What the old and the new tail share stays, cut back to a character boundary.
	size_t same = 0, oldLength = fText.size() - from;
	while (!whole && same < oldLength && same < tail.size() && fText[from + same] == tail[same])
		same++;
	// "é" (C3 A9) becoming "è" (C3 A8) shares one byte, so this backs to 0 and the whole character
	// is replaced.
	while (same > 0
		&& ((same < oldLength && !IsLead(fText[from + same]))
			|| (same < tail.size() && !IsLead(tail[same]))))
		same--;
	size_t at = from + same;

	TextChange change;
	change.offset = CharOfByte(at);
	change.removed = fText.substr(at);
	// Still the old count here; Append makes it the new one.
	change.removedChars = fCharCount - change.offset;
	change.inserted = tail.substr(same);
	Truncate(at);
	Append(change.inserted);
	change.insertedChars = fCharCount - change.offset;
	return change;
}
