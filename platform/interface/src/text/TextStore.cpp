/*
 * Changes the bytes under the writers' rules and makes the result visible to readers. Each change
 * ends in Publish, whose release store of the size pairs with the acquire load in Read.
 */
#include "TextStore.h"

#include <algorithm>

void TextStore::Publish(bool truncated)
{
	// Stored before the size, so a reader that sees the new size also sees these.
	if (truncated) {
		fStoppedAt.store(fBytes.Size(), std::memory_order_relaxed);
		fTruncated.store(true, std::memory_order_relaxed);
	}
	fPublished.store(fBytes.Size(), std::memory_order_release);
}

size_t TextStore::Replace(const char* bytes, size_t length)
{
	std::lock_guard<std::mutex> guard(fReadMutex);
	size_t kept = fBytes.Assign(bytes, length);
	fGeneration.fetch_add(1, std::memory_order_relaxed);
	fReplacement.fetch_add(1, std::memory_order_relaxed);
	fTruncated.store(false, std::memory_order_relaxed);
	Publish(kept < length);
	return kept;
}

size_t TextStore::Splice(size_t from, size_t to, const char* bytes, size_t length)
{
	size_t before = fBytes.Size();
	// The size if everything fits: 10 bytes with [4, 7) replaced by 5 gives 12. Publish is later
	// told of a cut when the real size is smaller.
	size_t wanted = before - (std::min(to, before) - std::min(from, before)) + length;
	bool appending = from >= before;
	std::unique_lock<std::mutex> guard(fReadMutex, std::defer_lock);
	// An append within the memory already held touches only bytes past the published size, so it
	// can skip the read lock.
	if (!appending || !fBytes.Holds(wanted))
		guard.lock();  // bytes that readers may be reading change or move
	size_t kept = fBytes.Splice(from, to, bytes, length);
	if (!appending)
		fGeneration.fetch_add(1, std::memory_order_relaxed);
	Publish(wanted > fBytes.Size());
	return kept;
}

// Counts as a replacement, so both counters move and an earlier truncation is forgotten.
void TextStore::SetCapacity(size_t capacity)
{
	std::lock_guard<std::mutex> guard(fReadMutex);
	fBytes.SetCapacity(capacity);
	fGeneration.fetch_add(1, std::memory_order_relaxed);
	fReplacement.fetch_add(1, std::memory_order_relaxed);
	fTruncated.store(false, std::memory_order_relaxed);
	Publish(false);
}

TextStore::Snapshot TextStore::Read() const
{
	Snapshot snapshot;
	snapshot.bytes = reinterpret_cast<const unsigned char*>(fBytes.Data());
	snapshot.size = fPublished.load(std::memory_order_acquire);
	snapshot.generation = fGeneration.load(std::memory_order_relaxed);
	snapshot.replacement = fReplacement.load(std::memory_order_relaxed);
	snapshot.truncated = fTruncated.load(std::memory_order_relaxed);
	snapshot.stoppedAt = fStoppedAt.load(std::memory_order_relaxed);
	return snapshot;
}
