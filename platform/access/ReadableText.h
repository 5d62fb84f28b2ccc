// A text as assistive technology reads it: UTF-8, its offsets in characters.
#pragma once

#include <cstddef>
#include <string>

class ReadableText {
public:
	virtual size_t CharCount() const = 0;
	// The characters [from, to) in UTF-8; both clamp to the text.
	virtual std::string Chars(size_t from, size_t to) const = 0;

protected:
	~ReadableText() = default;
};
