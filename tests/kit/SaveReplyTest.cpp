// Saving a view's bytes as a file: through the chooser as a person does, and the
// writing itself where it fails half-way.
#include <FL/Fl.H>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <future>
#include <sstream>
#include <thread>

#include "ReplyFile.h"
#include "ReplySaver.h"
#include "TemporarySettings.h"
#include "TextStore.h"
#include "TextWindowFixture.h"

namespace {

// A missing or unreadable file gives an empty string, so a test can poll this before the file
// exists.
std::string Contents(const std::string& path)
{
	std::ifstream file(path, std::ios::binary);
	std::stringstream contents;
	contents << file.rdbuf();
	return contents.str();
}

// Creates the file or empties an existing one, whose mode stays as it was. The temporary stream
// closes at the end of the statement, so the bytes are in the file before the caller goes on.
void Write(const std::string& path, const std::string& contents)
{
	std::ofstream(path, std::ios::binary) << contents;
}

// Hidden names are listed too, so a temporary file left by a save makes a comparison fail. A
// folder that cannot be opened counts as empty, and sorting makes up for readdir's unspecified
// order.
std::vector<std::string> Names(const std::string& folder)
{
	std::vector<std::string> names;
	DIR* dir = opendir(folder.c_str());
	while (dirent* entry = dir != nullptr ? readdir(dir) : nullptr) {
		std::string name = entry->d_name;
		if (name != "." && name != ".." && name != ".fltk")  // the chooser's preferences
			names.push_back(name);
	}
	if (dir != nullptr)
		closedir(dir);
	std::sort(names.begin(), names.end());
	return names;
}

// While it lives, files may grow to 4 KiB only: a longer write fails after its first
// bytes, as on a full disk.
class SmallFiles {
public:
	SmallFiles()
	{
		getrlimit(RLIMIT_FSIZE, &fLimit);
		rlimit small = fLimit;
		// Only the soft limit is lowered: the hard one stays, so the destructor may raise it again
		// without privileges. The limit holds for the whole process, not just for the thread that
		// saves.
		small.rlim_cur = 4096;
		// SIGXFSZ ends the process by default. Ignored, it lets the write fail with EFBIG, the
		// "File too large" that the tests look for, so it has to be ignored before the limit
		// drops.
		fHandler = signal(SIGXFSZ, SIG_IGN);
		setrlimit(RLIMIT_FSIZE, &small);
	}
	~SmallFiles()
	{
		// Undone in reverse: with the signal restored first, a write in between could still hit
		// the small limit and kill the process.
		setrlimit(RLIMIT_FSIZE, &fLimit);
		signal(SIGXFSZ, fHandler);
	}

private:
	rlimit fLimit;
	sighandler_t fHandler;
};

// A reply with every byte a display shows differently from what it is.
const std::string kReply("% NUL\0here\r\nlone CR\rLatin-1 \xE4 cut \xE2\x82 bad \xFF\xC3\n", 44);

class SaveReplyFixture : public TextWindowFixture {
protected:
	void SetUp() override
	{
		TextWindowFixture::SetUp();
		Fl::option(Fl::OPTION_FNFC_USES_GTK, false);  // FLTK's own chooser, the same everywhere
		folder = MakeTemporaryFolder();
		const char* home = std::getenv("HOME");
		// An unset HOME and an empty one are both kept as "", and TearDown unsets the variable for
		// either.
		fHome = home != nullptr ? home : "";
	}

	void TearDown() override
	{
		TextWindowFixture::TearDown();
		RemoveFolder(folder);
		if (fHome.empty())
			unsetenv("HOME");
		else
			setenv("HOME", fHome.c_str(), 1);
	}

	// Ctrl+S, and the name the chooser offers, in the home folder.
	void SaveIn(const std::string& home)
	{
		// HOME has to change before the key is sent, since the chooser opens in the home folder.
		// Its preferences land there as well, which is why Names leaves out .fltk.
		setenv("HOME", home.c_str(), 1);
		ClickIntoTheText();
		x.Key("ctrl+s");
		unsigned long chooser = x.WaitForWindow("Save Reply As");
		ASSERT_NE(chooser, 0u) << "no file chooser";
		x.Focus(chooser);
		x.Key("Return");
	}

	std::string folder;

private:
	std::string fHome;
};

}  // namespace

TEST_F(SaveReplyFixture, CtrlSSavesTheReplysExactBytes)
{
	ASSERT_EQ(kReply.size(), 44u);
	Show(kReply);
	std::string path = folder + "/reply.txt";
	SaveIn(folder);
	EXPECT_TRUE(WaitUntil([&] { return Contents(path) == kReply; }))
		<< "the file holds: " << Contents(path);
	// The reply is the only name left, so no temporary file stays beside it.
	EXPECT_EQ(Names(folder), std::vector<std::string>{"reply.txt"});
}

TEST_F(SaveReplyFixture, ASaveThatFailsSaysWhyInAnAlertAndLeavesNothingBehind)
{
	// 64 KiB is well over the 4 KiB that SmallFiles allows, so the save fails after it has begun
	// to write.
	Show(std::string(64 * 1024, 'x'));
	std::string path = folder + "/reply.txt";
	{
		// The limit has to last until the alert is seen: the save runs while the test polls, and
		// lifting the limit earlier could let it succeed.
		SmallFiles disk;  // as full as a disk can be
		SaveIn(folder);
		const std::string alert =
			"Save Reply As: The reply could not be saved as \"" + path + "\": File too large.";
		std::vector<std::string> alerts;
		EXPECT_TRUE(WaitUntil([&] {
			alerts = KitTestAccess::ShownAlerts();
			return std::find(alerts.begin(), alerts.end(), alert) != alerts.end();
		})) << "no alert: "
			<< alert << "; alerts shown: " << testing::PrintToString(alerts);
	}
	// The alert has the same window title as the chooser. The limit's block has already waited for
	// its text, so Return now goes to the alert and dismisses it.
	unsigned long shown = x.WaitForWindow("Save Reply As");
	ASSERT_NE(shown, 0u);
	x.Focus(shown);
	x.Key("Return");
	EXPECT_TRUE(WaitUntil([] { return KitTestAccess::ShownAlerts().empty(); }));
	EXPECT_TRUE(Names(folder).empty());
}

class ReplyWriting : public testing::Test {
protected:
	void SetUp() override
	{
		folder = MakeTemporaryFolder();
		// Replace is called with writeMutex held, here and wherever else these tests set a text.
		std::lock_guard<std::mutex> guard(store.writeMutex);
		store.Replace(kReply.data(), kReply.size());
	}
	void TearDown() override { RemoveFolder(folder); }

	TextStore store{1 << 20};
	std::string folder;
};

TEST_F(ReplyWriting, ReplacesTheFileWholeAndKeepsItsPermissions)
{
	std::string path = folder + "/saved.txt";
	Write(path, "an older reply");
	// 0640 differs from the 0644 a new file gets under the common umask 022, so the check below
	// can tell a mode carried over from a fresh one.
	chmod(path.c_str(), 0640);
	// Save returns the message for the person, and an empty string when there is nothing to
	// report.
	EXPECT_EQ(ReplySaver::Save(store, path), "");
	EXPECT_EQ(Contents(path), kReply);
	struct stat info;
	ASSERT_EQ(stat(path.c_str(), &info), 0);
	EXPECT_EQ(info.st_mode & 0777, 0640u);
	EXPECT_EQ(Names(folder), std::vector<std::string>{"saved.txt"});
}

TEST_F(ReplyWriting, AWriteThatFailsHalfWayLeavesTheSavedFileAsItWas)
{
	std::string path = folder + "/saved.txt";
	Write(path, "an older reply");
	std::string big(64 * 1024, 'x');
	{
		std::lock_guard<std::mutex> guard(store.writeMutex);
		store.Replace(big.data(), big.size());
	}
	std::string failure;
	{
		// The limit covers the save alone and is lifted before the checks. The new text was set
		// beforehand, in memory, where the limit does not matter.
		SmallFiles disk;
		failure = ReplySaver::Save(store, path);
	}
	EXPECT_EQ(failure, "The reply could not be saved as \"" + path + "\": File too large.");
	EXPECT_EQ(Contents(path), "an older reply");
	EXPECT_EQ(Names(folder), std::vector<std::string>{"saved.txt"});
}

TEST_F(ReplyWriting, SavingOverALinkSavesTheFileItNames)
{
	std::string target = folder + "/target.txt", link = folder + "/link.txt";
	Write(target, "an older reply");
	ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
	EXPECT_EQ(ReplySaver::Save(store, link), "");
	EXPECT_EQ(Contents(target), kReply);
	struct stat info;
	// lstat looks at the link itself; stat would follow it and report the target, even if the link
	// were still there.
	ASSERT_EQ(lstat(link.c_str(), &info), 0);
	EXPECT_TRUE(S_ISLNK(info.st_mode));
}

namespace {

bool IsLink(const std::string& path)
{
	struct stat info;
	return lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

// The descriptor this process holds on a temporary file of a save in `folder`, or -1.
int TemporaryDescriptor(const std::string& folder)
{
	// Linux lists the open descriptors here as links to the paths they were opened on. The search
	// stops at the first match, and "." and ".." drop out because readlink fails on them.
	DIR* fds = opendir("/proc/self/fd");
	int found = -1;
	while (dirent* entry = fds != nullptr && found < 0 ? readdir(fds) : nullptr) {
		char target[4096];
		std::string link = std::string("/proc/self/fd/") + entry->d_name;
		ssize_t length = readlink(link.c_str(), target, sizeof target - 1);
		// readlink adds no terminator, so the string is built from the length. Only the start of
		// the path is compared: Linux appends " (deleted)" to the path of an unlinked file, so a
		// descriptor is still found after its temporary name is gone.
		if (length > 0 && std::string(target, size_t(length)).rfind(folder + "/.zembrik-", 0) == 0)
			found = std::atoi(entry->d_name);
	}
	if (fds != nullptr)
		closedir(fds);
	return found;
}

unsigned long DescriptorFlags(int fd)
{
	std::ifstream info("/proc/self/fdinfo/" + std::to_string(fd));
	std::string field;
	unsigned long flags = 0;
	while (info >> field) {
		if (field == "flags:") {
			// The kernel prints the flags in octal, so "02000001" has to be read as such to give
			// O_CLOEXEC and O_WRONLY on x86. Without a "flags:" field the result stays 0.
			info >> std::oct >> flags;
			break;
		}
	}
	return flags;
}

struct LinkCase {
	const char* name;
	mode_t sharedFolderMode;
	bool linkOfAnotherUser;
	bool followed;
};

void PrintTo(const LinkCase& c, std::ostream* os)
{
	*os << c.name;
}

class LinkUnderTheChosenName : public ReplyWriting, public testing::WithParamInterface<LinkCase> {};

}  // namespace

// A link is followed only where nobody else could have planted it; otherwise the link
// itself is replaced and the file it names is left alone.
TEST_P(LinkUnderTheChosenName, IsFollowedOnlyWhereItCanBeTrusted)
{
	const LinkCase& c = GetParam();
	std::string shared = folder + "/shared", own = folder + "/own";
	ASSERT_EQ(mkdir(shared.c_str(), 0700), 0);
	// mkdir takes the umask off the mode it is given: with 022, 01777 would become 01755 and
	// others could not write there. chmod sets the bits exactly.
	ASSERT_EQ(chmod(shared.c_str(), c.sharedFolderMode), 0);
	ASSERT_EQ(mkdir(own.c_str(), 0700), 0);
	std::string target = own + "/kept.txt", link = shared + "/reply.txt";
	Write(target, "the person's own file");
	ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
	// lchown changes the owner of the link, not of the file it names. Only the cases with another
	// user's link need root; the first one runs for everybody.
	if (c.linkOfAnotherUser && lchown(link.c_str(), 65534, 65534) != 0)
		GTEST_SKIP() << "giving a link to user nobody needs root";
	EXPECT_EQ(ReplySaver::Save(store, link), "");
	if (c.followed) {
		EXPECT_EQ(Contents(target), kReply);
		EXPECT_TRUE(IsLink(link));
	} else {
		EXPECT_EQ(Contents(target), "the person's own file") << "saved through another's link";
		// Here the saved reply is a regular file in the shared folder, put in the link's place.
		EXPECT_FALSE(IsLink(link));
		EXPECT_EQ(Contents(link), kReply);
	}
	EXPECT_EQ(Names(shared), std::vector<std::string>{"reply.txt"});
}

// Two things decide: who owns the link and who may write in its folder. An own link is followed
// even in a folder of mode 01777, while another user's is followed only under 0755, where neither
// group nor others can write.
INSTANTIATE_TEST_SUITE_P(SavedOver, LinkUnderTheChosenName,
	testing::Values(LinkCase{"OwnLinkInAFolderEveryoneWrites", 01777, false, true},
		LinkCase{"AnotherUsersLinkInAFolderEveryoneWrites", 01777, true, false},
		LinkCase{"AnotherUsersLinkInAFolderItsGroupWrites", 0775, true, false},
		LinkCase{"AnotherUsersLinkInAFolderOnlyItsOwnerWrites", 0755, true, true}),
	[](const testing::TestParamInfo<LinkCase>& info) { return info.param.name; });

// The set-user-ID, set-group-ID and sticky bits are dropped and the nine permission bits stay:
// 04755 becomes 0755, and 01644 becomes 0644. The check masks with 07777 so that a special bit
// left over would show.
TEST_F(ReplyWriting, AReplacedFileKeepsOnlyItsPermissionBits)
{
	const struct {
		mode_t before, after;
	} cases[] = {{0640, 0640}, {04755, 0755}, {02750, 0750}, {06777, 0777}, {01644, 0644}};
	for (const auto& c : cases) {
		std::string path = folder + "/saved.txt";
		Write(path, "an older reply");
		ASSERT_EQ(chmod(path.c_str(), c.before), 0);
		EXPECT_EQ(ReplySaver::Save(store, path), "");
		struct stat info;
		ASSERT_EQ(stat(path.c_str(), &info), 0);
		EXPECT_EQ(info.st_mode & 07777, c.after) << std::oct << "a file of mode " << c.before;
		// The next case starts from a new file, not from the mode this save left.
		unlink(path.c_str());
	}
}

TEST_F(ReplyWriting, ANewFileGetsTheUsualModeLessTheUmask)
{
	// With this umask the usual 0666 becomes 0666 & ~027 = 0640. The umask belongs to the whole
	// process, so it is put back before the first check.
	mode_t previous = umask(027);
	std::string path = folder + "/new.txt";
	std::string failure = ReplySaver::Save(store, path);
	umask(previous);
	EXPECT_EQ(failure, "");
	struct stat info;
	ASSERT_EQ(stat(path.c_str(), &info), 0);
	EXPECT_EQ(info.st_mode & 07777, 0640u);
}

TEST_F(ReplyWriting, NamesOfEveryLengthTheSystemAllowsCanBeSaved)
{
	// 255 bytes is the longest name common Linux file systems take. A temporary name made by
	// lengthening the chosen one could not exist there.
	for (size_t length : {1, 247, 248, 255}) {
		std::string name(length, 'n'), path = folder + "/" + name;
		EXPECT_EQ(ReplySaver::Save(store, path), "") << "a name of " << length << " bytes";
		EXPECT_EQ(Contents(path), kReply);
		EXPECT_EQ(Names(folder), std::vector<std::string>{name});
		unlink(path.c_str());
	}
}

TEST_F(ReplyWriting, ACancelledSaveLeavesTheFileAsItWasAndNothingBehind)
{
	std::string path = folder + "/saved.txt";
	Write(path, "an older reply");
	SaveProgress progress;
	progress.Cancel();
	// Cancelled before it starts, the write reports no failure. An empty result therefore does not
	// prove that the file was replaced, and the old contents are checked as well.
	EXPECT_EQ(ReplyFile::Write(store, path, progress), "");
	EXPECT_EQ(Contents(path), "an older reply");
	EXPECT_EQ(Names(folder), std::vector<std::string>{"saved.txt"});
}

// A save waits for the text's read lock while a new text is set; the test holds it to
// keep a save where a write to a slow disk would keep it.
TEST_F(ReplyWriting, TheSavesFileIsClosedOnExec)
{
	std::string path = folder + "/saved.txt";
	// Taken before the thread starts, so the save has its temporary file open and then blocks,
	// which gives the test time to inspect the descriptor.
	std::unique_lock<std::mutex> held = store.LockForReading();
	std::thread saving([&] { ReplySaver::Save(store, path); });
	int fd = -1;
	// EXPECT and not ASSERT: returning from here would destroy a thread not yet joined, which ends
	// the program.
	EXPECT_TRUE(WaitUntil([&] { return (fd = TemporaryDescriptor(folder)) >= 0; }));
	if (fd >= 0) {
		EXPECT_NE(DescriptorFlags(fd) & O_CLOEXEC, 0u) << "a program started meanwhile inherits it";
	}
	// The save needs this lock to finish, so joining first would wait for ever.
	held.unlock();
	saving.join();
	EXPECT_EQ(Contents(path), kReply);
}

TEST_F(ReplyWriting, TheApplicationsEndDoesNotWaitForASaveThatCannotFinish)
{
	auto slow = std::make_shared<TextStore>(1 << 20);
	{
		std::lock_guard<std::mutex> guard(slow->writeMutex);
		slow->Replace(kReply.data(), kReply.size());
	}
	std::string path = folder + "/saved.txt";
	Write(path, "an older reply");
	std::unique_lock<std::mutex> held = slow->LockForReading();
	ReplySaver::SaveInTheBackground(slow, path);
	// Finish has to meet a save already under way, one with its temporary file open and blocked on
	// the lock.
	ASSERT_TRUE(WaitUntil([&] { return TemporaryDescriptor(folder) >= 0; }));
	// Run on another thread, so that a Finish that waits shows as a timeout and does not hang the
	// test.
	auto finishing = std::async(std::launch::async, [] { ReplySaver::Finish(); });
	EXPECT_EQ(finishing.wait_for(std::chrono::seconds(3)), std::future_status::ready)
		<< "the end waits for the save";
	// The temporary name is already gone although the save still holds the file open.
	EXPECT_EQ(Names(folder), std::vector<std::string>{"saved.txt"}) << "the temporary file stays";
	// Released before the wait, so that a Finish that did wait for the save can return too and the
	// test ends.
	held.unlock();
	finishing.wait();
	// Once the descriptor is closed the save has given up. Only then do the last checks show that
	// it did not replace the older file late.
	EXPECT_TRUE(WaitUntil([&] { return TemporaryDescriptor(folder) < 0; }));
	EXPECT_EQ(Contents(path), "an older reply");
	EXPECT_EQ(Names(folder), std::vector<std::string>{"saved.txt"});
}
