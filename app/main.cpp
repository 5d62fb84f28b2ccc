// Zembrik: a WHOIS client. Start reading here, then app/ZembrikApp.cpp and
// windows/ZembrikWindow.cpp.
#include <cstdio>
#include <cstring>

#include "ZembrikApp.h"

namespace {

const char kHelp[] = "Usage: zembrik [--help | --version]\n"
					 "A desktop WHOIS client: type a query, pick a server, press OK.\n"
					 "Enter looks up the query at the marked server; Ctrl+Enter at the server\n"
					 "the reply refers to; Escape stops a lookup. See zembrik(1).\n"
					 "\n"
					 "  --help     show this help and exit\n"
					 "  --version  show the version and exit\n";

// --help and --version answer on standard output and end the program; any other
// argument is left alone, as it always was.
bool AnsweredOption(int argc, char** argv)
{
	for (int i = 1; i < argc; i++) {
		if (std::strcmp(argv[i], "--help") == 0) {
			std::fputs(kHelp, stdout);
			return true;
		}
		if (std::strcmp(argv[i], "--version") == 0) {
			std::fputs("zembrik " ZEMBRIK_VERSION "\n", stdout);
			return true;
		}
	}
	return false;
}

}  // namespace

int main(int argc, char** argv)
{
	if (AnsweredOption(argc, argv))
		return std::fflush(stdout) == 0 ? 0 : 1;
	CZembrikApp app;
	app.Run();
	return 0;
}
