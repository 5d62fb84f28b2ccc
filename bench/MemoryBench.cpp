// Resident memory: Zembrik against the same-widget minimal FLTK program at rest and
// after the same 1 MiB lookup, and Zembrik's growth over 100 lookups, as RSS, PSS and
// USS; and which mappings make the difference at rest. Both programs run in processes
// of their own; Zembrik's lookups are posted over the session bus.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <map>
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
// How far Zembrik's median may lie above the minimal program's in the two rows with a target; PSS,
// USS and peak are only reported.
constexpr double kAllowanceMiB = 1.5;
constexpr double kGrowthAllowanceMiB = 0.25;  // what page-sized noise leaves
constexpr auto kRest = std::chrono::milliseconds(500);
constexpr auto kBetweenLookups = std::chrono::milliseconds(30);

constexpr double kMappingShownMiB = 0.05;

// What one run of one program yields. MeasureMinimal makes a single lookup and leaves afterLookups
// at 0, so growth can be computed from Zembrik's runs alone. The peak is VmHWM, which does not
// fall when memory is given back.
struct Memory {
	double resting = 0, afterLookup = 0, peak = 0, afterLookups = 0;  // VmRSS, MiB
	Holding restingHolding, afterLookupHolding;
	std::map<std::string, Holding> restingMappings;
};

// At rest: the figures, and what each mapping holds.
void TakeResting(pid_t pid, Memory* memory)
{
	memory->resting = StatusMiB(pid, "VmRSS");
	memory->restingHolding = HoldingOf(pid);
	memory->restingMappings = HoldingByMapping(pid);
}

double Resident(pid_t pid)
{
	return StatusMiB(pid, "VmRSS");
}

// One run of a fresh Zembrik process, sampled at rest, after the first lookup and after the last.
// The first failing lookup ends the loop, and false tells the caller to drop the partial figures.
bool MeasureZembrik(TimingServer& server, BusClient& bus, const std::string& config, Memory* memory)
{
	StartedProgram zembrik =
		StartUntilMapped({BENCH_ZEMBRIK}, "Zembrik_x86", {{"XDG_CONFIG_HOME", config}});
	std::string name = "x_vnd.Zembrik.pid" + std::to_string(zembrik.pid);
	// The name is checked once, without waiting, so it must be on the bus by the time the window
	// is mapped.
	bool ok = zembrik.mappedAfter >= 0 && bus.HasName(name);
	std::this_thread::sleep_for(kRest);
	TakeResting(zembrik.pid, memory);
	ServerTiming timing;
	for (int lookup = 1; ok && lookup <= kLookups; lookup++) {
		// Taking one report for each post keeps lookups from overlapping and leaves none over for
		// the next run, which shares the server.
		ok = bus.Post(name, 0, MSG_WHOIS).empty() && server.Next(&timing)
			&& timing.written == kReplyBytes;
		// Only the two lookups that are sampled get the long rest to settle; the 98 between them
		// wait 30 ms each, so the pauses add up to 2 × 500 + 98 × 30 = 3940 ms.
		std::this_thread::sleep_for(lookup == 1 || lookup == kLookups ? kRest : kBetweenLookups);
		if (lookup == 1) {
			memory->afterLookup = Resident(zembrik.pid);
			memory->afterLookupHolding = HoldingOf(zembrik.pid);
			// Read here because the mark would later take in the other 99 lookups, while the
			// minimal program makes one.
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
	// Close-on-exec keeps the write end out of the child, which would otherwise hold its own input
	// open and never see it end.
	if (pipe2(channel, O_CLOEXEC) != 0)
		return false;
	StartedProgram minimal =
		StartUntilMapped({BENCH_MINIMAL_FLTK, "--lookup-on-input"}, "minimal", {}, channel[0]);
	close(channel[0]);
	std::this_thread::sleep_for(kRest);
	TakeResting(minimal.pid, memory);
	ServerTiming timing;
	bool ok = minimal.mappedAfter >= 0 && write(channel[1], "l", 1) == 1 && server.Next(&timing)
		&& timing.written == kReplyBytes;
	std::this_thread::sleep_for(kRest);
	memory->afterLookup = Resident(minimal.pid);
	memory->afterLookupHolding = HoldingOf(minimal.pid);
	memory->peak = StatusMiB(minimal.pid, "VmHWM");
	close(channel[1]);  // the end of its input ends it
	Stop(minimal.pid);
	return ok;
}

using Measure = std::function<double(const Memory&)>;

Spread Of(const std::vector<Memory>& runs, const Measure& figure)
{
	std::vector<double> values;
	for (const Memory& run : runs)
		values.push_back(figure(run));
	return Quartiles(values);
}

void Compare(const Table& table, const std::string& what, const std::vector<Memory>& zembrik,
	const std::vector<Memory>& minimal, const Measure& figure, bool targeted)
{
	Spread z = Of(zembrik, figure), m = Of(minimal, figure);
	// The difference of the medians, not the median of differences: runs fail independently, so
	// the two vectors may differ in length. Medians of 21.0 and 20.0 MiB give 1.0, within the
	// allowance of 1.5.
	double over = z.median - m.median;
	table.Row({what, Figure(z, "MiB"), Figure(m, "MiB"), Number(over, "MiB"),
		targeted ? "≤ +" + Number(kAllowanceMiB, "MiB") : "reported",
		targeted ? Met(AtMost(over, kAllowanceMiB)) : "—"});
}

// PSS and USS beside each RSS row.
void CompareHoldings(const Table& table, const std::string& when,
	const std::vector<Memory>& zembrik, const std::vector<Memory>& minimal,
	Holding Memory::*holding)
{
	Compare(
		table, when + ", PSS", zembrik, minimal,
		[&](const Memory& run) { return (run.*holding).pss; }, false);
	Compare(
		table, when + ", USS", zembrik, minimal,
		[&](const Memory& run) { return (run.*holding).uss; }, false);
}

// The mappings whose RSS or PSS differ by more than kMappingShownMiB between the two
// programs at rest, in one run, largest PSS difference first.
void MappingTable(const Memory& zembrik, const Memory& minimal)
{
	// A mapping that only one program has keeps a default Holding on the other side, so it is
	// still compared and listed.
	std::map<std::string, std::pair<Holding, Holding>> both;
	for (const auto& [name, holding] : zembrik.restingMappings)
		both[name].first = holding;
	for (const auto& [name, holding] : minimal.restingMappings)
		both[name].second = holding;
	std::vector<std::pair<std::string, std::pair<Holding, Holding>>> shown;
	for (const auto& entry : both) {
		const Holding& z = entry.second.first;
		const Holding& m = entry.second.second;
		if (std::fabs(z.rss - m.rss) > kMappingShownMiB
			|| std::fabs(z.pss - m.pss) > kMappingShownMiB)
			shown.push_back(entry);
	}
	// The order is by signed difference although the choice above ignores the sign: 3.0 against
	// 1.0 MiB gives 2.0 and comes early, 0.5 against 1.5 gives -1.0 and comes late.
	std::sort(shown.begin(), shown.end(), [](const auto& a, const auto& b) {
		return a.second.first.pss - a.second.second.pss > b.second.first.pss - b.second.second.pss;
	});
	Table table("Where the difference at rest lies, per mapping (/proc/PID/smaps, one run): "
				"those that differ by more than "
			+ Number(kMappingShownMiB, "MiB"),
		{"mapping", "Zembrik RSS", "Zembrik PSS", "minimal RSS", "minimal PSS", "PSS difference"});
	for (const auto& [name, holdings] : shown) {
		const Holding& z = holdings.first;
		const Holding& m = holdings.second;
		table.Row({name, Number(z.rss, "MiB"), Number(z.pss, "MiB"), Number(m.rss, "MiB"),
			Number(m.pss, "MiB"), Number(z.pss - m.pss, "MiB")});
	}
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
	// The programs take turns, so a drift in the machine's state touches both. A failed run is
	// left out and the medians rest on those that remain.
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
	Table table("Memory (VmRSS, the peak VmHWM; PSS and USS from smaps_rollup), medians "
				"(quartiles) of "
			+ std::to_string(kRuns)
			+ " runs; the minimal FLTK program has the same widgets and "
			  "runs the same lookup",
		{"measure", "Zembrik", "minimal FLTK", "Zembrik − minimal", "target", "met"});
	Compare(
		table, "at rest, before any lookup", zembrik, minimal,
		[](const Memory& run) { return run.resting; }, true);
	CompareHoldings(table, "at rest", zembrik, minimal, &Memory::restingHolding);
	Compare(
		table, "after a 1 MiB lookup", zembrik, minimal,
		[](const Memory& run) { return run.afterLookup; }, true);
	CompareHoldings(table, "after a 1 MiB lookup", zembrik, minimal, &Memory::afterLookupHolding);
	Compare(
		table, "peak, after a 1 MiB lookup", zembrik, minimal,
		[](const Memory& run) { return run.peak; }, false);
	// Growth is taken within each run before the median, so differences between processes cancel
	// out: 30.0 MiB after the first lookup and 30.1 after the last count as 0.1, under the 0.25
	// allowed.
	std::vector<double> growth;
	for (const Memory& run : zembrik)
		growth.push_back(run.afterLookups - run.afterLookup);
	Spread grown = Quartiles(growth);
	table.Row({"growth from the 1st to the " + std::to_string(kLookups) + "th 1 MiB lookup",
		Figure(grown, "MiB"), "", "", "≤ " + Number(kGrowthAllowanceMiB, "MiB"),
		Met(AtMost(grown.median, kGrowthAllowanceMiB))});
	if (!zembrik.empty() && !minimal.empty())
		MappingTable(zembrik.back(), minimal.back());
}
