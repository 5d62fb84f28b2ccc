/*
 * Keeps named files in one private folder. Read and Write both refuse names that are not plain,
 * get the folder's descriptor from OpenFolder and work relative to it, so that all steps of a call
 * meet the same folder. Write fills a temporary file beside the target and renames it, so a reader
 * finds the old bytes or the new ones.
 */
#include "BootstrapCache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <random>

namespace {

bool WriteAll(int descriptor, const std::string& bytes)
{
	for (size_t done = 0; done < bytes.size();) {
		ssize_t n = write(descriptor, bytes.data() + done, bytes.size() - done);
		if (n < 0 && errno == EINTR)
			continue;
		if (n <= 0)
			return false;
		done += size_t(n);
	}
	return true;
}

// Plain names only: a name never leaves the folder.
bool PlainName(const std::string& name)
{
	return !name.empty() && name.find('/') == std::string::npos && name[0] != '.';
}

}  // namespace

std::string BootstrapCache::DefaultFolder()
{
	const char* cache = std::getenv("XDG_CACHE_HOME");
	if (cache != nullptr && cache[0] == '/')
		return std::string(cache) + "/Zembrik";
	const char* home = std::getenv("HOME");
	if (home != nullptr && home[0] == '/')
		return std::string(home) + "/.cache/Zembrik";
	return "";
}

int BootstrapCache::OpenFolder(bool create) const
{
	// With no folder known, Read finds nothing and Write returns false.
	if (fFolder.empty())
		return -1;
	if (create) {
		// Each missing parent is made private too; one that exists stays as it is.
		for (size_t slash = fFolder.find('/', 1); slash != std::string::npos;
			 slash = fFolder.find('/', slash + 1))
			mkdir(fFolder.substr(0, slash).c_str(), 0700);
		mkdir(fFolder.c_str(), 0700);
	}
	// The results of mkdir go unread because this open decides: it fails when the folder is
	// missing, is no directory or is itself a link.
	return open(fFolder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

BootstrapCache::Entry BootstrapCache::Read(const std::string& name) const
{
	Entry entry;
	int folder = OpenFolder(false);
	if (folder < 0 || !PlainName(name)) {
		if (folder >= 0)
			close(folder);
		return entry;
	}
	// O_NONBLOCK keeps the open from waiting on a FIFO of that name; the fstat below then passes
	// over what is not a regular file.
	int file = openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
	close(folder);
	struct stat info;
	if (file < 0)
		return entry;
	if (fstat(file, &info) == 0 && S_ISREG(info.st_mode)) {
		char buffer[65536];
		ssize_t n;
		while ((n = read(file, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)) {
			if (n > 0)
				entry.bytes.append(buffer, size_t(n));
		}
		// Only a read that came to the end counts: after an error, bytes may hold a part while
		// found stays false.
		entry.found = n == 0;
		entry.written = std::chrono::system_clock::from_time_t(info.st_mtime);
	}
	close(file);
	return entry;
}

bool BootstrapCache::Write(const std::string& name, const std::string& bytes) const
{
	if (!PlainName(name))
		return false;
	int folder = OpenFolder(true);
	if (folder < 0)
		return false;
	std::random_device random;
	// The leading dot makes this a name PlainName refuses, so Read cannot return a half-written
	// file.
	std::string temporary = "." + name + "." + std::to_string(random()) + ".tmp";
	int file = openat(folder, temporary.c_str(),
		O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
	// The data is synced before the rename, so that a crash does not leave the real name on bytes
	// that never reached the disk.
	bool written = file >= 0 && WriteAll(file, bytes) && fsync(file) == 0;
	if (file >= 0)
		close(file);
	// The rename replaces a link of that name itself, never what it points to.
	if (written)
		written = renameat(folder, temporary.c_str(), folder, name.c_str()) == 0;
	if (!written && file >= 0)
		unlinkat(folder, temporary.c_str(), 0);
	close(folder);
	return written;
}
