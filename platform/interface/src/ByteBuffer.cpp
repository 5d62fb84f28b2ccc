#include "ByteBuffer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// Shrinking by less than this keeps the memory: not worth a system call.
constexpr size_t kReleaseBytes = 16 * 1024;
// What a replaced text keeps of its memory, so that the next text of a similar size
// reuses pages instead of faulting in a fresh one every 4 KiB.
constexpr size_t kKeptForNextText = 2 * 1024 * 1024;

size_t PageSize()
{
	static const size_t size = size_t(sysconf(_SC_PAGESIZE));
	return size;
}

size_t RoundUpToPage(size_t bytes)
{
	return (bytes + PageSize() - 1) / PageSize() * PageSize();
}

}  // namespace

ByteBuffer::ByteBuffer(size_t capacity)
{
	Map(capacity);
}

ByteBuffer::~ByteBuffer()
{
	Unmap();
}

void ByteBuffer::Map(size_t capacity)
{
	size_t mapped = RoundUpToPage(capacity + 1);
	void* data = mmap(nullptr, mapped, PROT_READ | PROT_WRITE,
		MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
	if (data == MAP_FAILED)
		throw std::bad_alloc();
	// Huge pages would commit two MiB for the first byte.
	madvise(data, mapped, MADV_NOHUGEPAGE);
	fData = static_cast<char*>(data);
	fMapped = mapped;
	fCapacity = capacity;
	fSize = 0;
	fCommitted = 0;
}

void ByteBuffer::Unmap()
{
	if (fData != nullptr)
		munmap(fData, fMapped);
	fData = nullptr;
}

void ByteBuffer::Reserve(size_t capacity)
{
	Unmap();
	Map(capacity);
}

void ByteBuffer::Terminate()
{
	fData[fSize] = '\0';
	fCommitted = std::max(fCommitted, fSize + 1);
}

size_t ByteBuffer::Assign(const char* bytes, size_t length)
{
	size_t kept = std::min(length, fCapacity);
	if (kept > 0)
		std::memmove(fData, bytes, kept);
	fSize = kept;
	Terminate();
	size_t keep = RoundUpToPage(std::max(fSize + 1, kKeptForNextText));
	if (fCommitted > keep + kReleaseBytes) {
		madvise(fData + keep, RoundUpToPage(fCommitted) - keep, MADV_DONTNEED);
		fCommitted = keep;
	}
	return kept;
}

size_t ByteBuffer::Splice(size_t from, size_t to, const char* bytes, size_t length)
{
	to = std::min(to, fSize);
	from = std::min(from, to);
	size_t kept = std::min(length, fCapacity - from);
	size_t tail = std::min(fSize - to, fCapacity - from - kept);
	std::memmove(fData + from + kept, fData + to, tail);
	std::memcpy(fData + from, bytes, kept);
	fSize = from + kept + tail;
	Terminate();
	return kept;
}
