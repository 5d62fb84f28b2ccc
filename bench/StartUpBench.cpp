// Start-up to the main window mapped: Zembrik against the same-widget minimal FLTK
// program, each with one server, with 10,000 and with 100,000 in its menu, and Zembrik
// with 1,000 servers, each program started in turn, round by round. BENCH_BASELINE_ZEMBRIK names
// another build of Zembrik (the tree before a change) to time alternately with this one.
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "Benches.h"
#include "KitTestSupport.h"
#include "MappedWindow.h"
#include "Processes.h"
#include "Table.h"

namespace {

constexpr int kRounds = 100;
// Limits on a ratio to the minimal FLTK program: 1.02 allows a start 2% slower, 1.20 allows 20%
// more time added by the larger menu.
constexpr double kTarget = 1.02;
constexpr double kAddedTarget = 1.20;

struct Program {
	std::vector<std::string> command;
	std::string title;
	std::string configFolder;  // "": the caller's
};

// Adds one timing to `runs`, or none when the window never came, so a list can be shorter than the
// number of rounds.
void StartOnce(const Program& program, std::vector<TimedValue>* runs)
{
	std::map<std::string, std::string> environment;
	if (!program.configFolder.empty())
		environment["XDG_CONFIG_HOME"] = program.configFolder;
	StartedProgram started = StartUntilMapped(program.command, program.title, environment);
	// Stopped before the result is looked at, so a program that never mapped its window is ended
	// too and does not run on beside the next one.
	Stop(started.pid);
	if (started.mappedAfter < 0) {
		Say("warning: %s never mapped its window", program.command[0].c_str());
		return;
	}
	// The time stamp is the middle of the start, which PairedRatios matches on: started at 1000
	// and mapped after 80 ms gives 1040.
	runs->push_back({started.startedAt + started.mappedAfter / 2, started.mappedAfter});
}

// The ratio is the median of the paired ratios, so it can differ from the quotient of the two
// medians printed beside it. A target of 0 means there is no limit: the row says "reported" and
// gets a dash for its verdict.
void Row(const Table& table, const std::string& what, const std::vector<TimedValue>& runs,
	const std::string& referenceName, const std::vector<TimedValue>& references, double target)
{
	Spread ratio = Quartiles(PairedRatios(runs, references));
	table.Row({what, Figure(Quartiles(Values(runs)), "ms"),
		Figure(Quartiles(Values(references)), "ms") + " " + referenceName, Ratio(ratio),
		target > 0 ? "≤ " + Number(target) : "reported",
		target > 0 ? Met(AtMost(ratio.median, target)) : "—"});
}

// What the larger menu adds to each start, round by round (both were started in the
// same round, a few milliseconds apart).
std::vector<double> Added(const std::vector<TimedValue>& many, const std::vector<TimedValue>& one)
{
	std::vector<double> added;
	for (size_t i = 0; i < many.size() && i < one.size(); i++)
		added.push_back(many[i].value - one[i].value);
	return added;
}

// Single differences are as noisy as single starts, so their ratios are not taken: the
// row divides the medians of the two programs' added times. `servers` reads "10,000".
void AddedRow(const Table& table, const std::string& servers, double target,
	const std::vector<TimedValue>& zembrikMany, const std::vector<TimedValue>& zembrikOne,
	const std::vector<TimedValue>& minimalMany, const std::vector<TimedValue>& minimalOne)
{
	Spread zembrik = Quartiles(Added(zembrikMany, zembrikOne));
	Spread minimal = Quartiles(Added(minimalMany, minimalOne));
	// With no positive time added to the minimal program there is nothing to divide by; the ratio
	// becomes 0, which counts as not met when there is a target. Medians of 12 ms and 10 ms give
	// 1.2, which meets 1.20.
	double ratio = minimal.median > 0 ? zembrik.median / minimal.median : 0;
	table.Row({"time added by " + servers + " servers", Figure(zembrik, "ms"),
		Figure(minimal, "ms") + " minimal FLTK, same " + servers + " names", Number(ratio),
		target > 0 ? "≤ " + Number(target) : "reported",
		target > 0 ? Met(ratio > 0 && AtMost(ratio, target)) : "—"});
}

}  // namespace

void BenchStartUp(const BenchOptions& options)
{
	TemporarySettings oneServer, thousand, tenThousand, hundredThousand;
	oneServer.AddServer("127.0.0.1");
	// One pass fills all three lists, so the smaller ones hold the first names of the larger:
	// whois0 to whois999 are in each of them.
	for (int i = 0; i < 100000; i++) {
		std::string name = "whois" + std::to_string(i) + ".example.net";
		if (i < 1000)
			thousand.AddServer(name);
		if (i < 10000)
			tenThousand.AddServer(name);
		hundredThousand.AddServer(name);
	}
	// The order matters: runs[i] holds the timings of programs[i], and the rows at the end pick
	// them by number. Zembrik finds its servers through XDG_CONFIG_HOME, the minimal program
	// through its --servers argument.
	std::vector<Program> programs = {
		{{BENCH_ZEMBRIK}, "Zembrik_x86", oneServer.ConfigFolder()},
		{{BENCH_MINIMAL_FLTK, "--servers", oneServer.ServerFolder()}, "minimal", ""},
		{{BENCH_ZEMBRIK}, "Zembrik_x86", thousand.ConfigFolder()},
		{{BENCH_ZEMBRIK}, "Zembrik_x86", tenThousand.ConfigFolder()},
		{{BENCH_MINIMAL_FLTK, "--servers", tenThousand.ServerFolder()}, "minimal", ""},
		{{BENCH_ZEMBRIK}, "Zembrik_x86", hundredThousand.ConfigFolder()},
		{{BENCH_MINIMAL_FLTK, "--servers", hundredThousand.ServerFolder()}, "minimal", ""},
	};
	// An empty variable counts as unset. The baseline's programs go last, as 7, 8 and 9, so the
	// numbers 0 to 6 mean the same with or without them.
	const char* baseline = std::getenv("BENCH_BASELINE_ZEMBRIK");
	if (baseline != nullptr && baseline[0] != '\0') {
		programs.push_back({{baseline}, "Zembrik_x86", oneServer.ConfigFolder()});
		programs.push_back({{baseline}, "Zembrik_x86", tenThousand.ConfigFolder()});
		programs.push_back({{baseline}, "Zembrik_x86", hundredThousand.ConfigFolder()});
	}
	std::vector<std::vector<TimedValue>> runs(programs.size());
	// One start of each program goes into a list that is not reported, which keeps the cost of a
	// first start, such as reading files not yet cached, out of the figures.
	std::vector<TimedValue> warmUp;
	for (const Program& program : programs)
		StartOnce(program, &warmUp);
	int rounds = options.rounds > 0 ? options.rounds : kRounds;
	// Every program runs once before any runs again, so a slow spell of the machine falls on all
	// of them and each start has a reference close to it in time.
	for (int round = 0; round < rounds; round++) {
		for (size_t i = 0; i < programs.size(); i++)
			StartOnce(programs[i], &runs[i]);
	}
	Table table("Start-up, from starting the program to its main window mapped; ratios are "
				"medians (quartiles) of each start against the reference's start nearest in time",
		{"measure", "measured", "reference", "ratio", "target", "met"});
	// Of the plain start-up rows only this one has a target. The others compare a program with
	// itself under a longer menu and pass 0.
	Row(table, "start-up, one server", runs[0], "minimal FLTK, same widgets", runs[1], kTarget);
	Row(table, "start-up, 1,000 servers", runs[2], "one server", runs[0], 0);
	Row(table, "start-up, 10,000 servers", runs[3], "one server", runs[0], 0);
	Row(table, "minimal FLTK, 10,000 servers", runs[4], "one server", runs[1], 0);
	Row(table, "start-up, 100,000 servers", runs[5], "one server", runs[0], 0);
	Row(table, "minimal FLTK, 100,000 servers", runs[6], "one server", runs[1], 0);
	// Each program's own one-server start is subtracted from its larger one: 3 less 0 for Zembrik,
	// 4 less 1 for the minimal program.
	AddedRow(table, "10,000", kAddedTarget, runs[3], runs[0], runs[4], runs[1]);
	AddedRow(table, "100,000", 0, runs[5], runs[0], runs[6], runs[1]);
	// True only when the baseline was added, which makes ten programs of seven. A ratio below 1
	// means this build starts faster.
	if (programs.size() > 7) {
		Row(table, "this build ÷ baseline, one server", runs[0], "baseline", runs[7], 0);
		Row(table, "this build ÷ baseline, 10,000 servers", runs[3], "baseline", runs[8], 0);
		Row(table, "this build ÷ baseline, 100,000 servers", runs[5], "baseline", runs[9], 0);
	}
}
