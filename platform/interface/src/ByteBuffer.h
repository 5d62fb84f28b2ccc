// Bytes in one stretch of address space reserved up front for the whole capacity. They
// never move, so a reader that knows how many bytes are there can read them while more
// are appended behind; memory is committed as bytes are written and given back, beyond
// the first 2 MiB, when the text is replaced. Always NUL-terminated behind its bytes.
#pragma once

#include <cstddef>

class ByteBuffer {
public:
	explicit ByteBuffer(size_t capacity);
	~ByteBuffer();
	ByteBuffer(const ByteBuffer&) = delete;
	ByteBuffer& operator=(const ByteBuffer&) = delete;

	const char* Data() const { return fData; }
	size_t Size() const { return fSize; }
	size_t Capacity() const { return fCapacity; }
	// Bytes of memory written since they were last given back.
	size_t Committed() const { return fCommitted; }

	// Both keep what fits in the capacity, the text's first bytes, and return how many
	// of the given bytes they kept. Splice puts the bytes in place of [from, to).
	size_t Assign(const char* bytes, size_t length);
	size_t Splice(size_t from, size_t to, const char* bytes, size_t length);
	// Empties the buffer and gives it another capacity.
	void Reserve(size_t capacity);

private:
	void Map(size_t capacity);
	void Unmap();
	void Terminate();

	char* fData = nullptr;
	size_t fSize = 0;
	size_t fCapacity = 0;
	size_t fMapped = 0;
	size_t fCommitted = 0;
};
