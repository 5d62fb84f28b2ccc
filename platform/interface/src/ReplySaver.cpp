#include "ReplySaver.h"

#include <FL/Fl_Native_File_Chooser.H>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <thread>

#include "Alert.h"
#include "TextStore.h"
#include "ThreadReaper.h"

namespace {

std::string FolderOf(const std::string& path)
{
	size_t slash = path.rfind('/');
	if (slash == std::string::npos)
		return ".";
	return slash == 0 ? "/" : path.substr(0, slash);
}

// Saving over a symbolic link saves into the file it names.
std::string Resolved(const std::string& path)
{
	struct stat info;
	char resolved[PATH_MAX];
	if (lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)
		&& realpath(path.c_str(), resolved) != nullptr)
		return resolved;
	return path;
}

// What a new file gets: the existing file's permissions, else the usual ones.
mode_t ModeFor(const std::string& path)
{
	struct stat info;
	if (stat(path.c_str(), &info) == 0)
		return info.st_mode & 07777;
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

bool WriteAll(int fd, const unsigned char* bytes, size_t length)
{
	while (length > 0) {
		ssize_t written = write(fd, bytes, length);
		if (written < 0 && errno == EINTR)
			continue;
		if (written <= 0)
			return false;
		bytes += written;
		length -= size_t(written);
	}
	return true;
}

// Writes the bytes readers may read now, with the read lock held: a new text waits
// until they are written, appended bytes do not.
bool WriteText(int fd, const TextStore& store)
{
	auto reading = store.LockForReading();
	TextStore::Snapshot text = store.Read();
	return WriteAll(fd, text.bytes, text.size);
}

std::string Failure(const std::string& path, int error)
{
	return "The reply could not be saved as \"" + path + "\": " + std::strerror(error) + ".";
}

// Runs `work` on a kit thread of its own, and alerts with what it returns unless that
// is empty: Go() blocks its caller until OK, which must not be the display thread.
void InTheBackground(std::function<std::string()> work)
{
	ThreadReaper::Adopt(std::thread([work] {
		std::string failure = work();
		if (failure.empty())
			return;
		(new BAlert("Save Reply As", failure.c_str(), "OK", nullptr, nullptr, B_WIDTH_AS_USUAL,
			B_OFFSET_SPACING, B_WARNING_ALERT))->Go();
	}));
}

}  // namespace

std::string ReplySaver::Save(const TextStore& store, const std::string& chosen)
{
	std::string path = Resolved(chosen);
	std::string name = path.substr(path.rfind('/') + 1);
	std::string temporary = FolderOf(path) + "/." + name + ".XXXXXX";
	int fd = mkstemp(temporary.data());
	if (fd < 0)
		return Failure(chosen, errno);
	bool written = WriteText(fd, store) && fchmod(fd, ModeFor(path)) == 0 && fsync(fd) == 0;
	int error = errno;
	if (close(fd) != 0 && written) {
		written = false;
		error = errno;
	}
	if (written && rename(temporary.c_str(), path.c_str()) == 0)
		return std::string();
	if (written)
		error = errno;
	unlink(temporary.c_str());
	return Failure(chosen, error);
}

void ReplySaver::ChooseAndSave(std::shared_ptr<TextStore> store)
{
	Fl_Native_File_Chooser chooser(Fl_Native_File_Chooser::BROWSE_SAVE_FILE);
	chooser.title("Save Reply As");
	chooser.options(Fl_Native_File_Chooser::SAVEAS_CONFIRM | Fl_Native_File_Chooser::NEW_FOLDER);
	const char* home = std::getenv("HOME");
	std::string folder = home != nullptr ? home : ".";
	chooser.directory(folder.c_str());
	// FLTK's own chooser reads a bare name as one in the working folder.
	chooser.preset_file((folder + "/reply.txt").c_str());
	int shown = chooser.show();
	if (shown < 0) {
		InTheBackground([] { return std::string("The file chooser could not be shown."); });
		return;
	}
	if (shown != 0 || chooser.filename() == nullptr || chooser.filename()[0] == '\0')
		return;
	std::string path = chooser.filename();
	InTheBackground([store, path] { return Save(*store, path); });
}
