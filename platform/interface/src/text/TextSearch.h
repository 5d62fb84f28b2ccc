// Finding a text in a view's bytes, as a find bar asks: byte offsets as Text() gives
// them, every place the needle starts (so "aa" is found twice in "aaa"). Letters are
// matched ignoring case unless the needle holds a capital letter; only ASCII letters
// have a case here, other bytes match themselves. Plain code; any thread.
#pragma once

#include <cstddef>
#include <string>

class TextSearch {
public:
	static constexpr size_t kNone = size_t(-1);

	explicit TextSearch(std::string needle = std::string());

	bool Empty() const { return fNeedle.empty(); }
	size_t Length() const { return fNeedle.size(); }
	bool IgnoresCase() const { return fIgnoreCase; }

	// The first match that starts at or after `from` and ends by `end`; kNone if none.
	size_t Next(const unsigned char* text, size_t end, size_t from) const;
	// The last match that starts before `before` and ends by `end`; kNone if none.
	size_t Previous(const unsigned char* text, size_t end, size_t before) const;
	// How many matches start in [from, to) and end by `end`.
	size_t Count(const unsigned char* text, size_t end, size_t from, size_t to) const;
	// Whether a match starts at `at` and ends by `end`.
	bool MatchesAt(const unsigned char* text, size_t end, size_t at) const;

private:
	std::string fNeedle;  // lower case when case is ignored
	bool fIgnoreCase;
};
