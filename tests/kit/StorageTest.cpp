/*
 * Checks the storage classes against real files on the host. Most tests build a TemporarySettings
 * first, prepare or inspect its folders with plain system calls, and reach the same folders
 * through the kit path kFolder, which is mapped by way of the environment. The settings object
 * therefore has to exist before a BDirectory is opened, and it is shared state for the whole
 * process. Results are compared both as status codes and as what is left on disk, so a call that
 * fails but still changes something is caught.
 */
#include <Directory.h>
#include <NodeInfo.h>
#include <Storage.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "ConfinedFolder.h"
#include "TemporarySettings.h"

namespace {

// The kit's path of the folder that TemporarySettings calls ServerFolder() on the host.
const char* const kFolder = "/boot/home/config/settings/Zembrik";

// Reads from the directory's current position to its end, so a second call needs a Rewind first.
// Sorted, because a file system gives entries in no particular order.
std::vector<std::string> Names(BDirectory& directory)
{
	std::vector<std::string> names;
	BEntry entry;
	// With false links are not followed, so a link is listed under its own name even when it
	// points nowhere.
	while (directory.GetNextEntry(&entry, false) == B_OK) {
		char name[B_FILE_NAME_LENGTH];
		EXPECT_EQ(entry.GetName(name), B_OK);
		names.push_back(name);
	}
	std::sort(names.begin(), names.end());
	return names;
}

std::vector<std::string> DirentNames(BDirectory& directory)
{
	std::vector<std::string> names;
	dirent entry;
	int32 read;
	// The buffer has room for one dirent, so each call gives 1 until the end gives 0. An error
	// ends the loop too, and the check below tells it from the end.
	while ((read = directory.GetNextDirents(&entry, sizeof entry)) == 1)
		names.push_back(entry.d_name);
	EXPECT_EQ(read, 0);
	std::sort(names.begin(), names.end());
	return names;
}

// Finds out by trying: sets an attribute on a probe file, which is removed again whatever the
// outcome so that it does not show up in later listings. The folder must exist already, or the
// answer is false.
bool HasExtendedAttributes(const std::string& folder)
{
	std::string probe = folder + "/.xattr-probe";
	int fd = open(probe.c_str(), O_CREAT | O_WRONLY, 0644);
	bool supported = fd >= 0 && fsetxattr(fd, "user.probe", "x", 1, 0) == 0;
	if (fd >= 0)
		close(fd);
	unlink(probe.c_str());
	return supported;
}

}  // namespace

TEST(Storage, MapsKitPathsOntoTheHostFolders)
{
	setenv("HOME", "/home/someone", 1);
	setenv("XDG_CONFIG_HOME", "/elsewhere/config", 1);
	EXPECT_EQ(Storage::HostPath(kFolder), "/elsewhere/config/Zembrik");
	// The settings folder has its own mapping, which wins over the one for the home folder that
	// contains it.
	EXPECT_EQ(Storage::HostPath("/boot/home/config/settings"), "/elsewhere/config");
	EXPECT_EQ(Storage::HostPath("/boot/home/Desktop"), "/home/someone/Desktop");
	// Prefixes match whole path components: "/boot/homework" begins with the letters of
	// "/boot/home" but lies outside it.
	EXPECT_EQ(Storage::HostPath("/boot/homework"), "/boot/homework");
	EXPECT_EQ(Storage::HostPath("/tmp/x"), "/tmp/x");
	unsetenv("XDG_CONFIG_HOME");
	EXPECT_EQ(Storage::HostPath(kFolder), "/home/someone/.config/Zembrik");
	// A relative XDG_CONFIG_HOME counts as unset, so the path falls back to .config under HOME.
	setenv("XDG_CONFIG_HOME", "relative/is/ignored", 1);
	EXPECT_EQ(Storage::HostPath(kFolder), "/home/someone/.config/Zembrik");
	unsetenv("XDG_CONFIG_HOME");
}

TEST(Storage, AMissingFolderIsNotFoundAndCanBeCreatedWithItsParents)
{
	TemporarySettings settings;
	BDirectory directory;
	EXPECT_EQ(directory.SetTo(kFolder), B_ENTRY_NOT_FOUND);
	// A failed SetTo leaves the object unset, not on some earlier folder.
	EXPECT_EQ(directory.InitCheck(), B_NO_INIT);
	BEntry entry;
	EXPECT_NE(directory.GetNextEntry(&entry), B_OK);

	// With the config folder gone as well, two levels are missing and CreateDirectory has to make
	// both.
	rmdir(settings.ConfigFolder().c_str());
	// The object is both the one asked and the one that receives the new folder; being unset does
	// not matter as the path is absolute.
	EXPECT_EQ(directory.CreateDirectory(kFolder, &directory), B_OK);
	EXPECT_EQ(directory.InitCheck(), B_OK);
	// In an open but empty folder this result means the end of the entries, not a failure.
	EXPECT_EQ(directory.GetNextEntry(&entry), B_ENTRY_NOT_FOUND);
}

TEST(Storage, FoldersItMakesAreTheUsersAloneAndExistingOnesKeepTheirMode)
{
	TemporarySettings settings;
	// The parent of the config folder: the path up to its last slash.
	std::string root = settings.ConfigFolder().substr(0, settings.ConfigFolder().rfind('/'));
	// An unusual mode, so that any change to the existing folder would show.
	chmod(root.c_str(), 0751);
	rmdir(settings.ConfigFolder().c_str());
	mode_t previous = umask(0);  // the modes asked for, not what a umask leaves of them
	BDirectory directory;
	EXPECT_EQ(directory.CreateDirectory(kFolder, &directory), B_OK);
	umask(previous);
	struct {
		std::string path;
		mode_t mode;
	} const cases[] = {
		{settings.ConfigFolder(), 0700},  // a missing XDG_CONFIG_HOME
		{settings.ServerFolder(), 0700}, {root, 0751},  // was there: untouched
	};
	for (const auto& c : cases) {
		struct stat info {};
		ASSERT_EQ(stat(c.path.c_str(), &info), 0) << c.path;
		// The mask drops the file type and keeps the permission bits: 040700 becomes 0700.
		EXPECT_EQ(info.st_mode & 07777, c.mode) << c.path;
	}
}

TEST(Storage, AnExistingFolderCountsAsMadeAndKeepsWhatItHolds)
{
	TemporarySettings settings;
	settings.AddServer("whois.ripe.net");
	// Differs from the 0700 given to new folders, so a mode that was reset would be noticed.
	chmod(settings.ServerFolder().c_str(), 0755);
	BDirectory directory;
	EXPECT_EQ(directory.CreateDirectory(kFolder, &directory), B_OK);
	EXPECT_EQ(directory.InitCheck(), B_OK);
	EXPECT_EQ(Names(directory), std::vector<std::string>{"whois.ripe.net"});
	struct stat info {};
	ASSERT_EQ(stat(settings.ServerFolder().c_str(), &info), 0);
	EXPECT_EQ(info.st_mode & 07777, 0755u);
}

// Two first starts at once: each may find the folder missing and then meet the other's
// (the creation fails with EEXIST). Both count it as made.
TEST(Storage, FoldersMadeByOthersMeanwhileCountAsMade)
{
	constexpr int kThreads = 8;
	constexpr int kRounds = 50;
	TemporarySettings settings;
	for (int round = 0; round < kRounds; round++) {
		// A fresh name each round, so both the outer folder and the one inside it are missing and
		// raced for.
		std::string path = "/boot/home/config/settings/race" + std::to_string(round) + "/Zembrik";
		std::atomic<int> ready{0};
		std::atomic<int> made{0};
		std::vector<std::thread> threads;
		for (int i = 0; i < kThreads; i++) {
			threads.emplace_back([&] {
				ready++;
				// Holds each thread until all eight have started; otherwise the first could be
				// done before the last exists and nothing would be raced.
				while (ready < kThreads) {
				}
				BDirectory directory;
				if (directory.CreateDirectory(path.c_str(), &directory) == B_OK
					&& directory.InitCheck() == B_OK)
					made++;
			});
		}
		for (std::thread& thread : threads)
			thread.join();
		ASSERT_EQ(made, kThreads) << "round " << round << ": some creations failed";
	}
}

TEST(Storage, APathThatIsAFileIsNotADirectory)
{
	TemporarySettings settings;
	// The temporary stream closes at the end of the statement, so the file is on disk before the
	// kit looks.
	std::ofstream(settings.ServerFolder()) << "not a folder";
	BDirectory directory;
	EXPECT_EQ(directory.SetTo(kFolder), B_NOT_A_DIRECTORY);
	EXPECT_EQ(directory.InitCheck(), B_NO_INIT);
	EXPECT_EQ(directory.CreateDirectory(kFolder, &directory), B_NOT_A_DIRECTORY);
	BFile file;
	EXPECT_NE(directory.CreateFile("whois.iana.org", &file, false), B_OK);
}

TEST(Storage, AnUnreadableFolderCannotBeOpened)
{
	TemporarySettings settings;
	mkdir(settings.ServerFolder().c_str(), 0000);
	// The unprivileged child must be able to pass through the parent folders. Otherwise one of
	// them would refuse it with the same error and the folder under test would not be reached.
	chmod(settings.ConfigFolder().c_str(), 0755);
	chmod(settings.ConfigFolder().substr(0, settings.ConfigFolder().rfind('/')).c_str(), 0755);
	// root reads everything, so the check runs as an unprivileged user.
	pid_t child = fork();
	if (child == 0) {
		// The group goes first: once the user is no longer root, setgid would be refused.
		if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
			_exit(3);
		BDirectory directory;
		status_t result = directory.SetTo(kFolder);
		// _exit skips destructors and exit handlers, so the child does not clean up folders the
		// parent still uses.
		_exit(result == B_PERMISSION_DENIED && directory.InitCheck() == B_NO_INIT ? 0 : 1);
	}
	int status = 0;
	waitpid(child, &status, 0);
	ASSERT_TRUE(WIFEXITED(status));
	EXPECT_EQ(WEXITSTATUS(status), 0) << "3: could not drop privileges; 1: wrong result";
}

TEST(Storage, CreateFileOpensAnExistingFileAndKeepsItsContent)
{
	TemporarySettings settings;
	settings.AddServer("whois.iana.org");
	std::ofstream(settings.ServerFolder() + "/whois.iana.org") << "kept";
	BDirectory directory(kFolder);
	BFile file;
	EXPECT_EQ(directory.CreateFile("whois.iana.org", &file, false), B_OK);
	EXPECT_EQ(file.InitCheck(), B_OK);
	// The last argument asks to fail if the file exists; with false, as above, the existing file
	// is opened.
	EXPECT_EQ(directory.CreateFile("whois.iana.org", &file, true), B_FILE_EXISTS);
	// Read back after both calls, so neither the opening nor the refusal may have truncated the
	// file.
	std::ifstream in(settings.ServerFolder() + "/whois.iana.org");
	std::string content;
	in >> content;
	EXPECT_EQ(content, "kept");
	EXPECT_EQ(directory.CreateFile("", &file, false), B_BAD_VALUE);
}

TEST(Storage, EntriesOfEveryKindAreListedButNeverDotOrDotDot)
{
	TemporarySettings settings;
	settings.AddServer("whois.iana.org");
	mkdir((settings.ServerFolder() + "/a-folder").c_str(), 0755);
	// A dangling link, which must be listed all the same.
	ASSERT_EQ(symlink("/nowhere", (settings.ServerFolder() + "/a-link").c_str()), 0);
	std::ofstream(settings.ServerFolder() + "/with content") << "text";
	BDirectory directory(kFolder);
	EXPECT_EQ(Names(directory),
		(std::vector<std::string>{"a-folder", "a-link", "whois.iana.org", "with content"}));
	EXPECT_EQ(directory.Rewind(), B_OK);
	EXPECT_EQ(Names(directory).size(), 4u);
	EXPECT_EQ(directory.Rewind(), B_OK);
	EXPECT_EQ(DirentNames(directory),
		(std::vector<std::string>{"a-folder", "a-link", "whois.iana.org", "with content"}));
}

// A buffer too small for a dirent, or a count of none, reads nothing: no entry is lost.
TEST(Storage, DirentsRefusedReadNothing)
{
	TemporarySettings settings;
	settings.AddServer("a-rather-long-name-for-a-whois-server.example.net");
	settings.AddServer("whois.iana.org");
	BDirectory directory(kFolder);
	dirent entry;
	// One byte short of a whole dirent.
	EXPECT_EQ(directory.GetNextDirents(&entry, sizeof entry - 1), B_BAD_VALUE);
	EXPECT_EQ(directory.GetNextDirents(&entry, sizeof entry, 0), B_BAD_VALUE);
	// Both names still come, so the two refused calls did not move the position.
	EXPECT_EQ(DirentNames(directory),
		(std::vector<std::string>{"a-rather-long-name-for-a-whois-server.example.net",
			"whois.iana.org"}));
	BDirectory unset;
	EXPECT_EQ(unset.GetNextDirents(&entry, sizeof entry), B_NO_INIT);
}

TEST(Storage, ThePreferredApplicationIsAnExtendedAttribute)
{
	TemporarySettings settings;
	// Creates the server folder, which the probe for attributes needs.
	settings.AddServer("placeholder");
	if (!HasExtendedAttributes(settings.ServerFolder()))
		GTEST_SKIP() << "the file system under /tmp has no user extended attributes";
	BDirectory directory(kFolder);
	BFile file;
	ASSERT_EQ(directory.CreateFile("whois.iana.org", &file, false), B_OK);
	BNodeInfo info;
	ASSERT_EQ(info.SetTo(&file), B_OK);
	EXPECT_EQ(info.SetPreferredApp("application/x-vnd.Zembrik", B_OPEN), B_OK);
	char value[256] = {};
	// Read with the system call, not the kit, to pin the attribute's name and value on disk. The
	// array is zeroed and one byte is held back, so the text stays terminated.
	ssize_t length = getxattr((settings.ServerFolder() + "/whois.iana.org").c_str(),
		"user.BEOS:PREF_APP", value, sizeof value - 1);
	// A failed read gives -1, which as a size would be enormous; clamped to 0 it becomes an empty
	// string and a plain mismatch.
	EXPECT_EQ(std::string(value, size_t(std::max<ssize_t>(length, 0))),
		"application/x-vnd.Zembrik");
	char read[256];
	EXPECT_EQ(info.GetPreferredApp(read), B_OK);
	EXPECT_STREQ(read, "application/x-vnd.Zembrik");
}

TEST(Storage, NodeInfoOfAFileThatIsNotOpenFails)
{
	BFile closed;
	BNodeInfo info;
	EXPECT_NE(info.SetTo(&closed), B_OK);
	// The failed SetTo must leave the info without a node to write to.
	EXPECT_NE(info.SetPreferredApp("application/x-vnd.Zembrik"), B_OK);
	EXPECT_NE(info.SetTo(nullptr), B_OK);
}

namespace {

// What the link points at. A folder is also marked as existing, since the checks afterwards look
// at targetExists first.
struct LinkCase {
	const char* name;
	bool targetExists;
	bool targetIsFolder;
};

class CreateFileThroughALink : public testing::TestWithParam<LinkCase> {};

}  // namespace

TEST_P(CreateFileThroughALink, IsRefusedAndWritesNothingWhereItPoints)
{
	TemporarySettings settings;
	settings.AddServer("whois.iana.org");
	// The target lies outside the settings folder, so anything written through the link would land
	// elsewhere.
	std::string outside = MakeTemporaryFolder();
	std::string target = outside + "/target";
	if (GetParam().targetIsFolder)
		mkdir(target.c_str(), 0755);
	else if (GetParam().targetExists)
		std::ofstream(target) << "kept";
	ASSERT_EQ(symlink(target.c_str(), (settings.ServerFolder() + "/a-link").c_str()), 0);

	BDirectory directory(kFolder);
	BFile file;
	// The link itself is refused, whatever it points at, even though the flag would allow opening
	// an existing file.
	EXPECT_EQ(directory.CreateFile("a-link", &file, false), B_LINK_LIMIT);
	EXPECT_EQ(file.InitCheck(), B_NO_INIT);
	BNodeInfo info;
	EXPECT_NE(info.SetTo(&file), B_OK);  // nothing to tag
	EXPECT_EQ(Names(directory), (std::vector<std::string>{"a-link", "whois.iana.org"}));

	struct stat state;
	if (!GetParam().targetExists) {
		// lstat fails only if there is nothing under that name, so even a new link there would be
		// noticed.
		EXPECT_NE(lstat(target.c_str(), &state), 0) << "the link's target was created";
	} else if (!GetParam().targetIsFolder) {
		std::ifstream in(target);
		std::string content;
		in >> content;
		EXPECT_EQ(content, "kept");
		char value[64];
		// A negative length means that no attribute could be read from the target: the refused
		// file was not tagged through the link.
		EXPECT_LT(getxattr(target.c_str(), kPreferredAppAttribute, value, sizeof value), 0);
	}
	// Made apart from the settings, so it has to be removed here.
	RemoveFolder(outside);
}

// The case's name becomes the end of the test's name, so it must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Links, CreateFileThroughALink,
	testing::Values(LinkCase{"Dangling", false, false}, LinkCase{"ToAFileOutside", true, false},
		LinkCase{"ToAFolderOutside", true, true}),
	[](const testing::TestParamInfo<LinkCase>& info) { return info.param.name; });

TEST(Storage, AFolderThatRefusesNewFilesSaysWhyInTheSystemsWords)
{
	struct Case {
		ConfinedFolder::Kind kind;
		status_t result;
		const char* words;
	} cases[] = {
		{ConfinedFolder::Kind::ReadOnly, B_READ_ONLY_DEVICE, "Read-only file system"},
		{ConfinedFolder::Kind::NoInodesLeft, B_DEVICE_FULL, "No space left on device"},
	};
	for (const Case& c : cases) {
		ConfinedFolder folder(c.kind, {"whois.iana.org"});
		// Skipping leaves the whole test, so the remaining kinds are not tried either.
		if (!folder.Ready())
			GTEST_SKIP() << "no private mount for a confined folder: " << folder.Error();
		// No TemporarySettings here, so the mapping is pointed at the confined folder by hand and
		// undone at the end of the round.
		setenv("XDG_CONFIG_HOME", folder.ConfigFolder().c_str(), 1);
		BDirectory directory(kFolder);
		ASSERT_EQ(directory.InitCheck(), B_OK);
		BFile file;
		// A name not yet there, as an existing file would need no new entry.
		status_t result = directory.CreateFile("whois.ripe.net", &file, false);
		EXPECT_EQ(result, c.result) << c.words;
		EXPECT_STREQ(StatusText(result), c.words);
		// The refused creation left no entry behind, and the folder can still be listed.
		EXPECT_EQ(Names(directory), std::vector<std::string>{"whois.iana.org"});
		unsetenv("XDG_CONFIG_HOME");
	}
}

TEST(Storage, EveryResultHasItsReasonInWords)
{
	EXPECT_STREQ(StatusText(B_OK), "");
	EXPECT_STREQ(StatusText(B_ENTRY_NOT_FOUND), "No such file or directory");
	EXPECT_STREQ(StatusText(B_NO_INIT), "Not initialized");
	// A reason the kit has no name for keeps the system's words.
	EXPECT_STREQ(StatusText(B_SYSTEM_ERROR_BASE + EDQUOT), "Disk quota exceeded");
	EXPECT_STREQ(StatusText(B_ERROR), "General error");
}
