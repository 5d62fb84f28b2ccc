// The reply in a window of its own: Ctrl+N or "Open in Window", filled on as the
// lookup goes on, kept when the next lookup starts, its size remembered.
#include <Application.h>
#include <Window.h>

#include <fstream>
#include <sstream>
#include <sys/stat.h>

#include "KitTestAccess.h"
#include "ProgramFixture.h"

namespace {

std::string Numbered(int lines, const std::string& tag)
{
	std::string reply;
	for (int i = 0; i < lines; i++)
		reply += tag + " line " + std::to_string(i) + "\n";
	return reply;
}

class ReplyInItsOwnWindow : public ProgramFixture {
protected:
	// The program is not started here, so that a test can first write the size file it should
	// find.
	void SetUp() override
	{
		settings.AddServer("127.0.0.1");
		REQUIRE_SERVER();
	}

	void PressInMainWindow(const char* key)
	{
		unsigned long id = x.WaitForWindow("Zembrik_x86");
		x.Focus(id);
		XRect frame = x.Geometry(id);
		x.Click(frame.x + 120, frame.y + 15);  // the query field has the keyboard
		x.Key(key);
	}

	// The reply view of the reply window opened last, once it is on the screen.
	BTextView* ReplyView()
	{
		if (x.WaitForWindow("Zembrik Reply") == 0)
			return nullptr;
		BTextView* found = nullptr;
		// Goes from the newest window down and stops before index 0, the main window, so the
		// latest reply window wins.
		for (int32 i = be_app->CountWindows() - 1; i > 0 && found == nullptr; i--) {
			BWindow* window = be_app->WindowAt(i);
			// A window may close while the list is walked; a failed Lock skips it. FindView needs
			// the lock.
			if (window == nullptr || !window->Lock())
				continue;
			found = dynamic_cast<BTextView*>(window->FindView("ctlReply"));
			window->Unlock();
		}
		return found;
	}

	// The size file lies beside the history file. mkdir makes one level at a time, so the parent
	// comes first; a folder that already exists makes it fail harmlessly. Each call replaces the
	// earlier content.
	void WriteSize(const std::string& bytes)
	{
		std::string file = settings.HistoryFile();
		std::string folder = file.substr(0, file.rfind('/'));
		mkdir(folder.substr(0, folder.rfind('/')).c_str(), 0700);
		mkdir(folder.c_str(), 0700);
		std::ofstream(folder + "/reply-window") << bytes;
	}

	// A missing file gives an empty string, so a caller can poll until the program has written it.
	std::string ReadSize()
	{
		std::string file = settings.HistoryFile();
		std::ifstream in(file.substr(0, file.rfind('/')) + "/reply-window");
		std::stringstream bytes;
		bytes << in.rdbuf();
		return bytes.str();
	}

	XDriver x;
};

}  // namespace

TEST_F(ReplyInItsOwnWindow, OpenedWhileTheReplyArrivesItGetsTheRestAndKeepsItAfterwards)
{
	StartProgram();
	std::string first = Numbered(200, "first");
	server->Play(ReplyScript::Chunked(first, 64, 5));
	window->PostMessage(MSG_WHOIS);
	// The whole reply is 2890 bytes (10 lines of 13, 90 of 14 and 100 of 15), so just past 640
	// most of it is still to come when the window opens.
	ASSERT_TRUE(WaitUntil([&] { return response->TextLength() > 640; }));
	PressInMainWindow("ctrl+n");
	BTextView* reply = ReplyView();
	ASSERT_NE(reply, nullptr) << "no reply window opened";
	// The length under the view's lock; the bytes once nothing writes them any more.
	EXPECT_TRUE(WaitUntil([&] { return size_t(reply->TextLength()) == first.size(); }))
		<< "the reply window holds " << reply->TextLength() << " of " << first.size() << " bytes";
	Settle();
	EXPECT_EQ(std::string(reply->Text()), first);

	// A different, shorter reply would show at once if the reply window still followed the main
	// one.
	server->Play(ReplyScript::Whole("second reply\n"));
	Lookup("again.example");
	ASSERT_EQ(std::string(response->Text()), "second reply\n");
	EXPECT_EQ(std::string(reply->Text()), first) << "the next lookup changed the reply window";
}

TEST_F(ReplyInItsOwnWindow, EscapeClosesTheFindFirstThenTheWindowAndItsSizeIsKept)
{
	StartProgram();
	server->Play(ReplyScript::Whole("some reply\n"));
	Lookup("q.example");
	PressInMainWindow("ctrl+n");
	ASSERT_NE(ReplyView(), nullptr);
	unsigned long id = x.WaitForWindow("Zembrik Reply");
	x.Focus(id);
	x.Key("ctrl+f");
	ASSERT_TRUE(WaitUntil([&] { return KitTestAccess::Find(ReplyView()).open; }));
	x.Key("Escape");
	ASSERT_TRUE(WaitUntil([&] { return !KitTestAccess::Find(ReplyView()).open; }));
	EXPECT_NE(x.FindWindow("Zembrik Reply"), 0u) << "Escape closed the window with the find";
	// Taken before the second Escape, as a closed window has no geometry left to ask for.
	XRect frame = x.Geometry(id);
	x.Key("Escape");
	EXPECT_TRUE(x.WaitForWindowGone("Zembrik Reply"));
	// The file may be written after the window has left the screen, so its content is polled. A
	// window of 600 by 400 is kept as "600 400\n".
	EXPECT_TRUE(WaitUntil([&] {
		return ReadSize()
			== std::to_string(frame.width) + " " + std::to_string(frame.height) + "\n";
	})) << "kept \""
		<< ReadSize() << "\"";
	EXPECT_NE(x.FindWindow("Zembrik_x86"), 0u);
}

TEST_F(ReplyInItsOwnWindow, OpensAtTheSizeKeptOrTheDefaultWhenThatIsNoSize)
{
	struct Case {
		const char* kept;
		int width, height;
	};
	// Only two numbers of a usable size count. Text, a width of 99999, anything after the height
	// and an empty file all fall back to 600 by 400.
	const Case cases[] = {{"700 300\n", 700, 300}, {"garbage", 600, 400}, {"99999 300\n", 600, 400},
		{"700 300 extra\n", 600, 400}, {"", 600, 400}};
	WriteSize("");
	StartProgram();
	server->Play(ReplyScript::Whole("some reply\n"));
	Lookup("q.example");
	for (const Case& c : cases) {
		SCOPED_TRACE(std::string("kept \"") + c.kept + "\"");
		// Written while the program runs, so the expected sizes hold only if the file is read anew
		// for each window.
		WriteSize(c.kept);
		PressInMainWindow("ctrl+n");
		unsigned long id = x.WaitForWindow("Zembrik Reply");
		ASSERT_NE(id, 0u);
		XRect frame = x.Geometry(id);
		EXPECT_EQ(frame.width, c.width);
		EXPECT_EQ(frame.height, c.height);
		// A window left open would be found by the next round's WaitForWindow and measured in
		// place of the new one.
		x.RequestClose(id);
		ASSERT_TRUE(x.WaitForWindowGone("Zembrik Reply"));
	}
}

TEST_F(ReplyInItsOwnWindow, TheContextMenuOpensOneAsWell)
{
	StartProgram();
	server->Play(ReplyScript::Whole("a reply\n"));
	Lookup("q.example");
	unsigned long id = x.WaitForWindow("Zembrik_x86");
	x.Focus(id);
	XRect frame = x.Geometry(id);
	x.Click(frame.x + 100, frame.y + 100);  // into the reply
	x.Key("Menu");
	// Up in a menu just opened wraps round to the end, so the test need not know how many items
	// there are.
	x.Key("Up");  // the last item
	x.Key("Return");
	BTextView* reply = ReplyView();
	ASSERT_NE(reply, nullptr) << "no reply window opened";
	// "a reply\n" is 8 bytes; the window can be on the screen before its text is filled in.
	ASSERT_TRUE(WaitUntil([&] { return reply->TextLength() == 8; }));
	EXPECT_EQ(std::string(reply->Text()), "a reply\n");
}
