// A looper asked to quit from another thread while its thread is busy: the quit request
// goes ahead of what is queued, and what the thread is blocked in is cut short.
#include <KitTestAccess.h>
#include <Alert.h>
#include <Application.h>
#include <Looper.h>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <vector>

#include "KitTestSupport.h"
#include "XDriver.h"

namespace {

const char* const kSignature = "application/x-vnd.Zembrik-test";

enum : uint32 { kReceive = 1, kSpin, kAlert, kOther, kStop };

// What became of the messages of a looper, kept by the test: the looper deletes
// itself when it quits.
struct Record {
	std::mutex mutex;
	std::vector<std::string> events;
	std::atomic<bool> busy{false};
	std::atomic<bool> gone{false};

	void Add(const std::string& event)
	{
		std::lock_guard<std::mutex> guard(mutex);
		events.push_back(event);
	}
	std::vector<std::string> Events()
	{
		std::lock_guard<std::mutex> guard(mutex);
		return events;
	}
};

// Handles one blocking message of each kind.
class BusyLooper : public BLooper {
public:
	explicit BusyLooper(Record* record) : BLooper("busy"), fRecord(record)
	{
		socketpair(AF_UNIX, SOCK_STREAM, 0, fSockets);
	}
	~BusyLooper() override
	{
		close(fSockets[0]);
		close(fSockets[1]);
		fRecord->gone = true;
	}

	void MessageReceived(BMessage* message) override
	{
		fRecord->busy = true;
		switch (message->what) {
			case kReceive: {
				char byte;
				ssize_t got = recv(fSockets[0], &byte, 1, 0);  // nobody ever sends
				fRecord->Add(got < 0 && errno == EINTR ? "receive interrupted" : "receive ended");
				if (StopRequestPending())
					fRecord->Add(QuitRequestPending() ? "stop and quit" : "stop");
				break;
			}
			case kSpin:
				while (!QuitRequestPending()) {
				}
				fRecord->Add("spin saw the quit request");
				break;
			case kAlert: {
				int32 pressed = (new BAlert("Busy alert", "Waiting.", "OK"))->Go();
				fRecord->Add(pressed == 0 ? "alert closed as if OK" : "alert closed otherwise");
				break;
			}
			default:
				fRecord->Add("other message");
				if (message->FindString("then") != nullptr)
					PostMessage(B_QUIT_REQUESTED);
				break;
		}
	}

private:
	Record* fRecord;
	int fSockets[2] = {-1, -1};
};

struct BusyCase {
	const char* name;
	uint32 what;
	const char* event;
};

// A failing case prints its name, not its bytes.
void PrintTo(const BusyCase& c, std::ostream* os)
{
	*os << c.name;
}

class QuitRequest : public testing::TestWithParam<BusyCase> {};

}  // namespace

TEST_P(QuitRequest, FromAnotherThreadCutsTheBusyMessageShortAndGoesAheadOfTheQueue)
{
	RunningApp running(new BApplication(kSignature));
	Record record;
	auto* looper = new BusyLooper(&record);
	looper->Run();
	looper->PostMessage(GetParam().what);
	ASSERT_TRUE(WaitUntil([&] { return record.busy.load(); }));
	if (GetParam().what == kAlert) {
		ASSERT_TRUE(WaitUntil([] { return !KitTestAccess::ShownAlerts().empty(); }));
	}
	looper->PostMessage(kOther);
	looper->PostMessage(kOther);
	ASSERT_EQ(looper->PostMessage(B_QUIT_REQUESTED), B_OK);
	ASSERT_TRUE(WaitUntil([&] { return record.gone.load(); }, 3000)) << "the looper did not quit";
	EXPECT_EQ(record.Events(), std::vector<std::string>{GetParam().event}) << "queued messages ran";
	EXPECT_TRUE(KitTestAccess::ShownAlerts().empty());
}

INSTANTIATE_TEST_SUITE_P(Busy, QuitRequest,
	testing::Values(BusyCase{"BlockedInReceive", kReceive, "receive interrupted"},
		BusyCase{"WorkingUntilAsked", kSpin, "spin saw the quit request"},
		BusyCase{"ShowingAnAlert", kAlert, "alert closed as if OK"}),
	[](const testing::TestParamInfo<BusyCase>& info) { return info.param.name; });

// A window that posts itself its own closing after its last word relies on this order.
TEST(QuitRequestFromItsOwnThread, WaitsBehindWhatIsQueued)
{
	Record record;
	auto* looper = new BusyLooper(&record);
	BMessage first(kOther);
	first.AddString("then", "quit");
	looper->PostMessage(&first);
	looper->PostMessage(kOther);
	looper->Run();
	ASSERT_TRUE(WaitUntil([&] { return record.gone.load(); }));
	EXPECT_EQ(record.Events(), (std::vector<std::string>{"other message", "other message"}));
}

// A stop code interrupts the busy message as a quit request does, but waits its turn in
// the queue and ends nothing.
TEST(StopRequest, FromAnotherThreadCutsTheBusyMessageShortAndTheLooperGoesOn)
{
	RunningApp running(new BApplication(kSignature));
	Record record;
	auto* looper = new BusyLooper(&record);
	looper->SetStopCode(kStop);
	looper->Run();
	looper->PostMessage(kReceive);
	ASSERT_TRUE(WaitUntil([&] { return record.busy.load(); }));
	looper->PostMessage(kOther);
	looper->PostMessage(kStop);
	ASSERT_TRUE(WaitUntil([&] { return record.Events().size() == 4; }, 3000))
		<< "the receive was not cut short";
	EXPECT_EQ(record.Events(),
		(std::vector<std::string>{"receive interrupted", "stop", "other message",
			"other message"}));
	// The next message is not interrupted by the stop that went before.
	record.busy = false;
	looper->PostMessage(kReceive);
	ASSERT_TRUE(WaitUntil([&] { return record.busy.load(); }));
	looper->PostMessage(B_QUIT_REQUESTED);
	ASSERT_TRUE(WaitUntil([&] { return record.gone.load(); }, 3000));
	// Only the quit request cut it short: no stop is left over.
	EXPECT_EQ(record.Events().size(), 5u);
	EXPECT_EQ(record.Events().back(), "receive interrupted");
}
