#include "SharedText.h"

#include "BlockPool.h"

#include <cstring>
#include <new>
#include <utility>

namespace {

// A host name's text fits a short block; menus hold thousands of them.
constexpr size_t kShortBlock = 48;

BlockPool& ShortTexts()
{
	static BlockPool* pool = new BlockPool(kShortBlock);
	return *pool;
}

}  // namespace

// Short texts come from a pool of blocks of one size, longer ones from the allocator.
size_t SharedText::BlockSize(size_t length)
{
	size_t size = sizeof(Block) + length + 1;
	return size <= kShortBlock ? kShortBlock : size;
}

SharedText::SharedText(const char* text, size_t length)
{
	if (length == 0)
		return;
	void* memory = ShortTexts().Take(BlockSize(length));
	fBlock = new (memory) Block{{1}, length};
	std::memcpy(fBlock->Bytes(), text, length);
	fBlock->Bytes()[length] = '\0';
}

SharedText::SharedText(const SharedText& other) noexcept : fBlock(other.fBlock)
{
	if (fBlock != nullptr)
		fBlock->holders.fetch_add(1, std::memory_order_relaxed);
}

SharedText& SharedText::operator=(SharedText other) noexcept
{
	std::swap(fBlock, other.fBlock);
	return *this;
}

// The last holder frees the block; acquire-release so that it sees every other
// holder's last read done.
SharedText::~SharedText()
{
	if (fBlock != nullptr && fBlock->holders.fetch_sub(1, std::memory_order_acq_rel) == 1) {
		size_t size = BlockSize(fBlock->length);
		fBlock->~Block();
		ShortTexts().Give(fBlock, size);
	}
}

bool SharedText::Equals(const char* text) const
{
	// A text that holds a NUL equals no C string; past that check, `text` is read no
	// further than its own NUL.
	size_t length = size();
	return std::memchr(c_str(), '\0', length) == nullptr && std::strncmp(c_str(), text, length) == 0
		&& text[length] == '\0';
}
