// The server list on disk, without a menu or a display, in a folder of the test's own.
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <fstream>

#include "TemporarySettings.h"
#include "servers/ServerList.h"

namespace {

class ServerListOnDisk : public testing::Test {
protected:
	// Runs after a failed or skipped test too, so the temporary folder goes either way.
	~ServerListOnDisk() override { RemoveFolder(fRoot); }

	std::vector<std::string> Sorted() const
	{
		std::vector<std::string> names = list.Load();
		std::sort(names.begin(), names.end());
		return names;
	}

	// Members are initialised in the order they are declared, and folder needs fRoot as list needs
	// folder. Only fRoot is on disk at first; config and Zembrik are both missing.
	std::string fRoot = MakeTemporaryFolder();
	std::string folder = fRoot + "/config/Zembrik";
	ServerList list{folder};
};

}  // namespace

TEST_F(ServerListOnDisk, AMissingFolderIsMadeWithItsParents)
{
	EXPECT_TRUE(list.FolderMissing());
	EXPECT_TRUE(list.Load().empty());
	EXPECT_EQ(list.MakeFolder(), B_OK);
	EXPECT_FALSE(list.FolderMissing());
	EXPECT_TRUE(list.Load().empty());
	EXPECT_EQ(list.MakeFolder(), B_OK) << "a folder that is there counts as made";
}

TEST_F(ServerListOnDisk, StoringMakesTheFolderAndOneTaggedFilePerName)
{
	EXPECT_EQ(list.Store("whois.iana.org"), B_OK);
	EXPECT_EQ(list.Store("whois.ripe.net"), B_OK);
	// A name stored a second time succeeds and adds no second entry.
	EXPECT_EQ(list.Store("whois.iana.org"), B_OK);
	EXPECT_EQ(Sorted(), (std::vector<std::string>{"whois.iana.org", "whois.ripe.net"}));
	struct stat info = {};
	ASSERT_EQ(stat((folder + "/whois.iana.org").c_str(), &info), 0);
	// The name is the whole entry; the file stays empty.
	EXPECT_EQ(info.st_size, 0);
	char value[64] = {};
	ssize_t length =
		getxattr((folder + "/whois.iana.org").c_str(), "user.BEOS:PREF_APP", value, sizeof value);
	if (length < 0 && errno == ENOTSUP)
		GTEST_SKIP() << "no extended attributes on this file system";
	// getxattr reports a length and adds no terminating zero, so the string is built from the
	// length. A failure other than ENOTSUP gives -1, which max turns into an empty string and so a
	// plain mismatch, not a huge size.
	EXPECT_EQ(std::string(value, size_t(std::max<ssize_t>(length, 0))),
		"application/x-vnd.Zembrik");
}

TEST_F(ServerListOnDisk, EntriesOfEveryKindAreServers)
{
	ASSERT_EQ(list.MakeFolder(), B_OK);
	mkdir((folder + "/a-folder").c_str(), 0700);
	// The link points nowhere, so a listing that followed links would lose it.
	ASSERT_EQ(symlink("/nowhere", (folder + "/a-link").c_str()), 0);
	std::ofstream(folder + "/with content") << "text";
	EXPECT_EQ(Sorted(), (std::vector<std::string>{"a-folder", "a-link", "with content"}));
}

TEST_F(ServerListOnDisk, NamesThatAreNoFileNamesMakeNothing)
{
	for (const char* name : {"", ".", "..", "sub/evil", "../escaped", "/tmp/absolute"}) {
		EXPECT_FALSE(ServerList::IsServerName(name)) << name;
		EXPECT_EQ(list.Store(name), B_BAD_VALUE) << name;
		EXPECT_TRUE(list.Load().empty()) << name;
	}
	EXPECT_FALSE(list.FolderMissing()) << "the folder is made all the same";
	// Seen from config/Zembrik, "../escaped" would land here.
	EXPECT_NE(access((fRoot + "/config/escaped").c_str(), F_OK), 0);
	EXPECT_TRUE(ServerList::IsServerName("whois.iana.org"));
}

TEST_F(ServerListOnDisk, AFileWhereTheFolderShouldBeIsLeftAlone)
{
	// ofstream creates no folders, so config has to exist before a file can take the place of
	// Zembrik.
	mkdir((fRoot + "/config").c_str(), 0700);
	std::ofstream(folder) << "not a folder";
	EXPECT_FALSE(list.FolderMissing());
	EXPECT_TRUE(list.Load().empty());
	EXPECT_EQ(list.Store("whois.iana.org"), B_NOT_A_DIRECTORY);
	std::ifstream in(folder);
	std::string content;
	std::getline(in, content);
	EXPECT_EQ(content, "not a folder");
}
