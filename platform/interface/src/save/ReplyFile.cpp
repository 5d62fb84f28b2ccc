#include "ReplyFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>

#include "TextStore.h"
#include "TemporaryFile.h"
#include "WriteFully.h"

namespace {

constexpr int kMostLinksFollowed = 40;  // as the system's own lookups (ELOOP)
constexpr size_t kChunk = 1 << 20;  // a cancel is seen between two of these

// Where a save writes: an open folder and a name in it.
struct Place {
	int folder = -1;
	std::string folderPath;
	std::string name;
};

void SplitPath(const std::string& path, std::string& folder, std::string& name)
{
	size_t slash = path.rfind('/');
	folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
	name = slash == std::string::npos ? path : path.substr(slash + 1);
}

// A link that another user could have planted is not followed: only the person's own
// links, or any link in a folder that nobody else may write.
bool MayFollow(const struct stat& link, const struct stat& folder)
{
	return link.st_uid == geteuid() || (folder.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// The link's owner and text, read from the link itself so that both belong to it.
// Returns false when `name` is no link that may be followed.
bool FollowableLink(int folder, const std::string& name, std::string& text)
{
	int link = openat(folder, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
	if (link < 0)
		return false;
	struct stat linkInfo, folderInfo;
	bool follow = fstatat(link, "", &linkInfo, AT_EMPTY_PATH) == 0 && S_ISLNK(linkInfo.st_mode)
		&& fstat(folder, &folderInfo) == 0 && MayFollow(linkInfo, folderInfo);
	if (follow) {
		std::string buffer(size_t(linkInfo.st_size) + 1, '\0');
		ssize_t length = readlinkat(link, "", buffer.data(), buffer.size());
		follow = length > 0 && size_t(length) < buffer.size();
		if (follow)
			text.assign(buffer.data(), size_t(length));
	}
	close(link);
	return follow;
}

// 0, or the error that keeps `path` from being saved.
int Locate(std::string path, Place& place)
{
	for (int hops = 0; hops <= kMostLinksFollowed; hops++) {
		SplitPath(path, place.folderPath, place.name);
		if (place.name.empty() || place.name == "." || place.name == "..")
			return EISDIR;
		place.folder = open(place.folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
		if (place.folder < 0)
			return errno;
		std::string text;
		if (!FollowableLink(place.folder, place.name, text))
			return 0;
		close(place.folder);
		place.folder = -1;
		path = text[0] == '/' ? text : place.folderPath + "/" + text;
	}
	return ELOOP;
}

mode_t NewFileMode()
{
	// umask() cannot be read without changing it, for every thread at once.
	std::ifstream status("/proc/self/status");
	std::string field;
	mode_t mask = 022;
	while (status >> field) {
		if (field == "Umask:") {
			status >> std::oct >> mask;
			break;
		}
	}
	return 0666 & ~mask;
}

mode_t ModeFor(const Place& place)
{
	struct stat info;
	if (fstatat(place.folder, place.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0
		&& S_ISREG(info.st_mode))
		return info.st_mode & 0777;
	return NewFileMode();
}

// Writes the bytes readers may read now, with the read lock held: a new text waits
// until they are written, appended bytes do not.
int WriteText(int fd, const TextStore& store, const SaveProgress& progress)
{
	auto reading = store.LockForReading();
	TextStore::Snapshot text = store.Read();
	return WriteFully(
		fd, text.bytes, text.size, kChunk, [&] { return progress.Cancelled(); }, [](size_t) {});
}

// 0 or the first error: the bytes, the mode, then the sync, which a cancel skips.
int FillTemporary(int fd, const TextStore& store, mode_t mode, const SaveProgress& progress)
{
	if (int error = WriteText(fd, store, progress))
		return error;
	if (fchmod(fd, mode) != 0)
		return errno;
	if (progress.Cancelled())
		return ECANCELED;
	return fsync(fd) == 0 ? 0 : errno;
}

std::string Failure(const std::string& path, int error)
{
	return "The reply could not be saved as \"" + path + "\": " + std::strerror(error) + ".";
}

// 0, or the error of writing into the place.
int WriteInto(const Place& place, const TextStore& store, SaveProgress& progress)
{
	std::string temporary;
	int fd = CreateTemporaryFile(place.folder, ".zembrik-", temporary);
	if (fd < 0)
		return errno;
	progress.Created(place.folder, temporary);
	int error = FillTemporary(fd, store, ModeFor(place), progress);
	if (close(fd) != 0 && error == 0)
		error = errno;
	if (error == 0)
		error = progress.TakeTargetsPlace(place.name);
	progress.Discard();
	// The new name lasts only once the folder is on the disk too.
	if (error == 0 && fsync(place.folder) != 0 && errno != EINVAL)
		error = errno;
	return error;
}

}  // namespace

SaveProgress::~SaveProgress()
{
	if (fFolder >= 0)
		close(fFolder);
}

void SaveProgress::Created(int folder, const std::string& name)
{
	std::lock_guard<std::mutex> guard(fMutex);
	fFolder = fcntl(folder, F_DUPFD_CLOEXEC, 0);
	fTemporary = name;
}

int SaveProgress::TakeTargetsPlace(const std::string& target)
{
	std::lock_guard<std::mutex> guard(fMutex);
	if (fCancelled || fTemporary.empty())
		return ECANCELED;
	if (renameat(fFolder, fTemporary.c_str(), fFolder, target.c_str()) != 0)
		return errno;
	fTemporary.clear();
	return 0;
}

void SaveProgress::Discard()
{
	std::lock_guard<std::mutex> guard(fMutex);
	if (!fTemporary.empty())
		unlinkat(fFolder, fTemporary.c_str(), 0);
	fTemporary.clear();
}

void SaveProgress::Abandon()
{
	Cancel();
	Discard();
}

std::string ReplyFile::Write(const TextStore& store, const std::string& path,
	SaveProgress& progress)
{
	Place place;
	int error = Locate(path, place);
	if (error == 0)
		error = WriteInto(place, store, progress);
	if (place.folder >= 0)
		close(place.folder);
	if (error == 0 || progress.Cancelled())
		return std::string();
	return Failure(path, error);
}
