// Quitting the built program from outside in every state it can be in: by the close
// button, the keyboard, the session bus and signals. It ends soon, with status 0 and
// every byte received so far on standard output; after a failed lookup step, with 1.
#include <dirent.h>
#include <sched.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "Connections.h"
#include "RunningProgram.h"

namespace {

// "Within a second", checked as a behaviour with room for a slow machine.
constexpr int kSoon = 3000;

const std::string kFirstPart = "% the first part of the reply\n";

// The first part at once, then a byte every 20 seconds.
ReplyScript Dripping()
{
	ReplyScript script;
	script.chunks.push_back({kFirstPart, 0});
	for (char c : std::string("dripping"))
		script.chunks.push_back({std::string(1, c), 20000});
	return script;
}

enum class Way {
	CloseButton,
	CtrlQ,
	CtrlW,
	BusToApplication,
	BusToMainWindow,
	Sigterm,
	Sigint,
	Sighup
};

class Quitting : public RunningProgram {
protected:
	void AskToQuit(Way way)
	{
		switch (way) {
			case Way::CloseButton:
				x.RequestClose(main);
				break;
			case Way::CtrlQ:
			case Way::CtrlW:
				x.Focus(main);
				x.Key(way == Way::CtrlQ ? "ctrl+q" : "ctrl+w");
				break;
			case Way::BusToApplication:
			case Way::BusToMainWindow:
				EXPECT_EQ(client.Post(name, way == Way::BusToApplication ? -1 : 0,
							  B_QUIT_REQUESTED),
					"");
				break;
			case Way::Sigterm:
				zembrik->Signal(SIGTERM);
				break;
			case Way::Sigint:
				zembrik->Signal(SIGINT);
				break;
			case Way::Sighup:
				zembrik->Signal(SIGHUP);
				break;
		}
	}

	// With an alert or a dialog up, Ctrl+Q goes to it, as it has the keyboard.
	void AskToQuitOver(unsigned long alert, Way way)
	{
		if (way != Way::CtrlQ) {
			AskToQuit(way);
			return;
		}
		x.Focus(alert);
		x.Key("ctrl+q");
	}
};

struct WayCase {
	const char* name;
	Way way;
};

// A failing case prints its name, not its bytes.
void PrintTo(const WayCase& c, std::ostream* os)
{
	*os << c.name;
}

class QuitWays : public Quitting, public testing::WithParamInterface<WayCase> {};

}  // namespace

TEST_P(QuitWays, EndTheProgramDuringADrippingReplyKeepingWhatArrived)
{
	server.Play(Dripping());
	Start();
	Lookup();
	ASSERT_TRUE(zembrik->WaitForOutput(kFirstPart)) << "the echo waits for the end of the reply";
	AskToQuit(GetParam().way);
	EXPECT_EQ(zembrik->Wait(kSoon), 0);
	EXPECT_EQ(zembrik->Output(), kFirstPart);
}

INSTANTIATE_TEST_SUITE_P(Ways, QuitWays,
	testing::Values(WayCase{"CloseButton", Way::CloseButton}, WayCase{"CtrlQ", Way::CtrlQ},
		WayCase{"CtrlW", Way::CtrlW}, WayCase{"BusToTheApplication", Way::BusToApplication},
		WayCase{"BusToTheMainWindow", Way::BusToMainWindow}, WayCase{"Sigterm", Way::Sigterm},
		WayCase{"Sigint", Way::Sigint}, WayCase{"Sighup", Way::Sighup}),
	[](const testing::TestParamInfo<WayCase>& info) { return info.param.name; });

TEST_F(Quitting, WhileConnectingToAServerThatNeverAccepts)
{
	int listener = ListenWithoutAccepting("127.0.0.4");
	if (listener < 0)
		GTEST_SKIP() << "listening on port 43 needs root";
	Start("127.0.0.4");
	int connecting = CountConnecting("127.0.0.4");  // the queue's fillers
	Lookup();
	ASSERT_TRUE(WaitUntil([&] { return CountConnecting("127.0.0.4") > connecting; }))
		<< "the lookup never began to connect";
	x.RequestClose(main);
	EXPECT_EQ(zembrik->Wait(kSoon), 0);
	EXPECT_EQ(x.FindWindow("Zembrik Error"), 0u);
	close(listener);
}

TEST_F(Quitting, WhileTheServerSaysNothing)
{
	server.Play(ReplyScript::Silent());
	Start();
	Lookup();
	ASSERT_TRUE(server.WaitForRequests(1));
	x.RequestClose(main);
	EXPECT_EQ(zembrik->Wait(kSoon), 0);
	EXPECT_EQ(zembrik->Output(), "");
}

TEST_F(Quitting, WhileStandardOutputIsNeverRead)
{
	std::string reply;
	while (reply.size() < 1024 * 1024)  // far more than a pipe holds
		reply += "route: 192.0.2.0/24 origin: AS64496\n";
	server.Play(ReplyScript::Whole(reply));
	Start("127.0.0.1", ZembrikProcess::OutputMode::NeverRead);
	Lookup();
	Lookup();
	EXPECT_TRUE(server.WaitForRequests(2)) << "the main window waits for standard output";
	// Unhandled codes are printed by the application, which must still answer.
	EXPECT_EQ(client.PostBurst(name, -1, 4711, 200), 0);
	EXPECT_EQ(client.Post(name, -1, MSG_CONNECT_FAILED), "");
	EXPECT_NE(x.WaitForWindow("Zembrik Error"), 0u) << "the application waits for standard output";
	x.RequestClose(main);
	EXPECT_EQ(zembrik->Wait(kSoon), 0);
}

TEST_F(Quitting, WithAlertsFromOutsideQueuedAndOneShowing)
{
	Start();
	// As many as may wait at once from outside: one shows, the rest queue behind it.
	EXPECT_EQ(client.PostBurst(name, -1, MSG_CONNECT_FAILED, 64), 0);
	ASSERT_NE(x.WaitForWindow("Zembrik Error"), 0u);
	x.RequestClose(main);
	EXPECT_EQ(zembrik->Wait(kSoon), 0);
}

TEST_F(Quitting, WhileTheMainWindowWaitsForAnAlert)
{
	Start();
	EXPECT_EQ(client.Post(name, 0, MSG_SERVER_ADDED, {{"AddServer", "new.example"}}), "");
	ASSERT_NE(x.WaitForWindow("SaveServer Called"), 0u);
	x.RequestClose(main);
	EXPECT_EQ(zembrik->Wait(kSoon), 0);
}

TEST_F(Quitting, BySignalDuringTheFirstStartAlert)
{
	ZembrikProcess first;  // no settings folder yet
	ASSERT_NE(x.WaitForWindow("SaveServer Called"), 0u);
	first.Signal(SIGTERM);
	EXPECT_EQ(first.Wait(kSoon), 0);
}

namespace {

// FLTK's preferences of a user whose file chooser is FLTK's own, not GTK's.
void PreferFltksChooser(const std::string& home)
{
	std::string folder = home + "/.fltk/fltk.org";
	ASSERT_EQ(system(("mkdir -p '" + folder + "'").c_str()), 0);
	std::ofstream(folder + "/fltk.prefs")
		<< "; FLTK preferences file format 1.0\n"
		   "; vendor: fltk.org\n; application: fltk\n\n[.]\n\n[./options]\nFNFCUsesGTK:0\n";
}

std::vector<std::string> NamesIn(const std::string& folder)
{
	std::vector<std::string> names;
	DIR* dir = opendir(folder.c_str());
	while (dirent* entry = dir != nullptr ? readdir(dir) : nullptr) {
		std::string name = entry->d_name;
		if (name != "." && name != ".." && name != ".fltk" && name.rfind(".recently", 0) != 0
			&& name != ".local" && name != ".config" && name != ".cache")
			names.push_back(name);
	}
	if (dir != nullptr)
		closedir(dir);
	std::sort(names.begin(), names.end());
	return names;
}

bool HasTemporaryFile(const std::string& folder)
{
	for (const std::string& name : NamesIn(folder)) {
		if (name.rfind(".zembrik-", 0) == 0)
			return true;
	}
	return false;
}

// Sees the temporary file of a save made in a folder, however soon it is gone again: a
// look at the folder now and then misses a save that is over between two looks.
class SaveWatch {
public:
	explicit SaveWatch(const std::string& folder) : fFd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
	{
		inotify_add_watch(fFd, folder.c_str(), IN_CREATE);
	}
	~SaveWatch() { close(fFd); }
	SaveWatch(const SaveWatch&) = delete;
	SaveWatch& operator=(const SaveWatch&) = delete;

	bool WaitForTemporaryFile(int timeoutMs)
	{
		return WaitUntil([&] { return SawTemporaryFile(); }, timeoutMs);
	}

private:
	bool SawTemporaryFile()
	{
		alignas(inotify_event) char buffer[4096];
		ssize_t got;
		while (!fSeen && (got = read(fFd, buffer, sizeof buffer)) > 0) {
			for (char* at = buffer; at < buffer + got;) {
				const auto* event = reinterpret_cast<const inotify_event*>(at);
				if (event->len > 0 && std::string(event->name).rfind(".zembrik-", 0) == 0)
					fSeen = true;
				at += sizeof(inotify_event) + event->len;
			}
		}
		return fSeen;
	}

	int fFd;
	bool fSeen = false;
};

enum class Chooser { Gtk, Fltk };

// The program with a home folder of its own, where the chooser opens.
class QuittingWithAHome : public Quitting {
protected:
	void SetUp() override
	{
		Quitting::SetUp();
		home = MakeTemporaryFolder();
	}
	void TearDown() override { RemoveFolder(home); }

	void StartAt(Chooser chooser,
		ZembrikProcess::OutputMode output = ZembrikProcess::OutputMode::Collected)
	{
		if (chooser == Chooser::Fltk)
			PreferFltksChooser(home);
		Start("127.0.0.1", output, {{"HOME", home}});
	}

	void OpenChooser()
	{
		x.Focus(main);
		x.Key("ctrl+s");
		chooser = x.WaitForWindow("Save Reply As", 10000);
		ASSERT_NE(chooser, 0u) << "no file chooser";
	}

	// As a person quits from where the focus is: the chooser, else the main window.
	void QuitFromHere(Way way)
	{
		if (chooser == 0)
			AskToQuit(way);
		else
			AskToQuitOver(chooser, way);
	}

	std::string home;
	unsigned long chooser = 0;
};

enum class Dialog { GtkChooser, FltkChooser, ContextMenu, ServerMenu };

struct DialogCase {
	const char* name;
	Dialog dialog;
	Way way;
};

void PrintTo(const DialogCase& c, std::ostream* os)
{
	*os << c.name;
}

class QuitDuringADialog : public QuittingWithAHome,
						  public testing::WithParamInterface<DialogCase> {};

}  // namespace

// The choosers run a loop of their own (GTK's, FLTK's), and the kit's menus hold the
// pointer and the keys: quitting ends them, choosing nothing.
TEST_P(QuitDuringADialog, EndsTheProgramAndChoosesNothing)
{
	const DialogCase& c = GetParam();
	server.Play(ReplyScript::Whole("% a reply to save\n"));
	StartAt(c.dialog == Dialog::GtkChooser ? Chooser::Gtk : Chooser::Fltk);
	Lookup();
	ASSERT_TRUE(zembrik->WaitForOutput("% a reply to save\n"));
	if (c.dialog == Dialog::ContextMenu || c.dialog == Dialog::ServerMenu) {
		XRect frame = x.Geometry(main);
		int shown = x.CountMappedTopLevels();
		x.Focus(main);
		if (c.dialog == Dialog::ContextMenu)
			x.Click(frame.x + 100, frame.y + 100, 3);  // into the reply
		else
			x.Click(frame.x + 150, frame.y + 40);  // on the server menu
		ASSERT_TRUE(x.WaitForMappedTopLevels(shown + 1)) << "no menu";
	} else {
		OpenChooser();
	}
	QuitFromHere(c.way);
	EXPECT_EQ(zembrik->Wait(kSoon), 0);
	EXPECT_EQ(NamesIn(home), std::vector<std::string>{}) << "quitting saved the reply";
}

INSTANTIATE_TEST_SUITE_P(Dialogs, QuitDuringADialog,
	testing::Values(DialogCase{"GtkChooserCloseButton", Dialog::GtkChooser, Way::CloseButton},
		DialogCase{"GtkChooserCtrlQ", Dialog::GtkChooser, Way::CtrlQ},
		DialogCase{"GtkChooserSigterm", Dialog::GtkChooser, Way::Sigterm},
		DialogCase{"GtkChooserBus", Dialog::GtkChooser, Way::BusToApplication},
		DialogCase{"FltkChooserCloseButton", Dialog::FltkChooser, Way::CloseButton},
		DialogCase{"FltkChooserCtrlQ", Dialog::FltkChooser, Way::CtrlQ},
		DialogCase{"FltkChooserSigterm", Dialog::FltkChooser, Way::Sigterm},
		DialogCase{"FltkChooserBus", Dialog::FltkChooser, Way::BusToApplication},
		DialogCase{"ContextMenuCloseButton", Dialog::ContextMenu, Way::CloseButton},
		DialogCase{"ContextMenuCtrlQ", Dialog::ContextMenu, Way::CtrlQ},
		DialogCase{"ContextMenuSigterm", Dialog::ContextMenu, Way::Sigterm},
		DialogCase{"ContextMenuBus", Dialog::ContextMenu, Way::BusToApplication},
		DialogCase{"ServerMenuCtrlQ", Dialog::ServerMenu, Way::CtrlQ},
		DialogCase{"ServerMenuCloseButton", Dialog::ServerMenu, Way::CloseButton}),
	[](const testing::TestParamInfo<DialogCase>& info) { return info.param.name; });

TEST_F(QuittingWithAHome, TheGtkChooserSavesWhereThePersonSays)
{
	server.Play(ReplyScript::Whole("% a reply to save\n"));
	StartAt(Chooser::Gtk);
	Lookup();
	ASSERT_TRUE(zembrik->WaitForOutput("% a reply to save\n"));
	OpenChooser();
	x.Focus(chooser);
	x.Key("Return");
	EXPECT_TRUE(
		WaitUntil([&] { return ReadFileBytes(home + "/reply.txt") == "% a reply to save\n"; }));
	EXPECT_TRUE(x.WaitForWindowGone("Save Reply As"));
	x.RequestClose(main);
	EXPECT_EQ(zembrik->Wait(kSoon), 0);
}

namespace {

struct AlertCase {
	const char* name;
	Way way;
};

void PrintTo(const AlertCase& c, std::ostream* os)
{
	*os << c.name;
}

const AlertCase kAlertWays[] = {{"CloseButton", Way::CloseButton}, {"CtrlQ", Way::CtrlQ},
	{"Sigterm", Way::Sigterm}, {"Bus", Way::BusToApplication}};

// While it lives, the calling thread (and what it starts) sees a read-only file system
// at Path(), holding FLTK's preferences for its own chooser.
class ReadOnlyHome {
public:
	ReadOnlyHome() : fPath(MakeTemporaryFolder())
	{
		fMounted = unshare(CLONE_NEWNS) == 0
			&& mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0
			&& mount("tmpfs", fPath.c_str(), "tmpfs", 0, "mode=0755") == 0;
		if (!fMounted)
			return;
		PreferFltksChooser(fPath);
		fMounted = mount("tmpfs", fPath.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
	}
	~ReadOnlyHome()
	{
		umount2(fPath.c_str(), MNT_DETACH);
		RemoveFolder(fPath);
	}
	bool Mounted() const { return fMounted; }
	const std::string& Path() const { return fPath; }

private:
	std::string fPath;
	bool fMounted = false;
};

class QuitDuringASaveFailure : public Quitting, public testing::WithParamInterface<AlertCase> {};
class QuitDuringALookupFailure : public Quitting, public testing::WithParamInterface<AlertCase> {};
class QuitDuringAnAlertFromOutside : public Quitting,
									 public testing::WithParamInterface<AlertCase> {};

unsigned long OtherWindowTitled(XDriver& x, const std::string& title, unsigned long other)
{
	unsigned long found = 0;
	WaitUntil([&] {
		for (unsigned long window : x.FindWindows(title)) {
			if (window != other)
				found = window;
		}
		return found != 0;
	});
	return found;
}

}  // namespace

// The save's alert waits on a thread of the kit's, not a window's: it closes all the same.
TEST_P(QuitDuringASaveFailure, EndsTheProgramSoonWithStatus0)
{
	ReadOnlyHome home;
	if (!home.Mounted())
		GTEST_SKIP() << "a read-only mount needs root";
	server.Play(ReplyScript::Whole("% a reply to save\n"));
	Start("127.0.0.1", ZembrikProcess::OutputMode::Collected, {{"HOME", home.Path()}});
	Lookup();
	ASSERT_TRUE(zembrik->WaitForOutput("% a reply to save\n"));
	x.Focus(main);
	x.Key("ctrl+s");
	unsigned long chooser = x.WaitForWindow("Save Reply As");
	ASSERT_NE(chooser, 0u);
	x.Focus(chooser);
	x.Key("Return");
	unsigned long alert = OtherWindowTitled(x, "Save Reply As", chooser);
	ASSERT_NE(alert, 0u) << "no alert of the failed save";
	AskToQuitOver(alert, GetParam().way);
	EXPECT_EQ(zembrik->Wait(kSoon), 0);
}

INSTANTIATE_TEST_SUITE_P(Ways, QuitDuringASaveFailure, testing::ValuesIn(kAlertWays),
	[](const testing::TestParamInfo<AlertCase>& info) { return info.param.name; });

// A lookup whose step failed is a failed lookup however the program then ends.
TEST_P(QuitDuringALookupFailure, EndsTheProgramSoonWithStatus1)
{
	Start("127.0.0.9");  // nothing listens there: the connection is refused
	Lookup();
	unsigned long alert = x.WaitForWindow("Zembrik Error");
	ASSERT_NE(alert, 0u);
	AskToQuitOver(alert, GetParam().way);
	EXPECT_EQ(zembrik->Wait(kSoon), 1);
}

INSTANTIATE_TEST_SUITE_P(Ways, QuitDuringALookupFailure, testing::ValuesIn(kAlertWays),
	[](const testing::TestParamInfo<AlertCase>& info) { return info.param.name; });

// The connect-failed alert that another program asks for is no failed lookup.
TEST_P(QuitDuringAnAlertFromOutside, EndsTheProgramSoonWithStatus0)
{
	Start();
	EXPECT_EQ(client.Post(name, -1, MSG_CONNECT_FAILED), "");
	unsigned long alert = x.WaitForWindow("Zembrik Error");
	ASSERT_NE(alert, 0u);
	AskToQuitOver(alert, GetParam().way);
	EXPECT_EQ(zembrik->Wait(kSoon), 0);
}

INSTANTIATE_TEST_SUITE_P(Ways, QuitDuringAnAlertFromOutside, testing::ValuesIn(kAlertWays),
	[](const testing::TestParamInfo<AlertCase>& info) { return info.param.name; });

// The save is either whole or not there at all, and nothing of it is left behind.
TEST_F(QuittingWithAHome, BySignalDuringALargeSaveNeverWaitsLong)
{
	std::string line = "route: 192.0.2.0/24 origin: AS64496 descr: a large reply to save\n";
	std::string reply;
	reply.reserve(size_t(LARGE_SAVE_MIB) << 20);
	while (reply.size() + line.size() <= (size_t(LARGE_SAVE_MIB) << 20))
		reply += line;
	server.Play(ReplyScript::Whole(reply));
	StartAt(Chooser::Fltk, ZembrikProcess::OutputMode::Closed);
	Lookup();
	// Handled once the lookup is done: its alert says the whole reply is in the view.
	EXPECT_EQ(client.Post(name, 0, MSG_SERVER_ADDED, {{"AddServer", "after.example"}}), "");
	unsigned long added = x.WaitForWindow("SaveServer Called", 100000);
	ASSERT_NE(added, 0u) << "the lookup did not end";
	x.Focus(added);
	x.Key("Return");
	ASSERT_TRUE(x.WaitForWindowGone("SaveServer Called"));
	OpenChooser();
	SaveWatch save(home);
	x.Focus(chooser);
	x.Key("Return");
	ASSERT_TRUE(save.WaitForTemporaryFile(10000)) << "no save began";
	zembrik->Signal(SIGTERM);
	EXPECT_EQ(zembrik->Wait(kSoon), 0);
	EXPECT_FALSE(HasTemporaryFile(home)) << "the save's temporary file is left behind";
	struct stat saved;
	if (stat((home + "/reply.txt").c_str(), &saved) == 0) {
		EXPECT_EQ(size_t(saved.st_size), reply.size()) << "a part of the reply was saved";
	}
}

TEST_F(Quitting, WithReplyWindowsOpenWhileTheReplyDrips)
{
	server.Play(Dripping());
	Start();
	Lookup();
	ASSERT_TRUE(zembrik->WaitForOutput(kFirstPart));
	x.Focus(main);
	XRect frame = x.Geometry(main);
	x.Click(frame.x + 120, frame.y + 15);
	x.Key("ctrl+n");
	ASSERT_NE(x.WaitForWindow("Zembrik Reply"), 0u);
	x.Focus(main);
	x.Key("ctrl+n");
	ASSERT_TRUE(WaitUntil([&] { return x.FindWindows("Zembrik Reply").size() == 2; }));
	x.RequestClose(main);
	EXPECT_EQ(zembrik->Wait(kSoon), 0);
	EXPECT_EQ(zembrik->Output(), kFirstPart);
}
