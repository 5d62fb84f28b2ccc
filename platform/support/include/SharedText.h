// SharedText: an immutable run of bytes (NULs allowed, always followed by one) whose
// copies share one buffer. Copying or dropping one is safe from any thread; the text
// itself never changes, so reading it needs no lock.
#pragma once

#include <atomic>
#include <cstddef>

class SharedText {
public:
	SharedText() = default;
	SharedText(const char* text, size_t length);
	SharedText(const SharedText& other) noexcept;
	SharedText(SharedText&& other) noexcept : fBlock(other.fBlock) { other.fBlock = nullptr; }
	SharedText& operator=(SharedText other) noexcept;
	~SharedText();

	const char* c_str() const { return fBlock != nullptr ? fBlock->Bytes() : ""; }
	size_t size() const { return fBlock != nullptr ? fBlock->length : 0; }
	bool empty() const { return size() == 0; }
	// The same bytes as `text`, up to its NUL.
	bool Equals(const char* text) const;
	bool SharesWith(const SharedText& other) const { return fBlock == other.fBlock; }

private:
	// One heap block per text: the count of its holders, its length, then its bytes.
	struct Block {
		std::atomic<size_t> holders;
		size_t length;
		char* Bytes() { return reinterpret_cast<char*>(this + 1); }
	};
	static size_t BlockSize(size_t length);

	Block* fBlock = nullptr;  // nullptr for ""
};
