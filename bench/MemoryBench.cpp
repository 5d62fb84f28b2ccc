// Resident memory: Zembrik against the same-widget minimal FLTK program at rest and
// after the same 1 MiB lookup, and Zembrik's growth over 100 lookups. Both programs run
// in processes of their own; Zembrik's lookups are posted over the session bus.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "Benches.h"
#include "BusClient.h"
#include "KitTestSupport.h"
#include "MappedWindow.h"
#include "Processes.h"
#include "Table.h"
#include "TimingServer.h"
#include "windows/Messages.h"

namespace {

constexpr size_t kReplyBytes = 1024 * 1024;
constexpr int kRuns = 3;
constexpr int kLookups = 100;
constexpr double kAllowanceMiB = 1.5;
constexpr double kGrowthAllowanceMiB = 0.25;  // what page-sized noise leaves
constexpr auto kRest = std::chrono::milliseconds(500);
constexpr auto kBetweenLookups = std::chrono::milliseconds(30);

struct Memory {
	double resting = 0, afterLookup = 0, peak = 0, afterLookups = 0;  // MiB
};

double Resident(pid_t pid)
{
	return StatusMiB(pid, "VmRSS");
}

bool MeasureZembrik(TimingServer& server, BusClient& bus, const std::string& config, Memory* memory)
{
	StartedProgram zembrik =
		StartUntilMapped({BENCH_ZEMBRIK}, "Zembrik_x86", {{"XDG_CONFIG_HOME", config}});
	std::string name = "x_vnd.Zembrik.pid" + std::to_string(zembrik.pid);
	bool ok = zembrik.mappedAfter >= 0 && bus.HasName(name);
	std::this_thread::sleep_for(kRest);
	memory->resting = Resident(zembrik.pid);
	ServerTiming timing;
	for (int lookup = 1; ok && lookup <= kLookups; lookup++) {
		ok = bus.Post(name, 0, MSG_WHOIS).empty() && server.Next(&timing)
			&& timing.written == kReplyBytes;
		std::this_thread::sleep_for(lookup == 1 || lookup == kLookups ? kRest : kBetweenLookups);
		if (lookup == 1) {
			memory->afterLookup = Resident(zembrik.pid);
			memory->peak = StatusMiB(zembrik.pid, "VmHWM");
		}
	}
	memory->afterLookups = Resident(zembrik.pid);
	Stop(zembrik.pid);
	return ok;
}

bool MeasureMinimal(TimingServer& server, Memory* memory)
{
	int channel[2];
	if (pipe2(channel, O_CLOEXEC) != 0)
		return false;
	StartedProgram minimal =
		StartUntilMapped({BENCH_MINIMAL_FLTK, "--lookup-on-input"}, "minimal", {}, channel[0]);
	close(channel[0]);
	std::this_thread::sleep_for(kRest);
	memory->resting = Resident(minimal.pid);
	ServerTiming timing;
	bool ok = minimal.mappedAfter >= 0 && write(channel[1], "l", 1) == 1 && server.Next(&timing)
		&& timing.written == kReplyBytes;
	std::this_thread::sleep_for(kRest);
	memory->afterLookup = Resident(minimal.pid);
	memory->peak = StatusMiB(minimal.pid, "VmHWM");
	close(channel[1]);  // the end of its input ends it
	Stop(minimal.pid);
	return ok;
}

Spread Of(const std::vector<Memory>& runs, double Memory::*figure)
{
	std::vector<double> values;
	for (const Memory& run : runs)
		values.push_back(run.*figure);
	return Quartiles(values);
}

void Compare(const Table& table, const std::string& what, const std::vector<Memory>& zembrik,
	const std::vector<Memory>& minimal, double Memory::*figure, bool targeted)
{
	Spread z = Of(zembrik, figure), m = Of(minimal, figure);
	double over = z.median - m.median;
	table.Row({what, Figure(z, "MiB"), Figure(m, "MiB"), Number(over, "MiB"),
		targeted ? "≤ +" + Number(kAllowanceMiB, "MiB") : "reported",
		targeted ? Met(AtMost(over, kAllowanceMiB)) : "—"});
}

}  // namespace

void BenchMemory(const BenchOptions&)
{
	TimingServer server(kReplyBytes);
	BusClient bus;
	if (!server.Listening() || !bus.Connected()) {
		Say("memory: needs 127.0.0.1 port 43 (root) and a session bus");
		return;
	}
	TemporarySettings settings;
	settings.AddServer("127.0.0.1");
	std::vector<Memory> zembrik, minimal;
	for (int run = 0; run < kRuns; run++) {
		Memory z, m;
		if (MeasureZembrik(server, bus, settings.ConfigFolder(), &z))
			zembrik.push_back(z);
		else
			Say("warning: a Zembrik run of the memory bench failed");
		if (MeasureMinimal(server, &m))
			minimal.push_back(m);
		else
			Say("warning: a minimal FLTK run of the memory bench failed");
	}
	Table table("Resident memory (VmRSS, the peak VmHWM), medians (quartiles) of "
			+ std::to_string(kRuns)
			+ " runs; the minimal FLTK program has the same widgets and "
			  "runs the same lookup",
		{"measure", "Zembrik", "minimal FLTK", "Zembrik − minimal", "target", "met"});
	Compare(table, "at rest, before any lookup", zembrik, minimal, &Memory::resting, true);
	Compare(table, "after a 1 MiB lookup", zembrik, minimal, &Memory::afterLookup, true);
	Compare(table, "peak, after a 1 MiB lookup", zembrik, minimal, &Memory::peak, false);
	std::vector<double> growth;
	for (const Memory& run : zembrik)
		growth.push_back(run.afterLookups - run.afterLookup);
	Spread grown = Quartiles(growth);
	table.Row({"growth from the 1st to the " + std::to_string(kLookups) + "th 1 MiB lookup",
		Figure(grown, "MiB"), "", "", "≤ " + Number(kGrowthAllowanceMiB, "MiB"),
		Met(AtMost(grown.median, kGrowthAllowanceMiB))});
}
