// RDAP lookups against the project's RDAP test server on loopback, over HTTPS with a
// certificate made for the test.
#include <sys/stat.h>
#include <utime.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

#include "RdapTestServer.h"
#include "TemporarySettings.h"
#include "lookup/rdap/BootstrapCache.h"
#include "lookup/rdap/RdapLookup.h"

namespace {

// The server is started once for the whole suite, as its state is static, while the cache folder,
// settings, sink and statuses are new for each test. Every test thus begins without a cached
// bootstrap file and has to fetch it before a lookup can get further.
class RdapLookupTest : public testing::Test {
protected:
	static void SetUpTestSuite()
	{
		server = new RdapTestServer;
		started = server->Start();
	}
	static void TearDownTestSuite()
	{
		delete server;
		server = nullptr;
	}
	void SetUp() override
	{
		// A server that could not start skips the tests, with its reason, instead of failing them.
		if (!started)
			GTEST_SKIP() << server->Error();
		// The server outlives a test, and one test leaves the bootstrap down, so it is brought
		// back here.
		server->SetBootstrapDown(false);
		settings.bootstrapBase = server->BootstrapBase();
		settings.caBundle = server->CaFile();
		settings.cacheFolder = cache + "/Zembrik";
		// The lock is needed because a test may read the statuses from another thread while a
		// lookup is adding to them.
		sink.setStatus = [this](const char* text) {
			std::lock_guard<std::mutex> lock(mutex);
			statuses.push_back(text);
		};
		sink.stopping = [this] { return stop.load(); };
	}
	void TearDown() override { RemoveFolder(cache); }

	// Makes a new RdapLookup from the settings as they are now, so a test can change them between
	// two runs. The statuses of several runs add up in one list.
	RdapResult Run(const std::string& query) { return RdapLookup(settings).Run(query, sink); }

	static RdapTestServer* server;
	static bool started;
	std::string cache = MakeTemporaryFolder();
	RdapSettings settings;
	LookupSink sink;
	std::atomic<bool> stop{false};
	std::mutex mutex;
	std::vector<std::string> statuses;
};

RdapTestServer* RdapLookupTest::server = nullptr;
bool RdapLookupTest::started = false;

bool Has(const std::string& text, const std::string& part)
{
	return text.find(part) != std::string::npos;
}

}  // namespace

TEST_F(RdapLookupTest, EachKindIsAskedAtTheServerTheBootstrapNames)
{
	// `shown` is a text that the view must contain. The name with the two escaped bytes is split
	// into two literals because a hex escape takes in all hex digits that follow, and the "c" of
	// "cher" is one.
	const struct {
		const char* query;
		const char* shown;
	} cases[] = {
		{"example.zembriktest", "EXAMPLE.ZEMBRIKTEST"},
		{"b\xC3\xBC"
		 "cher.zembriktest",
			"b\xC3\xBC"
			"cher.zembriktest"},
		{"192.0.2.1", "TEST-NET-1"},
		{"192.0.2.0/24", "TEST-NET-1"},
		{"2001:db8::1", "TEST-NET-1"},
		{"AS64496", "DOC-AS"},
		{"ZT-1-ZT", "Joe User"},
	};
	for (const auto& c : cases) {
		RdapResult result = Run(c.query);
		EXPECT_EQ(result.failure, "") << c.query << ":\n" << result.view;
		EXPECT_TRUE(result.record) << c.query;
		EXPECT_TRUE(Has(result.view, c.shown)) << c.query << ":\n" << result.view;
	}
}

TEST_F(RdapLookupTest, TheStepsAreNamedAndTheReplyKeptAsReceived)
{
	RdapResult result = Run("example.zembriktest");
	std::string host = "Connecting to 127.0.0.1";
	// The whole sequence is compared; the empty text at the end clears the status line.
	EXPECT_EQ(statuses,
		(std::vector<std::string>{"Finding the RDAP server...", host, "Receiving data...", ""}));
	EXPECT_TRUE(Has(result.body, "\"objectClassName\": \"domain\""));
	EXPECT_EQ(result.body.front(), '{');
	// The registry's reply leads on to the registrar's server; the next test follows this URL.
	EXPECT_EQ(result.related, server->RegistrarBase() + "rdap/domain/example.zembriktest");
}

TEST_F(RdapLookupTest, TheRegistrarsServerAnswersTheReferral)
{
	RdapResult registry = Run("example.zembriktest");
	// RunUrl is given the URL itself, so the referral from the first reply decides which server is
	// asked.
	RdapResult registrar = RdapLookup(settings).RunUrl(registry.related, sink);
	EXPECT_EQ(registrar.failure, "");
	EXPECT_TRUE(Has(registrar.view, "Zembrik Test Holdings")) << registrar.view;
	EXPECT_TRUE(Has(registrar.view, "owner@example.zembriktest"));
}

TEST_F(RdapLookupTest, FailuresSayWhatHappened)
{
	// Each failure is told twice: `failure` must equal the short text exactly, while the view need
	// only contain the longer one. An empty `shown` is found in any view, so those rows make no
	// further demand.
	const struct {
		const char* query;
		const char* status;  // short, for the status line
		const char* view;  // in full, with what the server sent
		const char* shown;
	} cases[] = {
		{"missing.zembriktest", "No such object", "No such object at 127.0.0.1", "Not Found"},
		{"limited.zembriktest", "Queries limited: try again in 120 s",
			"127.0.0.1 limits queries: try again in 120 s", ""},
		{"notjson.zembriktest", "Not RDAP JSON (shown raw)",
			"The reply from 127.0.0.1 is not RDAP JSON (shown raw)",
			"<html><body>Service page</body></html>"},
		{"redirect.zembriktest", "127.0.0.1 sent to a URL that is not https",
			"127.0.0.1 sent to a URL that is not https: ", ""},
		{"example.nosuchtld", "No RDAP server for .nosuchtld", "No RDAP server for .nosuchtld", ""},
		{"example.other", "No RDAP server for .other", "No RDAP server for .other", ""},
		{"198.18.0.1", "No RDAP server for 198.18.0.1", "No RDAP server for 198.18.0.1", ""},
		{"AS1", "No RDAP server for AS1", "No RDAP server for AS1", ""},
		{"HANDLE-NOTAG", "No RDAP server for the handle HANDLE-NOTAG",
			"No RDAP server for the handle HANDLE-NOTAG", ""},
		{"", "Nothing to look up", "Nothing to look up: type a domain name", ""},
	};
	for (const auto& c : cases) {
		RdapResult result = Run(c.query);
		EXPECT_EQ(result.failure, c.status) << c.query;
		EXPECT_TRUE(Has(result.view, c.view)) << c.query << ":\n" << result.view;
		EXPECT_TRUE(Has(result.view, c.shown)) << c.query << ":\n" << result.view;
	}
}

TEST_F(RdapLookupTest, RetryAfterIsHonouredOnce)
{
	RdapResult result = Run("busy.zembriktest");
	EXPECT_EQ(result.failure, "");
	EXPECT_TRUE(Has(result.view, "EXAMPLE.ZEMBRIKTEST"));
	EXPECT_NE(std::find(statuses.begin(), statuses.end(), "Queries limited: waiting 1 s"),
		statuses.end());
	std::string requests = server->Requests();
	size_t asked = 0;
	// Stepping on by one after a match keeps find from returning the same place forever.
	for (size_t at = 0; (at = requests.find("busy.zembriktest", at)) != std::string::npos; at++)
		asked++;
	// A lookup that is refused once and repeated once leaves two requests, an even count; a third
	// try would make it 3.
	EXPECT_EQ(asked % 2, 0u) << requests;
}

TEST_F(RdapLookupTest, ACertificateNobodyVouchesForIsATlsFailure)
{
	// The cache is still empty, so the first TLS connection is the one for the bootstrap file, and
	// that is where this run fails.
	settings.caBundle = server->OtherCaFile();
	RdapResult bootstrap = Run("example.zembriktest");
	EXPECT_EQ(bootstrap.failure, "Unable to fetch the RDAP server list");
	EXPECT_TRUE(Has(bootstrap.view, "TLS failure with 127.0.0.1: ")) << bootstrap.view;

	// A run with the right CA puts the bootstrap file into the cache. The run after it gets past
	// that step with the wrong CA and fails at the RDAP server instead, hence the different
	// message.
	settings.caBundle = server->CaFile();
	ASSERT_EQ(Run("example.zembriktest").failure, "");  // the bootstrap is now at hand
	settings.caBundle = server->OtherCaFile();
	RdapResult result = Run("example.zembriktest");
	EXPECT_EQ(result.failure, "TLS failure with 127.0.0.1");
	EXPECT_TRUE(Has(result.view, "certificate")) << result.view;
	// Nothing of a reply may be kept from a server whose certificate was not accepted.
	EXPECT_EQ(result.body, "");
}

TEST_F(RdapLookupTest, ABootstrapLocationThatIsNotHttpsIsRefused)
{
	// With an empty cache there is no earlier copy to fall back on, so the refusal must show as a
	// failure.
	settings.bootstrapBase = "http://127.0.0.1:9/bootstrap/";
	RdapResult result = Run("example.zembriktest");
	EXPECT_NE(result.failure, "");
}

TEST_F(RdapLookupTest, AFreshCacheIsUsedAndAStaleOneWhenTheFetchFails)
{
	// Fills the cache while the bootstrap can still be fetched.
	ASSERT_EQ(Run("example.zembriktest").failure, "");
	server->SetBootstrapDown(true);
	// The server now refuses the bootstrap, so success without the note in the view means that the
	// cached copy was used.
	RdapResult fresh = Run("example.zembriktest");
	EXPECT_EQ(fresh.failure, "");
	EXPECT_FALSE(Has(fresh.view, "could not be fetched"));

	std::string file = settings.cacheFolder + "/dns.json";
	// Sets access and modification time back by 25 * 3600 = 90000 seconds, which makes the copy
	// count as stale.
	utimbuf old = {time(nullptr) - 25 * 3600, time(nullptr) - 25 * 3600};
	ASSERT_EQ(utime(file.c_str(), &old), 0);
	// The fetch is tried and fails, so the old copy serves after all, and the view says so.
	RdapResult stale = Run("example.zembriktest");
	EXPECT_EQ(stale.failure, "");
	EXPECT_TRUE(Has(stale.view, "The RDAP server list could not be fetched")) << stale.view;
	EXPECT_TRUE(Has(stale.view, "EXAMPLE.ZEMBRIKTEST"));

	// With no copy left, the same failed fetch ends the lookup, and the view gives the HTTP
	// status.
	RemoveFolder(settings.cacheFolder);
	RdapResult none = Run("example.zembriktest");
	EXPECT_EQ(none.failure, "Unable to fetch the RDAP server list");
	EXPECT_TRUE(Has(none.view, "Unable to fetch the RDAP server list: 127.0.0.1 answered HTTP 503"))
		<< none.view;
}

TEST_F(RdapLookupTest, AStopEndsATransferThatHangs)
{
	// Waits until the lookup is receiving, for at most 500 * 10 ms = 5 s, then stops it. The stop
	// is set even if that status never came, so the lookup is not left waiting for it. The inner
	// block releases the mutex before the sleep; otherwise the sink would be held up when it adds
	// a status.
	std::thread stopper([this] {
		for (int i = 0; i < 500; i++) {
			{
				std::lock_guard<std::mutex> lock(mutex);
				if (!statuses.empty() && statuses.back() == "Receiving data...")
					break;
			}
			std::this_thread::sleep_for(std::chrono::milliseconds(10));
		}
		stop = true;
	});
	RdapResult result = Run("silent.zembriktest");
	// The thread uses the fixture's members, so it must end before the test does.
	stopper.join();
	// A stop is not a failure: both texts stay empty.
	EXPECT_EQ(result.failure, "");
	EXPECT_EQ(result.view, "");
}

TEST_F(RdapLookupTest, TheEnvironmentNamesTheBootstrapTheCaAndTheCache)
{
	server->Export();
	// Points the cache at the test's own folder, so the lookup below does not touch the cache of
	// the person running it.
	setenv("XDG_CACHE_HOME", cache.c_str(), 1);
	RdapSettings fromEnvironment = RdapSettings::FromEnvironment();
	EXPECT_EQ(fromEnvironment.bootstrapBase, server->BootstrapBase());
	EXPECT_EQ(fromEnvironment.caBundle, server->CaFile());
	EXPECT_EQ(fromEnvironment.cacheFolder, cache + "/Zembrik");
	EXPECT_EQ(RdapLookup(fromEnvironment).Run("AS64496", sink).failure, "");
	// Without the variable the public IANA address is the default. Only the settings are read here
	// and no lookup is run, so the test does not contact it.
	unsetenv("ZEMBRIK_RDAP_BOOTSTRAP");
	EXPECT_EQ(RdapSettings::FromEnvironment().bootstrapBase, "https://data.iana.org/rdap/");
}
