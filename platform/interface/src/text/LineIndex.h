// Where the lines of a text start and how many cells they take, for texts of any size
// and lines of any length. It keeps one checkpoint per 4 KiB of text and never a copy
// of the bytes, so finding a line, or the byte under a column of a long line, reads at
// most a few KiB. Bytes are taken in as they arrive, each once.
//
// The functions that read are given the text and how much of it to read (`end`);
// `final` says that no more bytes follow, so that an undecided tail (a CR that may meet
// its LF, a cut-off UTF-8 sequence) is read as it stands.
#pragma once

#include <cstddef>
#include <vector>

class LineIndex {
public:
	struct Position {
		size_t offset = 0;
		size_t line = 0;
		size_t column = 0;  // cells from the start of the line
	};

	void Reset();
	// Takes in the decided units of text[Indexed(), end).
	void Extend(const unsigned char* text, size_t end);

	size_t Indexed() const { return fIndexed; }
	size_t LineCount() const { return fLineEnds + 1; }
	size_t WidestLine() const { return fWidest; }
	size_t MemoryBytes() const { return fCheckpoints.capacity() * sizeof(Checkpoint); }

	// Where `line` starts; `end` when the text has fewer lines.
	size_t LineStart(const unsigned char* text, size_t end, bool final, size_t line) const;
	// The unit of `line` that covers `column`, or the line's end when it is shorter.
	Position Seek(const unsigned char* text, size_t end, bool final, size_t line,
		size_t column) const;
	// The line and column of the unit boundary at `offset`.
	Position Locate(const unsigned char* text, size_t end, bool final, size_t offset) const;
	// Where the line holding `offset` ends: the offset of its line end, or `end`.
	size_t LineEnd(const unsigned char* text, size_t end, bool final, size_t offset) const;

private:
	struct Checkpoint {
		size_t offset;  // the first unit starting at or after a 4 KiB boundary
		size_t lineEnds;  // line ends before it
		size_t column;
	};

	const Checkpoint& LastBefore(size_t line, size_t column) const;

	std::vector<Checkpoint> fCheckpoints;
	size_t fIndexed = 0;
	size_t fLineEnds = 0;
	size_t fColumn = 0;  // of the unit at fIndexed
	size_t fWidest = 0;
	size_t fNextBoundary = 0;
};
