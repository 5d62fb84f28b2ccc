// SaveServer timed inside the program: from the moment its alert's Go() returns, seen on
// that same thread, to SaveServer's return, with 1, 1,000 and 10,000 servers.
#include <Alert.h>
#include <KitTestAccess.h>

#include <string>
#include <thread>
#include <vector>

#include "Benches.h"
#include "Clock.h"
#include "KitTestSupport.h"
#include "Table.h"
#include "XDriver.h"
#include "app/ZembrikApp.h"
#include "windows/ZembrikWindow.h"

namespace {

constexpr int kRuns = 15;
constexpr double kTimeoutMs = 10000;

// Presses Enter in the alert once it is up; false if it never came.
bool DismissAlert(const char* title)
{
	XDriver x;
	unsigned long alert = x.WaitForWindow(title, int(kTimeoutMs));
	if (alert == 0)
		return false;
	x.Focus(alert);
	x.Key("Return");
	return true;
}

std::vector<double> TimeSaveServer(int servers, int runs)
{
	TemporarySettings settings;
	for (int i = 0; i < servers; i++)
		settings.AddServer(i == 0 ? "127.0.0.1" : "whois" + std::to_string(i) + ".example.net");
	auto* app = new CZembrikApp;
	RunningApp running(app);
	auto* window = static_cast<ZembrikWindow*>(app->WindowAt(0));
	std::vector<double> times;
	for (int run = 0; run <= runs; run++) {  // the first warms up
		std::string name = "added" + std::to_string(run) + ".example.net";
		// The alert's Go() ends on this thread, inside SaveServer.
		double dismissedAt = -1;
		KitTestAccess::SetAlertClosedObserver([&] { dismissedAt = MonotonicMs(); });
		bool dismissed = false;
		std::thread dismiss([&] { dismissed = DismissAlert("SaveServer Called"); });
		window->Lock();
		window->SaveServer(name.c_str());
		double returnedAt = MonotonicMs();
		window->Unlock();
		dismiss.join();
		KitTestAccess::SetAlertClosedObserver(nullptr);
		if (!dismissed || dismissedAt < 0)
			Say("warning: the SaveServer alert was not dismissed");
		else if (run > 0)
			times.push_back(returnedAt - dismissedAt);
	}
	return times;
}

}  // namespace

void BenchSaveServer(const BenchOptions& options)
{
	Table table("SaveServer of one more server, timed inside the program from its alert's "
				"dismissal to its return; medians (quartiles)",
		{"servers", "SaveServer", "target"});
	int runs = options.rounds > 0 ? options.rounds : kRuns;
	for (int servers : {1, 1000, 10000}) {
		std::string count = servers == 1 ? "1" : servers == 1000 ? "1,000" : "10,000";
		table.Row({count, Figure(Quartiles(TimeSaveServer(servers, runs)), "ms"), "reported"});
	}
}
