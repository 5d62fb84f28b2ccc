#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

#include "SpinLock.h"

// Threads that change the same plain counters under the lock lose no change, and each
// sees the pair it reads whole (under ThreadSanitizer a lock that orders nothing shows
// as a race as well).
TEST(SpinLock, ThreadsChangingTheSameStateLoseNothing)
{
	SpinLock lock;
	long count = 0, twice = 0;
	constexpr int kThreads = 4, kRounds = 20000;
	std::vector<std::thread> threads;
	for (int t = 0; t < kThreads; t++) {
		threads.emplace_back([&] {
			for (int i = 0; i < kRounds; i++) {
				std::lock_guard<SpinLock> guard(lock);
				EXPECT_EQ(twice, 2 * count);
				count++;
				twice += 2;
			}
		});
	}
	for (std::thread& thread : threads)
		thread.join();
	EXPECT_EQ(count, long(kThreads) * kRounds);
	EXPECT_EQ(twice, 2 * count);
}
