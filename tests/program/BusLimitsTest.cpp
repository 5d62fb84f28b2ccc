// Messages from outside are bounded: a call's size, what outside posts may keep waiting
// (alerts, add-server windows) and how many, and how much, may queue at once.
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
	EXPECT_EQ(client.Post(kSharedName, -1, B_QUIT_REQUESTED), "");
	EXPECT_EQ(zembrik->Wait(10000), 0);
}

INSTANTIATE_TEST_SUITE_P(Calls, CallSize,
	testing::Values(SizeCase{"FieldsAtTheLimit", ManyFields(4096), ""},
		SizeCase{"OneFieldTooMany", ManyFields(4097), "more than 4096 fields"},
		SizeCase{"DataAtTheLimit", {{"k", std::string((1 << 20) - 1, 'd')}}, ""},
		SizeCase{"OneByteTooMany", {{"k", std::string(1 << 20, 'd')}},
			"more than 1048576 bytes of field names and values"},
		SizeCase{"DataSpreadOverFields",
			{{"a", std::string(1 << 19, 'd')}, {"b", std::string(1 << 19, 'd')}},
			"more than 1048576 bytes of field names and values"}),
	[](const testing::TestParamInfo<SizeCase>& info) { return info.param.name; });

TEST_F(Bus, AtMost32AddServerWindowsOpenFromOutside)
{
	auto zembrik = Start();
	EXPECT_EQ(client.PostBurst(kSharedName, 0, MSG_ADD_NEW_SERVER, 40), 8);
	ASSERT_TRUE(WaitUntil([&] { return x.FindWindows("Add Server").size() == 32; }, 20000));
	EXPECT_EQ(client.Post(kSharedName, 0, MSG_ADD_NEW_SERVER),
		"kit.Error.LimitReached: at most 32 add-server windows opened from outside are open at "
		"once");

	// One closes: there is room for one more.
	x.RequestClose(x.FindWindow("Add Server"));
	ASSERT_TRUE(WaitUntil([&] { return client.Post(kSharedName, 0, MSG_ADD_NEW_SERVER).empty(); }));
	EXPECT_TRUE(WaitUntil([&] { return x.FindWindows("Add Server").size() == 32; }));
	EXPECT_EQ(client.Post(kSharedName, -1, B_QUIT_REQUESTED), "");
	EXPECT_EQ(zembrik->Wait(10000), 0);
}

TEST_F(Bus, AtMost64AlertsFromOutsideWait)
{
	auto zembrik = Start();
	EXPECT_EQ(client.PostBurst(kSharedName, -1, MSG_CONNECT_FAILED, 70), 6);
	EXPECT_EQ(client.Post(kSharedName, -1, MSG_CONNECT_FAILED),
		"kit.Error.LimitReached: at most 64 alerts from outside wait at once");
	// Dismissing one (the next shows at once) makes room for one more.
	unsigned long alert = x.WaitForWindow("Zembrik Error");
	ASSERT_NE(alert, 0u);
	x.Focus(alert);
	x.Key("Return");
	EXPECT_TRUE(
		WaitUntil([&] { return client.Post(kSharedName, -1, MSG_CONNECT_FAILED).empty(); }));
	EXPECT_NE(client.Post(kSharedName, -1, MSG_CONNECT_FAILED), "");
	// Other messages still reach the application and its windows.
	EXPECT_EQ(client.Post(kSharedName, 0, 4848), "");
	EXPECT_TRUE(zembrik->WaitForOutput(Dump(4848)));
}

TEST_F(Bus, AQueueHoldsAtMost64MiBFromOutsideWhileAnAlertHoldsItsThread)
{
	// Standard output is never read: the dumps of what drains stay in the program.
	ZembrikProcess zembrik({}, ZembrikProcess::OutputMode::NeverRead);
	std::string name = InstanceName(zembrik);
	ASSERT_TRUE(client.HasName(name));
	ASSERT_NE(x.WaitForWindow("Zembrik_x86"), 0u);
	EXPECT_EQ(client.Post(name, -1, MSG_CONNECT_FAILED), "");
	ASSERT_NE(x.WaitForWindow("Zembrik Error"), 0u);  // the application's thread waits

	const Fields large = {{"k", std::string((1 << 20) - 1, 'd')}};
	int accepted = 0;
	std::string answer;
	while (accepted < 100 && (answer = client.Post(name, -1, 4646, large)).empty())
		accepted++;
	EXPECT_EQ(accepted, 63);
	EXPECT_EQ(answer,
		"kit.Error.QueueFull: at most 65536 outside messages, with at most 64 MiB"
		" of fields, wait in one queue");

	DismissAlert("Zembrik Error");
	EXPECT_TRUE(WaitUntil([&] { return client.Post(name, -1, 4646, large).empty(); }, 20000))
		<< "no room once the queue drained";
	EXPECT_EQ(client.Post(name, -1, B_QUIT_REQUESTED), "");
	EXPECT_EQ(zembrik.Wait(10000), 0);
}
