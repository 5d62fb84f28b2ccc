#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include "BlockPool.h"

namespace {

constexpr size_t kBlock = 40;  // a menu item's size

bool Aligned(const void* block)
{
	return reinterpret_cast<uintptr_t>(block) % __STDCPP_DEFAULT_NEW_ALIGNMENT__ == 0;
}

}  // namespace

// Blocks must never overlap, across slabs and after being given back and taken again:
// each holds a pattern of its own that no other block may touch.
TEST(BlockPool, BlocksTakenNeverOverlapAndAreAligned)
{
	BlockPool pool(kBlock);
	for (int pass = 0; pass < 2; pass++) {
		SCOPED_TRACE(pass == 0 ? "fresh slabs" : "given-back blocks");
		std::vector<unsigned char*> blocks;
		for (int i = 0; i < 20000; i++) {
			auto* block = static_cast<unsigned char*>(pool.Take(kBlock));
			ASSERT_TRUE(Aligned(block));
			std::memset(block, i & 0xff, kBlock);
			blocks.push_back(block);
		}
		std::set<unsigned char*> distinct(blocks.begin(), blocks.end());
		EXPECT_EQ(distinct.size(), blocks.size());
		for (size_t i = 0; i < blocks.size(); i++) {
			for (size_t b = 0; b < kBlock; b++)
				ASSERT_EQ(blocks[i][b], i & 0xff) << "block " << i << " was written by another";
		}
		for (unsigned char* block : blocks)
			pool.Give(block, kBlock);
	}
}

// A larger class derived from a pooled one takes its blocks from the ordinary allocator.
TEST(BlockPool, OtherSizesComeFromTheOrdinaryAllocator)
{
	BlockPool pool(kBlock);
	for (size_t size : {size_t(1), kBlock + 1, size_t(4096), size_t(1 << 20)}) {
		SCOPED_TRACE(size);
		void* block = pool.Take(size);
		ASSERT_TRUE(Aligned(block));
		std::memset(block, 0x5a, size);
		pool.Give(block, size);
	}
	pool.Give(nullptr, kBlock);
}

TEST(BlockPool, ThreadsTakeAndGiveAtOnce)
{
	BlockPool pool(kBlock);
	std::vector<std::thread> threads;
	for (int t = 0; t < 4; t++) {
		threads.emplace_back([&pool, t] {
			std::vector<unsigned char*> held;
			for (int i = 0; i < 3000; i++) {
				auto* block = static_cast<unsigned char*>(pool.Take(kBlock));
				std::memset(block, t, kBlock);
				held.push_back(block);
				if (i % 3 == 2) {
					EXPECT_EQ(held.front()[kBlock - 1], t);
					pool.Give(held.front(), kBlock);
					held.erase(held.begin());
				}
			}
			for (unsigned char* block : held)
				pool.Give(block, kBlock);
		});
	}
	for (std::thread& thread : threads)
		thread.join();
}
