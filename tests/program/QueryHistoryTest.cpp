// Earlier queries under Up and Down in the query field, kept between runs, and Ctrl+L.
#include <fstream>
#include <sstream>
#include <sys/stat.h>

#include "ProgramFixture.h"

namespace {

// SetUp leaves the program unstarted, so that a test can first put a history file in place for it
// to read.
class QueryHistory : public ProgramFixture {
protected:
	void SetUp() override
	{
		settings.AddServer("127.0.0.1");
		REQUIRE_SERVER();
		server->Play(ReplyScript::Whole("ok\n"));
	}

	void WriteHistory(const std::string& bytes)
	{
		std::string folder = settings.HistoryFile().substr(0, settings.HistoryFile().rfind('/'));
		// mkdir makes one level at a time, so the parent comes first: for /a/b/c this makes /a,
		// then /a/b. A folder that exists already is left as it is.
		mkdir(folder.substr(0, folder.rfind('/')).c_str(), 0700);
		mkdir(folder.c_str(), 0700);
		std::ofstream(settings.HistoryFile(), std::ios::binary) << bytes;
	}

	// A missing file reads as an empty string, just as an empty one does.
	std::string ReadHistory() const
	{
		std::ifstream file(settings.HistoryFile(), std::ios::binary);
		std::stringstream bytes;
		bytes << file.rdbuf();
		return bytes.str();
	}

	void ClickIntoQueryField()
	{
		unsigned long id = x.WaitForWindow("Zembrik_x86");
		x.Focus(id);
		XRect frame = x.Geometry(id);
		x.Click(frame.x + 120, frame.y + 15);
	}

	testing::AssertionResult FieldBecomes(const std::string& text)
	{
		// Keys travel through the X server to the window, so the field is polled rather than read
		// once.
		if (WaitUntil([&] { return std::string(query->Text()) == text; }))
			return testing::AssertionSuccess();
		return testing::AssertionFailure()
			<< "the field shows \"" << query->Text() << "\", not \"" << text << "\"";
	}

	XDriver x;
};

}  // namespace

TEST_F(QueryHistory, UpAndDownStepThroughEarlierQueriesAsAShellDoes)
{
	StartProgram();
	for (const char* earlier : {"first.example", "second.example", "first.example"})
		Lookup(earlier);
	// Lookup leaves its query in the field, and the typed text would be added to it.
	query->SetText("");
	ClickIntoQueryField();
	x.Type("typed");
	ASSERT_TRUE(FieldBecomes("typed"));
	struct Step {
		const char* key;
		const char* shows;
	};
	// A repeated query is listed once, in its newest place; past either end a key
	// changes nothing, and after the newest the typed text comes back.
	const Step steps[] = {{"Up", "first.example"}, {"Up", "second.example"},
		{"Up", "second.example"}, {"Down", "first.example"}, {"Down", "typed"}, {"Down", "typed"},
		{"Up", "first.example"}};
	for (const Step& step : steps) {
		SCOPED_TRACE(std::string(step.key) + " to " + step.shows);
		x.Key(step.key);
		EXPECT_TRUE(FieldBecomes(step.shows));
	}
	// The steps end at first.example, so this Up recalls second.example. Looking it up moves it
	// from second place to first, which swaps the two lines of the file.
	x.Key("Up");
	x.Key("Return");  // a recalled query is looked up as typed
	ASSERT_TRUE(server->WaitForRequests(4));
	EXPECT_EQ(server->Requests()[3], "second.example\r\n");
	EXPECT_EQ(ReadHistory(), "second.example\nfirst.example\n");
}

TEST_F(QueryHistory, AStartFindsTheQueriesOfTheRunBefore)
{
	WriteHistory("newest.example\nolder.example\n");
	StartProgram();
	ClickIntoQueryField();
	x.Key("Up");
	EXPECT_TRUE(FieldBecomes("newest.example"));
	x.Key("Up");
	EXPECT_TRUE(FieldBecomes("older.example"));
}

TEST_F(QueryHistory, ADamagedHistoryIsIgnoredAndWrittenAfresh)
{
	// The length, 6 + 1 + 7 + 1 = 15, keeps the bytes from the NUL on; a bare literal would end
	// there.
	WriteHistory(std::string("broken\0history\n", 15));
	StartProgram();
	ClickIntoQueryField();
	x.Key("Up");
	// The field is expected to stay empty, so there is no change to poll for.
	Settle();
	EXPECT_EQ(std::string(query->Text()), "");
	Lookup("fresh.example");
	EXPECT_EQ(ReadHistory(), "fresh.example\n");
}

TEST_F(QueryHistory, CtrlLPutsTheKeyboardInTheQueryFieldWithItsTextSelected)
{
	StartProgram();
	query->SetText("old.example");
	unsigned long id = x.WaitForWindow("Zembrik_x86");
	x.Focus(id);
	XRect frame = x.Geometry(id);
	x.Click(frame.x + 100, frame.y + 100);  // into the response view
	x.Key("ctrl+l");
	// Text typed before the focus has moved could go to the response view.
	ASSERT_TRUE(WaitUntil([&] { return query->IsFocus(); }));
	x.Type("new.example");  // replaces the selected text
	EXPECT_TRUE(FieldBecomes("new.example"));
}
