// What the kit hands assistive technology must be UTF-8 (the bus refuses anything
// else), but the kit's strings are bytes. These read them as the text views draw them:
// well-formed UTF-8 as it is, every other byte as its Latin-1 character; and map byte
// offsets (a caret, a selection) between the bytes and that UTF-8.
#pragma once

#include <cstddef>
#include <string>

std::string ShownUtf8(const std::string& bytes);

// The offset in ShownUtf8(bytes) of byte `offset` of `bytes`, and back. An offset inside
// a character whose showing is longer or shorter than its bytes lands before it; an
// offset past the end is the end.
size_t ShownOffsetOf(const std::string& bytes, size_t offset);
size_t ByteOffsetOf(const std::string& bytes, size_t shownOffset);
