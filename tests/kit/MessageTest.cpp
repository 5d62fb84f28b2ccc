/*
 * Checks BMessage as a store of strings under names: several values to a name, the errors for
 * missing ones, independent copies and the printed dump. ToString() serves as a fingerprint, since
 * comparing two dumps compares code, names, order and values at once. MessageDump holds
 * PrintToStream() to the exact text in a table of cases. The later tests copy, assign, move and
 * drop messages, also on several threads, and check that the remaining ones still read the same.
 */
#include <Message.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "KitTestSupport.h"

TEST(Message, FindsEveryValueAddedUnderAName)
{
	BMessage message(17000);
	message.AddString("AddServer", "whois.example.net");
	message.AddString("AddServer", "second");
	EXPECT_STREQ(message.FindString("AddServer"), "whois.example.net");
	EXPECT_STREQ(message.FindString("AddServer", 1), "second");
	const char* text = nullptr;
	EXPECT_EQ(message.FindString("AddServer", 1, &text), B_OK);
	EXPECT_STREQ(text, "second");
}

// Short texts live inside the fields, which move as fields and values are added.
TEST(Message, AddsTextItHoldsItself)
{
	BMessage message(17000);
	message.AddString("a", "x");
	// The argument points into the very message being changed, so AddString must not lose the text
	// when its fields move.
	message.AddString("a", message.FindString("a"));
	// Here the name is a value too: the second "a" is "x", so this makes a field called "x".
	message.AddString(message.FindString("a", 1), "named by a value");
	message.AddString("b", message.FindString("x"));
	EXPECT_STREQ(message.FindString("a", 1), "x");
	EXPECT_STREQ(message.FindString("x"), "named by a value");
	EXPECT_STREQ(message.FindString("b"), "named by a value");
}

TEST(Message, AskingForAMissingFieldFailsCleanly)
{
	BMessage message(17000);
	message.AddString("AddServer", "x");
	const char* text = "untouched";
	// An unknown name and an index past the last value give different errors. After the first, the
	// caller's pointer must be as it was.
	EXPECT_EQ(message.FindString("whois_server", &text), B_NAME_NOT_FOUND);
	EXPECT_STREQ(text, "untouched");
	EXPECT_EQ(message.FindString("AddServer", 1, &text), B_BAD_INDEX);
	EXPECT_EQ(message.FindString(nullptr), nullptr);
	EXPECT_EQ(message.FindString("whois_server"), nullptr);
}

TEST(Message, CopiesAreIndependent)
{
	BMessage original(16002);
	original.AddString("whois_server", "a");
	BMessage copy(original);
	copy.AddString("whois_server", "b");
	copy.what = 1;
	EXPECT_EQ(original.what, 16002u);
	EXPECT_EQ(original.FindString("whois_server", 1), nullptr);
}

TEST(Message, ManyFieldsKeepTheOrderTheyWereFirstAddedIn)
{
	BMessage message(4545);
	constexpr int kCount = 20000;
	for (int i = 0; i < kCount; i++)
		message.AddString(("f" + std::to_string(i)).c_str(), std::to_string(i));
	message.AddString("f0", "again");  // a second value joins the first field
	// Samples 21 of the names, from f0 to f19940.
	for (int i = 0; i < kCount; i += 997)
		EXPECT_STREQ(message.FindString(("f" + std::to_string(i)).c_str()),
			std::to_string(i).c_str());
	EXPECT_STREQ(message.FindString("f0", 1), "again");
	std::string dump = message.ToString();
	// The second value of f0 was added after f19999 but is listed before f1, because values stay
	// with their field. The comma in the pattern keeps "f1" from matching "f10".
	EXPECT_LT(dump.find("f0, type = 'CSTR' (string), [1] = \"again\""),
		dump.find("f1, type = 'CSTR' (string), [0] = \"1\""));
	EXPECT_LT(dump.find("f19998,"), dump.find("f19999,"));
	BMessage copy(message);
	EXPECT_STREQ(copy.FindString("f19999"), "19999");
}

// One message and the exact dump expected of it. A name repeated in fields adds a further value to
// the same field.
struct DumpCase {
	const char* name;
	uint32 code;
	std::vector<std::pair<std::string, std::string>> fields;
	std::string expected;
};

// A failing case prints its name, not its bytes.
void PrintTo(const DumpCase& c, std::ostream* os)
{
	*os << c.name;
}

class MessageDump : public testing::TestWithParam<DumpCase> {};

TEST_P(MessageDump, ShowsCodeAndEveryField)
{
	const DumpCase& c = GetParam();
	BMessage message(c.code);
	for (const auto& field : c.fields)
		message.AddString(field.first.c_str(), field.second);
	// Capturing has to start before the print and end before the comparison, or the text would go
	// to the real output.
	CaptureStandardOutput();
	message.PrintToStream();
	EXPECT_EQ(CapturedStandardOutput(), c.expected);
}

// A code is also shown as characters when its four bytes are printable, as in '_QRQ'; 16001 is
// 0x00003E81, whose zero bytes are not. In values, quotes and backslashes gain a backslash, while
// control bytes and 0xFF become \x and two hex digits, which keeps a value on one line.
INSTANTIATE_TEST_SUITE_P(Cases, MessageDump,
	testing::Values(DumpCase{"NumericCode", 16001, {},
						"BMessage: what = 0x00003E81 (16001)\n    (no fields)\n"},
		DumpCase{"PrintableCode", 0x5F515251, {},
			"BMessage: what = '_QRQ' (0x5F515251, 1599165009)\n    (no fields)\n"},
		DumpCase{"StringField", 17000, {{"AddServer", "whois.example.net"}},
			"BMessage: what = 0x00004268 (17000)\n"
			"    AddServer, type = 'CSTR' (string), [0] = \"whois.example.net\"\n"},
		DumpCase{"ControlBytesAndQuotesEscaped", 1, {{"k", "a\"b\\\n\x1b[31m\xff"}},
			"BMessage: what = 0x00000001 (1)\n"
			"    k, type = 'CSTR' (string), [0] = \"a\\\"b\\\\\\x0A\\x1B[31m\\xFF\"\n"},
		DumpCase{"SeveralValues", 2, {{"n", "one"}, {"n", "two"}},
			"BMessage: what = 0x00000002 (2)\n"
			"    n, type = 'CSTR' (string), [0] = \"one\"\n"
			"    n, type = 'CSTR' (string), [1] = \"two\"\n"}),
	[](const testing::TestParamInfo<DumpCase>& info) { return info.param.name; });

namespace {

// `count` fields "f0", "f1", ...; the first holds a second value, one holds a NUL.
BMessage MessageWithFields(size_t count)
{
	BMessage message(16002);
	for (size_t i = 0; i < count; i++)
		message.AddString(("f" + std::to_string(i)).c_str(), "whois" + std::to_string(i) + ".net");
	// The length is passed because a plain C string would end at the NUL: 4 + 1 + 3 = 8 bytes.
	// Without any fields there is no f0 to extend.
	if (count > 0)
		message.AddString("f0", std::string("with\0nul", 8));
	return message;
}

}  // namespace

// Copies share their texts with the original; each must still read as a message of its
// own, whether the fields fit in the message or spill over into its index.
TEST(Message, CopiesReadEveryFieldAndChangeApart)
{
	for (size_t count : {0, 1, 2, 9, 12}) {
		SCOPED_TRACE("fields: " + std::to_string(count));
		const BMessage original = MessageWithFields(count);
		// Taken before any copy exists, as the text that the copies, and later the original, must
		// still give.
		const std::string dump = original.ToString();

		BMessage copied(original);
		// Starts with three fields of its own, which the assignment must drop; with a count of 0
		// any leftover would show in the dump.
		BMessage assigned = MessageWithFields(3);
		assigned = original;
		BMessage temporary(original);
		BMessage moved(std::move(temporary));
		for (const BMessage* copy : {&copied, &assigned, &moved})
			EXPECT_EQ(copy->ToString(), dump);

		copied.AddString("f0", "only in the copy");
		copied.AddString("new", "only in the copy");
		assigned.what = 1;
		EXPECT_EQ(original.ToString(), dump);
		// With fields present f0 already has two values, at 0 and 1, so the added one is at 2.
		// With a count of 0 it is the first, at 0.
		EXPECT_EQ(copied.FindString("f0", count > 0 ? 2 : 0), std::string("only in the copy"));
		EXPECT_STREQ(copied.FindString("new"), "only in the copy");
	}
}

TEST(Message, AValueWithANulByteKeepsEveryByteInCopies)
{
	BMessage original(1);
	original.AddString("k", std::string("a\0b", 3));
	BMessage copy(original);
	// Looked for in the dump because FindString gives a C string, which would read as "a" and hide
	// the rest.
	EXPECT_NE(copy.ToString().find("[0] = \"a\\x00b\""), std::string::npos) << copy.ToString();
}

// Messages are copied on every thread that posts or handles them; the texts they share
// must outlive every copy and be freed once.
TEST(Message, CopiesMadeAndDroppedOnManyThreadsKeepTheirTexts)
{
	// Held by pointer so that the original can be destroyed while survivor lives on. Until the
	// threads are joined it is only read and copied, not changed.
	auto original = std::make_unique<BMessage>(MessageWithFields(2));
	std::vector<std::thread> threads;
	std::atomic<int> wrong{0};
	for (int t = 0; t < 4; t++) {
		threads.emplace_back([&original, &wrong] {
			// Each thread drops its 500 copies when it ends, while others may still be copying
			// from the same original.
			std::vector<BMessage> copies;
			for (int i = 0; i < 500; i++) {
				copies.push_back(*original);
				if (std::string(copies.back().FindString("f1")) != "whois1.net")
					wrong++;
			}
		});
	}
	BMessage survivor(*original);
	for (std::thread& thread : threads)
		thread.join();
	// Must follow the joins, as the threads copy through this pointer. From here on survivor alone
	// keeps the shared texts alive.
	original.reset();
	EXPECT_EQ(wrong.load(), 0);
	EXPECT_STREQ(survivor.FindString("f0"), "whois0.net");
}
