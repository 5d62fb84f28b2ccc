// The keys that close windows and quit, pressed in the built program as a person would.
#include "RunningProgram.h"

namespace {

class Keys : public RunningProgram {
protected:
	// An add-server window with a name typed into its field, holding the keyboard.
	void OpenAddServerWindow()
	{
		ASSERT_EQ(client.Post(name, 0, MSG_ADD_NEW_SERVER), "");
		unsigned long id = x.WaitForWindow("Add Server");
		ASSERT_NE(id, 0u);
		x.Focus(id);
		XRect frame = x.Geometry(id);
		x.Click(frame.x + 120, frame.y + 15);
		x.Type("new.example");
	}

	void ShowAlert()
	{
		ASSERT_EQ(client.Post(name, -1, MSG_CONNECT_FAILED), "");
		unsigned long id = x.WaitForWindow("Zembrik Error");
		ASSERT_NE(id, 0u);
		x.Focus(id);
	}

	testing::AssertionResult RunsOnWithNothingStored()
	{
		// Nothing to wait for: the key must set nothing more off, so give what it could
		// set off (a stored name, its alert, the program's end) time to show.
		std::this_thread::sleep_for(std::chrono::milliseconds(300));
		if (x.FindWindow("SaveServer Called") != 0)
			return testing::AssertionFailure() << "the add-server window sent its name";
		if (settings.ListServers() != std::vector<std::string>{"127.0.0.1"})
			return testing::AssertionFailure() << "the servers stored changed";
		if (zembrik->Wait(0) != -1)
			return testing::AssertionFailure() << "the program ended";
		if (x.FindWindow("Zembrik_x86") == 0)
			return testing::AssertionFailure() << "the main window closed";
		return testing::AssertionSuccess();
	}
};

struct KeyCase {
	const char* name;
	const char* window;
	const char* key;
};

// A failing case prints its name, not its bytes.
void PrintTo(const KeyCase& c, std::ostream* os)
{
	*os << c.name;
}

class ClosingKey : public Keys, public testing::WithParamInterface<KeyCase> {};

}  // namespace

TEST_P(ClosingKey, ClosesTheWindowAsCancelOrOkAndTheProgramGoesOn)
{
	Start();
	if (std::string(GetParam().window) == "Add Server")
		OpenAddServerWindow();
	else
		ShowAlert();
	x.Key(GetParam().key);
	EXPECT_TRUE(x.WaitForWindowGone(GetParam().window));
	EXPECT_TRUE(RunsOnWithNothingStored());
}

INSTANTIATE_TEST_SUITE_P(Keys, ClosingKey,
	testing::Values(KeyCase{"EscapeInTheAddServerWindow", "Add Server", "Escape"},
		KeyCase{"CtrlWInTheAddServerWindow", "Add Server", "ctrl+w"},
		KeyCase{"EscapeOnAnAlert", "Zembrik Error", "Escape"},
		KeyCase{"CtrlWOnAnAlert", "Zembrik Error", "ctrl+w"}),
	[](const testing::TestParamInfo<KeyCase>& info) { return info.param.name; });

TEST_F(Keys, EscapeNeverClosesTheMainWindow)
{
	Start();
	x.Focus(main);
	XRect frame = x.Geometry(main);
	x.Click(frame.x + 120, frame.y + 15);  // into the query field
	x.Key("Escape");
	EXPECT_TRUE(RunsOnWithNothingStored());
}

TEST_F(Keys, CtrlQInTheAddServerWindowEndsTheProgram)
{
	Start();
	OpenAddServerWindow();
	x.Key("ctrl+q");
	EXPECT_EQ(zembrik->Wait(3000), 0);
	EXPECT_EQ(settings.ListServers(), std::vector<std::string>{"127.0.0.1"});
}
