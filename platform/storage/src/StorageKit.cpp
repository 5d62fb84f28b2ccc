#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "Directory.h"
#include "ErrnoStatus.h"
#include "NodeInfo.h"
#include "Storage.h"

namespace {

bool IsDirectory(const std::string& path)
{
	struct stat info;
	return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Folders we make are the user's alone (0700), as the XDG base-directory convention
// asks; folders that exist are left as they are. One that exists already, or that
// another process makes meanwhile, counts as made.
status_t MakeDirectories(const std::string& path)
{
	struct stat info;
	if (stat(path.c_str(), &info) == 0)
		return S_ISDIR(info.st_mode) ? B_OK : B_NOT_A_DIRECTORY;
	size_t slash = path.find_last_of('/');
	if (slash != std::string::npos && slash > 0) {
		status_t parent = MakeDirectories(path.substr(0, slash));
		if (parent != B_OK)
			return parent;
	}
	if (mkdir(path.c_str(), 0700) == 0)
		return B_OK;
	int error = errno;
	if (error == EEXIST && IsDirectory(path))
		return B_OK;
	return StatusFromErrno(error);
}

}  // namespace

BNode::~BNode()
{
	Unset();
}

void BNode::Unset()
{
	if (fFd >= 0)
		close(fFd);
	fFd = -1;
}

void BNode::Adopt(int fd)
{
	Unset();
	fFd = fd;
}

status_t BEntry::GetName(char* buffer) const
{
	if (buffer == nullptr)
		return B_BAD_VALUE;
	if (fName.empty())
		return B_NO_INIT;
	size_t length = std::min(fName.size(), B_FILE_NAME_LENGTH - 1);
	std::memcpy(buffer, fName.data(), length);
	buffer[length] = '\0';
	return B_OK;
}

BDirectory::~BDirectory()
{
	Unset();
}

void BDirectory::Unset()
{
	if (fDir != nullptr)
		closedir(fDir);
	fDir = nullptr;
}

status_t BDirectory::SetTo(const char* path)
{
	Unset();
	if (path == nullptr)
		return B_BAD_VALUE;
	std::string hostPath = Storage::HostPath(path);
	DIR* dir = opendir(hostPath.c_str());
	if (dir == nullptr)
		return StatusFromErrno(errno);
	fDir = dir;
	return B_OK;
}

status_t BDirectory::CreateDirectory(const char* path, BDirectory* directory)
{
	if (path == nullptr)
		return B_BAD_VALUE;
	status_t result = MakeDirectories(Storage::HostPath(path));
	if (result == B_OK && directory != nullptr)
		result = directory->SetTo(path);
	return result;
}

status_t BDirectory::CreateFile(const char* name, BFile* file, bool failIfExists)
{
	if (fDir == nullptr)
		return B_NO_INIT;
	if (name == nullptr || name[0] == '\0')
		return B_BAD_VALUE;
	// Never through a symbolic link: the file is made in this directory or not at all,
	// and the tag is set through this same descriptor.
	int flags = O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | (failIfExists ? O_EXCL : 0);
	int fd = openat(dirfd(fDir), name, flags, 0644);
	if (fd < 0)
		return StatusFromErrno(errno);
	if (file != nullptr)
		file->Adopt(fd);
	else
		close(fd);
	return B_OK;
}

status_t BDirectory::GetNextEntry(BEntry* entry, bool)
{
	if (fDir == nullptr)
		return B_NO_INIT;
	errno = 0;
	while (const dirent* found = readdir(fDir)) {
		if (std::strcmp(found->d_name, ".") == 0 || std::strcmp(found->d_name, "..") == 0)
			continue;
		if (entry != nullptr)
			entry->fName = found->d_name;
		return B_OK;
	}
	return errno == 0 ? B_ENTRY_NOT_FOUND : StatusFromErrno(errno);
}

int32 BDirectory::GetNextDirents(dirent* buffer, size_t length, int32 count)
{
	if (fDir == nullptr)
		return B_NO_INIT;
	// A whole dirent holds any entry, so none is read that could not be handed out.
	if (buffer == nullptr || length < sizeof(dirent) || count < 1)
		return B_BAD_VALUE;
	errno = 0;
	while (const dirent* found = readdir(fDir)) {
		if (std::strcmp(found->d_name, ".") == 0 || std::strcmp(found->d_name, "..") == 0)
			continue;
		// The record's length covers its name and the name's NUL.
		std::memcpy(buffer, found, std::min<size_t>(found->d_reclen, sizeof(dirent)));
		return 1;
	}
	return errno == 0 ? 0 : StatusFromErrno(errno);
}

status_t BDirectory::Rewind()
{
	if (fDir == nullptr)
		return B_NO_INIT;
	rewinddir(fDir);
	return B_OK;
}

status_t BNodeInfo::SetTo(BNode* node)
{
	fNode = nullptr;
	if (node == nullptr || node->InitCheck() != B_OK)
		return B_BAD_VALUE;
	fNode = node;
	return B_OK;
}

status_t BNodeInfo::SetPreferredApp(const char* signature, app_verb)
{
	if (fNode == nullptr || fNode->InitCheck() != B_OK)
		return B_NO_INIT;
	if (signature == nullptr)
		return B_BAD_VALUE;
	if (fsetxattr(fNode->fFd, kPreferredAppAttribute, signature, std::strlen(signature), 0) != 0)
		return StatusFromErrno(errno);
	return B_OK;
}

status_t BNodeInfo::GetPreferredApp(char* signature, app_verb) const
{
	if (fNode == nullptr || fNode->InitCheck() != B_OK)
		return B_NO_INIT;
	if (signature == nullptr)
		return B_BAD_VALUE;
	ssize_t length = fgetxattr(fNode->fFd, kPreferredAppAttribute, signature, 255);
	if (length < 0)
		return StatusFromErrno(errno);
	signature[length] = '\0';
	return B_OK;
}
