/*
 * Exercises the application object's life: quitting by agreement of its windows, the window list,
 * messages queued ahead of Run, and what is left of threads and signal masks after destruction.
 * Most tests hold the application in a RunningApp, whose scope bounds its life, and watch the
 * windows' threads through flags and counters. The message test instead calls Run itself on the
 * test's own thread.
 */
#include <Alert.h>
#include <Application.h>

#include <gtest/gtest.h>

#include <signal.h>
#include <thread>

#include "KitTestSupport.h"
#include "XDriver.h"

namespace {
const char* const kSignature = "application/x-vnd.Zembrik-test";
}

TEST(Application, RunEndsWhenEveryWindowAgreesToQuit)
{
	// Declared ahead of `running`, so they are destroyed after it and the windows' pointers to
	// them stay good.
	std::atomic<bool> firstGone{false}, secondGone{false};
	RunningApp running(new BApplication(kSignature));
	auto* first = new RecordingWindow("first", BRect(10, 10, 109, 109), &firstGone);
	auto* second = new RecordingWindow("second", BRect(120, 10, 219, 109), &secondGone);
	first->Show();
	second->Show();
	running.App()->PostMessage(B_QUIT_REQUESTED);
	ASSERT_TRUE(running.WaitForRunEnd());
	EXPECT_TRUE(firstGone);
	EXPECT_TRUE(secondGone);
	EXPECT_EQ(running.App()->CountWindows(), 0);
}

TEST(Application, AWindowThatRefusesKeepsTheApplicationRunning)
{
	RunningApp running(new BApplication(kSignature));
	auto* stubborn = new RecordingWindow("stubborn");
	stubborn->agreeToQuit = false;
	stubborn->Show();
	running.App()->PostMessage(B_QUIT_REQUESTED);
	ASSERT_TRUE(WaitUntil([&] { return stubborn->quitRequests == 1; }));
	// Only a loop that still runs hands the window a second request.
	running.App()->PostMessage(B_QUIT_REQUESTED);
	ASSERT_TRUE(WaitUntil([&] { return stubborn->quitRequests == 2; }))
		<< "the refusal ended the application's loop";
	EXPECT_FALSE(running.RunEnded());
	EXPECT_EQ(running.App()->WindowAt(0), stubborn);

	// Now the window agrees, so the third request can end the loop.
	stubborn->agreeToQuit = true;
	running.App()->PostMessage(B_QUIT_REQUESTED);
	EXPECT_TRUE(running.WaitForRunEnd());
}

TEST(Application, WindowAtCountsWindowsInTheOrderMadeAndNotAlerts)
{
	XDriver x;
	RunningApp running(new BApplication(kSignature));
	auto* first = new RecordingWindow("first");
	auto* second = new RecordingWindow("second");
	// Go blocks, so the alert gets its own thread. The counts below mean something only once its
	// window is up, hence the wait.
	std::thread alertThread([] { (new BAlert("An alert", "Not a window", "OK"))->Go(); });
	unsigned long alert = x.WaitForWindow("An alert");
	ASSERT_NE(alert, 0u);
	EXPECT_EQ(running.App()->CountWindows(), 2);
	EXPECT_EQ(running.App()->WindowAt(0), first);
	EXPECT_EQ(running.App()->WindowAt(1), second);
	EXPECT_EQ(running.App()->WindowAt(2), nullptr);
	EXPECT_EQ(running.App()->WindowAt(-1), nullptr);
	// Without this key press Go would not return and the join would wait forever.
	x.Focus(alert);
	x.Key("Return");
	alertThread.join();
}

TEST(Application, DestroyingItLeavesNoThreadBehind)
{
	std::thread([] {}).join();  // a sanitizer's own helper thread starts with the first thread
	// The baseline is taken before any kit object exists; the inner block destroys the application
	// before the threads are counted again.
	int before = CountThreads();
	{
		RunningApp running(new BApplication(kSignature));
		(new RecordingWindow("one"))->Show();
		(new RecordingWindow("two"))->Show();
		// A window that was never shown has to be cleaned up along with the others.
		new RecordingWindow("never shown");
		// Asks for at least three extra threads, so the equality at the end cannot pass merely
		// because none were started.
		EXPECT_GT(CountThreads(), before + 2);
	}
	EXPECT_EQ(CountThreads(), before);
}

TEST(Application, MessagesPostedBeforeRunAreHandledInOrder)
{
	// Keeps the code of each message that reaches MessageReceived. The quit request is expected
	// not to show up there.
	class Recorder : public BApplication {
	public:
		Recorder() : BApplication(kSignature) {}
		void MessageReceived(BMessage* message) override { codes.push_back(message->what); }
		std::vector<uint32> codes;
	};
	auto* app = new Recorder;
	// No loop runs yet, so all three wait in the queue. The quit comes last: Run handles 1 and 2,
	// then returns.
	app->PostMessage(1);
	app->PostMessage(2);
	app->PostMessage(B_QUIT_REQUESTED);
	app->Run();
	EXPECT_EQ(app->codes, (std::vector<uint32>{1, 2}));
	delete app;
}

// Programs started later (children inherit the mask) must get SIGTERM as usual.
TEST(Application, DestroyingItLeavesTheQuitSignalsUnblockedAsBefore)
{
	// With a null set, pthread_sigmask changes nothing and only reads the calling thread's mask.
	// One blocked signal of the three is enough for true, so false means that all three are
	// unblocked.
	auto blocked = [] {
		sigset_t mask;
		pthread_sigmask(SIG_BLOCK, nullptr, &mask);
		return sigismember(&mask, SIGTERM) == 1 || sigismember(&mask, SIGINT) == 1
			|| sigismember(&mask, SIGHUP) == 1;
	};
	// If a signal were blocked from the start, the last check could not tell who blocked it.
	ASSERT_FALSE(blocked());
	{
		RunningApp running(new BApplication(kSignature));
		EXPECT_TRUE(blocked()) << "the kit's threads would get the quit signals";
	}
	EXPECT_FALSE(blocked());
}
