/*
 * Shows windows on a real X server and checks both sides of them: geometry, size limits and
 * closing as XDriver sees them, and the messages and quit requests that RecordingWindow notes.
 * Each test makes its own application first, since the windows belong to it.
 */
#include <Window.h>

#include <gtest/gtest.h>

#include "KitTestSupport.h"
#include "XDriver.h"

namespace {
const char* const kSignature = "application/x-vnd.Zembrik-test";
}

TEST(Window, IsARealWindowWithItsFrameAndTitle)
{
	XDriver x;
	RunningApp running(new BApplication(kSignature));
	// A frame's right and bottom edges count as part of it: 500 - 100 + 1 = 401 wide and 300 - 100
	// + 1 = 201 high.
	auto* window = new RecordingWindow("Frame test", BRect(100, 100, 500, 300));
	window->Show();
	unsigned long id = x.WaitForWindow("Frame test");
	ASSERT_NE(id, 0u);
	XRect geometry = x.Geometry(id);
	EXPECT_EQ(geometry.x, 100);
	EXPECT_EQ(geometry.y, 100);
	EXPECT_EQ(geometry.width, 401);  // inclusive frame
	EXPECT_EQ(geometry.height, 201);
	XSizeLimits limits = x.SizeLimits(id);
	EXPECT_EQ(limits.minWidth, 401);
	EXPECT_EQ(limits.maxWidth, 401);
	EXPECT_EQ(limits.minHeight, 201);
	EXPECT_EQ(limits.maxHeight, 201);
}

TEST(Window, CloseButtonAsksTheWindowWhichThenDisposesOfItself)
{
	XDriver x;
	// Declared before the application so that it is destroyed after it; the window is given its
	// address.
	std::atomic<bool> gone{false};
	RunningApp running(new BApplication(kSignature));
	auto* window = new RecordingWindow("Close test", BRect(50, 50, 249, 149), &gone);
	window->agreeToQuit = false;
	window->Show();
	unsigned long id = x.WaitForWindow("Close test");
	ASSERT_NE(id, 0u);

	x.RequestClose(id);
	ASSERT_TRUE(WaitUntil([&] { return window->quitRequests == 1; }));
	// Checked only once the request has been counted, so that this shows a refusal and not a close
	// still on its way.
	EXPECT_FALSE(gone);
	EXPECT_NE(x.FindWindow("Close test"), 0u);

	window->agreeToQuit = true;
	x.RequestClose(id);
	EXPECT_TRUE(WaitUntil([&] { return gone.load(); }));
	EXPECT_TRUE(x.WaitForWindowGone("Close test"));
	EXPECT_EQ(running.App()->CountWindows(), 0);
}

TEST(Window, MessagesPassedToTheBaseClassAreHandledQuietly)
{
	RunningApp running(new BApplication(kSignature));
	auto* window = new RecordingWindow("Quiet");
	window->Show();
	CaptureStandardOutput();
	BMessage message(4242);
	message.AddString("field", "value");
	window->PostMessage(&message);
	ASSERT_TRUE(window->WaitForMessages(1));
	window->Lock();  // the message has been handled once the lock is ours
	window->Unlock();
	EXPECT_EQ(CapturedStandardOutput(), "");
	EXPECT_EQ(window->Codes(), std::vector<uint32>{4242});
}
