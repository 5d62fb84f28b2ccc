// RDAP lookups: the time from OK to the record drawn in the reply view, against curl
// fetching the same reply from the same local HTTPS server, round by round (paired
// ratios). Both find the bootstrap already fetched: Zembrik's cache is warm.
#include <KitTestAccess.h>
#include <Menu.h>
#include <MenuField.h>
#include <TextControl.h>
#include <TextView.h>

#include <thread>

#include "Benches.h"
#include "Clock.h"
#include "KitTestSupport.h"
#include "Processes.h"
#include "RdapTestServer.h"
#include "Table.h"
#include "TemporarySettings.h"
#include "app/ZembrikApp.h"
#include "windows/Messages.h"
#include "windows/ZembrikWindow.h"

namespace {

constexpr int kRounds = 200;
const char kQuery[] = "example.zembriktest";

class RdapWindow {
public:
	explicit RdapWindow(const RdapTestServer& server)
	{
		server.Export();
		fSettings.AddServer("127.0.0.1");
		fRunning = std::make_unique<RunningApp>(new CZembrikApp);
		fWindow = static_cast<ZembrikWindow*>(fRunning->App()->WindowAt(0));
		fResponse = static_cast<BTextView*>(fWindow->FindView("ctlResponse"));
		BMenu* menu = static_cast<BMenuField*>(fWindow->FindView("ctlServer"))->Menu();
		menu->ItemAt(menu->CountItems() - 1)->SetMarked(true);
		static_cast<BTextControl*>(fWindow->FindView("ctlWhois"))->SetText(kQuery);
	}

	// From the post of MSG_WHOIS until the lookup is done and the display holds the
	// whole record; -1 when it never does.
	double Lookup() const
	{
		fResponse->SetText("");
		double start = MonotonicMs();
		fWindow->PostMessage(MSG_WHOIS);
		bool drawn = WaitUntil(
			[&] {
				return KitTestAccess::IsIdle(fWindow) && fResponse->TextLength() > 100
					&& KitTestAccess::ShownBytes(fResponse) == size_t(fResponse->TextLength());
			},
			10000);
		return drawn ? MonotonicMs() - start : -1;
	}

private:
	TemporarySettings fSettings;
	std::unique_ptr<RunningApp> fRunning;
	ZembrikWindow* fWindow = nullptr;
	BTextView* fResponse = nullptr;
};

double CurlFetch(const RdapTestServer& server)
{
	double start = MonotonicMs();
	pid_t pid = Spawn({"curl", "-s", "-f", "--noproxy", "*", "--cacert", server.CaFile(), "-o",
		"/dev/null", server.RegistryBase() + "rdap/domain/" + kQuery});
	return WaitForExit(pid) == 0 ? MonotonicMs() - start : -1;
}

}  // namespace

void BenchRdap(const BenchOptions& options)
{
	RdapTestServer server;
	if (!server.Start()) {
		Say("RDAP: the test server did not start: %s\n", server.Error().c_str());
		return;
	}
	RdapWindow zembrik(server);
	zembrik.Lookup();  // fills the bootstrap cache
	std::vector<TimedValue> ours, curl;
	int rounds = options.rounds > 0 ? options.rounds : kRounds;
	for (int round = 0; round < rounds; round++) {
		double took = zembrik.Lookup();
		if (took >= 0)
			ours.push_back({MonotonicMs(), took});
		took = CurlFetch(server);
		if (took >= 0)
			curl.push_back({MonotonicMs(), took});
	}
	Table table("RDAP lookup, OK to the record drawn (" + std::to_string(rounds) + " rounds)",
		{"client", "time", "÷ curl (paired)"});
	table.Row({"Zembrik", Figure(Quartiles(Values(ours)), "ms"),
		Ratio(Quartiles(PairedRatios(ours, curl)))});
	table.Row({"curl", Figure(Quartiles(Values(curl)), "ms"), "1"});
}
