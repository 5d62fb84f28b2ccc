// Finding text in a view's bytes: plain code, no display.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TextSearch.h"

namespace {

const unsigned char* Bytes(const std::string& text)
{
	return reinterpret_cast<const unsigned char*>(text.data());
}

// Every match, first to last, by stepping forward from the start.
std::vector<size_t> Forward(const TextSearch& search, const std::string& text)
{
	std::vector<size_t> found;
	for (size_t at = search.Next(Bytes(text), text.size(), 0); at != TextSearch::kNone;
		 at = search.Next(Bytes(text), text.size(), at + 1))
		found.push_back(at);
	return found;
}

std::vector<size_t> Backward(const TextSearch& search, const std::string& text)
{
	std::vector<size_t> found;
	for (size_t at = search.Previous(Bytes(text), text.size(), text.size());
		 at != TextSearch::kNone; at = search.Previous(Bytes(text), text.size(), at))
		found.insert(found.begin(), at);
	return found;
}

struct SearchCase {
	const char* name;
	std::string needle;
	std::string text;
	std::vector<size_t> matches;
};

}  // namespace

TEST(TextSearch, FindsEveryMatchBothWaysAndCountsThem)
{
	const SearchCase cases[] = {
		{"lower case finds any case", "whois", "WHOIS whois Whois wHoIs", {0, 6, 12, 18}},
		{"a capital asks for that case", "Whois", "WHOIS whois Whois", {12}},
		{"a capital later in the needle", "whoIS", "whois WHOIS whoIS", {12}},
		{"overlapping matches", "aa", "aaaa", {0, 1, 2}},
		{"at the very start and end", "ab", "ab-ab", {0, 3}},
		{"no match", "xyz", "the whole text", {}},
		{"needle longer than text", "longer", "long", {}},
		{"first byte common, rest not", "eex", "eeeeeeex eex", {5, 9}},
		{"non-ASCII matches only itself", "\xC3\xA9t\xC3\xA9",
			"\xC3\x89T\xC3\x89 \xC3\xA9t\xC3\xA9", {6}},
		{"bytes that are not UTF-8", "\xff\x00", std::string("a\xff\x00\xff\x00", 5), {1, 3}},
		{"digits and dots have no case", "192.0.2", "net 192.0.2.0 - 192.0.2.255", {4, 16}},
		{"a line end in the text", "line\r\nnext", "line\r\nnext line\nnext", {0}},
	};
	for (const SearchCase& c : cases) {
		SCOPED_TRACE(c.name);
		TextSearch search(c.needle);
		EXPECT_EQ(Forward(search, c.text), c.matches);
		EXPECT_EQ(Backward(search, c.text), c.matches);
		EXPECT_EQ(search.Count(Bytes(c.text), c.text.size(), 0, c.text.size()), c.matches.size());
	}
}

TEST(TextSearch, AnEmptyNeedleFindsNothing)
{
	TextSearch search("");
	std::string text = "anything";
	EXPECT_TRUE(search.Empty());
	EXPECT_EQ(search.Next(Bytes(text), text.size(), 0), TextSearch::kNone);
	EXPECT_EQ(search.Previous(Bytes(text), text.size(), text.size()), TextSearch::kNone);
	EXPECT_EQ(search.Count(Bytes(text), text.size(), 0, text.size()), 0u);
}

// A reply counted slice by slice, as it arrives, gives the count of the whole: a match
// across two slices is counted once, by the slice it starts in.
TEST(TextSearch, CountsOfSlicesAddUpToTheWhole)
{
	std::string text;
	for (int i = 0; i < 500; i++)
		text += "domain: example" + std::to_string(i) + ".test\n";
	TextSearch search("example");
	size_t whole = search.Count(Bytes(text), text.size(), 0, text.size());
	ASSERT_EQ(whole, 500u);
	for (size_t slice : {1u, 3u, 7u, 64u, 1000u}) {
		SCOPED_TRACE("slices of " + std::to_string(slice));
		size_t sum = 0;
		for (size_t from = 0; from < text.size(); from += slice)
			sum +=
				search.Count(Bytes(text), text.size(), from, std::min(text.size(), from + slice));
		EXPECT_EQ(sum, whole);
	}
}

// Searching never reads past the end it is given: a streaming reply's bytes beyond
// what the display took in may be anything.
TEST(TextSearch, ReadsNothingPastTheEndGiven)
{
	std::string text = "abc abc ab";
	TextSearch search("abc");
	EXPECT_EQ(search.Next(Bytes(text), 9, 5), TextSearch::kNone);  // "abc" at 8 ends at 11
	EXPECT_EQ(search.Previous(Bytes(text), 6, 6), 0u);
	EXPECT_EQ(search.Count(Bytes(text), 6, 0, 6), 1u);
	EXPECT_FALSE(search.MatchesAt(Bytes(text), 10, 8));
}
