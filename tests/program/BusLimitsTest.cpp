// Messages from outside are bounded: a call's size, what outside posts may keep waiting
// (alerts, add-server windows) and how many may queue at once.
#include <gtest/gtest.h>

#include "BusFixture.h"

namespace {

Fields ManyFields(size_t count)
{
	Fields fields;
	for (size_t i = 0; i < count; i++)
		fields.emplace_back("f" + std::to_string(i), "v");
	return fields;
}

struct SizeCase {
	const char* name;
	Fields fields;
	std::string refusal;  // "" when the call goes through
};

class CallSize : public Bus, public testing::WithParamInterface<SizeCase> {};

}  // namespace

TEST_P(CallSize, IsRefusedAboveTheLimitAndTheProgramGoesOn)
{
	auto zembrik = Start();
	std::string answer = client.Post(kSharedName, 0, 4646, GetParam().fields);
	if (GetParam().refusal.empty())
		EXPECT_EQ(answer, "");
	else
		EXPECT_EQ(answer, "org.freedesktop.DBus.Error.InvalidArgs: " + GetParam().refusal);
	EXPECT_EQ(client.Post(kSharedName, 0, 4747), "");
	EXPECT_TRUE(zembrik->WaitForOutput(Dump(4747)));
	EXPECT_EQ(zembrik->Output().find("4646") != std::string::npos, GetParam().refusal.empty());
	EXPECT_EQ(client.Post(kSharedName, -1, kQuitRequested), "");
	EXPECT_EQ(zembrik->Wait(10000), 0);
}

INSTANTIATE_TEST_SUITE_P(Calls, CallSize, testing::Values(
	SizeCase{"FieldsAtTheLimit", ManyFields(4096), ""},
	SizeCase{"OneFieldTooMany", ManyFields(4097), "more than 4096 fields"},
	SizeCase{"DataAtTheLimit", {{"k", std::string((1 << 20) - 1, 'd')}}, ""},
	SizeCase{"OneByteTooMany", {{"k", std::string(1 << 20, 'd')}},
		"more than 1048576 bytes of field names and values"},
	SizeCase{"DataSpreadOverFields", {{"a", std::string(1 << 19, 'd')}, {"b", std::string(1 << 19, 'd')}},
		"more than 1048576 bytes of field names and values"}),
	[](const testing::TestParamInfo<SizeCase>& info) { return info.param.name; });
