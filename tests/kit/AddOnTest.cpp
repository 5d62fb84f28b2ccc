// Add-ons found by name in the program's add-on folder, their symbols, and loads that
// fail saying why.
#include <image.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "lookup/rdap/RdapAddOn.h"

TEST(AddOn, ANameIsFoundInTheAddOnFolderAndGivesItsSymbols)
{
	image_id image = load_add_on(ZEMBRIK_RDAP_ADD_ON_FILE);
	ASSERT_GE(image, 0) << add_on_load_error();
	void* entry = nullptr;
	ASSERT_EQ(get_image_symbol(image, ZEMBRIK_RDAP_ADD_ON_ENTRY, B_SYMBOL_TYPE_TEXT, &entry), B_OK);
	// The symbol arrives as a plain address. It is a function without arguments that returns the
	// add-on's table, so it is cast and called at once; the table is used only while the image is
	// still loaded.
	const RdapAddOn* client = reinterpret_cast<const RdapAddOn* (*)()>(entry)();
	ASSERT_NE(client, nullptr);
	EXPECT_EQ(client->urlHost("https://rdap.example/domain/x"), "rdap.example");
	EXPECT_EQ(get_image_symbol(image, "ZembrikNoSuchEntry", B_SYMBOL_TYPE_TEXT, &entry),
		B_BAD_VALUE);
	EXPECT_EQ(unload_add_on(image), B_OK);
	// The id is spent after the first unload: a second unload and a symbol lookup are both refused
	// with B_BAD_VALUE.
	EXPECT_EQ(unload_add_on(image), B_BAD_VALUE);
	EXPECT_EQ(get_image_symbol(image, ZEMBRIK_RDAP_ADD_ON_ENTRY, B_SYMBOL_TYPE_TEXT, &entry),
		B_BAD_VALUE);
}

TEST(AddOn, ALoadThatFailsSaysWhy)
{
	// A file that exists but is no shared library, to tell that failure from a name that is not
	// found.
	std::string notAnAddOn = testing::TempDir() + "zembrik-not-an-add-on.so";
	FILE* file = std::fopen(notAnAddOn.c_str(), "w");
	ASSERT_NE(file, nullptr);
	std::fputs("plain text\n", file);
	std::fclose(file);
	// `said` need only occur somewhere in the error text: the file's name where one was given, "no
	// add-on" for an empty or null path.
	const struct {
		const char* path;
		const char* said;
	} cases[] = {
		{"libzembrik-no-such-add-on.so", "libzembrik-no-such-add-on.so"},
		{notAnAddOn.c_str(), "zembrik-not-an-add-on.so"},
		{"", "no add-on"},
		{nullptr, "no add-on"},
	};
	for (const auto& each : cases) {
		// A null path cannot be streamed as a C string, so the failure message spells it out.
		EXPECT_EQ(load_add_on(each.path), B_ERROR) << (each.path ? each.path : "null");
		EXPECT_NE(std::string(add_on_load_error()).find(each.said), std::string::npos)
			<< add_on_load_error();
	}
	std::remove(notAnAddOn.c_str());
	void* entry = nullptr;
	EXPECT_EQ(get_image_symbol(-1, "x", B_SYMBOL_TYPE_ANY, &entry), B_BAD_VALUE);
}
