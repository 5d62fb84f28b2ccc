// Which base URL IANA's bootstrap files give for a query.
#include <gtest/gtest.h>

#include "lookup/rdap/RdapBootstrap.h"

namespace {

// The com entry lists http before https, org has http only, and uk lacks the final slash. The last
// three entries are malformed on purpose: they must be passed over without spoiling the good ones.
const char* const kDns = R"({"version": "1.0", "services": [
	[["com", "net"], ["http://rdap.verisign.invalid/com/v1/",
		"https://rdap.verisign.invalid/com/v1/"]],
	[["uk"], ["https://rdap.nominet.invalid/uk"]],
	[["co.uk"], ["https://rdap.co-uk.invalid/"]],
	[["org"], ["http://only-http.invalid/"]],
	"not a service", [["bad"]], [[1, 2], ["https://numbers.invalid/"]]
]})";

const char* const kIp = R"({"services": [
	[["192.0.0.0/8"], ["https://wide.invalid/"]],
	[["192.0.2.0/24"], ["https://narrow.invalid/"]],
	[["2001:db8::/32"], ["https://six.invalid/"]]
]})";

// Both forms of a key: a range with its two ends, and a single number.
const char* const kAsn = R"({"services": [
	[["64496-64511"], ["https://doc.invalid/"]], [["2043"], ["https://one.invalid/"]]
]})";

// Here a service has three parts, with a contact first, so the keys and URLs sit one place later
// than in the other files.
const char* const kTags = R"({"services": [
	[["contact@arin.invalid"], ["ARIN"], ["https://rdap.arin.invalid/registry/"]]
]})";

}  // namespace

TEST(RdapBootstrap, TheLongestMatchGivesItsFirstHttpsUrl)
{
	const struct {
		const char* bootstrap;
		const char* query;
		const char* base;
	} cases[] = {
		{kDns, "example.com", "https://rdap.verisign.invalid/com/v1/"},
		{kDns, "EXAMPLE.NET", "https://rdap.verisign.invalid/com/v1/"},
		{kDns, "example.uk", "https://rdap.nominet.invalid/uk/"},
		{kDns, "example.co.uk", "https://rdap.co-uk.invalid/"},
		{kDns, "example.org", ""},  // an http URL is never followed
		{kDns, "example.xcom", ""},
		{kDns, "example.invalid", ""},
		{kIp, "192.0.2.7", "https://narrow.invalid/"},
		{kIp, "192.0.2.0/25", "https://narrow.invalid/"},
		{kIp, "192.0.3.1", "https://wide.invalid/"},
		{kIp, "192.0.0.0/7", ""},
		{kIp, "2001:db8::1", "https://six.invalid/"},
		{kIp, "2001:db9::1", ""},
		{kAsn, "AS64500", "https://doc.invalid/"},
		{kAsn, "2043", "https://one.invalid/"},
		{kAsn, "2044", ""},
		{kTags, "ABC-ARIN", "https://rdap.arin.invalid/registry/"},
		{kTags, "ABC-RIPE", ""},
		{kTags, "NOTAG", ""},
	};
	for (const auto& c : cases) {
		RdapQuery query = ParseRdapQuery(c.query);
		BootstrapMatch match = FindRdapService(c.bootstrap, query);
		// Finding no service is not an error: then only the base URL is empty.
		EXPECT_EQ(match.error, "") << c.query;
		EXPECT_EQ(match.baseUrl, c.base) << c.query;
	}
}

TEST(RdapBootstrap, AFileThatIsNoBootstrapSaysSo)
{
	// Empty text, text that is not JSON, JSON of the wrong top-level type, and "services" that is
	// not an array: each must set the error, unlike a valid file without a match.
	for (const char* text : {"", "<html>", "[]", "{\"services\": 3}", "{\"services\": {}}"}) {
		BootstrapMatch match = FindRdapService(text, ParseRdapQuery("example.com"));
		EXPECT_NE(match.error, "") << text;
		EXPECT_EQ(match.baseUrl, "") << text;
	}
}

TEST(RdapBootstrap, EachKindHasItsFile)
{
	// The form of the query alone picks the file: AS and digits mean a number, a tag after a
	// hyphen means a handle.
	EXPECT_EQ(BootstrapFileFor(ParseRdapQuery("example.com")), "dns.json");
	EXPECT_EQ(BootstrapFileFor(ParseRdapQuery("192.0.2.1")), "ipv4.json");
	EXPECT_EQ(BootstrapFileFor(ParseRdapQuery("2001:db8::1")), "ipv6.json");
	EXPECT_EQ(BootstrapFileFor(ParseRdapQuery("AS1")), "asn.json");
	EXPECT_EQ(BootstrapFileFor(ParseRdapQuery("X-ARIN")), "object-tags.json");
}

TEST(RdapBootstrap, OnlyHttpsUrlsWithAHostCount)
{
	EXPECT_TRUE(IsHttpsUrl("https://rdap.example/"));
	// The scheme is compared without regard to case, and a path is not needed.
	EXPECT_TRUE(IsHttpsUrl("HTTPS://rdap.example"));
	EXPECT_FALSE(IsHttpsUrl("http://rdap.example/"));
	EXPECT_FALSE(IsHttpsUrl("https://"));
	EXPECT_FALSE(IsHttpsUrl("file:///etc/passwd"));
	// The port is not part of the host.
	EXPECT_EQ(UrlHost("https://rdap.example:8443/x"), "rdap.example");
}
