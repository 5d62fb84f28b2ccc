// The bridge in this process, reached over the session bus by a client of ours.
#include <Application.h>
#include <KitTestAccess.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include "BusClient.h"
#include "KitTestSupport.h"

namespace {

const char* const kSignature = "application/x-vnd.KitBridgeTest";

std::string InstanceName()
{
	return "x_vnd.KitBridgeTest.pid" + std::to_string(getpid());
}

class RecordingApp : public BApplication {
public:
	RecordingApp() : BApplication(kSignature) {}
	void MessageReceived(BMessage* message) override { received += message->what == 4711; }
	std::atomic<int> received{0};
};

}  // namespace

TEST(BusBridge, ACallerOfAnotherUserIsRefusedAndNothingIsPosted)
{
	BusClient client;
	if (!client.Connected())
		GTEST_SKIP() << "no D-Bus session bus (run the tests under dbus-run-session)";
	KitTestAccess::PretendBusOwnerIs(long(geteuid()) + 1);
	auto* app = new RecordingApp;
	RunningApp running(app);
	ASSERT_TRUE(client.HasName(InstanceName()));
	std::string refused = client.Post(InstanceName(), -1, 4711);
	KitTestAccess::PretendBusOwnerIs(-1);
	EXPECT_NE(refused.find("kit.Error.AccessDenied"), std::string::npos) << refused;
	app->PostMessage(uint32(1));  // handled after anything the call could have posted
	ASSERT_TRUE(WaitUntil([&] { return KitTestAccess::IsIdle(app); }));
	EXPECT_EQ(app->received, 0);
}

TEST(BusBridge, ACallerOfTheSameUserIsHeard)
{
	BusClient client;
	if (!client.Connected())
		GTEST_SKIP() << "no D-Bus session bus (run the tests under dbus-run-session)";
	auto* app = new RecordingApp;
	RunningApp running(app);
	ASSERT_TRUE(client.HasName(InstanceName()));
	EXPECT_EQ(client.Post(InstanceName(), -1, 4711), "");
	EXPECT_TRUE(WaitUntil([&] { return app->received == 1; }));
}
