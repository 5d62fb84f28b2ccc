// What the window manager is told about the kit's windows: their class and icon, and
// which of them are dialogs of which window.
#include <Alert.h>

#include <gtest/gtest.h>

#include <future>

#include "DesktopIdentity.h"
#include "KitTestSupport.h"
#include "XDriver.h"

namespace {

// The part after "x-vnd." comes back as the window class: as it stands for the class, in lower
// case for the instance.
const char* const kSignature = "application/x-vnd.Zembrik-test";
constexpr uint32 kOpenWindow = 1;
constexpr uint32 kShowAlert = 2;

void ShowAlert(const char* title)
{
	(new BAlert(title, "Something happened.", "OK", nullptr, nullptr, B_WIDTH_AS_USUAL,
		 B_OFFSET_SPACING, B_WARNING_ALERT))
		->Go();
}

// Opens a window or shows an alert on its own thread, as the program's main window does.
class OwnerWindow : public RecordingWindow {
public:
	OwnerWindow(const char* title, BRect frame) : RecordingWindow(title, frame) {}

	void MessageReceived(BMessage* message) override
	{
		if (message->what == kOpenWindow)
			(new RecordingWindow("Owned window", BRect(0, 0, 99, 49)))->Show();
		// Go() returns only when the alert is answered, so this window's thread stays inside the
		// handler until then.
		if (message->what == kShowAlert)
			ShowAlert("Owned alert");
		// Comes last, so that WaitForMessages() succeeds only after the window is open or the
		// alert has been answered.
		RecordingWindow::MessageReceived(message);
	}
};

// Starts each test with the application running and one window up, the first, at (200, 200) and
// 400 by 200 in size.
class Dialog : public testing::Test {
protected:
	void SetUp() override
	{
		running = std::make_unique<RunningApp>(new BApplication(kSignature));
		first = new OwnerWindow("First", BRect(200, 200, 599, 399));
		first->Show();
		firstId = x.WaitForWindow("First");
		ASSERT_NE(firstId, 0u);
	}

	void Dismiss(unsigned long alert)
	{
		// Key presses go to the window with the focus, so the alert must have it before Return can
		// press its button.
		x.Focus(alert);
		x.Key("Return");
	}

	// Shows an alert on a thread of no window; returns the alert's window.
	unsigned long AlertOnAnotherThread(const char* title)
	{
		// Only the pointer is copied into the thread, so the title must outlive it; the callers
		// pass string literals.
		other = std::async(std::launch::async, [title] { ShowAlert(title); });
		return x.WaitForWindow(title);
	}

	void DismissTheOtherAlert(unsigned long alert)
	{
		Dismiss(alert);
		// The thread ends when Go() returns, so a ready future shows that the key press answered
		// the alert.
		EXPECT_EQ(other.wait_for(std::chrono::seconds(5)), std::future_status::ready);
	}

	// A width of 0 leaves the size unchecked, for alerts, whose size the tests do not set.
	void ExpectDialogCentredOver(unsigned long dialog, unsigned long owner, int width, int height)
	{
		EXPECT_EQ(x.TransientFor(dialog), owner);
		EXPECT_EQ(x.AtomNames(dialog, "_NET_WM_WINDOW_TYPE"),
			std::vector<std::string>{"_NET_WM_WINDOW_TYPE_DIALOG"});
		// With the owner at (200, 200), 400 by 200, and a dialog of 100 by 50, the dialog belongs
		// at x 200 + (400 - 100) / 2 = 350 and y 200 + (200 - 50) / 2 = 275.
		XRect over = x.Geometry(owner), placed = x.Geometry(dialog);
		EXPECT_EQ(placed.x, over.x + (over.width - placed.width) / 2);
		EXPECT_EQ(placed.y, over.y + (over.height - placed.height) / 2);
		if (width > 0) {
			EXPECT_EQ(placed.width, width);
			EXPECT_EQ(placed.height, height);
		}
	}

	XDriver x;
	std::unique_ptr<RunningApp> running;
	OwnerWindow* first = nullptr;
	unsigned long firstId = 0;
	// Last member, so destroyed first: its destructor waits for the alert's thread while the
	// application and the display connection still exist.
	std::future<void> other;
};

}  // namespace

TEST_F(Dialog, AWindowMadeOnAWindowsThreadIsItsDialogOverItAndKeepsItsSize)
{
	first->PostMessage(kOpenWindow);
	unsigned long owned = x.WaitForWindow("Owned window");
	ASSERT_NE(owned, 0u);
	// A BRect includes its right and bottom edges, so the frame (0, 0, 99, 49) is 100 by 50. Its
	// position gives way to the centring; only its size is kept.
	ExpectDialogCentredOver(owned, firstId, 100, 50);
}

TEST_F(Dialog, AWindowMadeElsewhereIsAPlainWindowWhereItsFrameSays)
{
	(new RecordingWindow("Plain", BRect(50, 60, 149, 109)))->Show();
	unsigned long plain = x.WaitForWindow("Plain");
	ASSERT_NE(plain, 0u);
	// The test's own thread belongs to no window. For a plain window that means no owner, whereas
	// an alert shown from such a thread goes to the first window.
	EXPECT_EQ(x.TransientFor(plain), 0u);
	EXPECT_TRUE(x.AtomNames(plain, "_NET_WM_WINDOW_TYPE").empty());
	XRect frame = x.Geometry(plain);
	EXPECT_EQ(frame.x, 50);
	EXPECT_EQ(frame.y, 60);
}

TEST_F(Dialog, AnAlertBelongsToTheWindowWhoseThreadShowsIt)
{
	// Well away from the first window, so an alert centred over the wrong one would fail the
	// position check.
	auto* second = new OwnerWindow("Second", BRect(700, 100, 999, 299));
	second->Show();
	unsigned long secondId = x.WaitForWindow("Second");
	ASSERT_NE(secondId, 0u);
	second->PostMessage(kShowAlert);
	unsigned long alert = x.WaitForWindow("Owned alert");
	ASSERT_NE(alert, 0u);
	ExpectDialogCentredOver(alert, secondId, 0, 0);
	Dismiss(alert);
	EXPECT_TRUE(second->WaitForMessages(1));
}

TEST_F(Dialog, AnAlertFromAnyOtherThreadBelongsToTheFirstWindow)
{
	unsigned long alert = AlertOnAnotherThread("Other alert");
	ASSERT_NE(alert, 0u);
	ExpectDialogCentredOver(alert, firstId, 0, 0);
	DismissTheOtherAlert(alert);
}

// The window's thread is inside its handler all the while, which would count as busy if waiting in
// Go() were taken for work.
TEST_F(Dialog, WhileItsAlertWaitsForAnAnswerTheWindowIsNotBusy)
{
	XRect frame = x.Geometry(firstId);
	x.MovePointer(frame.x + 10, frame.y + 10);
	std::vector<unsigned long> idle = x.CursorImage();
	first->PostMessage(kShowAlert);
	unsigned long alert = x.WaitForWindow("Owned alert");
	ASSERT_NE(alert, 0u);
	// Nothing to wait for: the cursor must not change, so give a busy cursor the
	// 150 ms that count as busy, and the display's looks after them, to show.
	std::this_thread::sleep_for(std::chrono::milliseconds(400));
	x.MovePointer(frame.x + 10, frame.y + 10);  // off the alert, which is centred
	EXPECT_EQ(x.CursorImage(), idle);
	Dismiss(alert);
	EXPECT_TRUE(first->WaitForMessages(1));
}

TEST_F(Dialog, EveryWindowHasTheProgramsClassAndIcon)
{
	unsigned long alert = AlertOnAnotherThread("Class alert");
	ASSERT_NE(alert, 0u);
	for (unsigned long id : {firstId, alert}) {
		EXPECT_EQ(x.WindowClass(id), (std::vector<std::string>{"zembrik-test", "Zembrik-test"}));
		// Width, height and the pixels of each image in turn.
		std::vector<unsigned long> icon = x.Numbers(id, "_NET_WM_ICON");
		std::vector<unsigned long> sizes;
		// Each image takes two numbers plus its pixels: the 16 by 16 one fills 258, so the 24 by
		// 24 one starts at index 258 and the next at 836. The condition makes sure that both width
		// and height can be read.
		for (size_t at = 0; at + 2 <= icon.size(); at += 2 + icon[at] * icon[at + 1]) {
			EXPECT_EQ(icon[at], icon[at + 1]);
			sizes.push_back(icon[at]);
		}
		EXPECT_EQ(sizes, (std::vector<unsigned long>{16, 24, 32, 48, 64}));
	}
	DismissTheOtherAlert(alert);
}

// The cases show that the type before the slash and the vendor prefix are dropped, the prefix in
// either case, and that a signature without a slash is used whole. Nothing after the slash gives
// an empty name.
TEST(DesktopIdentity, TheInstanceNameIsTheSignaturesLastPartInLowerCase)
{
	struct Case {
		const char* signature;
		const char* name;
	} cases[] = {
		{"application/x-vnd.Zembrik", "zembrik"},
		{"application/X-VND.Zembrik-Test", "zembrik-test"},
		{"application/other", "other"},
		{"Plain", "plain"},
		{"application/", ""},
		{"", ""},
	};
	for (const Case& c : cases)
		EXPECT_EQ(DesktopIdentity::InstanceName(c.signature), c.name) << c.signature;
}
