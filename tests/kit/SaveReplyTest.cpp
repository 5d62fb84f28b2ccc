// Saving a view's bytes as a file: through the chooser as a person does, and the
// writing itself where it fails half-way.
#include <FL/Fl.H>

#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "ReplySaver.h"
#include "TemporarySettings.h"
#include "TextStore.h"
#include "TextWindowFixture.h"

namespace {

std::string Contents(const std::string& path)
{
	std::ifstream file(path, std::ios::binary);
	std::stringstream contents;
	contents << file.rdbuf();
	return contents.str();
}

void Write(const std::string& path, const std::string& contents)
{
	std::ofstream(path, std::ios::binary) << contents;
}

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
		small.rlim_cur = 4096;
		fHandler = signal(SIGXFSZ, SIG_IGN);
		setrlimit(RLIMIT_FSIZE, &small);
	}
	~SmallFiles()
	{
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
	EXPECT_EQ(Names(folder), std::vector<std::string>{"reply.txt"});
}

TEST_F(SaveReplyFixture, ASaveThatFailsSaysWhyInAnAlertAndLeavesNothingBehind)
{
	Show(std::string(64 * 1024, 'x'));
	std::string path = folder + "/reply.txt";
	{
		SmallFiles disk;  // as full as a disk can be
		SaveIn(folder);
		const std::string alert = "Save Reply As: The reply could not be saved as \"" + path
			+ "\": File too large.";
		std::vector<std::string> alerts;
		EXPECT_TRUE(WaitUntil([&] {
			alerts = KitTestAccess::ShownAlerts();
			return std::find(alerts.begin(), alerts.end(), alert) != alerts.end();
		})) << "no alert: " << alert << "; alerts shown: " << testing::PrintToString(alerts);
	}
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
	chmod(path.c_str(), 0640);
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
	ASSERT_EQ(lstat(link.c_str(), &info), 0);
	EXPECT_TRUE(S_ISLNK(info.st_mode));
}
