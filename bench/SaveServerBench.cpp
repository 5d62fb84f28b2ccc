// SaveServer timed inside the program: from the moment its alert is dismissed (the
// alert's Go() returns) to SaveServer's return, with 1, 1,000 and 10,000 servers.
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

// Presses Enter in the alert once it is up, then watches, without pausing, for the
// alert to leave the kit's list: the last step of its Go(). When that was, or -1.
double DismissAlert(const char* title)
{
	XDriver x;
	unsigned long alert = x.WaitForWindow(title, int(kTimeoutMs));
	if (alert == 0)
		return -1;
	x.Focus(alert);
	std::thread press([&x] { x.Key("Return"); });  // the driver pauses after a key
	double deadline = MonotonicMs() + kTimeoutMs;
	double goneAt = -1;
	while (goneAt < 0 && MonotonicMs() < deadline) {
		if (KitTestAccess::ShownAlerts().empty())
			goneAt = MonotonicMs();
	}
	press.join();
	return goneAt;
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
		double dismissedAt = -1;
		std::thread dismiss([&] { dismissedAt = DismissAlert("SaveServer Called"); });
		window->Lock();
		window->SaveServer(name.c_str());
		double returnedAt = MonotonicMs();
		window->Unlock();
		dismiss.join();
		if (dismissedAt < 0)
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
