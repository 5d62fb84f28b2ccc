/*
 * Checks the list of past entries in memory and its file on disk. Entries are added oldest first
 * but kept, saved and loaded newest first, one to a line. The file tests work in a temporary
 * folder of their own, saving or planting a file there and then looking at the bytes, the
 * permissions or the loaded entries. A load that fails must leave the entries already held
 * untouched.
 */
#include <History.h>
#include <Storage.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "TemporarySettings.h"

namespace {

// The members are public because the damage cases below are lambdas that reach them through a
// reference to this class.
class HistoryFile : public ::testing::Test {
public:
	void SetUp() override { fFolder = MakeTemporaryFolder(); }
	void TearDown() override { RemoveFolder(fFolder); }

	std::string Path() const { return fFolder + "/state/Zembrik/history"; }
	void Write(const std::string& path, const std::string& bytes) const
	{
		// mkdir makes one level at a time, so the parent comes first. The results are ignored
		// because the folders may already be there.
		mkdir((fFolder + "/state").c_str(), 0700);
		mkdir((fFolder + "/state/Zembrik").c_str(), 0700);
		std::ofstream(path, std::ios::binary) << bytes;
	}
	// A file that cannot be opened reads as an empty string, so compare the result with text that
	// is not empty.
	static std::string Read(const std::string& path)
	{
		std::ifstream file(path, std::ios::binary);
		std::stringstream bytes;
		bytes << file.rdbuf();
		return bytes.str();
	}

	std::string fFolder;
};

History Of(std::initializer_list<const char*> oldestFirst)
{
	History history;
	for (const char* entry : oldestFirst)
		history.Add(entry);
	return history;
}

}  // namespace

TEST(History, KeepsEachEntryOnceNewestFirst)
{
	// Adding a.example again moves it to the front: the list goes a; b, a; a, b; and then c, a, b.
	History history = Of({"a.example", "b.example", "a.example", "c.example"});
	EXPECT_EQ(history.Entries(), (std::vector<std::string>{"c.example", "a.example", "b.example"}));
}

TEST(History, KeepsNoEntryThatIsEmptyBrokenOrTooLong)
{
	History history;
	// An entry with a line break could not come back from a file with one entry per line. The NUL
	// case needs its length, 8, since the string would otherwise end after "nul". One byte over
	// the limit is refused; exactly the limit, added afterwards, is kept.
	for (const std::string& entry :
		{std::string(), std::string("two\nlines"), std::string("cr\rhere"),
			std::string("nul\0here", 8), std::string(History::kMostEntryBytes + 1, 'x')})
		history.Add(entry);
	history.Add(std::string(History::kMostEntryBytes, 'y'));
	ASSERT_EQ(history.Entries().size(), 1u);
	EXPECT_EQ(history.Entries()[0].size(), History::kMostEntryBytes);
}

TEST(History, DropsTheOldestBeyondTheLimit)
{
	History history;
	// Adds one more than the limit, q0 included, so q0 alone is dropped and q1 becomes the oldest.
	for (size_t i = 0; i <= History::kMostEntries; i++)
		history.Add("q" + std::to_string(i));
	ASSERT_EQ(history.Entries().size(), History::kMostEntries);
	EXPECT_EQ(history.Entries().front(), "q" + std::to_string(History::kMostEntries));
	EXPECT_EQ(history.Entries().back(), "q1");
}

TEST(History, StateFolderFollowsXdgStateHome)
{
	setenv("HOME", "/home/someone", 1);
	setenv("XDG_STATE_HOME", "/elsewhere/state", 1);
	EXPECT_EQ(Storage::StateFolder(), "/elsewhere/state");
	setenv("XDG_STATE_HOME", "relative/state", 1);  // not absolute: ignored, as XDG says
	EXPECT_EQ(Storage::StateFolder(), "/home/someone/.local/state");
	unsetenv("XDG_STATE_HOME");
	EXPECT_EQ(Storage::StateFolder(), "/home/someone/.local/state");
}

TEST_F(HistoryFile, SavedHistoryComesBackAndIsTheUsersAlone)
{
	History saved = Of({"old.example", "new.example"});
	ASSERT_EQ(saved.Save(Path()), B_OK);
	struct stat file, folder;
	ASSERT_EQ(stat(Path().c_str(), &file), 0);
	// The mask drops the file type bits and leaves the permissions.
	EXPECT_EQ(file.st_mode & 0777, 0600u);
	ASSERT_EQ(stat((fFolder + "/state/Zembrik").c_str(), &folder), 0);
	EXPECT_EQ(folder.st_mode & 0777, 0700u);
	EXPECT_EQ(Read(Path()), "new.example\nold.example\n");

	History loaded;
	ASSERT_EQ(loaded.Load(Path()), B_OK);
	// The file is newest first too, so loading must keep its order; adding its lines one by one
	// from the top would turn the list round.
	EXPECT_EQ(loaded.Entries(), saved.Entries());
}

TEST_F(HistoryFile, SavingReplacesALinkAndLeavesItsTargetAlone)
{
	// Makes the folders; the file itself is removed again to free its name for the link.
	Write(Path(), "");
	std::string target = fFolder + "/elsewhere";
	std::ofstream(target) << "precious\n";
	unlink(Path().c_str());
	ASSERT_EQ(symlink(target.c_str(), Path().c_str()), 0);

	ASSERT_EQ(Of({"q.example"}).Save(Path()), B_OK);
	EXPECT_EQ(Read(target), "precious\n");
	struct stat info;
	// lstat looks at the name itself; stat would follow a link and report a regular file either
	// way.
	ASSERT_EQ(lstat(Path().c_str(), &info), 0);
	EXPECT_TRUE(S_ISREG(info.st_mode));
	EXPECT_EQ(Read(Path()), "q.example\n");
}

TEST_F(HistoryFile, SavingIntoAFolderThatCannotBeMadeFailsAndSaysSo)
{
	// A file in the folder's place makes mkdir fail for every user, root included, which tight
	// permissions would not.
	std::ofstream(fFolder + "/state") << "a file where the folder would go";
	std::string path = fFolder + "/state/Zembrik/history";
	EXPECT_NE(Of({"q.example"}).Save(path), B_OK);
}

TEST_F(HistoryFile, ReadsLinesSkippingBlankAndRepeatedOnes)
{
	// The first b.example counts and the later one is skipped, since the earlier line is the newer
	// use.
	Write(Path(), "b.example\n\na.example\nb.example\nlast-without-newline");
	History history;
	ASSERT_EQ(history.Load(Path()), B_OK);
	EXPECT_EQ(history.Entries(),
		(std::vector<std::string>{"b.example", "a.example", "last-without-newline"}));
}

TEST_F(HistoryFile, ReadsNoMoreThanTheLimit)
{
	std::string bytes;
	for (size_t i = 0; i < History::kMostEntries + 5; i++)
		bytes += "q" + std::to_string(i) + "\n";
	Write(Path(), bytes);
	History history;
	ASSERT_EQ(history.Load(Path()), B_OK);
	EXPECT_EQ(history.Entries().size(), History::kMostEntries);
	// The five lines past the limit are the oldest, so it is the end of the file that is left out.
	EXPECT_EQ(history.Entries().front(), "q0");
}

// Each of these leaves the history as it was: nothing offered, nothing crashed.
TEST_F(HistoryFile, IgnoresAFileThatIsDamagedHugeOrNoFile)
{
	struct Case {
		const char* what;
		std::function<void(const HistoryFile&, const std::string& path)> make;
	};
	const Case cases[] = {
		{"missing", [](const HistoryFile&, const std::string&) {}},
		{"a NUL byte",
			[](const HistoryFile& test, const std::string& path) {
				// The length, 13, carries the text past the NUL. A good line comes before it, so a
				// load that kept what it had read so far would be caught.
				test.Write(path, std::string("a.example\n\0b\n", 13));
			}},
		{"a line too long",
			[](const HistoryFile& test, const std::string& path) {
				test.Write(path, "a.example\n" + std::string(History::kMostEntryBytes + 1, 'x'));
			}},
		{"huge",
			[](const HistoryFile& test, const std::string& path) {
				test.Write(path, "");
				// A gigabyte in length that takes up almost no disk space.
				ASSERT_EQ(truncate(path.c_str(), off_t(1) << 30), 0);  // sparse
			}},
		{"a folder",
			[](const HistoryFile& test, const std::string& path) {
				test.Write(path, "");
				unlink(path.c_str());
				mkdir(path.c_str(), 0700);
			}},
		{"a named pipe",
			[](const HistoryFile& test, const std::string& path) {
				test.Write(path, "");
				unlink(path.c_str());
				// Opening a pipe that has no writer normally blocks, so a load that did not guard
				// against this would hang here.
				mkfifo(path.c_str(), 0600);
			}},
		{"a link",
			[](const HistoryFile& test, const std::string& path) {
				std::string target = test.fFolder + "/planted";
				std::ofstream(target) << "planted.example\n";
				test.Write(path, "");
				unlink(path.c_str());
				ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0);
			}},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		// Clears what the case before left behind; the first case, a missing file, does nothing
		// more.
		RemoveFolder(fFolder + "/state");
		c.make(*this, Path());
		History history = Of({"kept.example"});
		EXPECT_NE(history.Load(Path()), B_OK);
		EXPECT_EQ(history.Entries(), std::vector<std::string>{"kept.example"});
	}
}
