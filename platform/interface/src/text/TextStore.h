// The bytes of a text view, shared by its writers (any thread) and its readers (the
// display, a save in progress), which may outlive the view.
//
// - Writers hold `writeMutex`. Appending writes behind the published bytes and then
//   publishes them, so readers read what was published without waiting for writers
//   and writers never wait for readers.
// - Every other change (replacing the text, changing it before its end) also takes
//   the read lock, which readers hold while they read, and starts a new generation.
//   So does an append that grows the bytes' stretch of memory, which moves them.
// - The text keeps at most its capacity of bytes (the first ones), fewer when the
//   system refuses it the memory; what did not fit is dropped, and the snapshot says
//   so, and where the text stopped, until the text is replaced.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "ByteBuffer.h"

class TextStore {
public:
	explicit TextStore(size_t capacity) : fBytes(capacity) {}

	// Writers, with writeMutex held. Both return how many of the bytes were kept.
	size_t Replace(const char* bytes, size_t length);
	size_t Splice(size_t from, size_t to, const char* bytes, size_t length);
	void SetCapacity(size_t capacity);
	const ByteBuffer& Bytes() const { return fBytes; }

	// What a reader may read, with the read lock held.
	struct Snapshot {
		const unsigned char* bytes;
		size_t size;
		uint64_t generation;  // changes with every change but appending
		uint64_t replacement;  // changes when the whole text is replaced
		bool truncated;
		size_t stoppedAt;  // the text's size when bytes were last dropped
	};
	Snapshot Read() const;
	std::unique_lock<std::mutex> LockForReading() const
	{
		return std::unique_lock<std::mutex>(fReadMutex);
	}
	// Any thread, no lock.
	size_t Published() const { return fPublished.load(std::memory_order_acquire); }

	std::mutex writeMutex;

private:
	void Publish(bool truncated);

	mutable std::mutex fReadMutex;
	ByteBuffer fBytes;
	std::atomic<size_t> fPublished{0};
	std::atomic<uint64_t> fGeneration{0};
	std::atomic<uint64_t> fReplacement{0};
	std::atomic<bool> fTruncated{false};
	std::atomic<size_t> fStoppedAt{0};
};
