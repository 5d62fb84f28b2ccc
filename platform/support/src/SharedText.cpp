#include "SharedText.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

SharedText::SharedText(const char* text, size_t length)
{
	if (length == 0)
		return;
	void* memory = std::malloc(sizeof(Block) + length + 1);
	if (memory == nullptr)
		throw std::bad_alloc();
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
		fBlock->~Block();
		std::free(fBlock);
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
