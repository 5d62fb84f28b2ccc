/*
 * Drives the add-server dialog of the running program with real keys and clicks, then compares
 * what the settings store, what the server menu marks and what its field shows. A test opens the
 * dialog, types a name and confirms it, or leaves by Escape, the close box or the end of the
 * program. Servers that a test needs at the start are stored before the program is started. The
 * alert that follows a confirmation has to be dismissed before the results are read.
 */
#include <KitTestAccess.h>
#include "ProgramFixture.h"
#include "SelectionPeer.h"

#include "windows/InputWindow.h"

namespace {

class AddServer : public ProgramFixture {
protected:
	void SetUp() override
	{
		// Stored first, so that the program starts with this server in its settings.
		settings.AddServer("whois.iana.org");
		StartProgram();
	}

	// Opens an add-server window from the server menu.
	unsigned long OpenAddServerWindow()
	{
		ChooseAddNewServer(x);
		unsigned long id = x.WaitForWindow("Add Server");
		Settle();
		return id;
	}

	// Types a name into an add-server window and presses Enter; returns the alerts seen.
	std::vector<std::string> TypeAndConfirm(unsigned long id, const std::string& name)
	{
		// Made before Return is pressed, so that it is already watching when the alert appears. An
		// empty name types nothing, and Return then confirms whatever the field already holds.
		AlertDismisser dismisser({"SaveServer Called"});
		x.Focus(id);
		XRect frame = x.Geometry(id);
		x.Click(frame.x + 120, frame.y + 15);
		x.Type(name);
		x.Key("Return");
		EXPECT_TRUE(WaitUntil([&] { return !dismisser.Seen().empty(); }));
		Settle();
		return dismisser.Seen();
	}

	XDriver x;
};

}  // namespace

TEST_F(AddServer, ChoosingAddNewServerOpensTheWindowAndTheServerStaysMarked)
{
	unsigned long id = OpenAddServerWindow();
	ASSERT_NE(id, 0u);
	// A dialog of the main window (401 by 201 at 100, 100): its own size, centred over it.
	XRect frame = x.Geometry(id);
	// Centred over the main window: 100 + (401 - 301) / 2 = 150 across and 100 + (201 - 101) / 2 =
	// 150 down.
	EXPECT_EQ(frame.x, 150);
	EXPECT_EQ(frame.y, 150);
	EXPECT_EQ(frame.width, 301);
	EXPECT_EQ(frame.height, 101);
	EXPECT_EQ(x.TransientFor(id), x.FindWindow("Zembrik_x86"));
	EXPECT_EQ(MarkedLabel(), "whois.iana.org");
	EXPECT_EQ(KitTestAccess::ShownLabel(field), "whois.iana.org");
	EXPECT_EQ(be_app->CountWindows(), 2);
}

TEST_F(AddServer, EnterInTheFieldStoresListsAndMarksTheServerAndClosesTheWindow)
{
	unsigned long id = OpenAddServerWindow();
	EXPECT_EQ(TypeAndConfirm(id, "127.0.0.1"), std::vector<std::string>{"SaveServer Called"});
	EXPECT_TRUE(x.WaitForWindowGone("Add Server"));
	EXPECT_EQ(settings.ListServers(), (std::vector<std::string>{"127.0.0.1", "whois.iana.org"}));
	EXPECT_EQ(MarkedLabel(), "127.0.0.1");
	EXPECT_EQ(KitTestAccess::ShownLabel(field), "127.0.0.1");
	// The program's pointer to the dialog is null again once the dialog has gone, and only the
	// main window is counted.
	EXPECT_EQ(inputAdd, nullptr);
	EXPECT_EQ(be_app->CountWindows(), 1);
}

TEST_F(AddServer, OkWithAnEmptyFieldAddsNothing)
{
	unsigned long id = OpenAddServerWindow();
	EXPECT_EQ(TypeAndConfirm(id, ""), std::vector<std::string>{"SaveServer Called"});
	EXPECT_EQ(settings.ListServers(), std::vector<std::string>{"whois.iana.org"});
	// Five items is the menu with one server listed, so an entry added for the empty name would
	// make it six.
	EXPECT_EQ(menu->CountItems(), 5);
	EXPECT_TRUE(x.WaitForWindowGone("Add Server"));
}

TEST_F(AddServer, ANameAlreadyListedIsMarkedAndNothingIsAdded)
{
	unsigned long id = OpenAddServerWindow();
	TypeAndConfirm(id, "whois.iana.org");
	EXPECT_EQ(settings.ListServers(), std::vector<std::string>{"whois.iana.org"});
	EXPECT_EQ(menu->CountItems(), 5);
	EXPECT_EQ(MarkedLabel(), "whois.iana.org");
}

TEST_F(AddServer, TwoWindowsOpenAtOnceEachAddTheirOwnServer)
{
	unsigned long first = OpenAddServerWindow();
	unsigned long second = 0;
	{
		// The item's message is posted straight to the main window. Both dialogs have the same
		// title, so the new one is found as the id that differs from the first; the count of 3 is
		// the main window and two dialogs.
		BMenuItem* item = menu->FindItem("Add New Server");
		window->PostMessage(item->Message());
		ASSERT_TRUE(WaitUntil([&] { return be_app->CountWindows() == 3; }));
		ASSERT_TRUE(WaitUntil([&] {
			for (unsigned long id : x.FindWindows("Add Server")) {
				if (id != first)
					second = id;
			}
			return second != 0;
		}));
	}
	// Confirmed in the reverse of the order they were opened, so a name that went to the wrong
	// dialog's field would show. The server added last, first.example, ends up marked, while the
	// list is expected in name order.
	TypeAndConfirm(second, "second.example");
	TypeAndConfirm(first, "first.example");
	EXPECT_EQ(settings.ListServers(),
		(std::vector<std::string>{"first.example", "second.example", "whois.iana.org"}));
	EXPECT_EQ(MarkedLabel(), "first.example");
	EXPECT_TRUE(x.WaitForWindowGone("Add Server"));
}

namespace {

struct CancelCase {
	const char* name;
	bool byEscape;  // else by the close box
};

void PrintTo(const CancelCase& c, std::ostream* os)
{
	*os << c.name;
}

class CancelledAdd : public AddServer, public testing::WithParamInterface<CancelCase> {
protected:
	void SetUp() override
	{
		// The second server has to be in the settings before AddServer::SetUp, because that starts
		// the program.
		settings.AddServer("127.0.0.1");
		REQUIRE_SERVER();
		AddServer::SetUp();
	}
};

}  // namespace

TEST_P(CancelledAdd, LeavesTheServerMarkedBeforeForTheNextLookup)
{
	menu->FindItem("127.0.0.1")->SetMarked(true);  // whichever the folder lists first
	unsigned long id = OpenAddServerWindow();
	ASSERT_NE(id, 0u);
	EXPECT_EQ(KitTestAccess::ShownLabel(field), "127.0.0.1");
	if (GetParam().byEscape) {
		x.Focus(id);
		x.Key("Escape");
	} else {
		x.RequestClose(id);
	}
	ASSERT_TRUE(x.WaitForWindowGone("Add Server"));
	EXPECT_EQ(MarkedLabel(), "127.0.0.1");

	server->Play(ReplyScript::Whole("the reply\n"));
	Lookup("example.com");
	EXPECT_EQ(server->Requests(), std::vector<std::string>{"example.com\r\n"});
	EXPECT_STREQ(response->Text(), "the reply\n");
	EXPECT_EQ(statusTexts.Last(), "");
	EXPECT_EQ(settings.ListServers(), (std::vector<std::string>{"127.0.0.1", "whois.iana.org"}));
}

INSTANTIATE_TEST_SUITE_P(Ways, CancelledAdd,
	testing::Values(CancelCase{"Escape", true}, CancelCase{"CloseBox", false}),
	[](const testing::TestParamInfo<CancelCase>& info) { return info.param.name; });

TEST_F(AddServer, ClosingTheMainWindowEndsTheProgramAndStoresNothing)
{
	unsigned long id = OpenAddServerWindow();
	x.Focus(id);
	XRect frame = x.Geometry(id);
	x.Click(frame.x + 120, frame.y + 15);
	x.Type("typed.but.not.saved");
	// The main window is closed while the dialog is still open with text in it; the program has to
	// end without waiting for the dialog.
	x.RequestClose(x.FindWindow("Zembrik_x86"));
	EXPECT_TRUE(running->WaitForRunEnd());
	EXPECT_TRUE(x.WaitForWindowGone("Add Server"));
	EXPECT_EQ(settings.ListServers(), std::vector<std::string>{"whois.iana.org"});
}

TEST_F(AddServer, AServerAddedMessageWithoutANameIsPrintedAndChangesNothing)
{
	CaptureStandardOutput();
	// Posted as a bare code with no fields. The main window is expected to print it in the form
	// ToString gives, with no alert and no change to list or mark.
	window->PostMessage(MSG_SERVER_ADDED);
	Settle();
	EXPECT_EQ(CapturedStandardOutput(), BMessage(MSG_SERVER_ADDED).ToString());
	EXPECT_TRUE(KitTestAccess::ShownAlerts().empty());
	EXPECT_EQ(settings.ListServers(), std::vector<std::string>{"whois.iana.org"});
	EXPECT_EQ(MarkedLabel(), "whois.iana.org");
}

TEST_F(AddServer, AWindowWhoseThreadCannotBeMadeIsNotShownAndTheProgramGoesOn)
{
	// Refuses one thread start, which the new dialog's thread uses up. Set back to 0 before the
	// dialog is opened again below, as that one needs its thread.
	KitTestAccess::RefuseThreadStarts(1);
	testing::internal::CaptureStderr();
	window->PostMessage(MSG_ADD_NEW_SERVER);
	Settle();
	KitTestAccess::RefuseThreadStarts(0);
	EXPECT_NE(testing::internal::GetCapturedStderr().find("no thread for \"Add Server\""),
		std::string::npos);
	EXPECT_EQ(be_app->CountWindows(), 1);
	EXPECT_EQ(x.FindWindow("Add Server"), 0u);
	EXPECT_NE(OpenAddServerWindow(), 0u);  // with threads to be had, the next one opens
	EXPECT_EQ(be_app->CountWindows(), 2);
}

namespace {

struct HostPaste {
	const char* name;
	std::string offered;  // on the clipboard, held by xclip
	// For a paste that is accepted, the first entry is also the text awaited in the field, so the
	// pasted name has to sort before whois.iana.org.
	std::vector<std::string> servers;  // listed afterwards
	bool refused;
};

void PrintTo(const HostPaste& c, std::ostream* os)
{
	*os << c.name;
}

class PastedHost : public AddServer, public testing::WithParamInterface<HostPaste> {};

}  // namespace

// The field stores what it shows: a paste goes in whole, without its NUL bytes, or is
// refused with an alert.
TEST_P(PastedHost, IsStoredAsTheFieldShowsIt)
{
	const HostPaste& paste = GetParam();
	ClipOwner owner("clipboard", paste.offered);
	ASSERT_TRUE(owner.Ready()) << "xclip holds no clipboard";
	unsigned long id = OpenAddServerWindow();
	ASSERT_NE(id, 0u);
	auto* input = dynamic_cast<BTextControl*>(inputAdd->FindView("ctlWhois"));
	ASSERT_NE(input, nullptr);
	{
		// Kept to this block, so that it is gone before TypeAndConfirm makes a dismisser for its
		// own alert.
		AlertDismisser dismisser({"Paste"});
		x.Focus(id);
		XRect frame = x.Geometry(id);
		x.Click(frame.x + 120, frame.y + 15);
		x.Key("ctrl+v");
		if (paste.refused)
			ASSERT_TRUE(WaitUntil([&] { return !dismisser.Seen().empty(); }, 20000))
				<< "no refusal";
		else
			ASSERT_TRUE(WaitUntil([&] { return std::string(input->Text()) == paste.servers[0]; }))
				<< "the field holds \"" << input->Text() << "\"";
	}
	// Types nothing more, so the field is confirmed as the paste left it. After a refusal it is
	// empty and no server is added.
	EXPECT_EQ(TypeAndConfirm(id, ""), std::vector<std::string>{"SaveServer Called"});
	EXPECT_EQ(settings.ListServers(), paste.servers);
}

INSTANTIATE_TEST_SUITE_P(Pastes, PastedHost,
	testing::Values(HostPaste{"NulIsDropped",
						std::string("127.0.\0"
									"0.1",
							10),
						{"127.0.0.1", "whois.iana.org"}, false},
		HostPaste{"OneMebibyteIsRefused", std::string(1024 * 1024, 'h'), {"whois.iana.org"}, true}),
	[](const testing::TestParamInfo<HostPaste>& info) { return info.param.name; });
