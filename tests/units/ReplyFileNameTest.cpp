// The name a save proposes, for queries as people type them and as they should not.
#include <gtest/gtest.h>

#include "lookup/ReplyFileName.h"

namespace {

struct NameCase {
	const char* name;
	std::string query;
	std::string file;
};

TEST(ReplyFileName, IsAPlainNameMadeFromTheQuery)
{
	const NameCase cases[] = {
		{"domain", "google.com", "google.com.txt"},
		{"address", "128.79.0.0", "128.79.0.0.txt"},
		{"prefix", "2001:db8::/32", "2001:db8::_32.txt"},
		{"path", "../../etc/passwd", "_.._etc_passwd.txt"},
		{"leading dots", "..hidden", "hidden.txt"},
		{"spaces around", "  a b  ", "a b.txt"},
		{"control characters", "a\tb\nc\x7f", "a_b_c_.txt"},
		{"backslash", "a\\b", "a_b.txt"},
		{"empty", "", "reply.txt"},
		{"only dots", "...", "reply.txt"},
		{"UTF-8",
			"b\xC3\xBC"
			"cher.de",
			"b\xC3\xBC"
			"cher.de.txt"},
	};
	for (const NameCase& c : cases)
		EXPECT_EQ(ReplyFileName(c.query), c.file) << c.name;
}

TEST(ReplyFileName, ALongQueryIsCutNeverInsideACharacter)
{
	std::string query = "a";
	for (int i = 0; i < 200; i++)
		query += "\xC3\xBC";  // two bytes each
	std::string file = ReplyFileName(query);
	EXPECT_LE(file.size(), kLongestReplyFileName);
	ASSERT_GE(file.size(), 5u);
	EXPECT_EQ(file.substr(file.size() - 4), ".txt");
	// What stands before ".txt" is whole characters.
	EXPECT_EQ((file.size() - 4 - 1) % 2, 0u);
}

}  // namespace
