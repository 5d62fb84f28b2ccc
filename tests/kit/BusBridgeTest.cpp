// The bridge in this process, reached over the session bus by a client of ours.
#include <Alert.h>
#include <Application.h>
#include <KitTestAccess.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <condition_variable>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>

#include "BusClient.h"
#include "KitTestSupport.h"
#include "XDriver.h"

namespace {

const char* const kSignature = "application/x-vnd.KitBridgeTest";

std::string InstanceName()
{
	return "x_vnd.KitBridgeTest.pid" + std::to_string(getpid());
}

bool BusAddOnIsMapped()
{
	std::ifstream maps("/proc/self/maps");
	std::string text(std::istreambuf_iterator<char>(maps), {});
	return text.find("libzembrik-bus.so") != std::string::npos;
}

class RecordingApp : public BApplication {
public:
	RecordingApp() : BApplication(kSignature) {}
	void MessageReceived(BMessage* message) override { received += message->what == 4711; }
	std::atomic<int> received{0};
};

constexpr uint32 kHold = 0x686F6C64;  // 'hold': waits until released
constexpr uint32 kLimited = 0x6C696D74;  // 'limt': at most two under way
constexpr uint32 kFree = 0x66726565;  // 'free': not counted

// Limits one kind of post to the application; holds its thread on kHold.
class LimitingApp : public BApplication {
public:
	LimitingApp() : BApplication(kSignature, {{kLimited, false, 2, "limited posts wait"}}) {}

	void MessageReceived(BMessage* message) override
	{
		if (message->what != kHold)
			return;
		std::unique_lock<std::mutex> guard(fMutex);
		fReleased.wait(guard, [this] { return fRelease; });
	}

	void Release()
	{
		std::lock_guard<std::mutex> guard(fMutex);
		fRelease = true;
		fReleased.notify_all();
	}

private:
	std::mutex fMutex;
	std::condition_variable fReleased;
	bool fRelease = false;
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

TEST(BusBridge, OnlyTheKindsTheApplicationLimitsAreCountedAndRefusedPastTheirLimit)
{
	BusClient client;
	if (!client.Connected())
		GTEST_SKIP() << "no D-Bus session bus (run the tests under dbus-run-session)";
	auto* app = new LimitingApp;
	RunningApp running(app);
	ASSERT_TRUE(client.HasName(InstanceName()));
	app->PostMessage(kHold);
	EXPECT_EQ(client.Post(InstanceName(), -1, kLimited), "");
	EXPECT_EQ(client.Post(InstanceName(), -1, kLimited), "");
	EXPECT_EQ(client.Post(InstanceName(), -1, kLimited),
		"kit.Error.LimitReached: at most 2 limited posts wait at once");
	EXPECT_EQ(client.Post(InstanceName(), 0, kLimited).find("kit.Error.NoSuchWindow"), 0u)
		<< "a limit to the application leaves posts to windows alone";
	for (int i = 0; i < 5; i++)
		EXPECT_EQ(client.Post(InstanceName(), -1, kFree), "") << i;
	// Once handled, they are no longer under way.
	app->Release();
	EXPECT_TRUE(WaitUntil([&] { return client.Post(InstanceName(), -1, kLimited).empty(); }));
}

// The bus add-on is not loaded while the application is being made, so that it is off
// the way to the first window; an alert that waits for the person before the loop runs
// (as the first-start alert does) brings it, for a screen reader and for the bus.
TEST(BusBridge, TheBusComesOnlyOnceAnAlertIsUpBeforeTheLoopRuns)
{
	BusClient client;
	if (!client.Connected())
		GTEST_SKIP() << "no D-Bus session bus (run the tests under dbus-run-session)";
	XDriver x;
	auto* app = new RecordingApp;
	EXPECT_FALSE(client.HasName(InstanceName(), 300));
	EXPECT_FALSE(BusAddOnIsMapped());
	std::thread alert([] {
		(new BAlert("Before the loop", "Waiting for the person.", "OK", nullptr, nullptr,
			 B_WIDTH_AS_USUAL, B_OFFSET_SPACING, B_INFO_ALERT))
			->Go();
	});
	unsigned long id = x.WaitForWindow("Before the loop");
	EXPECT_NE(id, 0u);
	EXPECT_TRUE(client.HasName(InstanceName()));
	EXPECT_TRUE(BusAddOnIsMapped());
	EXPECT_EQ(client.Post(InstanceName(), -1, 4711), "");
	x.Focus(id);
	x.Key("Return");
	alert.join();
	delete app;
}
