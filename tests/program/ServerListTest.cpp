#include <KitTestAccess.h>
#include "ProgramFixture.h"

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <fstream>

namespace {

const std::vector<std::string> kFixedItems = {"Add New Server", "---"};

std::vector<std::string> With(std::vector<std::string> servers)
{
	std::vector<std::string> labels = kFixedItems;
	labels.insert(labels.end(), servers.begin(), servers.end());
	return labels;
}

class ServerList : public ProgramFixture {
protected:
	// Saves a server the way the add-server window reports one.
	std::vector<std::string> Add(const std::string& name)
	{
		AlertDismisser dismisser({"SaveServer Called"});
		BMessage added(MSG_SERVER_ADDED);
		added.AddString("AddServer", name.c_str());
		window->PostMessage(&added);
		EXPECT_TRUE(WaitUntil([&] { return !dismisser.Seen().empty(); }));
		Settle();
		return dismisser.Seen();
	}
};

}  // namespace

TEST_F(ServerList, FirstStartMakesTheFolderAndTheDefaultServer)
{
	StartProgram();
	EXPECT_EQ(startAlerts, std::vector<std::string>{"SaveServer Called"});
	EXPECT_EQ(settings.ListServers(), std::vector<std::string>{"whois.iana.org"});
	EXPECT_EQ(MenuLabels(), With({"whois.iana.org"}));
	EXPECT_EQ(MarkedLabel(), "whois.iana.org");
	EXPECT_EQ(KitTestAccess::ShownLabel(field), "whois.iana.org");
	char value[64] = {};
	ssize_t length = getxattr((settings.ServerFolder() + "/whois.iana.org").c_str(),
		"user.BEOS:PREF_APP", value, sizeof value);
	if (length < 0 && errno == ENOTSUP)
		GTEST_SKIP() << "no extended attributes on this file system";
	EXPECT_EQ(std::string(value, size_t(std::max<ssize_t>(length, 0))), "application/x-vnd.Zembrik");
}

TEST_F(ServerList, AnEmptyFolderGivesOnlyTheFixedItems)
{
	mkdir(settings.ServerFolder().c_str(), 0755);
	StartProgram();
	EXPECT_TRUE(startAlerts.empty());
	EXPECT_EQ(MenuLabels(), kFixedItems);
	EXPECT_EQ(MarkedLabel(), "(none)");
	EXPECT_EQ(KitTestAccess::ShownLabel(field), "");
	EXPECT_TRUE(settings.ListServers().empty());
}

TEST_F(ServerList, EntriesOfAnyKindAreListedAndTheFirstIsMarked)
{
	settings.AddServer("whois.example.net");
	mkdir((settings.ServerFolder() + "/a-folder").c_str(), 0755);
	symlink("/nowhere", (settings.ServerFolder() + "/a-link").c_str());
	std::ofstream(settings.ServerFolder() + "/with content") << "some text";
	StartProgram();
	std::vector<std::string> labels = MenuLabels();
	ASSERT_EQ(labels.size(), 6u);
	std::vector<std::string> servers(labels.begin() + 2, labels.end());
	std::sort(servers.begin(), servers.end());
	EXPECT_EQ(servers, (std::vector<std::string>{"a-folder", "a-link", "whois.example.net", "with content"}));
	EXPECT_EQ(MarkedLabel(), labels[2]);  // the folder's own first entry
}

TEST_F(ServerList, SavingANewServerListsAndMarksIt)
{
	settings.AddServer("whois.iana.org");
	StartProgram();
	EXPECT_EQ(Add("whois.ripe.net"), std::vector<std::string>{"SaveServer Called"});
	EXPECT_EQ(settings.ListServers(), (std::vector<std::string>{"whois.iana.org", "whois.ripe.net"}));
	EXPECT_EQ(MarkedLabel(), "whois.ripe.net");
	EXPECT_EQ(KitTestAccess::ShownLabel(field), "whois.ripe.net");
	EXPECT_EQ(menu->CountItems(), 4);
}

TEST_F(ServerList, SavingAnExistingNameAddsNothingAndMarksIt)
{
	settings.AddServer("whois.iana.org");
	settings.AddServer("whois.ripe.net");
	StartProgram();
	std::string other = menu->ItemAt(2)->Label() == std::string("whois.iana.org") ? "whois.ripe.net"
		: "whois.iana.org";
	Add(other);
	EXPECT_EQ(settings.ListServers(), (std::vector<std::string>{"whois.iana.org", "whois.ripe.net"}));
	EXPECT_EQ(menu->CountItems(), 4);
	EXPECT_EQ(MarkedLabel(), other);
}

TEST_F(ServerList, TheFolderRemovedWhileRunningIsMadeAgainWithTheNewServerAlone)
{
	settings.AddServer("whois.iana.org");
	StartProgram();
	std::string command = "rm -rf '" + settings.ServerFolder() + "'";
	ASSERT_EQ(std::system(command.c_str()), 0);
	EXPECT_EQ(Add("whois.arin.net"), std::vector<std::string>{"SaveServer Called"});
	EXPECT_EQ(settings.ListServers(), std::vector<std::string>{"whois.arin.net"});
	EXPECT_EQ(MenuLabels(), With({"whois.arin.net"}));
	EXPECT_EQ(MarkedLabel(), "whois.arin.net");
}

struct UnstorableCase {
	const char* name;
	const char* server;
};

// A failing case prints its name, not its bytes.
void PrintTo(const UnstorableCase& c, std::ostream* os)
{
	*os << c.name;
}

class UnstorableName : public ServerList, public testing::WithParamInterface<UnstorableCase> {};

TEST_P(UnstorableName, CreatesNoFileAnywhereAndShowsNoError)
{
	settings.AddServer("whois.iana.org");
	StartProgram();
	mkdir((settings.ServerFolder() + "/sub").c_str(), 0755);
	// An absolute name points into this test's own folder, beside the settings.
	std::string server = GetParam().server;
	std::string absolute = settings.ConfigFolder() + "/../absolute";
	if (server == "<absolute>")
		server = absolute;
	EXPECT_EQ(Add(server.c_str()), std::vector<std::string>{"SaveServer Called"});
	EXPECT_EQ(settings.ListServers(), (std::vector<std::string>{"sub", "whois.iana.org"}));
	std::string listing = "find '" + settings.ConfigFolder() + "/..' -mindepth 1 | wc -l";
	FILE* pipe = popen(listing.c_str(), "r");
	int count = 0;
	ASSERT_EQ(fscanf(pipe, "%d", &count), 1);
	pclose(pipe);
	EXPECT_EQ(count, 4);  // config, its Zembrik folder, sub and whois.iana.org
	EXPECT_EQ(menu->CountItems(), 4);
	EXPECT_NE(MarkedLabel(), "(none)");
	EXPECT_TRUE(KitTestAccess::ShownAlerts().empty());
	EXPECT_NE(access(absolute.c_str(), F_OK), 0);
}

INSTANTIATE_TEST_SUITE_P(Names, UnstorableName, testing::Values(
	UnstorableCase{"Empty", ""}, UnstorableCase{"Dot", "."}, UnstorableCase{"DotDot", ".."},
	UnstorableCase{"IntoASubfolder", "sub/evil"}, UnstorableCase{"OutOfTheFolder", "../escaped"},
	UnstorableCase{"Absolute", "<absolute>"}),
	[](const testing::TestParamInfo<UnstorableCase>& info) { return info.param.name; });

TEST_F(ServerList, AFolderThatCannotBeMadeLeavesTheFixedItems)
{
	// Nothing can be made under /proc, not even by root.
	setenv("XDG_CONFIG_HOME", "/proc/zembrik-nowhere", 1);
	StartProgram();
	EXPECT_EQ(startAlerts, (std::vector<std::string>{"LoadServer", "SaveServer Called"}));
	EXPECT_EQ(MenuLabels(), kFixedItems);
	EXPECT_EQ(MarkedLabel(), "(none)");
}

TEST_F(ServerList, AFolderPathThatIsAFileIsLeftAlone)
{
	std::ofstream(settings.ServerFolder()) << "a file, not a folder";
	StartProgram();
	EXPECT_TRUE(startAlerts.empty());
	EXPECT_EQ(MenuLabels(), kFixedItems);
	EXPECT_EQ(Add("whois.ripe.net"), std::vector<std::string>{"SaveServer Called"});
	EXPECT_EQ(MenuLabels(), kFixedItems);
}
