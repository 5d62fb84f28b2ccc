/*
 * Checks a BLooper's queue, its lock, how it agrees to quit, and the messengers that name it. A
 * RecordingLooper handles messages on its own thread and writes what it saw into vectors under its
 * mutex, while the test thread polls them with WaitUntil. The loopers are made with new and end
 * themselves: a test sets agree, posts B_QUIT_REQUESTED and waits for the destructor to set the
 * flag. That flag lives on the test's stack, so the test must not return before the looper is
 * gone.
 */
#include <Looper.h>
#include <Messenger.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "KitTestSupport.h"

namespace {

constexpr uint32 kSlow = 0x736C6F77;  // 'slow'

// Records the order of messages and of events around a slow one.
class RecordingLooper : public BLooper {
public:
	explicit RecordingLooper(std::atomic<bool>* gone) : BLooper("recording"), fGone(gone) {}
	~RecordingLooper() override { *fGone = true; }

	void MessageReceived(BMessage* message) override
	{
		// No guard is held in this branch: Log() takes the mutex itself and a std::mutex does not
		// nest, and a test polling events must get in during the sleep.
		if (message->what == kSlow) {
			Log("slow begins");
			// The work itself: long enough that a Lock() that did not wait comes first.
			std::this_thread::sleep_for(std::chrono::milliseconds(200));
			Log("slow ends");
			return;
		}
		std::lock_guard<std::mutex> guard(mutex);
		codes.push_back(message->what);
	}

	bool QuitRequested() override
	{
		// Counted before the answer, so a refused request shows as well.
		quitRequests++;
		return agree;
	}

	void Log(const char* event)
	{
		std::lock_guard<std::mutex> guard(mutex);
		events.push_back(event);
	}

	// Guards codes and events. It is apart from the looper's own Lock(), so polling does not wait
	// for a running handler.
	std::mutex mutex;
	std::vector<uint32> codes;
	std::vector<std::string> events;
	std::atomic<int> quitRequests{0};
	std::atomic<bool> agree{false};

private:
	// Not owned; the destructor writes through it.
	std::atomic<bool>* fGone;
};

}  // namespace

TEST(Looper, HandlesMessagesOneAtATimeInTheOrderPosted)
{
	std::atomic<bool> gone{false};
	auto* looper = new RecordingLooper(&gone);
	looper->Run();
	for (uint32 i = 1; i <= 2000; i++)
		ASSERT_EQ(looper->PostMessage(i), B_OK);
	ASSERT_TRUE(WaitUntil([&] {
		std::lock_guard<std::mutex> guard(looper->mutex);
		return looper->codes.size() == 2000;
	}));
	// Read without the mutex: all 2000 have arrived and nothing more is posted, so the vector no
	// longer changes.
	for (uint32 i = 0; i < 2000; i++)
		ASSERT_EQ(looper->codes[i], i + 1);
	// Set before the request is posted; otherwise QuitRequested() could still answer false and the
	// looper would stay.
	looper->agree = true;
	looper->PostMessage(B_QUIT_REQUESTED);
	EXPECT_TRUE(WaitUntil([&] { return gone.load(); }));
}

TEST(Looper, PostCopiesTheMessage)
{
	std::atomic<bool> gone{false};
	auto* looper = new RecordingLooper(&gone);
	BMessage message(7);
	// Posted before Run(), so the message surely still waits in the queue when the caller's copy
	// changes to 8.
	looper->PostMessage(&message);
	message.what = 8;
	looper->Run();
	ASSERT_TRUE(WaitUntil([&] {
		std::lock_guard<std::mutex> guard(looper->mutex);
		return !looper->codes.empty();
	}));
	EXPECT_EQ(looper->codes[0], 7u);
	looper->agree = true;
	looper->PostMessage(B_QUIT_REQUESTED);
	EXPECT_TRUE(WaitUntil([&] { return gone.load(); }));
}

TEST(Looper, LockFromAnotherThreadWaitsForTheMessageBeingHandled)
{
	std::atomic<bool> gone{false};
	auto* looper = new RecordingLooper(&gone);
	looper->Run();
	looper->PostMessage(kSlow);
	// Once "slow begins" is logged the handler is asleep, so the Lock() below meets a message in
	// progress and not an idle looper.
	ASSERT_TRUE(WaitUntil([&] {
		std::lock_guard<std::mutex> guard(looper->mutex);
		return !looper->events.empty();
	}));
	ASSERT_TRUE(looper->Lock());
	looper->Log("locked");
	EXPECT_TRUE(looper->IsLocked());
	ASSERT_TRUE(looper->Lock());  // nests
	looper->Unlock();
	EXPECT_TRUE(looper->IsLocked());
	looper->Unlock();
	EXPECT_FALSE(looper->IsLocked());
	{
		std::lock_guard<std::mutex> guard(looper->mutex);
		EXPECT_EQ(looper->events, (std::vector<std::string>{"slow begins", "slow ends", "locked"}));
	}
	looper->agree = true;
	looper->PostMessage(B_QUIT_REQUESTED);
	EXPECT_TRUE(WaitUntil([&] { return gone.load(); }));
}

TEST(Looper, QuitRequestAsksAndQuitsOnlyWhenAgreed)
{
	std::atomic<bool> gone{false};
	auto* looper = new RecordingLooper(&gone);
	looper->Run();
	looper->PostMessage(B_QUIT_REQUESTED);
	ASSERT_TRUE(WaitUntil([&] { return looper->quitRequests == 1; }));
	// A handled 5 proves that the loop went on after the refusal; checking gone straight away
	// could pass while the looper was still ending.
	looper->PostMessage(5);
	ASSERT_TRUE(WaitUntil([&] {
		std::lock_guard<std::mutex> guard(looper->mutex);
		return looper->codes == std::vector<uint32>{5};
	}));
	EXPECT_FALSE(gone);

	looper->agree = true;
	looper->PostMessage(B_QUIT_REQUESTED);
	EXPECT_TRUE(WaitUntil([&] { return gone.load(); }));
}

// A messenger names its looper by id: once that looper is gone, posting through it
// fails and reaches nobody, not even a new looper at the very same address.
TEST(Looper, AMessengerToALooperThatIsGoneReachesNobody)
{
	std::thread([] {}).join();  // a sanitizer's own helper thread starts with the first thread
	int threadsBefore = CountThreads();
	std::atomic<bool> firstGone{false};
	auto* first = new RecordingLooper(&firstGone);
	BMessenger toFirst(first);
	first->Run();
	EXPECT_TRUE(toFirst.IsValid());
	first->agree = true;
	first->PostMessage(B_QUIT_REQUESTED);
	ASSERT_TRUE(WaitUntil([&] { return firstGone.load(); }));

	// The allocator usually hands the freed block straight back.
	std::atomic<bool> secondGone{false};
	// Loopers at other addresses stay alive, so the allocator has to offer a different block on
	// the next try.
	std::vector<RecordingLooper*> made;
	RecordingLooper* second = nullptr;
	for (int i = 0; i < 64 && second == nullptr; i++) {
		auto* looper = new RecordingLooper(&secondGone);
		made.push_back(looper);
		if (static_cast<void*>(looper) == static_cast<void*>(first))
			second = looper;
	}
	RecordingLooper* target = second != nullptr ? second : made.back();
	target->Run();

	EXPECT_FALSE(toFirst.IsValid());
	EXPECT_EQ(toFirst.SendMessage(42), B_BAD_VALUE);
	EXPECT_EQ(BMessenger(target).SendMessage(43), B_OK);
	ASSERT_TRUE(WaitUntil([&] {
		std::lock_guard<std::mutex> guard(target->mutex);
		return !target->codes.empty();
	}));
	{
		// Had 42 reached this looper, it would stand before 43.
		std::lock_guard<std::mutex> guard(target->mutex);
		EXPECT_EQ(target->codes, std::vector<uint32>{43}) << "the old messenger's post arrived";
	}
	if (second == nullptr)
		std::printf("note: no looper was made at the old address this time\n");

	for (RecordingLooper* looper : made) {
		looper->agree = true;
		looper->Run();  // a looper that never ran disposes of itself once started
		looper->Quit();
	}
	// These loopers share secondGone, which the first to go sets; the thread count tells when the
	// last has ended.
	EXPECT_TRUE(WaitUntil([&] { return CountThreads() <= threadsBefore; }));
}
