// The module's copy of a text as assistive technology reads it: UTF-8, with offsets in
// characters, as ATK counts them. Kept up to date by replacing a tail, so that a long
// reply arriving in pieces is never copied again as a whole.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct TextChange {
	size_t offset = 0;  // characters
	size_t removedChars = 0;
	std::string removed;
	size_t insertedChars = 0;
	std::string inserted;
};

class TextMirror {
public:
	const std::string& Text() const { return fText; }
	size_t CharCount() const { return fCharCount; }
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
