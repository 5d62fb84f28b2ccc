// BlockPool: blocks of one size for the kit's small objects that a program makes by the
// thousand (a menu item and its message per server). Blocks come from slabs that are
// mapped with their pages in place, so making many objects takes no page fault each
// and no allocator header; a given-back block is kept for the next one. Slabs are never
// returned, and a pool is never destroyed (it outlives static destructors). Any
// thread may take and give; a spin lock guards the pool.
//
// Under AddressSanitizer every block comes from the ordinary allocator, so that misuse
// of these objects is still caught.
#pragma once

#include <cstddef>

#include "SpinLock.h"

class BlockPool {
public:
	explicit BlockPool(size_t blockSize);
	BlockPool(const BlockPool&) = delete;
	BlockPool& operator=(const BlockPool&) = delete;

	// A block of `size` bytes: from the pool when it is the pool's size, else from the
	// ordinary allocator. Give it back with the same size.
	void* Take(size_t size);
	void Give(void* block, size_t size);

private:
	static size_t Rounded(size_t size);
	bool Pooled(size_t size) const;
	void* TakeFromSlab();

	const size_t fBlockSize;
	SpinLock fLock;
	void* fFree = nullptr;  // blocks given back, each holding the next one's address
	char* fNext = nullptr;  // the unused part of the newest slab
	char* fEnd = nullptr;
	size_t fSlabSize = 0;
};

// The pool of T's blocks, made on first use.
template <class T>
BlockPool& PoolOf()
{
	static BlockPool* pool = new BlockPool(sizeof(T));
	return *pool;
}
