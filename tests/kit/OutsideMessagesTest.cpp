// Messages from outside: how many may queue, and how long one counts as under way.
#include <KitTestAccess.h>
#include <Looper.h>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "KitTestSupport.h"

namespace {

constexpr uint32 kHold = 0x686F6C64;  // 'hold': waits until released
constexpr uint32 kStart = 0x73747274;  // 'strt': starts a looper of its own

class HoldingLooper : public BLooper {
public:
	void MessageReceived(BMessage* message) override
	{
		if (message->what == kHold) {
			std::unique_lock<std::mutex> guard(fMutex);
			fReleased.wait(guard, [this] { return fRelease; });
			return;
		}
		if (message->what == kStart) {
			auto* child = new BLooper("started");
			child->Run();
			started = child;
			return;
		}
		std::lock_guard<std::mutex> guard(fMutex);
		fCodes.push_back(message->what);
	}

	// Signalled under the lock: once released, the looper may quit and go at once.
	void Release()
	{
		std::lock_guard<std::mutex> guard(fMutex);
		fRelease = true;
		fReleased.notify_all();
	}

	std::vector<uint32> Codes()
	{
		std::lock_guard<std::mutex> guard(fMutex);
		return fCodes;
	}

	std::atomic<BLooper*> started{nullptr};

private:
	std::mutex fMutex;
	std::condition_variable fReleased;
	bool fRelease = false;
	std::vector<uint32> fCodes;
};

status_t PostFromOutside(BLooper* looper, uint32 code, std::function<void()> finished = nullptr,
	const std::string& value = "")
{
	BMessage message(code);
	if (!value.empty())
		message.AddString("k", value);
	KitTestAccess::MarkFromOutside(&message, std::move(finished));
	return looper->PostMessage(&message);
}

}  // namespace

TEST(OutsideMessages, AQueueHoldsAtMost65536AndTheRestGetsThroughInOrder)
{
	auto* looper = new HoldingLooper;
	looper->Run();
	looper->PostMessage(kHold);
	constexpr uint32 kMost = 65536;
	for (uint32 i = 1; i <= kMost; i++)
		ASSERT_EQ(PostFromOutside(looper, i), B_OK) << i;
	EXPECT_EQ(PostFromOutside(looper, kMost + 1), B_WOULD_BLOCK);
	EXPECT_EQ(looper->PostMessage(kMost + 2), B_OK);  // the program's own posts still go in
	looper->Release();
	ASSERT_TRUE(WaitUntil([&] { return looper->Codes().size() == kMost + 1; }, 30000));
	std::vector<uint32> codes = looper->Codes();
	for (uint32 i = 0; i < kMost; i++)
		ASSERT_EQ(codes[i], i + 1);
	EXPECT_EQ(codes.back(), kMost + 2);
	EXPECT_EQ(PostFromOutside(looper, 7), B_OK);  // room again once handled
	looper->PostMessage(B_QUIT_REQUESTED);
}

// Without a bound on bytes, 2,000 posts of 1 MB to a busy looper held 2 GB.
TEST(OutsideMessages, AQueueHoldsAtMost64MiBOfThemAndHasRoomAgainOnceHandled)
{
	auto* looper = new HoldingLooper;
	looper->Run();
	looper->PostMessage(kHold);
	const std::string mebibyte(1 << 20, 'd');
	constexpr int kFit = 63;  // 64 MiB hold 63 of them beside their names and bookkeeping
	for (int i = 1; i <= kFit; i++)
		ASSERT_EQ(PostFromOutside(looper, 1, nullptr, mebibyte), B_OK) << i;
	EXPECT_EQ(PostFromOutside(looper, 1, nullptr, mebibyte), B_WOULD_BLOCK);
	EXPECT_EQ(PostFromOutside(looper, 2), B_OK) << "a small one fits in what is left";
	EXPECT_EQ(looper->PostMessage(3), B_OK);  // the program's own posts still go in
	looper->Release();
	ASSERT_TRUE(WaitUntil([&] { return looper->Codes().size() == kFit + 2; }));
	for (int i = 1; i <= kFit; i++)
		ASSERT_EQ(PostFromOutside(looper, 4, nullptr, mebibyte), B_OK) << "room again: " << i;
	EXPECT_TRUE(WaitUntil([&] { return looper->Codes().size() == 2 * kFit + 2; }));
	looper->PostMessage(B_QUIT_REQUESTED);
}

TEST(OutsideMessages, AQuitRequestFromOutsideGetsIntoAFullQueue)
{
	std::atomic<bool> gone{false};
	struct Looper : HoldingLooper {
		explicit Looper(std::atomic<bool>* g) : fGone(g) {}
		~Looper() override { *fGone = true; }
		std::atomic<bool>* fGone;
	};
	auto* looper = new Looper(&gone);
	looper->Run();
	looper->PostMessage(kHold);
	for (int i = 0; i < 65536; i++)
		ASSERT_EQ(PostFromOutside(looper, 1), B_OK);
	EXPECT_EQ(PostFromOutside(looper, B_QUIT_REQUESTED), B_OK);
	looper->Release();
	EXPECT_TRUE(WaitUntil([&] { return gone.load(); }, 30000));
}

TEST(OutsideMessages, OneIsUnderWayUntilHandledAndWhatItStartedIsGone)
{
	auto* looper = new HoldingLooper;
	looper->Run();
	std::atomic<int> finished{0};
	looper->PostMessage(kHold);
	ASSERT_EQ(PostFromOutside(looper, 5, [&] { finished++; }), B_OK);
	ASSERT_EQ(PostFromOutside(looper, kStart, [&] { finished++; }), B_OK);
	// Nothing runs on the looper while it is held, so there is nothing to wait for.
	EXPECT_EQ(finished, 0) << "queued messages are still under way";
	looper->PostMessage(6);  // handled once the message that started a looper is gone
	looper->Release();
	ASSERT_TRUE(WaitUntil([&] { return looper->Codes() == std::vector<uint32>{5, 6}; }));
	ASSERT_NE(looper->started, nullptr);
	EXPECT_EQ(finished, 1) << "the looper it started keeps the second under way";
	looper->started.load()->PostMessage(B_QUIT_REQUESTED);
	EXPECT_TRUE(WaitUntil([&] { return finished == 2; }));

	EXPECT_EQ(PostFromOutside(looper, B_QUIT_REQUESTED, [&] { finished++; }), B_OK);
	EXPECT_TRUE(WaitUntil([&] { return finished == 3; }));
}
