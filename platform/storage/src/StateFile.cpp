// The small files of the program's state: read whole, written whole.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "Directory.h"
#include "ErrnoStatus.h"
#include "Storage.h"
#include "TemporaryFile.h"
#include "WriteFully.h"

namespace {

// The whole file, or why not: only a regular file of ours, never through a link.
status_t ReadWhole(const std::string& path, size_t most, std::string& bytes)
{
	int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
	if (fd < 0)
		return errno == ELOOP ? B_LINK_LIMIT : StatusFromErrno(errno);
	struct stat info;
	status_t result = B_OK;
	if (fstat(fd, &info) != 0)
		result = StatusFromErrno(errno);
	else if (!S_ISREG(info.st_mode) || info.st_uid != geteuid())
		result = B_NOT_ALLOWED;
	else if (size_t(info.st_size) > most)
		result = B_BAD_VALUE;
	else {
		bytes.resize(size_t(info.st_size) + 1);  // one more: a file that grew says so
		ssize_t length = read(fd, bytes.data(), bytes.size());
		if (length < 0)
			result = StatusFromErrno(errno);
		else if (size_t(length) > size_t(info.st_size))
			result = B_BAD_VALUE;
		else
			bytes.resize(size_t(length));
	}
	close(fd);
	return result;
}

// 0, or the error of writing `bytes` as `name` in the open folder.
int WriteReplacing(int folder, const std::string& name, const std::string& bytes)
{
	std::string temporary;
	int fd = CreateTemporaryFile(folder, ".history-", temporary);
	if (fd < 0)
		return errno;
	int error = WriteFully(
		fd, bytes.data(), bytes.size(), bytes.size() + 1, [] { return false; }, [](size_t) {});
	if (error == 0 && fsync(fd) != 0)
		error = errno;
	if (close(fd) != 0 && error == 0)
		error = errno;
	// renameat replaces a link of that name, never what it points to.
	if (error == 0 && renameat(folder, temporary.c_str(), folder, name.c_str()) != 0)
		error = errno;
	if (error != 0)
		unlinkat(folder, temporary.c_str(), 0);
	else if (fsync(folder) != 0 && errno != EINVAL)
		error = errno;
	return error;
}

}  // namespace

status_t Storage::ReadStateFile(const std::string& path, size_t most, std::string* bytes)
{
	return ReadWhole(path, most, *bytes);
}

status_t Storage::WriteStateFile(const std::string& path, const std::string& bytes)
{
	size_t slash = path.rfind('/');
	std::string folderPath =
		slash == std::string::npos ? "." : path.substr(0, std::max<size_t>(slash, 1));
	std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
	status_t made = BDirectory().CreateDirectory(folderPath.c_str(), nullptr);
	if (made != B_OK)
		return made;
	int folder = open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	if (folder < 0)
		return StatusFromErrno(errno);
	int error = WriteReplacing(folder, name, bytes);
	close(folder);
	return error == 0 ? B_OK : StatusFromErrno(error);
}
