// The benchmarks: zembrik-bench [lookups|startup|memory|servers|rdap|follow|access-memory]
// [--rounds N] [--reply SIZE]; access-memory runs only when asked for. Prints Markdown
// tables of medians, spreads, paired ratios, targets and
// whether each is met.
// Run through bench/run, which builds it optimised and gives it a display and a bus.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Benches.h"
#include "Table.h"

namespace {

const char kUsage[] =
	"usage: zembrik-bench [lookups|startup|memory|servers|rdap|follow|access-memory] [--rounds N] "
	"[--reply 2KiB|64KiB|1MiB|16MiB|64MiB]\n";

// What the program under test echoes goes nowhere; the report goes to the terminal.
void SendOutputAway()
{
	SetReport(fdopen(dup(1), "w"));
	int nowhere = open("/dev/null", O_WRONLY);
	dup2(nowhere, 1);
	close(nowhere);
}

}  // namespace

int main(int argc, char** argv)
{
	std::string only;
	BenchOptions options;
	for (int i = 1; i < argc; i++) {
		if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc && std::atoi(argv[i + 1]) > 0)
			options.rounds = std::atoi(argv[++i]);
		else if (std::strcmp(argv[i], "--reply") == 0 && i + 1 < argc)
			options.reply = argv[++i];
		else if (only.empty() && argv[i][0] != '-')
			only = argv[i];
		else {
			std::fputs(kUsage, stderr);
			return 2;
		}
	}
	struct Part {
		const char* name;
		void (*bench)(const BenchOptions&);
		bool byDefault;
	};
	const Part parts[] = {{"lookups", BenchLookups, true}, {"startup", BenchStartUp, true},
		{"memory", BenchMemory, true}, {"servers", BenchSaveServer, true},
		{"rdap", BenchRdap, true}, {"follow", BenchFollow, true},
		{"access-memory", BenchAccessMemory, false}};
	bool known = only.empty();
	for (const Part& part : parts)
		known = known || only == part.name;
	if (!known) {
		std::fputs(kUsage, stderr);
		return 2;
	}
	SendOutputAway();
	for (const Part& part : parts) {
		if ((only.empty() && part.byDefault) || only == part.name)
			part.bench(options);
	}
	return 0;
}
