#include "ByteBuffer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

// The first stretch, enough for a one-line view. Growing doubles it up to the step,
// then adds steps: a few moves of the pages for the longest text, and never more than
// a step of address space taken beyond the bytes, which others may need.
constexpr size_t kFirstRoom = 64 * 1024;
constexpr size_t kGrowthStep = 8 * 1024 * 1024;
// What a replaced text keeps of its stretch, so that the next text of a similar size
// reuses pages instead of faulting in a fresh one every 4 KiB.
constexpr size_t kKeptForNextText = 2 * 1024 * 1024;

// What Data() points to before anything is mapped; never written.
char sNoBytes[1] = {'\0'};

size_t PageSize()
{
	static const size_t size = size_t(sysconf(_SC_PAGESIZE));
	return size;
}

// The mapping that holds `room` bytes and the NUL behind them.
size_t MappedBytes(size_t room)
{
	return (room + 1 + PageSize() - 1) / PageSize() * PageSize();
}

// The stretch a text of `wanted` bytes takes.
size_t RoomFor(size_t wanted)
{
	if (wanted > kGrowthStep)
		return (wanted + kGrowthStep - 1) / kGrowthStep * kGrowthStep;
	size_t room = kFirstRoom;
	while (room < wanted)
		room *= 2;
	return room;
}

}  // namespace

ByteBuffer::ByteBuffer(size_t capacity) : fData(sNoBytes), fCapacity(capacity)
{
}

ByteBuffer::~ByteBuffer()
{
	Unmap();
}

void ByteBuffer::Unmap()
{
	if (fData != sNoBytes)
		munmap(fData, MappedBytes(fRoom));
	fData = sNoBytes;
	fRoom = 0;
}

void ByteBuffer::SetCapacity(size_t capacity)
{
	Unmap();
	fCapacity = capacity;
	fSize = 0;
	fCommitted = 0;
	fRefused = false;
}

bool ByteBuffer::Grow(size_t room)
{
	void* data;
	if (fData == sNoBytes) {
		data = mmap(nullptr, MappedBytes(room), PROT_READ | PROT_WRITE,
			MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
		// Huge pages would commit two MiB for the first byte.
		if (data != MAP_FAILED)
			madvise(data, MappedBytes(room), MADV_NOHUGEPAGE);
	} else {
		// Moves the pages, not their bytes.
		data = mremap(fData, MappedBytes(fRoom), MappedBytes(room), MREMAP_MAYMOVE);
	}
	if (data == MAP_FAILED)
		return false;
	fData = static_cast<char*>(data);
	fRoom = room;
	return true;
}

// How many bytes the buffer can hold for a text of `wanted` bytes, the stretch grown
// as far as it takes and the system allows.
size_t ByteBuffer::Room(size_t wanted)
{
	if (Holds(wanted))
		return fRoom;
	if (!Grow(std::min(RoomFor(wanted), fCapacity)))
		fRefused = true;
	return fRoom;
}

// Gives back the stretch beyond what the next text of a similar size reuses.
void ByteBuffer::Shrink()
{
	size_t keep = RoomFor(std::max(fSize, kKeptForNextText));
	if (fData == sNoBytes || keep >= fRoom)
		return;
	if (mremap(fData, MappedBytes(fRoom), MappedBytes(keep), 0) == MAP_FAILED)
		return;
	fRoom = keep;
	fCommitted = std::min(fCommitted, MappedBytes(keep));
}

void ByteBuffer::Terminate()
{
	if (fData == sNoBytes)
		return;
	fData[fSize] = '\0';
	fCommitted = std::max(fCommitted, fSize + 1);
}

size_t ByteBuffer::Assign(const char* bytes, size_t length)
{
	fRefused = false;  // a new text may find the memory an old one was refused
	// The buffer's own bytes need no growth, so they stay where they are.
	size_t kept = std::min(length, Room(length));
	if (kept > 0)
		std::memmove(fData, bytes, kept);
	fSize = kept;
	Terminate();
	Shrink();
	return kept;
}

size_t ByteBuffer::Splice(size_t from, size_t to, const char* bytes, size_t length)
{
	if (reinterpret_cast<uintptr_t>(bytes) - reinterpret_cast<uintptr_t>(fData) < fSize) {
		// The buffer's own: growing would move them, moving the tail overwrite them.
		std::string own(bytes, length);
		return Splice(from, to, own.data(), length);
	}
	to = std::min(to, fSize);
	from = std::min(from, to);
	size_t room = Room(fSize - (to - from) + length);
	size_t kept = std::min(length, room - from);
	size_t tail = std::min(fSize - to, room - from - kept);
	std::memmove(fData + from + kept, fData + to, tail);
	if (kept > 0)
		std::memcpy(fData + from, bytes, kept);
	fSize = from + kept + tail;
	Terminate();
	return kept;
}
