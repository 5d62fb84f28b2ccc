// Bytes that grow in place where the system allows: realloc of a large block remaps its
// pages instead of copying them, so a long text never exists twice while it grows.
// Always NUL-terminated behind its bytes.
#pragma once

#include <cstddef>
#include <string>

class ByteBuffer {
public:
	ByteBuffer() = default;
	~ByteBuffer();
	ByteBuffer(const ByteBuffer&) = delete;
	ByteBuffer& operator=(const ByteBuffer&) = delete;

	const char* Data() const { return fData != nullptr ? fData : ""; }
	size_t Size() const { return fSize; }
	void Assign(const char* bytes, size_t length);
	void Insert(size_t at, const char* bytes, size_t length);
	std::string Slice(size_t from, size_t length) const;

private:
	void Reserve(size_t size);

	char* fData = nullptr;
	size_t fSize = 0;
	size_t fCapacity = 0;  // bytes, the NUL's included
};
