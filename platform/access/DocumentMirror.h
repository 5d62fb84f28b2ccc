// What assistive technology has been told of a text view, without a copy of its text:
// how far into the view's bytes it has been told, how many characters that shows as,
// and where every kStride-th character begins in the bytes. The text is read from the
// view when asked for, and only what is asked for is turned into UTF-8, as the view
// shows it (TextPresentation: a unit of bytes is one character, a control byte's mark
// two). Bytes the view has gained since are not read until they are told.
//
// Not safe for use from several threads; the reader may be called from any one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ReadableText.h"
#include "TextMirror.h"

struct TextUnit;

struct ViewBytes {
	std::string bytes;
	size_t total = 0;  // the view's length now
	uint64_t generation = 0;  // changes with every change but appending
};

class DocumentMirror final : public ReadableText {
public:
	// Reads up to `maximum` bytes of the view from `from`.
	using Reader = std::function<void(size_t from, size_t maximum, ViewBytes* read)>;
	explicit DocumentMirror(Reader reader) : fRead(std::move(reader)) {}

	size_t CharCount() const override { return fCount; }
	std::string Chars(size_t from, size_t to) const override;
	// The character that a byte of the view starts (a byte inside a unit lands before
	// the unit; past the bytes told, the end), and the byte where character `index` is
	// shown from.
	size_t CharOfByte(size_t byte) const;
	size_t ByteOfChar(size_t index) const;
	// Whether the view's bytes changed, other than by appending, since they were told.
	bool Outdated() const;

	// Tells what changed of the view, at most about `maximum` bytes of new text at a
	// time: from `unchangedPrefix` (0: the text was set anew, all of it is told again)
	// when that is before what was told, else from where the last telling stopped.
	// `more`: bytes are left to tell. Text removed is given when it is still in the view
	// (a tail whose showing more bytes decided), else left empty.
	TextChange Sync(size_t unchangedPrefix, size_t maximum, bool* more);
	// Takes all of the view's bytes over as they are now, telling nothing.
	void TakeOver();

private:
	static constexpr size_t kStride = 256;  // characters between two marks
	struct Mark {
		uint64_t byte : 63;  // where the unit that shows character k * kStride starts
		uint64_t late : 1;  // that character's place in its unit: 1, second of a control mark
	};
	class Walk;

	Walk WalkFrom(size_t index, size_t until, size_t* first) const;
	void Truncate(size_t byte, size_t count);
	void Add(const TextUnit& unit, size_t at);
	void AddPlain(size_t at, size_t length);  // bytes that are a character each
	size_t RestartBefore(size_t unchangedPrefix, size_t* count) const;
	// Takes over the bytes from `from` (the bytes told end there), up to about `maximum`
	// bytes of text appended to `text` (none without one); returns the view's length.
	size_t TakeFrom(size_t from, size_t maximum, std::string* text);

	Reader fRead;
	size_t fEnd = 0;  // bytes told
	size_t fStable = 0;  // of them, those whose showing no later byte can change
	size_t fCount = 0, fStableCount = 0;  // characters of each
	uint64_t fGeneration = 0;  // the view's when last told
	std::vector<Mark> fMarks;
};
