// The peak memory of one lookup of 10 million short lines, Zembrik in a process of its
// own and its lookup posted over the session bus. bench/access_cost.sh runs it with
// accessibility off and then on, with a client listening to every event, and tables
// the two.
#include <chrono>
#include <string>
#include <thread>

#include "Benches.h"
#include "BusClient.h"
#include "Clock.h"
#include "KitTestSupport.h"
#include "MappedWindow.h"
#include "Processes.h"
#include "Table.h"
#include "TimingServer.h"
#include "windows/Messages.h"

namespace {

constexpr size_t kLines = 10000000;
constexpr size_t kReplyBytes = kLines * 2;  // "x\n"
constexpr int kLookupTimeoutMs = 600000;
constexpr double kSteadyMs = 2000;
constexpr double kSettleTimeoutMs = 600000;
constexpr auto kPoll = std::chrono::milliseconds(100);

// The accessibility module goes on telling the text after the lookup's end: the peak
// once it has not grown for kSteadyMs.
double SettledPeak(pid_t pid)
{
	double peak = StatusMiB(pid, "VmHWM");
	double grewAt = MonotonicMs(), deadline = grewAt + kSettleTimeoutMs;
	while (MonotonicMs() - grewAt < kSteadyMs && MonotonicMs() < deadline) {
		std::this_thread::sleep_for(kPoll);
		double now = StatusMiB(pid, "VmHWM");
		if (now > peak) {
			peak = now;
			grewAt = MonotonicMs();
		}
	}
	return peak;
}

}  // namespace

void BenchAccessMemory(const BenchOptions&)
{
	TimingServer server(kReplyBytes, true);
	BusClient bus;
	if (!server.Listening() || !bus.Connected()) {
		Say("access-memory: needs 127.0.0.1 port 43 (root) and a session bus");
		return;
	}
	TemporarySettings settings;
	settings.AddServer("127.0.0.1");
	StartedProgram zembrik = StartUntilMapped({BENCH_ZEMBRIK}, "Zembrik_x86",
		{{"XDG_CONFIG_HOME", settings.ConfigFolder()}});
	std::string name = "x_vnd.Zembrik.pid" + std::to_string(zembrik.pid);
	ServerTiming timing;
	bool ok = zembrik.mappedAfter >= 0 && bus.HasName(name) && bus.Post(name, 0, MSG_WHOIS).empty()
		&& server.Next(&timing, kLookupTimeoutMs) && timing.written == kReplyBytes;
	double peak = ok ? SettledPeak(zembrik.pid) : -1;
	Stop(zembrik.pid);
	if (!ok) {
		Say("access-memory: the lookup did not reach the server whole");
		return;
	}
	Table table("Peak memory (VmHWM) of one lookup of 10 million short lines",
		{"measure", "Zembrik"});
	table.Row({"peak, 10 million short lines", Number(peak, "MiB")});
}
