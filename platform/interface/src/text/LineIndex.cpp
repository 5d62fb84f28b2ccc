#include "LineIndex.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

#include "TextPresentation.h"

namespace {

constexpr size_t kBlockBytes = 4096;

// Reads units one by one from a known position, keeping its line and column.
class Walker {
public:
	Walker(const unsigned char* text, size_t end, bool final, LineIndex::Position from)
		: at(from), fText(text), fEnd(end), fFinal(final)
	{
	}

	// Decodes the unit at `at`; false at the end of what may be read.
	bool Next()
	{
		if (at.offset >= fEnd)
			return false;
		unit = DecodeUnit(fText + at.offset, fEnd - at.offset, fFinal);
		return unit.bytes > 0;
	}

	void Advance()
	{
		if (unit.kind == TextUnit::LineEnd) {
			at.line++;
			at.column = 0;
		} else {
			at.column += CellsAt(unit, at.column);
		}
		at.offset += unit.bytes;
	}

	LineIndex::Position at;
	TextUnit unit;

private:
	const unsigned char* fText;
	size_t fEnd;
	bool fFinal;
};

// The common characters past ASCII without decoding them in full: two-byte UTF-8
// below the combining marks, and bytes that start no sequence here, which are
// Latin-1. Adds their cells to `column`; 0 for any other unit.
size_t QuickCharacter(const unsigned char* p, size_t available, size_t* column)
{
	unsigned char c = p[0];
	if (c < 0x80 || available < 2)
		return 0;
	bool continued = (p[1] & 0xC0) == 0x80;
	if (c >= 0xC2 && c <= 0xCB && continued) {  // up to U+02FF
		*column += 1;
		return 2;
	}
	if (c < 0xC2 || !continued) {  // can start no sequence, or starts none here
		*column += 1;
		return 1;
	}
	return 0;
}

// Skips printable ASCII (0x20 to 0x7E) from `at`, eight bytes at a time while whole
// words of it come: a byte below 0x20 borrows into its top bit when 0x20 is taken
// from it, and one above 0x7E reaches its top bit when 1 is added.
size_t SkipPrintable(const unsigned char* text, size_t at, size_t stop)
{
	constexpr uint64_t kOnes = 0x0101010101010101, kTops = 0x8080808080808080;
	if (at < stop && (text[at] < 0x20 || text[at] >= 0x7F))
		return at;  // text of other characters: no word to try
	for (uint64_t word; at + 8 <= stop; at += 8) {
		std::memcpy(&word, text + at, 8);
		if ((((word - 0x20 * kOnes) & ~word) | ((word + kOnes) | word)) & kTops)
			break;
	}
	while (at < stop && text[at] >= 0x20 && text[at] < 0x7F)
		at++;
	return at;
}

}  // namespace

void LineIndex::Reset()
{
	*this = LineIndex();
}

void LineIndex::Extend(const unsigned char* text, size_t end)
{
	size_t at = fIndexed;
	while (at < end) {
		if (at >= fNextBoundary) {
			fCheckpoints.push_back({at, fLineEnds, fColumn});
			fNextBoundary = (at / kBlockBytes + 1) * kBlockBytes;
		}
		// Plain printable ASCII, the bulk of most replies, one cell a byte.
		size_t stop = std::min(end, fNextBoundary);
		size_t from = at;
		at = SkipPrintable(text, at, stop);
		fColumn += at - from;
		if (at == stop)
			continue;
		if (size_t bytes = QuickCharacter(text + at, end - at, &fColumn)) {
			at += bytes;
			continue;
		}
		TextUnit unit = DecodeUnit(text + at, end - at, false);
		if (unit.bytes == 0)
			break;
		if (unit.kind == TextUnit::LineEnd) {
			fWidest = std::max(fWidest, fColumn);
			fLineEnds++;
			fColumn = 0;
		} else {
			fColumn += CellsAt(unit, fColumn);
		}
		at += unit.bytes;
	}
	fIndexed = at;
	fWidest = std::max(fWidest, fColumn);
}

const LineIndex::Checkpoint& LineIndex::LastBefore(size_t line, size_t column) const
{
	static const Checkpoint kStart = {0, 0, 0};
	auto after =
		std::upper_bound(fCheckpoints.begin(), fCheckpoints.end(), std::make_pair(line, column),
			[](const std::pair<size_t, size_t>& value, const Checkpoint& checkpoint) {
				return value < std::make_pair(checkpoint.lineEnds, checkpoint.column);
			});
	return after == fCheckpoints.begin() ? kStart : *(after - 1);
}

size_t LineIndex::LineStart(const unsigned char* text, size_t end, bool final, size_t line) const
{
	if (line == 0)
		return 0;
	const Checkpoint& from = LastBefore(line - 1, std::numeric_limits<size_t>::max());
	Walker walker(text, end, final, {from.offset, from.lineEnds, from.column});
	while (walker.Next()) {
		walker.Advance();
		if (walker.at.line == line)
			return walker.at.offset;
	}
	return walker.at.offset;
}

LineIndex::Position LineIndex::Seek(const unsigned char* text, size_t end, bool final, size_t line,
	size_t column) const
{
	const Checkpoint& checkpoint = LastBefore(line, column);
	Position from = {checkpoint.offset, checkpoint.lineEnds, checkpoint.column};
	if (checkpoint.lineEnds < line)
		from = {LineStart(text, end, final, line), line, 0};
	Walker walker(text, end, final, from);
	while (walker.Next()) {
		if (walker.unit.kind == TextUnit::LineEnd
			|| walker.at.column + CellsAt(walker.unit, walker.at.column) > column)
			break;
		walker.Advance();
	}
	return walker.at;
}

LineIndex::Position LineIndex::Locate(const unsigned char* text, size_t end, bool final,
	size_t offset) const
{
	auto after = std::upper_bound(fCheckpoints.begin(), fCheckpoints.end(), offset,
		[](size_t value, const Checkpoint& checkpoint) { return value < checkpoint.offset; });
	Position from;
	if (after != fCheckpoints.begin())
		from = {(after - 1)->offset, (after - 1)->lineEnds, (after - 1)->column};
	Walker walker(text, end, final, from);
	while (walker.at.offset < offset && walker.Next())
		walker.Advance();
	return walker.at;
}

size_t LineIndex::LineEnd(const unsigned char* text, size_t end, bool final, size_t offset) const
{
	Walker walker(text, end, final, Locate(text, end, final, offset));
	while (walker.Next() && walker.unit.kind != TextUnit::LineEnd)
		walker.Advance();
	return walker.at.offset;
}
