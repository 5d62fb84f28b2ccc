/*
 * Keeps entries free of duplicates with the newest first, and turns them into newline-ended lines
 * and back. Add and Load share Keepable, so no kept entry can break the line format that Save
 * writes.
 */
#include "History.h"

#include <algorithm>

#include "Storage.h"

namespace {

// A line break after each entry; anything larger was never written by us.
constexpr size_t kMostFileBytes = History::kMostEntries * (History::kMostEntryBytes + 1);

bool Keepable(const std::string& entry)
{
	// The explicit length 3 keeps the NUL in the searched set.
	return !entry.empty() && entry.size() <= History::kMostEntryBytes
		&& entry.find_first_of(std::string("\n\r\0", 3)) == std::string::npos;
}

}  // namespace

void History::Add(const std::string& entry)
{
	if (!Keepable(entry))
		return;
	fEntries.erase(std::remove(fEntries.begin(), fEntries.end(), entry), fEntries.end());
	fEntries.insert(fEntries.begin(), entry);
	if (fEntries.size() > kMostEntries)
		fEntries.resize(kMostEntries);
}

status_t History::Load(const std::string& path)
{
	std::string bytes;
	status_t result = Storage::ReadStateFile(path, kMostFileBytes, &bytes);
	if (result != B_OK)
		return result;
	if (bytes.find('\0') != std::string::npos)
		return B_BAD_VALUE;
	std::vector<std::string> entries;
	for (size_t start = 0; start < bytes.size();) {
		// The last line may lack its break: in "a\nb" the second find gives npos, so end becomes
		// 3, and start 4 ends the loop.
		size_t end = std::min(bytes.find('\n', start), bytes.size());
		std::string line = bytes.substr(start, end - start);
		if (line.size() > kMostEntryBytes)
			return B_BAD_VALUE;
		if (Keepable(line) && entries.size() < kMostEntries
			&& std::find(entries.begin(), entries.end(), line) == entries.end())
			entries.push_back(std::move(line));
		start = end + 1;
	}
	// Replaced only here, so a refused file leaves the old entries.
	fEntries = std::move(entries);
	return B_OK;
}

status_t History::Save(const std::string& path) const
{
	std::string bytes;
	for (const std::string& entry : fEntries)
		bytes += entry + "\n";
	return Storage::WriteStateFile(path, bytes);
}
