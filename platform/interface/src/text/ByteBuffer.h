// Bytes in one stretch of address space that grows with them up to a capacity. Within
// the stretch they never move, so a reader that knows how many bytes are there can
// read them while more are appended behind; the stretch moves only when it grows
// (`Holds` says when a change will grow it). Memory is committed as bytes are written,
// and the stretch, beyond the first 2 MiB, given back when the text is replaced. When
// the system refuses a larger stretch the buffer keeps what fits in the one it has,
// until the text is replaced. Always NUL-terminated behind its bytes.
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
	// Whether `size` bytes (as many of them as may be kept) fit without growing.
	bool Holds(size_t size) const
	{
		return (size < fCapacity ? size : fCapacity) <= fRoom || fRefused;
	}

	// Both keep what fits, the text's first bytes, and return how many of the given
	// bytes they kept. Splice puts the bytes in place of [from, to). The bytes may be
	// the buffer's own.
	size_t Assign(const char* bytes, size_t length);
	size_t Splice(size_t from, size_t to, const char* bytes, size_t length);
	// Empties the buffer and gives it another capacity.
	void SetCapacity(size_t capacity);

private:
	size_t Room(size_t wanted);
	bool Grow(size_t room);
	void Shrink();
	void Unmap();
	void Terminate();

	char* fData;
	size_t fSize = 0;
	size_t fCapacity = 0;
	size_t fRoom = 0;  // bytes the stretch holds now, the NUL not counted; 0 unmapped
	bool fRefused = false;  // the system refused a larger stretch for this text
	size_t fCommitted = 0;
};
