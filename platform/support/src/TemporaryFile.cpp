/*
 * Draws a random name, tries to create it exclusively in the open folder, and draws another while
 * the name is taken, up to sixteen times.
 */
#include "TemporaryFile.h"

#include <fcntl.h>
#include <sys/random.h>

#include <cerrno>

namespace {

constexpr int kNameAttempts = 16;

std::string RandomName(const char* prefix)
{
	unsigned char bytes[6];
	if (getrandom(bytes, sizeof bytes, 0) != ssize_t(sizeof bytes))
		return "";
	static const char digits[] = "0123456789abcdef";
	std::string name = prefix;
	for (unsigned char byte : bytes) {
		name += digits[byte >> 4];
		name += digits[byte & 15];
	}
	return name;
}

}  // namespace

int CreateTemporaryFile(int folder, const char* prefix, std::string& name)
{
	for (int attempt = 0; attempt < kNameAttempts; attempt++) {
		name = RandomName(prefix);
		if (name.empty())
			return -1;
		int fd = openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
			0600);
		// Only a taken name earns another try; after the last one errno is still EEXIST.
		if (fd >= 0 || errno != EEXIST)
			return fd;
	}
	return -1;
}
