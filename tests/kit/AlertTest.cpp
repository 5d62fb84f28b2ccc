/*
 * Puts up real alerts and answers them through the X server, checking that Go blocks until then
 * and returns the button's index. Since Go holds its caller, it either runs on a thread of its own
 * while the test thread drives the X side, or the two swap roles. Each test waits for the alert's
 * window by title before it sends input.
 */
#include <KitTestAccess.h>
#include <Alert.h>
#include <Application.h>

#include <gtest/gtest.h>

#include <atomic>
#include <future>

#include "KitTestSupport.h"
#include "XDriver.h"

namespace {

const char* const kSignature = "application/x-vnd.Zembrik-test";

// `std::launch::async` forces a new thread. The future it returns waits in its destructor, so a
// test cannot end before its alert has been answered. `title` is captured as a pointer and has to
// outlive the thread; the callers pass literals.
std::future<int32> GoOnAThread(const char* title)
{
	return std::async(std::launch::async, [title] {
		return (new BAlert(title, "Something happened.", "OK", nullptr, nullptr, B_WIDTH_AS_USUAL,
					B_OFFSET_SPACING, B_WARNING_ALERT))
			->Go();
	});
}

// True when no answer came within 150 ms, so every call that finds the alert still up costs that
// long.
bool StillBlocked(std::future<int32>& answer)
{
	return answer.wait_for(std::chrono::milliseconds(150)) == std::future_status::timeout;
}

}  // namespace

TEST(Alert, GoBlocksUntilEnterPressesOk)
{
	XDriver x;
	RunningApp running(new BApplication(kSignature));
	std::future<int32> answer = GoOnAThread("Enter test");
	unsigned long id = x.WaitForWindow("Enter test");
	ASSERT_NE(id, 0u);
	EXPECT_TRUE(StillBlocked(answer));
	EXPECT_EQ(KitTestAccess::ShownAlerts(),
		std::vector<std::string>{"Enter test: Something happened."});
	x.Focus(id);
	x.Key("Return");
	ASSERT_EQ(answer.wait_for(std::chrono::seconds(5)), std::future_status::ready);
	EXPECT_EQ(answer.get(), 0);
	EXPECT_TRUE(x.WaitForWindowGone("Enter test"));
	EXPECT_TRUE(KitTestAccess::ShownAlerts().empty());
}

TEST(Alert, AClickOnOkDismissesIt)
{
	XDriver x;
	RunningApp running(new BApplication(kSignature));
	std::future<int32> answer = GoOnAThread("Click test");
	unsigned long id = x.WaitForWindow("Click test");
	ASSERT_NE(id, 0u);
	XRect frame = x.Geometry(id);
	x.Click(frame.x + 10, frame.y + frame.height / 2);  // beside the button: nothing
	EXPECT_TRUE(StillBlocked(answer));
	// 40 pixels in from the right edge and 20 up from the bottom, which falls on the button.
	x.Click(frame.x + frame.width - 40, frame.y + frame.height - 20);
	ASSERT_EQ(answer.wait_for(std::chrono::seconds(5)), std::future_status::ready);
	EXPECT_EQ(answer.get(), 0);
}

TEST(Alert, ClosingItCountsAsOk)
{
	XDriver x;
	RunningApp running(new BApplication(kSignature));
	std::future<int32> answer = GoOnAThread("Close test");
	unsigned long id = x.WaitForWindow("Close test");
	ASSERT_NE(id, 0u);
	// No button is pressed here, yet Go must return 0 as if OK had been.
	x.RequestClose(id);
	ASSERT_EQ(answer.wait_for(std::chrono::seconds(5)), std::future_status::ready);
	EXPECT_EQ(answer.get(), 0);
}

TEST(Alert, WorksOnTheMainThreadBeforeRun)
{
	XDriver x;
	auto* app = new BApplication(kSignature);
	// Go is about to hold this thread, so the thread that presses Enter has to be started first.
	std::thread dismisser([&x] {
		unsigned long id = x.WaitForWindow("Before run");
		x.Focus(id);
		x.Key("Return");
	});
	int32 pressed = (new BAlert("Before run", "No loop runs yet.", "OK"))->Go();
	dismisser.join();
	EXPECT_EQ(pressed, 0);
	// The quit is queued before Run, so the loop finds it and returns, and the application can be
	// deleted.
	app->PostMessage(B_QUIT_REQUESTED);
	app->Run();
	delete app;
}

TEST(Alert, AlertsOfTwoThreadsAreUpAtOnce)
{
	XDriver x;
	RunningApp running(new BApplication(kSignature));
	std::future<int32> first = GoOnAThread("First alert");
	std::future<int32> second = GoOnAThread("Second alert");
	unsigned long firstId = x.WaitForWindow("First alert");
	unsigned long secondId = x.WaitForWindow("Second alert");
	ASSERT_NE(firstId, 0u);
	ASSERT_NE(secondId, 0u);
	// The later alert is answered first, which shows that neither waits for the other.
	x.Focus(secondId);
	x.Key("Return");
	ASSERT_EQ(second.wait_for(std::chrono::seconds(5)), std::future_status::ready);
	EXPECT_TRUE(StillBlocked(first));
	x.Focus(firstId);
	x.Key("Return");
	EXPECT_EQ(first.wait_for(std::chrono::seconds(5)), std::future_status::ready);
}
