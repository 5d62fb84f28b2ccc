// A window whose thread is at work shows the busy cursor, as the screen shows it.
#include <gtest/gtest.h>

#include "KitTestSupport.h"
#include "XDriver.h"

namespace {

const char* const kSignature = "application/x-vnd.Zembrik-test";
constexpr uint32 kSlow = 1;  // handled in 300 ms
constexpr uint32 kQuick = 2;  // handled in 50 ms, well under the 150 ms that count as busy

class SlowWindow : public RecordingWindow {
public:
	SlowWindow() : RecordingWindow("Busy test", BRect(100, 100, 299, 199)) {}

	void MessageReceived(BMessage* message) override
	{
		// The work itself, not a wait: the thread is busy for this long.
		int ms = message->what == kSlow ? 300 : message->what == kQuick ? 50 : 0;
		std::this_thread::sleep_for(std::chrono::milliseconds(ms));
		RecordingWindow::MessageReceived(message);
	}
};

class BusyWindow : public testing::Test {
protected:
	void SetUp() override
	{
		running = std::make_unique<RunningApp>(new BApplication(kSignature));
		window = new SlowWindow;
		window->Show();
		unsigned long id = x.WaitForWindow("Busy test");
		ASSERT_NE(id, 0u);
		XRect frame = x.Geometry(id);
		x.MovePointer(frame.x + 50, frame.y + 50);
		idle = x.CursorImage();
		ASSERT_FALSE(idle.empty());
	}

	bool ShowsBusy() { return x.CursorImage() != idle; }

	// What the cursor showed while the window handled its first `count` messages.
	struct Watched {
		bool handled = false;  // all of them, before the deadline
		bool sawBusy = false;
		bool sawIdle = false;
	};

	Watched WatchUntilHandled(size_t count)
	{
		Watched seen;
		// The count is read before the cursor, so a look taken after the last message
		// was done never counts.
		seen.handled = WaitUntil([&] {
			if (window->Codes().size() >= count)
				return true;
			(ShowsBusy() ? seen.sawBusy : seen.sawIdle) = true;
			return false;
		});
		return seen;
	}

	XDriver x;
	std::unique_ptr<RunningApp> running;
	SlowWindow* window = nullptr;
	std::vector<unsigned long> idle;
};

}  // namespace

TEST_F(BusyWindow, ALongMessageShowsTheBusyCursorUntilItIsDone)
{
	window->PostMessage(kSlow);
	EXPECT_TRUE(WaitUntil([&] { return ShowsBusy(); }, 1000));
	ASSERT_TRUE(window->WaitForMessages(1));
	EXPECT_TRUE(WaitUntil([&] { return !ShowsBusy(); }, 1000));
}

TEST_F(BusyWindow, QueuedLongMessagesKeepItBusyAndEachIsHandled)
{
	for (int i = 0; i < 3; i++)
		window->PostMessage(kSlow);
	ASSERT_TRUE(WaitUntil([&] { return ShowsBusy(); }, 1000));
	Watched seen = WatchUntilHandled(3);
	ASSERT_TRUE(seen.handled);
	EXPECT_FALSE(seen.sawIdle) << "the cursor went back between messages";
	EXPECT_EQ(window->Codes(), (std::vector<uint32>{kSlow, kSlow, kSlow}));
	EXPECT_TRUE(WaitUntil([&] { return !ShowsBusy(); }, 1000));
}

TEST_F(BusyWindow, QuickMessagesNeverShowIt)
{
	window->PostMessage(kQuick);
	Watched seen = WatchUntilHandled(1);
	ASSERT_TRUE(seen.handled);
	EXPECT_FALSE(seen.sawBusy);
	// Nothing to wait for: the cursor must stay as it is, so give a late change the
	// 150 ms that count as busy, and the display's look after them, to show.
	std::this_thread::sleep_for(std::chrono::milliseconds(200));
	EXPECT_FALSE(ShowsBusy());
}
