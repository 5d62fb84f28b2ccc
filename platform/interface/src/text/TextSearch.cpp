/*
 * Searches bytes for a needle, forwards, backwards or counting. The constructor settles whether
 * case matters and folds the needle once. Next then uses memmem for exact matching; otherwise it
 * jumps between places that hold the needle's first byte in either case and lets MatchesAt check
 * the rest. Previous does the same from the back, and Count repeats Next.
 */
#include "TextSearch.h"

#include <algorithm>
#include <cstring>

namespace {

unsigned char Lower(unsigned char c)
{
	return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

unsigned char Upper(unsigned char c)
{
	return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - ('a' - 'A')) : c;
}

bool HasCapital(const std::string& text)
{
	return std::any_of(text.begin(), text.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

// The first place in [from, to) that holds `a` or `b`; `to` if none. memchr is far
// quicker than a loop, so each byte is looked for on its own.
const unsigned char* FirstOf(const unsigned char* from, const unsigned char* to, unsigned char a,
	unsigned char b)
{
	size_t length = size_t(to - from);
	auto* first = static_cast<const unsigned char*>(std::memchr(from, a, length));
	if (a == b)
		return first != nullptr ? first : to;
	// The second search stops where the first one hit, so anything it finds lies earlier and wins.
	// In "xbya", `a` is at 3 and `b` then turns up at 1.
	size_t shorter = first != nullptr ? size_t(first - from) : length;
	auto* second = static_cast<const unsigned char*>(std::memchr(from, b, shorter));
	return second != nullptr ? second : first != nullptr ? first : to;
}

// Mirrors FirstOf, but returns null when neither byte is there. The second search covers only what
// follows the first hit.
const unsigned char* LastOf(const unsigned char* from, const unsigned char* to, unsigned char a,
	unsigned char b)
{
	auto* last = static_cast<const unsigned char*>(memrchr(from, a, size_t(to - from)));
	if (a == b)
		return last;
	const unsigned char* start = last != nullptr ? last + 1 : from;
	auto* second = static_cast<const unsigned char*>(memrchr(start, b, size_t(to - start)));
	return second != nullptr ? second : last;
}

}  // namespace

// fIgnoreCase is worked out from fNeedle, so fNeedle must stay declared before it in the class.
TextSearch::TextSearch(std::string needle)
	: fNeedle(std::move(needle)), fIgnoreCase(!HasCapital(fNeedle))
{
	if (fIgnoreCase)
		std::transform(fNeedle.begin(), fNeedle.end(), fNeedle.begin(),
			[](char c) { return char(Lower(static_cast<unsigned char>(c))); });
}

bool TextSearch::MatchesAt(const unsigned char* text, size_t end, size_t at) const
{
	size_t length = fNeedle.size();
	// The order matters: `at > end` is ruled out before the unsigned subtraction could wrap
	// around.
	if (length == 0 || at > end || end - at < length)
		return false;
	const auto* needle = reinterpret_cast<const unsigned char*>(fNeedle.data());
	if (!fIgnoreCase)
		return std::memcmp(text + at, needle, length) == 0;
	for (size_t i = 0; i < length; i++) {
		if (Lower(text[at + i]) != needle[i])
			return false;
	}
	return true;
}

size_t TextSearch::Next(const unsigned char* text, size_t end, size_t from) const
{
	size_t length = fNeedle.size();
	if (length == 0 || end < length || from > end - length)
		return kNone;
	if (!fIgnoreCase) {
		const void* found = memmem(text + from, end - from, fNeedle.data(), length);
		return found != nullptr ? size_t(static_cast<const unsigned char*>(found) - text) : kNone;
	}
	auto first = static_cast<unsigned char>(fNeedle[0]);
	// With `end` 10 and three needle bytes, starts run from 0 to 7 and `stop` is at 8.
	const unsigned char* stop = text + (end - length) + 1;  // past the last start
	for (const unsigned char* at = text + from; at < stop; at++) {
		at = FirstOf(at, stop, first, Upper(first));
		if (at == stop)
			break;
		if (MatchesAt(text, end, size_t(at - text)))
			return size_t(at - text);
	}
	return kNone;
}

size_t TextSearch::Previous(const unsigned char* text, size_t end, size_t before) const
{
	size_t length = fNeedle.size();
	if (length == 0 || end < length || before == 0)
		return kNone;
	auto first = static_cast<unsigned char>(fNeedle[0]);
	unsigned char other = fIgnoreCase ? Upper(first) : first;
	// Starts lie in [0, before), and no later than end - length.
	const unsigned char* stop = text + std::min(before, end - length + 1);
	while (stop > text) {
		const unsigned char* at = LastOf(text, stop, first, other);
		if (at == nullptr)
			break;
		if (MatchesAt(text, end, size_t(at - text)))
			return size_t(at - text);
		// Leaves out the start that just failed, so the range shrinks on each turn and the loop
		// ends.
		stop = at;
	}
	return kNone;
}

// Matches are counted by where they start, so adjoining slices such as [0, 10) and [10, 20) add up
// without counting one twice.
size_t TextSearch::Count(const unsigned char* text, size_t end, size_t from, size_t to) const
{
	if (to <= from || fNeedle.empty())
		return 0;
	// A match starting before `to` ends by this; reading no further keeps a count of a
	// slice to the slice.
	size_t limit = std::min(end, to + fNeedle.size() - 1);
	size_t count = 0;
	// Moves on by one byte, not by the needle's length, so that overlapping matches count.
	for (size_t at = Next(text, limit, from); at != kNone; at = Next(text, limit, at + 1))
		count++;
	return count;
}
