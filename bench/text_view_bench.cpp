// The response view under load, in one process: replies of several sizes inserted in
// 64-byte chunks as the lookup does, with the display thread's CPU, the time until the
// whole reply is shown, the inserting thread's time, clearing, long lines and memory.
// Run: build-bench/bench/text-view-bench (under a display).
#include <KitTestAccess.h>
#include <ScrollView.h>
#include <TextView.h>

#include <pthread.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "Display.h"
#include "KitTestSupport.h"

namespace {

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start)
{
	return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Takes the second field of statm, the resident set in pages, and multiplies it by the page size;
// 2560 pages of 4096 bytes give 10.0 MiB.
double ResidentMiB()
{
	std::ifstream statm("/proc/self/statm");
	long pages = 0, resident = 0;
	statm >> pages >> resident;
	return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// The id has to be taken on the display thread itself, since pthread_self names whichever thread
// runs the lambda. The main thread can then read that thread's CPU time at any moment.
clockid_t DisplayThreadClock()
{
	clockid_t clock = CLOCK_MONOTONIC;
	DisplayLoop::Call([&] { pthread_getcpuclockid(pthread_self(), &clock); });
	return clock;
}

// Only the difference between two readings of the same clock means anything here.
double CpuMilliseconds(clockid_t clock)
{
	timespec now;
	clock_gettime(clock, &now);
	return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
}

double ThreadCpuMilliseconds()
{
	return CpuMilliseconds(CLOCK_THREAD_CPUTIME_ID);
}

// Whole lines are added until the size is reached, then the excess is cut, so the text is exactly
// `size` bytes and may end inside a line. For 100 bytes, three lines of 49 make 147, and the third
// keeps only "li".
std::string Lines(size_t size)
{
	std::string text;
	text.reserve(size);
	for (int line = 0; text.size() < size; line++)
		text += "line " + std::to_string(line) + ": registrant contact, status and the dates\n";
	text.resize(size);
	return text;
}

struct Figures {
	double insertWallMs = 0, insertCpuMs = 0, displayCpuMs = 0, shownAfterMs = 0;
};

// One application, window and text view serve all the measurements, so each starts from what the
// last left behind. Inserting and clearing happen on the calling thread, while the display
// thread's CPU is read through its own clock.
class Harness {
public:
	Harness()
	{
		// The application object must exist before any window is made.
		app = std::make_unique<RunningApp>(new BApplication("application/x-vnd.Zembrik-bench"));
		view = new BTextView(BRect(10, 60, 379, 164), "ctlResponse", BRect(0, 0, 340, 100),
			B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
		view->MakeEditable(false);
		auto* scroll = new BScrollView("scroll", view, B_FOLLOW_ALL_SIDES, B_WILL_DRAW, true, true,
			B_FANCY_BORDER);
		window = new RecordingWindow("Text view bench", BRect(100, 100, 500, 300));
		window->AddChild(scroll);
		window->Show();
		displayClock = DisplayThreadClock();
		// The condition is never true, so this waits out its 300 ms and keeps the window's first
		// drawing out of the figures.
		WaitUntil([] { return false; }, 300);
	}

	~Harness()
	{
		// The window is asked to quit before the application goes; it is not deleted here.
		window->PostMessage(B_QUIT_REQUESTED);
		app.reset();
	}

	// Polls every 500 microseconds, which limits how finely the shown time can be told. Returns
	// false after the timeout, ten minutes unless given.
	bool WaitShown(size_t bytes, int timeoutMs = 600000)
	{
		auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
		while (KitTestAccess::ShownBytes(view) < bytes) {
			if (Clock::now() > deadline)
				return false;
			std::this_thread::sleep_for(std::chrono::microseconds(500));
		}
		// Pending redraws are carried out on the display thread before returning, so their cost
		// falls within the caller's measurement.
		DisplayLoop::Call([] { Fl::flush(); });
		return true;
	}

	void Empty()
	{
		view->SetText("");
		WaitUntil([] { return false; }, 100);
	}

	// Inserts `text` in chunks of 64 bytes, as the lookup does.
	Figures Reply(const std::string& text)
	{
		// Emptying and settling come before the first clock reading, so clearing the previous
		// reply is not charged to this one.
		Empty();
		Figures figures;
		double displayStart = CpuMilliseconds(displayClock);
		double cpuStart = ThreadCpuMilliseconds();
		Clock::time_point start = Clock::now();
		// The last chunk may be shorter: 100 bytes go in as 64 and 36.
		for (size_t at = 0; at < text.size(); at += 64)
			view->Insert(text.data() + at, int32(std::min<size_t>(64, text.size() - at)));
		figures.insertWallMs = MillisecondsSince(start);
		figures.insertCpuMs = ThreadCpuMilliseconds() - cpuStart;
		// The shown time counts from the end of the last insert, not from the start of the reply.
		Clock::time_point end = Clock::now();
		if (!WaitShown(text.size()))
			std::printf("warning: not shown in time\n");
		figures.shownAfterMs = MillisecondsSince(end);
		// Read after the wait, so it covers display work done both during the inserts and after
		// them.
		figures.displayCpuMs = CpuMilliseconds(displayClock) - displayStart;
		return figures;
	}

	// How long a display-lock user (the query field's Text()) waits right after a long
	// reply is cleared, and the display's CPU for the clearing.
	std::pair<double, double> Clearing(size_t size)
	{
		std::string text = Lines(size);
		view->SetText(text.data(), int32(text.size()));
		// Clearing is timed only after the text is shown, or the display would still be busy with
		// the insertion.
		WaitShown(text.size());
		double displayStart = CpuMilliseconds(displayClock);
		Clock::time_point cleared = Clock::now();
		view->SetText("");
		setTextMs = MillisecondsSince(cleared);
		double worstWait = 0;
		Clock::time_point start = Clock::now();
		// For 100 ms the display lock is taken and released about every 200 microseconds; the
		// longest single round is kept, as that is the stall a user of the lock would notice.
		while (MillisecondsSince(start) < 100) {
			Clock::time_point before = Clock::now();
			{
				DisplayLock lock;
			}
			worstWait = std::max(worstWait, MillisecondsSince(before));
			std::this_thread::sleep_for(std::chrono::microseconds(200));
		}
		return {worstWait, CpuMilliseconds(displayClock) - displayStart - 0};
	}

	double setTextMs = 0;  // the last SetText("") of Clearing, on its caller
	std::unique_ptr<RunningApp> app;
	RecordingWindow* window = nullptr;
	BTextView* view = nullptr;
	// Set by the constructor once the window is shown; Reply and Clearing depend on it.
	clockid_t displayClock;
};

// `bytes` must be above zero because the CPU figure is divided by it: 80 ms for 16 MiB prints as
// 5.0 ms/MiB.
void Print(const char* what, size_t bytes, const Figures& f)
{
	double mib = double(bytes) / (1024.0 * 1024.0);
	std::printf("| %s | %.1f ms (%.1f CPU) | %.1f ms (%.1f ms/MiB) | %.1f ms |\n", what,
		f.insertWallMs, f.insertCpuMs, f.displayCpuMs, f.displayCpuMs / mib, f.shownAfterMs);
	std::fflush(stdout);
}

}  // namespace

// Sections: replies, latin1, long, clearing, memory (all when none is named).
bool Wanted(int argc, char** argv, const char* section)
{
	if (argc < 2)
		return true;
	for (int i = 1; i < argc; i++) {
		if (std::strcmp(argv[i], section) == 0)
			return true;
	}
	return false;
}

int main(int argc, char** argv)
{
	Harness harness;
	// Read before any text goes in, as the baseline for the memory section.
	double resting = ResidentMiB();
	std::printf(
		"| reply | inserting thread | display-thread CPU | shown after the last insert |\n");
	std::printf("|---|---|---|---|\n");
	for (size_t mib : {1, 16, 64}) {
		if (!Wanted(argc, argv, "replies"))
			break;
		std::string text = Lines(mib << 20);
		for (int run = 0; run < 3; run++)
			Print((std::to_string(mib) + " MiB of lines").c_str(), text.size(),
				harness.Reply(text));
	}
	if (Wanted(argc, argv, "latin1")) {
		// A lone E4 byte is a letter in Latin-1 but not valid UTF-8, so the view gets malformed
		// text. Lines are 80 letters and a line feed.
		std::string latin1(1 << 20, '\xE4');
		for (size_t at = 80; at < latin1.size(); at += 81)
			latin1[at] = '\n';
		latin1.back() = '\n';
		Print("1 MiB of Latin-1 lines", latin1.size(), harness.Reply(latin1));
	}
	// Decimal sizes, unlike the MiB above: 4000 gives 4,000,000 bytes without a line feed.
	for (size_t kb : {1000, 4000, 10000}) {
		if (!Wanted(argc, argv, "long"))
			break;
		std::string line(kb * 1000, 'x');
		for (size_t at = 0; at < line.size(); at += 10)
			line[at] = char('0' + (at / 10) % 10);
		Print((std::to_string(kb / 1000) + " MB in one line").c_str(), line.size(),
			harness.Reply(line));
	}
	for (size_t mib : {1, 64}) {
		if (!Wanted(argc, argv, "clearing"))
			break;
		// Clearing must return before setTextMs is read below, since each call overwrites it.
		auto [wait, cpu] = harness.Clearing(mib << 20);
		std::printf("clearing %zu MiB: SetText(\"\") %.2f ms on its caller, display CPU %.1f ms, "
					"worst display-lock wait %.2f ms\n",
			mib, harness.setTextMs, cpu, wait);
	}
	if (!Wanted(argc, argv, "memory"))
		return 0;
	harness.Empty();
	double emptied = ResidentMiB();
	// The text is a temporary destroyed when the statement ends, so the reading after it does not
	// count it as live data.
	harness.Reply(Lines(1 << 20));
	double afterOne = ResidentMiB();
	harness.Reply(Lines(64 << 20));
	double afterBig = ResidentMiB();
	harness.Empty();
	harness.Reply("small reply\n");
	// Compared with the reading after 64 MiB, this tells how much of the big reply's memory was
	// given back.
	double afterSmall = ResidentMiB();
	std::printf("resident: at rest %.1f MiB, emptied %.1f, after 1 MiB %.1f (+%.1f), after 64 MiB "
				"%.1f, small lookup after it %.1f\n",
		resting, emptied, afterOne, afterOne - emptied, afterBig, afterSmall);
	return 0;
}
