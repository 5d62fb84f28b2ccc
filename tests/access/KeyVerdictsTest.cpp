// The display thread's wait for whether the screen reader took a key: the answers of a
// GLib thread in their order, and a bounded wait when the answer does not come.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "KeyVerdicts.h"

namespace {

using namespace std::chrono_literals;

// Plays the module's GLib thread: answers the tickets it is handed, in order.
class Answerer {
public:
	explicit Answerer(KeyVerdicts* verdicts) : fVerdicts(verdicts), fThread([this] { Run(); }) {}

	~Answerer()
	{
		Hand(kEnd, false);
		fThread.join();
	}

	void Hand(uint64_t ticket, bool taken)
	{
		std::lock_guard<std::mutex> guard(fMutex);
		fQueue.push_back({ticket, taken});
		fChanged.notify_all();
	}

private:
	static constexpr uint64_t kEnd = UINT64_MAX;

	void Run()
	{
		for (;;) {
			std::unique_lock<std::mutex> guard(fMutex);
			fChanged.wait(guard, [&] { return !fQueue.empty(); });
			auto [ticket, taken] = fQueue.front();
			fQueue.pop_front();
			guard.unlock();
			if (ticket == kEnd)
				return;
			fVerdicts->Answer(ticket, taken);
		}
	}

	KeyVerdicts* fVerdicts;
	std::mutex fMutex;
	std::condition_variable fChanged;
	std::deque<std::pair<uint64_t, bool>> fQueue;
	std::thread fThread;
};

TEST(KeyVerdicts, EachKeyGetsItsOwnAnswerInOrder)
{
	// A bound far longer than any test run: a wait that ends early is an answer.
	KeyVerdicts verdicts(1h);
	Answerer answerer(&verdicts);
	std::vector<bool> taken;
	for (int i = 0; i < 200; i++)
		taken.push_back(i % 7 == 3);
	for (size_t i = 0; i < taken.size(); i++) {
		uint64_t ticket = verdicts.Open();
		ASSERT_NE(ticket, 0u) << "key " << i;
		answerer.Hand(ticket, taken[i]);
		EXPECT_EQ(verdicts.Await(ticket), taken[i]) << "key " << i;
	}
}

TEST(KeyVerdicts, UnansweredKeyGoesOnAndLaterKeysDoNotWaitUntilItsAnswerComes)
{
	KeyVerdicts verdicts(20ms);
	uint64_t stuck = verdicts.Open();
	ASSERT_NE(stuck, 0u);
	EXPECT_FALSE(verdicts.Await(stuck)) << "an unanswered key counts as not taken";

	// Meanwhile the listener is still busy: keys are told without a wait.
	EXPECT_EQ(verdicts.Open(), 0u);
	EXPECT_FALSE(verdicts.Await(0));

	// The late answer takes nothing back, and the next key is waited for again.
	verdicts.Answer(stuck, true);
	uint64_t next = verdicts.Open();
	ASSERT_NE(next, 0u);
	verdicts.Answer(next, true);
	EXPECT_TRUE(verdicts.Await(next));
}

TEST(KeyVerdicts, AnAnswerCountsOnlyForItsOwnKey)
{
	KeyVerdicts verdicts(20ms);
	uint64_t first = verdicts.Open();
	verdicts.Answer(first, false);
	EXPECT_FALSE(verdicts.Await(first));
	uint64_t second = verdicts.Open();
	verdicts.Answer(first, true);  // a stray second answer for the first key
	EXPECT_FALSE(verdicts.Await(second));
}

TEST(KeyVerdicts, ClosingEndsTheWaitAndEveryLaterOne)
{
	KeyVerdicts verdicts(1h);
	uint64_t ticket = verdicts.Open();
	std::thread closer([&] { verdicts.Close(); });
	EXPECT_FALSE(verdicts.Await(ticket));
	closer.join();
	EXPECT_EQ(verdicts.Open(), 0u);
}

}  // namespace
