// A failed step shows its alert and ends the process with status 1, so each case runs
// in a child process of its own (gtest's death tests).
#include <KitTestAccess.h>
#include "ProgramFixture.h"

#include <Network.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <regex>

#include "lookup/LookupTestHooks.h"

namespace {

std::string OneLine(std::string text)
{
	for (char& c : text) {
		if (c == '\n')
			c = '|';
	}
	return text;
}

std::string Literal(const std::string& text)
{
	static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
	return std::regex_replace(text, special, R"(\$&)");
}

std::string sSettingsRoot;
rlimit sLimit = {RLIM_INFINITY, RLIM_INFINITY};

void RemoveSettings()
{
	if (sLimit.rlim_cur != RLIM_INFINITY)
		setrlimit(RLIMIT_NOFILE, &sLimit);
	std::string command = "rm -rf '" + sSettingsRoot + "'";
	(void)!std::system(command.c_str());
}

enum class Provoke { Nothing, NoDescriptorsLeft, ServerNeverAccepts };

// In the child: a lookup against `server` that fails; reports what the person saw on
// standard error, then dismisses the alert with Enter.
[[noreturn]] void FailingLookup(const char* server, Provoke provoke)
{
	auto* settings = new TemporarySettings;
	settings->AddServer(server);
	sSettingsRoot = settings->ConfigFolder().substr(0, settings->ConfigFolder().rfind('/'));
	at_quick_exit(RemoveSettings);

	auto* app = new CZembrikApp;
	auto* window = static_cast<ZembrikWindow*>(app->WindowAt(0));
	auto* query = static_cast<BTextControl*>(window->FindView("ctlWhois"));
	auto* response = static_cast<BTextView*>(window->FindView("ctlResponse"));
	auto* status = static_cast<BTextView*>(window->FindView("ctlStatus"));
	std::thread([app] { app->Run(); }).detach();

	XDriver x;
	if (provoke == Provoke::NoDescriptorsLeft) {
		// The resolver and the sanitizers' type checks need descriptors of their own;
		// let them do their first work while they still can.
		gethostbyname(server);
		std::thread warmUp([] { (new BAlert("Warm-up", "", "OK"))->Go(); });
		x.Focus(x.WaitForWindow("Warm-up"));
		x.Key("Return");
		warmUp.join();
		// Below every open descriptor: those keep working, no new one can be had, even
		// where a sanitizer's own thread closes one of its own meanwhile.
		getrlimit(RLIMIT_NOFILE, &sLimit);
		rlimit none = {3, sLimit.rlim_max};
		setrlimit(RLIMIT_NOFILE, &none);
	}
	if (provoke == Provoke::ServerNeverAccepts && ListenWithoutAccepting(server) < 0) {
		std::fprintf(stderr, "cannot listen on %s port 43\n", server);
		std::_Exit(3);
	}
	// Waiting out a short time-out proves as much as waiting out the usual one.
	LookupTestHooks::timeouts.connect = std::chrono::milliseconds(300);
	query->SetText("example.com");
	window->PostMessage(MSG_WHOIS);
	unsigned long alert = x.WaitForWindow("Zembrik Error", 20000);
	std::fprintf(stderr, "status=[%s] response=[%s] alerts=[%s]\n", OneLine(status->Text()).c_str(),
		response->Text(),
		KitTestAccess::ShownAlerts().empty() ? "" : KitTestAccess::ShownAlerts()[0].c_str());
	std::fflush(stderr);
	x.Focus(alert);
	x.Key("Return");
	// The process ends on its own once the alert is gone; this is only its deadline.
	std::this_thread::sleep_for(std::chrono::seconds(20));
	std::fprintf(stderr, "the process did not end\n");
	std::_Exit(2);
}

struct FailureCase {
	const char* name;
	const char* server;
	Provoke provoke;
	const char* status;
	const char* alert;
};

// A failing case prints its name, not its bytes.
void PrintTo(const FailureCase& c, std::ostream* os)
{
	*os << c.name;
}

class FailingStep : public testing::TestWithParam<FailureCase> {};

}  // namespace

TEST_P(FailingStep, ShowsItsAlertThenEndsWithStatusOne)
{
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	const FailureCase& c = GetParam();
	if (c.provoke == Provoke::ServerNeverAccepts && geteuid() != 0)
		GTEST_SKIP() << "listening on port 43 needs root";
	std::string expected = "status=\\[" + Literal(OneLine(c.status))
		+ "\\] response=\\[\\] alerts=\\[" + Literal(std::string("Zembrik Error: ") + c.alert)
		+ "\\]";
	EXPECT_EXIT(FailingLookup(c.server, c.provoke), testing::ExitedWithCode(1), expected);
}

INSTANTIATE_TEST_SUITE_P(Steps, FailingStep,
	testing::Values(
		// A name the resolver refuses without asking the network.
		FailureCase{"Resolve", "no..such.invalid", Provoke::Nothing, "Resolving host name...\n",
			"Unable to resolve host name!"},
		FailureCase{"OpenSocket", "127.0.0.1", Provoke::NoDescriptorsLeft,
			"Resolving host name...\nOpening socket\n", "Unable to open socket!"},
		// Nothing listens on port 43 of this loopback address.
		FailureCase{"ConnectRefused", "127.0.0.3", Provoke::Nothing, "Connecting socket\n",
			"Unable to connect to remote socket!"},
		// Connecting gives up after its time-out.
		FailureCase{"ConnectTimesOut", "127.0.0.4", Provoke::ServerNeverAccepts,
			"Connecting socket\n", "Unable to connect to remote socket!"}),
	[](const testing::TestParamInfo<FailureCase>& info) { return info.param.name; });
