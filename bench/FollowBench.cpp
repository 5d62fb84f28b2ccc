// Following a referral, timed as a person sees it: from the click on the referred host
// in the reply to the referred server's whole reply drawn. The program runs in the
// bench's process against two WHOIS test servers on loopback: a stand-in of IANA on
// 127.0.0.1 that refers to a registry on 127.0.0.2.
#include <KitTestAccess.h>
#include <TextView.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "Benches.h"
#include "Clock.h"
#include "Display.h"
#include "KitTestSupport.h"
#include "Table.h"
#include "WhoisTestServer.h"
#include "XDriver.h"
#include "app/ZembrikApp.h"
#include "windows/Messages.h"
#include "windows/ZembrikWindow.h"

namespace {

constexpr int kRuns = 30;
constexpr int kTimeoutMs = 10000;
const std::string kIana = "% IANA WHOIS server\n\nrefer:        127.0.0.2\n\ndomain:       COM\n";

// Until the window is idle and the display has taken in `bytes` bytes and drawn them;
// polled finely, as the figure is a few frames.
bool WaitUntilDrawn(ZembrikWindow* window, BTextView* response, size_t bytes)
{
	auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTimeoutMs);
	while (!KitTestAccess::IsIdle(window) || KitTestAccess::ShownBytes(response) != bytes) {
		if (std::chrono::steady_clock::now() >= deadline)
			return false;
		std::this_thread::sleep_for(std::chrono::microseconds(200));
	}
	DisplayLoop::Call([] { Fl::flush(); });
	return true;
}

// A click as the X server gets it from a mouse; returns once the server has it (the
// test driver's click waits on after that, which would hide what is timed).
void Click(Display* display, int rootX, int rootY)
{
	XTestFakeMotionEvent(display, -1, rootX, rootY, 0);
	XTestFakeButtonEvent(display, 1, True, 0);
	XTestFakeButtonEvent(display, 1, False, 0);
	XSync(display, False);
}

std::vector<double> TimeFollows(int runs, size_t registryBytes)
{
	WhoisTestServer iana(43, "127.0.0.1"), registry(43, "127.0.0.2");
	if (!iana.Start() || !registry.Start()) {
		Say("warning: the test servers need port 43 of 127.0.0.1 and 127.0.0.2");
		return {};
	}
	iana.Play(ReplyScript::Whole(kIana));
	std::string reply;
	while (reply.size() < registryBytes)
		reply += "   Registrar: Stand-in Registrar of the bench, one line of many\n";
	reply.resize(registryBytes);
	registry.Play(ReplyScript::Whole(reply));
	TemporarySettings settings;
	settings.AddServer("127.0.0.1");
	auto* app = new CZembrikApp;
	RunningApp running(app);
	auto* window = static_cast<ZembrikWindow*>(app->WindowAt(0));
	auto* response = static_cast<BTextView*>(window->FindView("ctlResponse"));
	XDriver x;
	Display* display = XOpenDisplay(nullptr);
	unsigned long id = display != nullptr ? x.WaitForWindow("Zembrik_x86") : 0;
	if (id != 0)
		x.Focus(id);
	std::vector<double> times;
	for (int run = 0; run <= runs && id != 0; run++) {  // the first warms up
		// Clicks in a row on one spot, within a second, make a double click, which selects.
		std::this_thread::sleep_for(std::chrono::milliseconds(1200));
		window->PostMessage(MSG_WHOIS);
		if (!WaitUntilDrawn(window, response, kIana.size()))
			break;
		KitTestAccess::TextGrid grid = KitTestAccess::Grid(response);
		XRect frame = x.Geometry(id);
		size_t column = kIana.find("127.0.0.2") - kIana.find("refer:");
		double clicked = MonotonicMs();
		Click(display, frame.x + grid.x + int(column) * grid.cellWidth + grid.cellWidth / 2,
			frame.y + grid.y + int(2 - grid.topLine) * grid.lineHeight + grid.lineHeight / 2);
		if (!WaitUntilDrawn(window, response, registryBytes)) {
			Say("warning: the followed reply was not drawn");
			break;
		}
		if (run > 0)
			times.push_back(MonotonicMs() - clicked);
	}
	if (display != nullptr)
		XCloseDisplay(display);
	return times;
}

}  // namespace

void BenchFollow(const BenchOptions& options)
{
	Table table("Following a referral, from the click on the link to the referred reply drawn; "
				"medians (quartiles)",
		{"referred reply", "click to drawn", "target"});
	int runs = options.rounds > 0 ? options.rounds : kRuns;
	for (size_t bytes : {size_t(2 * 1024), size_t(64 * 1024)}) {
		std::string size = bytes == 2 * 1024 ? "2 KiB" : "64 KiB";
		table.Row({size, Figure(Quartiles(TimeFollows(runs, bytes)), "ms"), "reported"});
	}
}
