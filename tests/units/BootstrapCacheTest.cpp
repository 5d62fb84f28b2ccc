// The bootstrap files kept on disk: whole or not at all, private, never through a link.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>

#include "TemporarySettings.h"
#include "lookup/rdap/BootstrapCache.h"

namespace {

class CacheTest : public testing::Test {
protected:
	void TearDown() override { RemoveFolder(root); }
	std::string root = MakeTemporaryFolder();
	// Two levels below the root, neither made yet, so the first Write has to create both. It is
	// built from `root`, which must therefore stay declared before it.
	std::string folder = root + "/cache/Zembrik";
};

std::string Contents(const std::string& path)
{
	std::ifstream file(path);
	return std::string(std::istreambuf_iterator<char>(file), {});
}

}  // namespace

TEST_F(CacheTest, AWrittenFileIsReadBackInAPrivateFolder)
{
	BootstrapCache cache(folder);
	// Reading before the folder exists is simply "not found".
	EXPECT_FALSE(cache.Read("dns.json").found);
	ASSERT_TRUE(cache.Write("dns.json", "{\"services\": []}"));
	BootstrapCache::Entry entry = cache.Read("dns.json");
	EXPECT_TRUE(entry.found);
	EXPECT_EQ(entry.bytes, "{\"services\": []}");
	struct stat info;
	ASSERT_EQ(stat(folder.c_str(), &info), 0);
	// The mask drops the file type bits, leaving the permissions: the owner's only.
	EXPECT_EQ(info.st_mode & 0777, 0700u);
	ASSERT_TRUE(cache.Write("dns.json", "second"));
	EXPECT_EQ(cache.Read("dns.json").bytes, "second");
}

TEST_F(CacheTest, ALinkIsNeverFollowed)
{
	BootstrapCache cache(folder);
	// This write creates the folder that the symlink below is put into.
	ASSERT_TRUE(cache.Write("asn.json", "first"));
	std::string target = root + "/elsewhere";
	{
		std::ofstream(target) << "precious";
	}
	// No dns.json has been written yet, so ENOENT is the expected outcome here.
	ASSERT_EQ(unlink((folder + "/dns.json").c_str()) == 0 || errno == ENOENT, true);
	ASSERT_EQ(symlink(target.c_str(), (folder + "/dns.json").c_str()), 0);
	EXPECT_FALSE(cache.Read("dns.json").found);
	// The write has to succeed and leave the target as it was: the link itself is replaced, not
	// written through.
	ASSERT_TRUE(cache.Write("dns.json", "fresh"));
	EXPECT_EQ(Contents(target), "precious");
	EXPECT_EQ(cache.Read("dns.json").bytes, "fresh");
}

TEST_F(CacheTest, AFolderThatIsALinkIsNotUsed)
{
	std::string real = root + "/real";
	mkdir(real.c_str(), 0700);
	// Made by hand, so that the last part of the path is the only link.
	mkdir((root + "/cache").c_str(), 0700);
	ASSERT_EQ(symlink(real.c_str(), folder.c_str()), 0);
	BootstrapCache cache(folder);
	EXPECT_FALSE(cache.Write("dns.json", "x"));
	EXPECT_FALSE(cache.Read("dns.json").found);
}

TEST_F(CacheTest, NamesNeverLeaveTheFolder)
{
	BootstrapCache cache(folder);
	// The first name would land in cache/escape.json, one level above the folder, which is where
	// the check below looks.
	for (const char* name : {"../escape.json", "", ".hidden", "a/b"})
		EXPECT_FALSE(cache.Write(name, "x")) << name;
	EXPECT_EQ(access((root + "/cache/escape.json").c_str(), F_OK), -1);
}

TEST(BootstrapCacheFolder, FollowsXdgCacheHomeElseHome)
{
	std::string oldCache = getenv("XDG_CACHE_HOME") ? getenv("XDG_CACHE_HOME") : "";
	setenv("XDG_CACHE_HOME", "/x/cache", 1);
	EXPECT_EQ(BootstrapCache::DefaultFolder(), "/x/cache/Zembrik");
	// A relative path does not count, so the folder under HOME is expected.
	setenv("XDG_CACHE_HOME", "relative", 1);
	// HOME keeps its value if it has one; the fallback makes sure getenv below does not return
	// null.
	setenv("HOME", getenv("HOME") ? getenv("HOME") : "/home/u", 1);
	EXPECT_EQ(BootstrapCache::DefaultFolder(), std::string(getenv("HOME")) + "/.cache/Zembrik");
	if (oldCache.empty())
		unsetenv("XDG_CACHE_HOME");
	else
		setenv("XDG_CACHE_HOME", oldCache.c_str(), 1);
}
