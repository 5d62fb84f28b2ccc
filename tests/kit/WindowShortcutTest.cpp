// A window's shortcuts of the program's own, pressed as a person does.
#include <Application.h>
#include <Window.h>

#include <gtest/gtest.h>

#include <memory>

#include "KitTestSupport.h"
#include "XDriver.h"

namespace {

enum : uint32 { kEscape = 200, kCtrlEnter, kCtrlF, kLast };

struct KeyCase {
	const char* key;  // as XDriver presses it
	uint32 posts;  // 0: none of the window's shortcuts
};

TEST(WindowShortcut, EachKeyPostsItsMessageAndNothingElse)
{
	RunningApp running(new BApplication("application/x-vnd.Zembrik-test"));
	auto* window = new RecordingWindow("Shortcut window", BRect(50, 50, 249, 149));
	window->AddShortcut(B_ESCAPE, 0, new BMessage(kEscape));
	window->AddShortcut(B_ENTER, B_CONTROL_KEY, new BMessage(kCtrlEnter));
	window->AddShortcut('f', B_CONTROL_KEY, new BMessage(uint32(1)));
	window->AddShortcut('F', B_CONTROL_KEY, new BMessage(kCtrlF));  // replaces the one before
	window->AddShortcut('l', B_CONTROL_KEY, new BMessage(kLast));
	window->Show();
	XDriver x;
	unsigned long id = x.WaitForWindow("Shortcut window");
	ASSERT_NE(id, 0u);
	x.Focus(id);
	const KeyCase cases[] = {
		{"Escape", kEscape},
		{"shift+Escape", 0},
		{"ctrl+Return", kCtrlEnter},
		{"Return", 0},
		{"ctrl+f", kCtrlF},
		{"ctrl+shift+f", 0},
	};
	std::vector<uint32> expected;
	for (const KeyCase& c : cases) {
		x.Key(c.key);
		// A key that posts nothing is told apart by the next one's message.
		x.Key("ctrl+l");
		if (c.posts != 0)
			expected.push_back(c.posts);
		expected.push_back(kLast);
		ASSERT_TRUE(window->WaitForMessages(expected.size())) << c.key;
		EXPECT_EQ(window->Codes(), expected) << c.key;
	}
	EXPECT_EQ(window->quitRequests, 0) << "a key closed the window";
}

}  // namespace
