/*
 * Checks that the server folder, the server menu and its mark agree, both at start and after
 * MSG_SERVER_ADDED. The tests prepare the folder, start the program, and then compare the files on
 * disk with the menu's labels and marked item. Additions expected to raise no error go through
 * Add, which closes the "SaveServer Called" alert and waits for the menu to settle. The tests of a
 * blocked or refusing folder post the message themselves, because they examine the error alert
 * while it is still open.
 */
#include <KitTestAccess.h>
#include "ProgramFixture.h"

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <fstream>

#include "ConfinedFolder.h"

namespace {

const std::vector<std::string> kFixedItems = {"Add New Server", "---"};
// After the servers: a separator and the RDAP item.
const std::vector<std::string> kTrailingItems = {"---", "RDAP"};

// The labels of a whole menu holding these servers. The fixed parts take four items, so two
// servers make the 6 that CountItems is compared with in the tests below.
std::vector<std::string> With(std::vector<std::string> servers)
{
	std::vector<std::string> labels = kFixedItems;
	labels.insert(labels.end(), servers.begin(), servers.end());
	labels.insert(labels.end(), kTrailingItems.begin(), kTrailingItems.end());
	return labels;
}

class ServerList : public ProgramFixture {
protected:
	// Saves a server the way the add-server window reports one.
	std::vector<std::string> Add(const std::string& name)
	{
		// Set up before the message is posted, so the alert finds it already waiting.
		AlertDismisser dismisser({"SaveServer Called"});
		BMessage added(MSG_SERVER_ADDED);
		added.AddString("AddServer", name.c_str());
		window->PostMessage(&added);
		// The alert shows that the message has arrived; Settle then lets the work after it finish
		// before the caller looks at the menu.
		EXPECT_TRUE(WaitUntil([&] { return !dismisser.Seen().empty(); }));
		Settle();
		return dismisser.Seen();
	}
};

}  // namespace

TEST_F(ServerList, FirstStartMakesTheFolderAndTheDefaultServer)
{
	// Nothing has made the server folder yet, which is what makes this a first start.
	StartProgram();
	EXPECT_EQ(startAlerts, std::vector<std::string>{"SaveServer Called"});
	EXPECT_EQ(settings.ListServers(), std::vector<std::string>{"whois.iana.org"});
	EXPECT_EQ(MenuLabels(), With({"whois.iana.org"}));
	EXPECT_EQ(MarkedLabel(), "whois.iana.org");
	EXPECT_EQ(KitTestAccess::ShownLabel(field), "whois.iana.org");
	char value[64] = {};
	// getxattr adds no terminating zero, so the string below is built from the returned length.
	ssize_t length = getxattr((settings.ServerFolder() + "/whois.iana.org").c_str(),
		"user.BEOS:PREF_APP", value, sizeof value);
	// Comes last, so a file system without extended attributes still has the folder, menu and mark
	// checked.
	if (length < 0 && errno == ENOTSUP)
		GTEST_SKIP() << "no extended attributes on this file system";
	// A failure returns -1, which as a size_t would be huge; taking 0 instead gives an empty
	// string and a plain mismatch.
	EXPECT_EQ(std::string(value, size_t(std::max<ssize_t>(length, 0))),
		"application/x-vnd.Zembrik");
}

TEST_F(ServerList, AnEmptyFolderGivesOnlyTheFixedItems)
{
	// A folder that exists but is empty is not a first start: no default server is put into it and
	// no alert appears.
	mkdir(settings.ServerFolder().c_str(), 0755);
	StartProgram();
	EXPECT_TRUE(startAlerts.empty());
	EXPECT_EQ(MenuLabels(), With({}));
	EXPECT_EQ(MarkedLabel(), "(none)");
	EXPECT_EQ(KitTestAccess::ShownLabel(field), "");
	EXPECT_TRUE(settings.ListServers().empty());
}

TEST_F(ServerList, EntriesOfAnyKindAreListedAndTheFirstIsMarked)
{
	settings.AddServer("whois.example.net");
	mkdir((settings.ServerFolder() + "/a-folder").c_str(), 0755);
	// The link's target does not exist, so an entry is listed without being followed.
	ASSERT_EQ(symlink("/nowhere", (settings.ServerFolder() + "/a-link").c_str()), 0);
	std::ofstream(settings.ServerFolder() + "/with content") << "some text";
	StartProgram();
	std::vector<std::string> labels = MenuLabels();
	// Four entries and the four fixed items.
	ASSERT_EQ(labels.size(), 8u);
	std::vector<std::string> servers(labels.begin() + 2, labels.end() - 2);
	// A folder is read in no set order, so the names are sorted before comparing. The mark is
	// checked against the unsorted labels.
	std::sort(servers.begin(), servers.end());
	EXPECT_EQ(servers,
		(std::vector<std::string>{"a-folder", "a-link", "whois.example.net", "with content"}));
	EXPECT_EQ(MarkedLabel(), labels[2]);  // the folder's own first entry
}

TEST_F(ServerList, SavingANewServerListsAndMarksIt)
{
	settings.AddServer("whois.iana.org");
	StartProgram();
	EXPECT_EQ(Add("whois.ripe.net"), std::vector<std::string>{"SaveServer Called"});
	EXPECT_EQ(settings.ListServers(),
		(std::vector<std::string>{"whois.iana.org", "whois.ripe.net"}));
	EXPECT_EQ(MarkedLabel(), "whois.ripe.net");
	EXPECT_EQ(KitTestAccess::ShownLabel(field), "whois.ripe.net");
	EXPECT_EQ(menu->CountItems(), 6);
}

TEST_F(ServerList, SavingAnExistingNameAddsNothingAndMarksIt)
{
	settings.AddServer("whois.iana.org");
	settings.AddServer("whois.ripe.net");
	StartProgram();
	// The first server is marked at start, so the other one is added; otherwise the mark would be
	// right even if nothing moved it.
	std::string other = menu->ItemAt(2)->Label() == std::string("whois.iana.org")
		? "whois.ripe.net"
		: "whois.iana.org";
	Add(other);
	EXPECT_EQ(settings.ListServers(),
		(std::vector<std::string>{"whois.iana.org", "whois.ripe.net"}));
	EXPECT_EQ(menu->CountItems(), 6);
	EXPECT_EQ(MarkedLabel(), other);
}

TEST_F(ServerList, TheFolderRemovedWhileRunningIsMadeAgainWithTheNewServerAlone)
{
	settings.AddServer("whois.iana.org");
	StartProgram();
	// Quoted, so that a space in the path does not split it into two arguments for rm.
	std::string command = "rm -rf '" + settings.ServerFolder() + "'";
	ASSERT_EQ(std::system(command.c_str()), 0);
	EXPECT_EQ(Add("whois.arin.net"), std::vector<std::string>{"SaveServer Called"});
	EXPECT_EQ(settings.ListServers(), std::vector<std::string>{"whois.arin.net"});
	// whois.iana.org is gone from the menu too, so the list is read again from the folder, not
	// just extended.
	EXPECT_EQ(MenuLabels(), With({"whois.arin.net"}));
	EXPECT_EQ(MarkedLabel(), "whois.arin.net");
}

// The name becomes part of the test's name, so it may hold only letters, digits and underscores.
// The server is the text sent to the program.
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
	// Gives "sub/evil" a real folder to land in. It is made after the start, so the 6 items
	// counted below also show that the menu is read again when nothing could be stored.
	mkdir((settings.ServerFolder() + "/sub").c_str(), 0755);
	// An absolute name points into this test's own folder, beside the settings.
	std::string server = GetParam().server;
	std::string absolute = settings.ConfigFolder() + "/../absolute";
	// The path is known only once the test runs, so the table holds a marker that is replaced
	// here.
	if (server == "<absolute>")
		server = absolute;
	EXPECT_EQ(Add(server.c_str()), std::vector<std::string>{"SaveServer Called"});
	EXPECT_EQ(settings.ListServers(), (std::vector<std::string>{"sub", "whois.iana.org"}));
	// Counts everything below the test's own folder, without that folder itself. A file made by
	// "../escaped" or by the absolute name would raise the count to 5.
	std::string listing = "find '" + settings.ConfigFolder() + "/..' -mindepth 1 | wc -l";
	FILE* pipe = popen(listing.c_str(), "r");
	int count = 0;
	ASSERT_EQ(fscanf(pipe, "%d", &count), 1);
	pclose(pipe);
	EXPECT_EQ(count, 4);  // config, its Zembrik folder, sub and whois.iana.org
	EXPECT_EQ(menu->CountItems(), 6);
	EXPECT_NE(MarkedLabel(), "(none)");
	EXPECT_TRUE(KitTestAccess::ShownAlerts().empty());
	// access returns 0 only for a path that exists.
	EXPECT_NE(access(absolute.c_str(), F_OK), 0);
}

INSTANTIATE_TEST_SUITE_P(Names, UnstorableName,
	testing::Values(UnstorableCase{"Empty", ""}, UnstorableCase{"Dot", "."},
		UnstorableCase{"DotDot", ".."}, UnstorableCase{"IntoASubfolder", "sub/evil"},
		UnstorableCase{"OutOfTheFolder", "../escaped"}, UnstorableCase{"Absolute", "<absolute>"}),
	[](const testing::TestParamInfo<UnstorableCase>& info) { return info.param.name; });

TEST_F(ServerList, AFolderThatCannotBeMadeLeavesTheFixedItems)
{
	// Nothing can be made under /proc, not even by root.
	setenv("XDG_CONFIG_HOME", "/proc/zembrik-nowhere", 1);
	StartProgram();
	// With no folder to load, the program still tries to save a default server, and that attempt
	// ends in the error.
	EXPECT_EQ(startAlerts,
		(std::vector<std::string>{"LoadServer", "SaveServer Called", "Zembrik Error"}));
	EXPECT_EQ(MenuLabels(), With({}));
	EXPECT_EQ(MarkedLabel(), "(none)");
}

TEST_F(ServerList, AFolderPathThatIsAFileIsLeftAloneAtStart)
{
	// The path exists, so no default server is saved and no alert appears; the file must keep its
	// bytes.
	std::ofstream(settings.ServerFolder()) << "a file, not a folder";
	StartProgram();
	EXPECT_TRUE(startAlerts.empty());
	EXPECT_EQ(MenuLabels(), With({}));
	EXPECT_EQ(ReadFileBytes(settings.ServerFolder()), "a file, not a folder");
}

namespace {

// What stands in the way of the settings folder when a server is added.
enum class Obstacle {
	FileFromTheStart,  // a file where the folder should be, before the program starts
	FileSinceTheStart,  // the folder replaced by a file while the program runs
	NoWayToMakeItAgain,  // the folder gone, and a file where its parent should be
};

struct UnusableCase {
	const char* name;
	Obstacle obstacle;
};

void PrintTo(const UnusableCase& c, std::ostream* os)
{
	*os << c.name;
}

class UnusableFolder : public ServerList, public testing::WithParamInterface<UnusableCase> {
protected:
	// The file that stands in the way.
	std::string Obstruct()
	{
		Obstacle obstacle = GetParam().obstacle;
		// Here the file must be in place before the program starts; the other two obstacles
		// replace a folder that the program has already listed.
		if (obstacle == Obstacle::FileFromTheStart) {
			std::ofstream(settings.ServerFolder()) << "not a folder";
			StartProgram();
			return settings.ServerFolder();
		}
		settings.AddServer("whois.iana.org");
		StartProgram();
		// For NoWayToMakeItAgain the parent is replaced, which takes the server folder inside it
		// away as well.
		std::string file = obstacle == Obstacle::FileSinceTheStart ? settings.ServerFolder()
																   : settings.ConfigFolder();
		// A file cannot be opened for writing where a folder stands, so the folder goes first.
		RemoveFolder(file);
		std::ofstream(file) << "not a folder";
		return file;
	}
};

}  // namespace

TEST_P(UnusableFolder, AddingAServerSaysWhyAndTheProgramGoesOn)
{
	std::string file = Obstruct();
	// Given only this title, so the error alert stays open to be read and is closed by hand
	// further down.
	AlertDismisser dismisser({"SaveServer Called"});
	BMessage added(MSG_SERVER_ADDED);
	added.AddString("AddServer", "whois.arin.net");
	window->PostMessage(&added);
	// All three obstacles give the same reason, because each puts a plain file where the path
	// needs a folder.
	const std::vector<std::string> expected = {
		"Zembrik Error: Unable to store the server: Not a directory"};
	// Compares the whole list, so the wait goes on while the "SaveServer Called" alert is still
	// among those shown.
	ASSERT_TRUE(WaitUntil([&] { return KitTestAccess::ShownAlerts() == expected; }))
		<< (KitTestAccess::ShownAlerts().empty() ? "no alert" : KitTestAccess::ShownAlerts()[0]);
	EXPECT_EQ(dismisser.Seen(), std::vector<std::string>{"SaveServer Called"});
	XDriver x;
	unsigned long alert = x.WaitForWindow("Zembrik Error");
	x.Focus(alert);
	x.Key("Return");
	Settle();
	// Even a server listed at start is gone, since the folder that held it no longer exists.
	EXPECT_EQ(MenuLabels(), With({}));
	EXPECT_EQ(MarkedLabel(), "(none)");
	EXPECT_EQ(ReadFileBytes(file), "not a folder");
	EXPECT_FALSE(running->RunEnded());
	// Only the main window is left, so Return did close the alert.
	EXPECT_EQ(be_app->CountWindows(), 1);
}

INSTANTIATE_TEST_SUITE_P(Obstacles, UnusableFolder,
	testing::Values(UnusableCase{"FileFromTheStart", Obstacle::FileFromTheStart},
		UnusableCase{"FileSinceTheStart", Obstacle::FileSinceTheStart},
		UnusableCase{"NoWayToMakeItAgain", Obstacle::NoWayToMakeItAgain}),
	[](const testing::TestParamInfo<UnusableCase>& info) { return info.param.name; });

namespace {

// markedBefore both chooses the item to mark and gives the mark expected after the refusal.
struct RefusedCase {
	const char* name;
	ConfinedFolder::Kind kind;
	const char* markedBefore;  // "" for none, as after choosing "Add New Server"
	const char* alert;
};

class RefusedServer : public ServerList, public testing::WithParamInterface<RefusedCase> {};

}  // namespace

TEST_P(RefusedServer, SaysWhyAndKeepsTheMarkWhereItWas)
{
	ConfinedFolder folder(GetParam().kind, {"whois.iana.org", "whois.ripe.net"});
	if (!folder.Ready())
		GTEST_SKIP() << "no private mount for a confined folder: " << folder.Error();
	// Set before the start, so that the program lists the confined folder and not the temporary
	// settings.
	setenv("XDG_CONFIG_HOME", folder.ConfigFolder().c_str(), 1);
	StartProgram();
	// When no item has that label, the mark set at start is taken off instead.
	if (BMenuItem* item = menu->FindItem(GetParam().markedBefore))
		item->SetMarked(true);
	else
		menu->FindMarked()->SetMarked(false);

	AlertDismisser dismisser({"SaveServer Called"});
	BMessage added(MSG_SERVER_ADDED);
	added.AddString("AddServer", "whois.arin.net");
	window->PostMessage(&added);
	std::string expected = std::string("Zembrik Error: ") + GetParam().alert;
	ASSERT_TRUE(WaitUntil([&] {
		return KitTestAccess::ShownAlerts() == std::vector<std::string>{expected};
	})) << (KitTestAccess::ShownAlerts().empty() ? "no alert" : KitTestAccess::ShownAlerts()[0]);
	// MarkedLabel reports a menu without a mark as "(none)", so an empty entry is turned into
	// that.
	std::string marked = GetParam().markedBefore[0] != '\0' ? GetParam().markedBefore : "(none)";
	EXPECT_EQ(MarkedLabel(), marked);
	EXPECT_EQ(menu->CountItems(), 6);
	XDriver x;
	unsigned long alert = x.WaitForWindow("Zembrik Error");
	x.Focus(alert);
	x.Key("Return");
	Settle();
	// Checked a second time, because closing the alert must not move the mark either.
	EXPECT_EQ(MarkedLabel(), marked);
	EXPECT_EQ(dismisser.Seen(), std::vector<std::string>{"SaveServer Called"});
}

// Running out of inodes is reported with the same text as a full disk. The two cases also cover
// both states of the mark, on a server and on none.
INSTANTIATE_TEST_SUITE_P(Folders, RefusedServer,
	testing::Values(RefusedCase{"ReadOnly", ConfinedFolder::Kind::ReadOnly, "whois.ripe.net",
						"Unable to store the server: Read-only file system"},
		RefusedCase{"NoInodesLeft", ConfinedFolder::Kind::NoInodesLeft, "",
			"Unable to store the server: No space left on device"}),
	[](const testing::TestParamInfo<RefusedCase>& info) { return info.param.name; });

TEST_F(ServerList, ANameAlreadyListedInAReadOnlyFolderIsMarkedWithoutAnError)
{
	ConfinedFolder folder(ConfinedFolder::Kind::ReadOnly, {"whois.iana.org", "whois.ripe.net"});
	if (!folder.Ready())
		GTEST_SKIP() << "no private mount for a confined folder: " << folder.Error();
	setenv("XDG_CONFIG_HOME", folder.ConfigFolder().c_str(), 1);
	StartProgram();
	// Takes the server that is not marked, so the mark has to move. Its file exists already, so
	// nothing needs writing and the read-only folder raises no error.
	std::string other = MarkedLabel() == "whois.iana.org" ? "whois.ripe.net" : "whois.iana.org";
	EXPECT_EQ(Add(other), std::vector<std::string>{"SaveServer Called"});
	EXPECT_EQ(MarkedLabel(), other);
	EXPECT_TRUE(KitTestAccess::ShownAlerts().empty());
}

TEST_F(ServerList, ANameThatIsALinkIsMarkedAndNothingIsWrittenThroughIt)
{
	settings.AddServer("whois.iana.org");
	std::string outside = MakeTemporaryFolder();
	std::ofstream(outside + "/existing") << "kept";
	// Creating a file through this link would make "missing" in the outside folder, which is
	// checked at the end.
	ASSERT_EQ(symlink((outside + "/missing").c_str(),
				  (settings.ServerFolder() + "/dangling.example").c_str()),
		0);
	// This link has a real target, so a write through it would change the content or add the
	// attribute there.
	ASSERT_EQ(symlink((outside + "/existing").c_str(),
				  (settings.ServerFolder() + "/linked.example").c_str()),
		0);
	StartProgram();
	for (const char* name : {"dangling.example", "linked.example"}) {
		EXPECT_EQ(Add(name), std::vector<std::string>{"SaveServer Called"}) << name;
		EXPECT_EQ(MarkedLabel(), name);
		EXPECT_TRUE(KitTestAccess::ShownAlerts().empty()) << name;
	}
	// The two links, whois.iana.org and the four fixed items.
	EXPECT_EQ(menu->CountItems(), 7);
	EXPECT_NE(access((outside + "/missing").c_str(), F_OK), 0) << "created through the link";
	std::ifstream in(outside + "/existing");
	std::string content;
	in >> content;
	EXPECT_EQ(content, "kept");
	char value[64];
	// getxattr follows links but is given the target itself here; a negative result means that no
	// attribute can be read from it.
	EXPECT_LT(getxattr((outside + "/existing").c_str(), "user.BEOS:PREF_APP", value, sizeof value),
		0);
	RemoveFolder(outside);
}

TEST_F(ServerList, WithTenThousandServersTheKeyboardReachesTheLast)
{
	for (int i = 0; i < 10000; i++)
		settings.AddServer("whois" + std::to_string(i) + ".example.net");
	StartProgram();
	XDriver x;
	unsigned long main = x.WaitForWindow("Zembrik_x86");
	ASSERT_NE(main, 0u);
	x.Focus(main);
	XRect frame = x.Geometry(main);
	x.Click(frame.x + 120, frame.y + 15);  // into the query field
	x.Key("Tab");  // the OK button
	x.Key("Tab");
	// The keys are handled by the program in its own time, so focus is awaited before space is
	// sent to open the menu.
	ASSERT_TRUE(WaitUntil([&] { return field->IsFocus(); }))
		<< "Tab does not reach the server menu";
	x.Key("space");
	// End and Return must reach the open pop-up, not the window behind it.
	ASSERT_TRUE(WaitUntil([] { return KitTestAccess::OpenPopUp().open; })) << "no pop-up";
	// The menu ends with the RDAP item after all the servers, so that is the label End has to
	// reach.
	std::string last = menu->ItemAt(menu->CountItems() - 1)->Label();
	x.Key("End");
	x.Key("Return");
	EXPECT_TRUE(WaitUntil([&] { return MarkedLabel() == last; })) << MarkedLabel();
	EXPECT_EQ(KitTestAccess::ShownLabel(field), last);
}
