/*
 * Checks how a BMenu keeps at most one item marked, shows that item's label in its BMenuField and
 * posts the message of a chosen item. MenuFixture builds the application, menu and field; a test
 * then calls the menu directly, or shows the field in a window and works the pop-up with clicks
 * and keys from XDriver. Posted messages arrive in a RecordingWindow, and the field's text is read
 * through KitTestAccess. The application is made before the menu and field and ends after them.
 * The last test needs neither application nor display.
 */
#include <KitTestAccess.h>
#include <Application.h>
#include <Menu.h>
#include <MenuField.h>
#include <MenuItem.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Display.h"
#include "KitTestSupport.h"
#include "XDriver.h"

namespace {

const char* const kSignature = "application/x-vnd.Zembrik-test";
// What a chosen item posts: a choice to mark, an action that is never marked.
constexpr uint32 kChoice = 0x43484F53;  // 'CHOS'
constexpr uint32 kAction = 0x4143544E;  // 'ACTN'

// The label also goes into the message as "whois_server", so a test can tell from a received
// message which item was chosen. The item takes over the message.
BMenuItem* Item(const char* label, uint32 code)
{
	auto* message = new BMessage(code);
	message->AddString("whois_server", label);
	return new BMenuItem(label, message, 0, 0);
}

// A menu that takes its label from the marked item, shown by a field.
class MenuFixture : public testing::Test {
protected:
	void SetUp() override
	{
		app = std::make_unique<RunningApp>(new BApplication(kSignature));
		menu = new BMenu("WHOIS Server", B_ITEMS_IN_COLUMN);
		menu->SetLabelFromMarked(true);
		field = new BMenuField(BRect(10, 30, 280, 20), "ctlServer", "Server:", menu, B_FOLLOW_TOP,
			B_WILL_DRAW);
		field->SetDivider(50);
	}

	void TearDown() override
	{
		// A field that was added to a window belongs to it and goes with it, so deleting it here
		// would free it twice. One that was never shown is still the fixture's to delete.
		if (field->Window() == nullptr)
			delete field;
		app.reset();
	}

	// Shows the field in a window of its own and opens its pop-up with a click on it;
	// null when either does not appear.
	RecordingWindow* ShowAndOpenPopUp(XDriver& x)
	{
		auto* window = new RecordingWindow("Menu test", BRect(100, 100, 500, 300));
		window->AddChild(field);
		window->Show();
		unsigned long id = x.WaitForWindow("Menu test");
		if (id == 0)
			return nullptr;
		x.Focus(id);
		// Counted before the click, so that the pop-up is the one extra window to wait for.
		// Counted afterwards, it might already be included and the wait would look for yet
		// another.
		int before = x.CountMappedTopLevels();
		// The window's corner is at 100, 100 and the field starts at 10, 30 in it. With the
		// divider at 50 its label ends at x = 60, so 120, 38 falls on the menu part.
		x.Click(100 + 120, 100 + 38);  // on the field, right of its label
		return x.WaitForMappedTopLevels(before + 1) ? window : nullptr;
	}

	std::unique_ptr<RunningApp> app;
	BMenu* menu = nullptr;
	BMenuField* field = nullptr;
};

}  // namespace

TEST_F(MenuFixture, ShowsNothingUntilAnItemIsMarked)
{
	menu->AddItem(Item("Add New Server", kAction));
	menu->AddSeparatorItem();
	menu->AddItem(Item("whois.iana.org", kChoice));
	// Adding items marks none of them, and the field does not fall back to the first item or to
	// the menu's own name.
	EXPECT_EQ(KitTestAccess::ShownLabel(field), "");
	EXPECT_EQ(menu->FindMarked(), nullptr);
	menu->FindItem("whois.iana.org")->SetMarked(true);
	EXPECT_EQ(KitTestAccess::ShownLabel(field), "whois.iana.org");
}

TEST_F(MenuFixture, AtMostOneItemIsMarked)
{
	BMenuItem* a = Item("a", kChoice);
	BMenuItem* b = Item("b", kChoice);
	a->SetMarked(true);  // marked before it is added
	menu->AddItem(a);
	menu->AddItem(b);
	EXPECT_EQ(menu->FindMarked(), a);
	b->SetMarked(true);
	EXPECT_FALSE(a->IsMarked());
	EXPECT_EQ(menu->FindMarked(), b);
	EXPECT_EQ(KitTestAccess::ShownLabel(field), "b");
	// Taking the mark from b does not give it back to a; the menu is left without one.
	b->SetMarked(false);
	EXPECT_EQ(menu->FindMarked(), nullptr);
	EXPECT_EQ(KitTestAccess::ShownLabel(field), "");
}

TEST_F(MenuFixture, RemoveItemsEmptiesTheMenuAndTheLabel)
{
	menu->AddItem(Item("Add New Server", kAction));
	menu->AddSeparatorItem();
	BMenuItem* server = Item("whois.iana.org", kChoice);
	server->SetMarked(true);
	menu->AddItem(server);
	ASSERT_EQ(menu->CountItems(), 3);
	EXPECT_TRUE(menu->ItemAt(1)->IsSeparator());
	// The range runs past the end: 1 + 5 = 6, but the menu has three items.
	EXPECT_FALSE(menu->RemoveItems(1, 5, true));
	// With true the menu deletes the items as well, so server must not be used after this; the
	// check below looks for it by its label.
	EXPECT_TRUE(menu->RemoveItems(0, menu->CountItems(), true));
	EXPECT_EQ(menu->CountItems(), 0);
	EXPECT_EQ(menu->FindMarked(), nullptr);
	EXPECT_EQ(menu->FindItem("whois.iana.org"), nullptr);
	EXPECT_EQ(KitTestAccess::ShownLabel(field), "");
}

TEST_F(MenuFixture, FindItemMatchesTheWholeLabelOnly)
{
	menu->AddItem(Item("whois.iana.org", kChoice));
	menu->AddSeparatorItem();
	EXPECT_NE(menu->FindItem("whois.iana.org"), nullptr);
	EXPECT_EQ(menu->FindItem("whois.iana"), nullptr);
	EXPECT_EQ(menu->FindItem(""), nullptr);  // the separator has no label to find
	EXPECT_EQ(menu->FindItem(nullptr), nullptr);
}

TEST_F(MenuFixture, ChoosingAnItemInThePopUpMarksItAndPostsItsMessage)
{
	XDriver x;
	menu->AddItem(Item("Add New Server", kAction));
	menu->AddSeparatorItem();
	BMenuItem* first = Item("first.example", kChoice);
	first->SetMarked(true);
	menu->AddItem(first);
	// The & and the @ must come through unchanged in both the message and the shown label, not be
	// taken for shortcut marks.
	BMenuItem* second = Item("second & @odd", kChoice);
	menu->AddItem(second);

	RecordingWindow* window = ShowAndOpenPopUp(x);
	ASSERT_NE(window, nullptr) << "no window or no pop-up menu";
	// The pop-up opens on the marked item; one step down is the next server.
	x.Key("Down");
	x.Key("Return");

	// The choice is handled on other threads, so wait for the message before reading it. The marks
	// are then read without a further wait, which requires them to be set before the message
	// arrives.
	ASSERT_TRUE(window->WaitForMessages(1));
	std::vector<BMessage> received = window->Messages();
	EXPECT_EQ(received[0].what, kChoice);
	EXPECT_STREQ(received[0].FindString("whois_server"), "second & @odd");
	EXPECT_TRUE(second->IsMarked());
	EXPECT_FALSE(first->IsMarked());
	EXPECT_EQ(KitTestAccess::ShownLabel(field), "second & @odd");
}

TEST_F(MenuFixture, ChoosingAnItemThatIsNotMarkablePostsItsMessageAndLeavesTheMark)
{
	XDriver x;
	BMenuItem* action = Item("Add New Server", kAction);
	action->SetMarkable(false);
	menu->AddItem(action);
	menu->AddSeparatorItem();
	BMenuItem* server = Item("whois.iana.org", kChoice);
	server->SetMarked(true);
	menu->AddItem(server);

	RecordingWindow* window = ShowAndOpenPopUp(x);
	ASSERT_NE(window, nullptr) << "no window or no pop-up menu";
	x.Key("Up");  // over the separator to the action
	x.Key("Return");

	ASSERT_TRUE(window->WaitForMessages(1));
	EXPECT_EQ(window->Messages()[0].what, kAction);
	EXPECT_FALSE(action->IsMarked());
	EXPECT_EQ(menu->FindMarked(), server);
	EXPECT_EQ(KitTestAccess::ShownLabel(field), "whois.iana.org");

	action->SetMarked(true);  // marking it by hand is refused alike
	EXPECT_EQ(menu->FindMarked(), server);
}

TEST_F(MenuFixture, AMarkedItemMadeUnmarkableLosesItsMark)
{
	BMenuItem* item = Item("whois.iana.org", kChoice);
	item->SetMarked(true);
	menu->AddItem(item);
	// Clearing the flag takes away a mark already set, and the field's label goes with it.
	item->SetMarkable(false);
	EXPECT_FALSE(item->IsMarked());
	EXPECT_EQ(menu->FindMarked(), nullptr);
	EXPECT_EQ(KitTestAccess::ShownLabel(field), "");
	item->SetMarkable(true);
	item->SetMarked(true);
	EXPECT_EQ(menu->FindMarked(), item);
}

TEST_F(MenuFixture, ReadingTheMarkNeverWaitsForTheDisplay)
{
	BMenuItem* server = Item("whois.iana.org", kChoice);
	server->SetMarked(true);
	menu->AddItem(server);
	// held says that the display lock is taken, read that the main thread has finished reading,
	// and readWhileHeld whether that happened before the lock was let go.
	std::atomic<bool> held{false}, read{false}, readWhileHeld{false};
	std::thread display([&] {
		DisplayLock lock;  // as the display thread holds it while it works
		held = true;
		// Bounded at five seconds: if a read does wait for the lock, the lock is released in the
		// end and the test fails instead of hanging.
		WaitUntil([&] { return read.load(); }, 5000);
		readWhileHeld = read.load();
	});
	// Without this wait the reads could be over before the lock is taken, and would prove nothing.
	ASSERT_TRUE(WaitUntil([&] { return held.load(); }));
	BMenuItem* marked = menu->FindMarked();
	bool isMarked = server->IsMarked();
	std::string label = marked != nullptr ? marked->Label() : "";
	int32 count = menu->CountItems();
	// Set after the last of the four reads, so a wait in any one of them delays it.
	read = true;
	display.join();
	EXPECT_TRUE(readWhileHeld) << "reading the mark waited for the display lock";
	EXPECT_EQ(label, "whois.iana.org");
	EXPECT_TRUE(isMarked);
	EXPECT_EQ(count, 1);
}

// An item labelled like its message's server keeps that text once; whatever the message
// holds or later gets, the item reads its own label.
TEST(MenuItem, ReadsItsOwnLabelWhateverItsMessageHolds)
{
	struct Case {
		const char* name;
		const char* label;
		std::vector<std::string> values;  // of "whois_server", in order
	};
	// The labels come close to their values without being the same. "whois.example.net." is one
	// character longer and "whois.example" is only a beginning. The value with the NUL has 10
	// bytes but reads as "whois" when taken as a C string, so a comparison that stops at the NUL
	// would call it equal.
	const Case cases[] = {
		{"SameAsItsServer", "whois.example.net", {"whois.example.net"}},
		{"OtherThanItsServer", "Add New Server", {"whois.example.net"}},
		{"LongerThanItsServer", "whois.example.net.", {"whois.example.net"}},
		{"ShorterThanItsServer", "whois.example", {"whois.example.net"}},
		{"ItsServerHasANul", "whois", {std::string("whois\0.net", 10)}},
		{"SameAsALaterValueOnly", "b", {"a", "b"}},
		{"NoFields", "whois.example.net", {}},
		{"EmptyLabel", "", {""}},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		auto* message = new BMessage(kChoice);
		for (const std::string& value : c.values)
			message->AddString("whois_server", value);
		BMenu menu("WHOIS Server");
		auto* item = new BMenuItem(c.label, message, 0, 0);
		menu.AddItem(item);
		BMessage posted(*message);
		// Adding a value may move the texts a message holds, so a label that leans on one of them
		// has to survive this. The copy made just before must not see the new value.
		message->AddString("whois_server", "added later");
		EXPECT_STREQ(item->Label(), c.label);
		// An empty label cannot be looked up; FindItem("") finds nothing.
		if (c.label[0] != '\0') {
			EXPECT_EQ(menu.FindItem(c.label), item);
		}
		// The index just past the case's own values: with "a" and "b" it is 2, where the original
		// now holds "added later" and the copy holds nothing.
		EXPECT_EQ(posted.FindString("whois_server", int32(c.values.size())), nullptr);
	}
	BMenuItem withoutMessage("whois.example.net", nullptr);
	EXPECT_STREQ(withoutMessage.Label(), "whois.example.net");
	// A null label reads as an empty string, not as null.
	BMenuItem withoutLabel(nullptr, new BMessage(kChoice));
	EXPECT_STREQ(withoutLabel.Label(), "");
}
