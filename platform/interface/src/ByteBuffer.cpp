#include "ByteBuffer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

ByteBuffer::~ByteBuffer()
{
	std::free(fData);
}

void ByteBuffer::Reserve(size_t size)
{
	if (size + 1 <= fCapacity)
		return;
	size_t capacity = std::max(size + 1, fCapacity + fCapacity / 2);
	auto* grown = static_cast<char*>(std::realloc(fData, capacity));
	if (grown == nullptr)
		throw std::bad_alloc();
	fData = grown;
	fCapacity = capacity;
}

void ByteBuffer::Assign(const char* bytes, size_t length)
{
	if (length == 0 && fCapacity > 4096) {
		// An emptied view gives its memory back.
		std::free(fData);
		fData = nullptr;
		fCapacity = 0;
	}
	Reserve(length);
	if (length > 0)
		std::memmove(fData, bytes, length);
	fSize = length;
	fData[fSize] = '\0';
}

void ByteBuffer::Insert(size_t at, const char* bytes, size_t length)
{
	at = std::min(at, fSize);
	Reserve(fSize + length);
	std::memmove(fData + at + length, fData + at, fSize - at);
	std::memcpy(fData + at, bytes, length);
	fSize += length;
	fData[fSize] = '\0';
}

std::string ByteBuffer::Slice(size_t from, size_t length) const
{
	if (from >= fSize)
		return std::string();
	return std::string(fData + from, std::min(length, fSize - from));
}
