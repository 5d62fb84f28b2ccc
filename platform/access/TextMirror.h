// The module's copy of a short text (a field's, a status line's, a label's) as
// assistive technology reads it: UTF-8, with offsets in characters, as ATK counts them.
// Kept up to date by replacing a tail. Text views are not copied (DocumentMirror).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "ReadableText.h"

struct TextChange {
	size_t offset = 0;  // characters
	size_t removedChars = 0;
	std::string removed;
	size_t insertedChars = 0;
	std::string inserted;
};

class TextMirror final : public ReadableText {
public:
	std::string_view Text() const { return fText; }
	size_t CharCount() const override { return fCharCount; }
	std::string Chars(size_t from, size_t to) const override;
	// Byte offset of a character (the end for one past the last), and back; both clamp.
	size_t ByteOfChar(size_t index) const;
	size_t CharOfByte(size_t byte) const;
	// Makes the text from byte `from` on (a character boundary) `tail`, and says what
	// changed: only what differs from the old tail counts, unless `whole` says that all of
	// the old tail went (text set anew, even to what it was).
	TextChange Replace(size_t from, const std::string& tail, bool whole = false);

private:
	static constexpr size_t kStride = 256;  // characters between two marks

	void Truncate(size_t byte);
	void Append(const std::string& text);

	std::string fText;
	size_t fCharCount = 0;
	std::vector<size_t> fMarks;  // byte offset of every kStride-th character
};
