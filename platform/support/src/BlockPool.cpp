#include "BlockPool.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstddef>
#include <mutex>
#include <new>

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPooled = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kPooled = false;
#else
constexpr bool kPooled = true;
#endif
#else
constexpr bool kPooled = true;
#endif

// Slabs grow from one page to 64 KiB, so a program with few objects holds little more
// than it uses, and one with many makes few mappings.
constexpr size_t kFirstSlab = 4096;
constexpr size_t kLargestSlab = 64 * 1024;

}  // namespace

BlockPool::BlockPool(size_t blockSize) : fBlockSize(Rounded(blockSize))
{
}

// Every block is aligned as the ordinary allocator's are, and can hold the link of the
// list of given-back blocks.
size_t BlockPool::Rounded(size_t size)
{
	constexpr size_t kAlignment = __STDCPP_DEFAULT_NEW_ALIGNMENT__;
	return (std::max(size, sizeof(void*)) + kAlignment - 1) & ~(kAlignment - 1);
}

// A class derived from the pool's, and larger, takes its blocks elsewhere.
bool BlockPool::Pooled(size_t size) const
{
	return kPooled && Rounded(size) == fBlockSize;
}

void* BlockPool::Take(size_t size)
{
	if (!Pooled(size))
		return ::operator new(size);
	std::lock_guard<SpinLock> guard(fLock);
	if (fFree != nullptr) {
		void* block = fFree;
		fFree = *static_cast<void**>(block);
		return block;
	}
	return TakeFromSlab();
}

void BlockPool::Give(void* block, size_t size)
{
	if (block == nullptr)
		return;
	if (!Pooled(size)) {
		::operator delete(block);
		return;
	}
	std::lock_guard<SpinLock> guard(fLock);
	*static_cast<void**>(block) = fFree;
	fFree = block;
}

// Pool lock held.
void* BlockPool::TakeFromSlab()
{
	if (size_t(fEnd - fNext) < fBlockSize) {
		size_t slabSize = std::min(fSlabSize == 0 ? kFirstSlab : fSlabSize * 2, kLargestSlab);
		void* slab = mmap(nullptr, slabSize, PROT_READ | PROT_WRITE,
			MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
		if (slab == MAP_FAILED)
			throw std::bad_alloc();
		fSlabSize = slabSize;
		fNext = static_cast<char*>(slab);
		fEnd = fNext + slabSize;
	}
	void* block = fNext;
	fNext += fBlockSize;
	return block;
}
