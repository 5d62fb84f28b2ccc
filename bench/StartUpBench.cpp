// Start-up to the main window mapped: Zembrik against the same-widget minimal FLTK
// program, and Zembrik with 1,000 and 10,000 servers against Zembrik with one, each
// program started in turn, round by round.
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
constexpr double kTarget = 1.10;
constexpr double kManyServersTarget = 1.20;

struct Program {
	std::vector<std::string> command;
	std::string title;
	std::string configFolder;  // "": the caller's
};

void StartOnce(const Program& program, std::vector<TimedValue>* runs)
{
	std::map<std::string, std::string> environment;
	if (!program.configFolder.empty())
		environment["XDG_CONFIG_HOME"] = program.configFolder;
	StartedProgram started = StartUntilMapped(program.command, program.title, environment);
	Stop(started.pid);
	if (started.mappedAfter < 0) {
		Say("warning: %s never mapped its window", program.command[0].c_str());
		return;
	}
	runs->push_back({started.startedAt + started.mappedAfter / 2, started.mappedAfter});
}

void Row(const Table& table, const std::string& what, const std::vector<TimedValue>& runs,
	const std::string& referenceName, const std::vector<TimedValue>& references, double target)
{
	Spread ratio = Quartiles(PairedRatios(runs, references));
	table.Row({what, Figure(Quartiles(Values(runs)), "ms"),
		Figure(Quartiles(Values(references)), "ms") + " " + referenceName, Ratio(ratio),
		target > 0 ? "≤ " + Number(target) : "reported",
		target > 0 ? Met(AtMost(ratio.median, target)) : "—"});
}

}  // namespace

void BenchStartUp(const BenchOptions& options)
{
	TemporarySettings oneServer, thousand, tenThousand;
	oneServer.AddServer("127.0.0.1");
	for (int i = 0; i < 10000; i++) {
		std::string name = "whois" + std::to_string(i) + ".example.net";
		if (i < 1000)
			thousand.AddServer(name);
		tenThousand.AddServer(name);
	}
	const Program programs[] = {
		{{BENCH_ZEMBRIK}, "Zembrik_x86", oneServer.ConfigFolder()},
		{{BENCH_MINIMAL_FLTK}, "minimal", ""},
		{{BENCH_ZEMBRIK}, "Zembrik_x86", thousand.ConfigFolder()},
		{{BENCH_ZEMBRIK}, "Zembrik_x86", tenThousand.ConfigFolder()},
	};
	std::vector<TimedValue> runs[4], warmUp;
	for (const Program& program : programs)
		StartOnce(program, &warmUp);
	int rounds = options.rounds > 0 ? options.rounds : kRounds;
	for (int round = 0; round < rounds; round++) {
		for (size_t i = 0; i < 4; i++)
			StartOnce(programs[i], &runs[i]);
	}
	Table table("Start-up, from starting the program to its main window mapped; ratios are "
				"medians (quartiles) of each start against the reference's start nearest in time",
		{"measure", "Zembrik", "reference", "ratio", "target", "met"});
	Row(table, "start-up, one server", runs[0], "minimal FLTK, same widgets", runs[1], kTarget);
	Row(table, "start-up, 1,000 servers", runs[2], "one server", runs[0], 0);
	Row(table, "start-up, 10,000 servers", runs[3], "one server", runs[0], kManyServersTarget);
}
