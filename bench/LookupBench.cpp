// Lookups: Zembrik against the bare 64-byte client, round by round, each lookup timed
// at the server from accept to the client's close; the other clients for context. Also
// what the display costs: its thread's CPU and when the whole reply is drawn.
//
// Every client's standard output is a pipe that another process (cat) empties into
// /dev/null, as when a person pipes the echo somewhere; Zembrik and the bare client are
// also run writing to /dev/null itself, which costs a writer nothing.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "Benches.h"
#include "InProcessZembrik.h"
#include "Processes.h"
#include "Table.h"
#include "TimingServer.h"

namespace {

constexpr double kMiB = 1024 * 1024;
constexpr double kDisplayCpuTargetPerMiB = 10;
constexpr int kTimeoutMs = 120000;
constexpr int kReportTimeoutMs = 5000;
constexpr int kPasses = 5;

struct ReplySize {
	const char* name;
	size_t bytes;
	int rounds;  // enough that two runs of the bench agree within 0.1
	double lookupTarget;  // at most this times the bare client; 0: none
	double drawnTargetMs;
};

const ReplySize kSizes[] = {
	{"2 KiB", 2 * 1024, 800, 1.05, 50},
	{"64 KiB", 64 * 1024, 400, 1.15, 50},
	{"1 MiB", 1024 * 1024, 400, 1.15, 50},
	{"16 MiB", 16 * 1024 * 1024, 40, 0, 50},
	{"64 MiB", 64 * 1024 * 1024, 10, 0, 200},
};

// Where a client's standard output goes.
enum class Output { kPipe, kNowhere };

// A client in a process of its own, in the order of kBare... below.
struct Client {
	std::vector<std::string> command;
	Output output = Output::kPipe;
	bool requestOnInput = false;  // the request comes on standard input
};

enum Reference : size_t { kBare, kBareNowhere, kBareIdleThread, kWhois, kWideReads, kNc };

const std::vector<Client>& References()
{
	static const std::vector<Client> clients = {
		{{BENCH_BARE_WHOIS, "127.0.0.1", "example.com"}},
		{{BENCH_BARE_WHOIS, "127.0.0.1", "example.com"}, Output::kNowhere},
		{{BENCH_BARE_WHOIS, "--idle-thread", "127.0.0.1", "example.com"}},
		{{"whois", "-h", "127.0.0.1", "example.com"}},
		{{BENCH_BARE_WHOIS, "--read", "65536", "127.0.0.1", "example.com"}},
		{{"nc", "127.0.0.1", "43"}, Output::kPipe, true},
	};
	return clients;
}

// The pipe every client writes to, and the reader that empties it.
class OutputPipe {
public:
	OutputPipe()
	{
		int channel[2];
		if (pipe2(channel, O_CLOEXEC) != 0)
			return;
		fReader = Spawn({"cat"}, {}, channel[0]);
		close(channel[0]);
		fWriteEnd = channel[1];
		fStandardOutput = dup(1);
		fNowhere = open("/dev/null", O_WRONLY | O_CLOEXEC);
	}
	~OutputPipe()
	{
		if (fStandardOutput >= 0)
			dup2(fStandardOutput, 1);
		for (int fd : {fWriteEnd, fStandardOutput, fNowhere}) {
			if (fd >= 0)
				close(fd);
		}
		if (fReader > 0)
			WaitForExit(fReader);
	}
	bool Open() const { return fReader > 0 && fWriteEnd >= 0 && fNowhere >= 0; }
	int For(Output output) const { return output == Output::kPipe ? fWriteEnd : -1; }
	// Zembrik runs in this process: its echo goes wherever descriptor 1 is.
	void SendOwnOutputTo(Output output) const
	{
		dup2(output == Output::kPipe ? fWriteEnd : fNowhere, 1);
	}

private:
	pid_t fReader = -1;
	int fWriteEnd = -1, fStandardOutput = -1, fNowhere = -1;
};

// A pipe that holds the request and then ends, for a client reading it from its input.
int RequestInput()
{
	int channel[2];
	if (pipe2(channel, O_CLOEXEC) != 0)
		return -1;
	const char request[] = "example.com\r\n";
	(void)!write(channel[1], request, sizeof request - 1);
	close(channel[1]);
	return channel[0];
}

// The client closes before it exits, and the server reports right after the close.
bool RunClient(const Client& client, const OutputPipe& pipe, size_t bytes, TimingServer& server,
	ServerTiming* timing)
{
	int input = client.requestOnInput ? RequestInput() : -1;
	pid_t pid = Spawn(client.command, {}, input, pipe.For(client.output));
	if (input >= 0)
		close(input);
	bool timed =
		WaitForExit(pid) == 0 && server.Next(timing, kReportTimeoutMs) && timing->written == bytes;
	if (!timed)
		Say("warning: %s: no whole lookup reached the server", client.command[0].c_str());
	return timed;
}

struct ZembrikRun {
	ServerTiming timing;
	double drawnAfterMs = 0;  // after the lookup's end
	double displayCpuMs = 0;
};

bool RunZembrik(InProcessZembrik& zembrik, size_t bytes, TimingServer& server, ZembrikRun* run)
{
	double cpuBefore = zembrik.DisplayCpuMs();
	zembrik.StartLookup(bytes);
	if (!server.Next(&run->timing, kTimeoutMs) || run->timing.written != bytes) {
		Say("warning: no whole lookup of Zembrik's reached the server");
		return false;
	}
	double drawnAt = zembrik.WaitUntilDrawn(kTimeoutMs);
	run->displayCpuMs = zembrik.DisplayCpuMs() - cpuBefore;
	run->drawnAfterMs = drawnAt - run->timing.closedAt;
	if (drawnAt < 0 || zembrik.ResponseLength() != bytes) {
		Say("warning: Zembrik holds %zu of %zu bytes, %s", zembrik.ResponseLength(), bytes,
			drawnAt < 0 ? "never wholly drawn" : "drawn");
		return false;
	}
	return true;
}

struct SizeRuns {
	std::vector<TimedValue> zembrik, zembrikNowhere;
	std::vector<std::vector<TimedValue>> references{References().size()};
	std::vector<double> zembrikRequest, bareRequest, displayCpu, drawnAfter;
};

// A lookup of each kind, not counted: the view then holds a reply of this size, as it
// does before every counted lookup, and the new server has served once.
void WarmUp(InProcessZembrik& zembrik, const OutputPipe& pipe, const ReplySize& size,
	TimingServer& server)
{
	ZembrikRun run;
	ServerTiming timing;
	pipe.SendOwnOutputTo(Output::kPipe);
	RunZembrik(zembrik, size.bytes, server, &run);
	RunClient(References()[kBare], pipe, size.bytes, server, &timing);
}

// One round: Zembrik writing to the pipe, then to nowhere, then every reference client,
// the bare one first.
void RunRound(InProcessZembrik& zembrik, const OutputPipe& pipe, const ReplySize& size,
	TimingServer& server, SizeRuns* runs)
{
	ZembrikRun run;
	pipe.SendOwnOutputTo(Output::kPipe);
	bool piped = RunZembrik(zembrik, size.bytes, server, &run);
	pipe.SendOwnOutputTo(Output::kNowhere);
	ZembrikRun nowhere;
	if (RunZembrik(zembrik, size.bytes, server, &nowhere))
		runs->zembrikNowhere.push_back({nowhere.timing.Middle(), nowhere.timing.Lookup()});
	if (piped) {
		runs->zembrik.push_back({run.timing.Middle(), run.timing.Lookup()});
		runs->zembrikRequest.push_back(run.timing.RequestDelay());
		runs->displayCpu.push_back(run.displayCpuMs);
		runs->drawnAfter.push_back(std::max(0.0, run.drawnAfterMs));
	}
	for (size_t i = 0; i < References().size(); i++) {
		ServerTiming timing;
		if (!RunClient(References()[i], pipe, size.bytes, server, &timing))
			continue;
		runs->references[i].push_back({timing.Middle(), timing.Lookup()});
		if (i == kBare)
			runs->bareRequest.push_back(timing.RequestDelay());
	}
}

// "2 KiB" is asked for as "2KiB".
bool Chosen(const ReplySize& size, const BenchOptions& options)
{
	std::string name = size.name;
	name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
	return options.reply.empty() || options.reply == name;
}

std::string AgainstBare(const SizeRuns& runs, size_t reference)
{
	return Ratio(Quartiles(PairedRatios(runs.references[reference], runs.references[kBare])));
}

void ReportLookups(const Table& table, const ReplySize& size, const SizeRuns& runs)
{
	Spread ratio = Quartiles(PairedRatios(runs.zembrik, runs.references[kBare]));
	Spread nowhere = Quartiles(PairedRatios(runs.zembrikNowhere, runs.references[kBareNowhere]));
	bool targeted = size.lookupTarget > 0;
	table.Row({size.name, Figure(Quartiles(Values(runs.zembrik)), "ms"),
		Figure(Quartiles(Values(runs.references[kBare])), "ms"), Ratio(ratio),
		targeted ? "≤ " + Number(size.lookupTarget) : "—",
		targeted ? Met(AtMost(ratio.median, size.lookupTarget)) : "—", Ratio(nowhere),
		AgainstBare(runs, kBareIdleThread), AgainstBare(runs, kWhois),
		AgainstBare(runs, kWideReads), AgainstBare(runs, kNc)});
}

std::vector<std::string> DisplayRow(const ReplySize& size, const SizeRuns& runs)
{
	double mib = double(size.bytes) / kMiB;
	Spread cpu = Quartiles(runs.displayCpu);
	Spread drawn = Quartiles(runs.drawnAfter);
	bool perMiB = mib >= 1;
	std::vector<double> cpuPerMiB;
	for (double ms : runs.displayCpu)
		cpuPerMiB.push_back(ms / mib);
	Spread perMiBSpread = Quartiles(cpuPerMiB);
	return {size.name, Figure(cpu, "ms"), perMiB ? Figure(perMiBSpread, "ms") : "—",
		perMiB ? "≤ " + Number(kDisplayCpuTargetPerMiB, "ms") : "—",
		perMiB ? Met(AtMost(perMiBSpread.median, kDisplayCpuTargetPerMiB)) : "—",
		Figure(drawn, "ms"), "≤ " + Number(size.drawnTargetMs, "ms"),
		Met(AtMost(drawn.median, size.drawnTargetMs)),
		Number(Quartiles(runs.zembrikRequest).median, "ms") + " / "
			+ Number(Quartiles(runs.bareRequest).median, "ms")};
}

}  // namespace

void BenchLookups(const BenchOptions& options)
{
	InProcessZembrik zembrik;
	OutputPipe pipe;
	if (!pipe.Open()) {
		Say("lookups: no pipe to a reader of the clients' output");
		return;
	}
	std::vector<SizeRuns> runs(std::size(kSizes));
	// Each size's rounds are spread over passes through all sizes, so that every size is
	// measured across the whole run rather than in one stretch of the machine's load.
	for (int pass = 0; pass < kPasses; pass++) {
		for (size_t i = 0; i < std::size(kSizes); i++) {
			int total = options.rounds > 0 ? options.rounds : kSizes[i].rounds;
			int rounds = total * (pass + 1) / kPasses - total * pass / kPasses;
			if (rounds == 0 || !Chosen(kSizes[i], options))
				continue;
			TimingServer server(kSizes[i].bytes);
			if (!server.Listening()) {
				Say("lookups: the timing server can't listen on 127.0.0.1 port 43 (needs root)");
				return;
			}
			WarmUp(zembrik, pipe, kSizes[i], server);
			for (int round = 0; round < rounds; round++)
				RunRound(zembrik, pipe, kSizes[i], server, &runs[i]);
		}
	}
	pipe.SendOwnOutputTo(Output::kNowhere);
	Table lookups("Lookups, timed at the server from accept to the client's close, every "
				  "client writing to a pipe that cat empties (but where it says /dev/null); "
				  "ratios are medians (quartiles) of each run against the bare client's run "
				  "nearest in time",
		{"reply", "Zembrik", "bare 64-byte client", "Zembrik ÷ bare", "target", "met",
			"to /dev/null: Zembrik ÷ bare", "bare with an idle thread ÷ bare",
			"Debian whois ÷ bare", "64 KiB reads ÷ bare", "nc ÷ bare"});
	for (size_t i = 0; i < std::size(kSizes); i++) {
		if (Chosen(kSizes[i], options))
			ReportLookups(lookups, kSizes[i], runs[i]);
	}
	Table display("The display: its thread's CPU per lookup, and the whole reply drawn after "
				  "the lookup's end; medians (quartiles)",
		{"reply", "display-thread CPU", "per MiB", "target", "met", "reply drawn after the end",
			"target", "met", "request read after accept: Zembrik / bare"});
	for (size_t i = 0; i < std::size(kSizes); i++) {
		if (Chosen(kSizes[i], options))
			display.Row(DisplayRow(kSizes[i], runs[i]));
	}
}
