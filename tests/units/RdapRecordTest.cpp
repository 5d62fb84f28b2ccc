// RDAP replies written out as records: the fields a person looks for, the registrar's
// link, and replies of any shape giving a clear result.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "lookup/rdap/JsonReply.h"
#include "lookup/rdap/RdapRecord.h"

namespace {

// A file that cannot be opened yields an empty string here, not an error. It shows one step later,
// as Rendered() expects the text to parse and empty text does not.
std::string Fixture(const std::string& name)
{
	std::ifstream file(std::string(RDAP_REPLIES_DIR) + "/" + name);
	std::stringstream text;
	text << file.rdbuf();
	return text.str();
}

std::string Rendered(const std::string& json)
{
	JsonReply reply = JsonReply::Parse(json);
	// EXPECT and not ASSERT, because ASSERT returns without a value and does not compile in a
	// function that returns a string.
	EXPECT_EQ(reply.error, "");
	return RenderRdapRecord(reply.root);
}

// The lines of `text` that hold `part`.
bool HasLine(const std::string& text, const std::string& label, const std::string& value)
{
	std::istringstream lines(text);
	for (std::string line; std::getline(lines, line);) {
		size_t at = line.find(label);
		// The value is looked for only behind the label. An empty label is found at position 0 and
		// an empty value right behind the label, so a row may leave either blank.
		if (at != std::string::npos && line.find(value, at + label.size()) != std::string::npos)
			return true;
	}
	return false;
}

}  // namespace

TEST(RdapRecord, EachObjectShowsTheFieldsAPersonLooksFor)
{
	const struct {
		const char* fixture;
		// Each pair is looked up on its own, so the order of the lines is not checked. A blank
		// label accepts the value on any line, as for the second status of the domain.
		std::vector<std::pair<std::string, std::string>> lines;  // label, value
	} cases[] = {
		{"domain.json",
			{{"Domain Name:", "EXAMPLE.ZEMBRIKTEST"},
				{"Handle:", "2336799_DOMAIN_ZEMBRIKTEST-VRSN"},
				{"Status:", "client delete prohibited"}, {"", "client transfer prohibited"},
				{"Registration:", "1995-08-14T04:00:00Z"}, {"Expiration:", "2027-08-13T04:00:00Z"},
				{"Last changed:", "2026-08-14T07:01:44Z"}, {"Registrar:", "376"},
				{"Name:", "Example Registrar, Inc."}, {"IANA Registrar ID:", "376"}, {"Abuse:", ""},
				{"E-mail:", "abuse@registrar.zembriktest"}, {"Phone (voice):", "tel:+1.7035555555"},
				{"Name Server:", "A.IANA-SERVERS.NET"}, {"Name Server:", "B.IANA-SERVERS.NET"},
				{"DNSSEC:", "signed delegation"}, {"DS Record:", "370 13 2 BE7435"},
				{"Redacted:", "Registrant Name (removal: Server policy)"}, {"Terms of Use", ""},
				{"Service subject to Terms of Use.", ""}, {"Link:", "https://icann.org/epp"}}},
		{"ip.json",
			{{"Network:", "TEST-NET-1"}, {"Handle:", "NET-192-0-2-0-1"},
				{"Range:", "192.0.2.0 - 192.0.2.255"}, {"Country:", "ZZ"}, {"Registrant:", "IANA"},
				{"Name:", "Internet Assigned Numbers Authority"}, {"Documentation", ""}}},
		{"autnum.json",
			{{"AS Name:", "DOC-AS"}, {"Range:", "AS64496 - AS64511"},
				{"Registration:", "2008-03-01T00:00:00Z"}}},
		{"entity.json",
			{{"Technical:", "ZT-1-ZT"}, {"Name:", "Joe User"}, {"Organisation (work):", "Example"},
				{"E-mail (work):", "joe.user@zembrik.invalid"},
				{"Phone (work, voice):", "tel:+1-555-555-1234;ext=102"}}},
		{"error-404.json", {{"Error:", "404 Not Found"}, {"The object does not exist.", ""}}},
	};
	for (const auto& c : cases) {
		std::string text = Rendered(Fixture(c.fixture));
		for (const auto& [label, value] : c.lines)
			EXPECT_TRUE(HasLine(text, label, value))
				<< c.fixture << ": no line \"" << label << " " << value << "\" in\n"
				<< text;
	}
}

TEST(RdapRecord, ValuesLineUpInOneColumn)
{
	std::string text = Rendered(Fixture("domain.json"));
	// Measured from the start of a label to the start of its value. "Domain Name:" has 12
	// characters and "Registration:" 13, so one space after each label would give 13 and 14 and
	// fail.
	size_t column = text.find("EXAMPLE.ZEMBRIKTEST") - text.find("Domain Name:");
	EXPECT_EQ(text.find("1995-08-14") - text.find("Registration:"), column);
}

TEST(RdapRecord, TheRegistrarsLinkIsTheRelatedRdapLink)
{
	// The rel and type match in any case, but the address has to be https: the same link with http
	// gives an empty result, as do a missing href and a value that is no array.
	const struct {
		const char* links;
		const char* related;
	} cases[] = {
		{R"([{"rel": "related", "type": "application/rdap+json",
			"href": "https://r.example/d/x"}])",
			"https://r.example/d/x"},
		{R"([{"rel": "self", "type": "application/rdap+json", "href": "https://self.example/"},
			{"rel": "Related", "type": "application/RDAP+json", "href": "https://r.example/"}])",
			"https://r.example/"},
		{R"([{"rel": "related", "type": "text/html", "href": "https://r.example/"}])", ""},
		{R"([{"rel": "related", "type": "application/rdap+json", "href": "http://r.example/"}])",
			""},
		{R"([{"rel": "related", "type": "application/rdap+json"}])", ""},
		{R"("not an array")", ""},
		{R"([1, null, [], {"rel": 5}])", ""},
	};
	for (const auto& c : cases) {
		JsonReply reply = JsonReply::Parse(std::string("{\"links\": ") + c.links + "}");
		EXPECT_EQ(FindRelatedLink(reply.root), c.related) << c.links;
	}
}

TEST(RdapRecord, RepliesOfAnyShapeGiveAClearResult)
{
	// The first row is balanced, so it is refused for its depth of 100000 alone, the third for
	// bytes that are not UTF-8. An object counts as an RDAP reply even when objectClassName is the
	// number 7, but an array holding that word does not.
	const struct {
		std::string json;
		bool parses;
		bool rdap;
	} cases[] = {
		{std::string(100000, '[') + std::string(100000, ']'), false, false},
		{std::string(1000, '{'), false, false},
		{"{\"objectClassName\": \"domain\", \"ldhName\": \"a\xff\xfe.example\"}", false, false},
		{R"({"objectClassName": "entity", "vcardArray": "not an array"})", true, true},
		{R"({"objectClassName": "entity",
			"vcardArray": ["vcard", [1, [2], ["fn"], ["fn", 3, 4, {}]]]})",
			true, true},
		{R"({"objectClassName": 7, "entities": {}, "events": [1], "status": [[], {}],
			"nameservers": "x", "secureDNS": [], "notices": [null, {"description": 5}]})",
			true, true},
		{R"({"objectClassName": "domain",
			"entities": [{"entities": [{"entities": [{"roles": 3}]}]}]})",
			true, true},
		{R"(["objectClassName"])", true, false},
		{R"("just a string")", true, false},
		{"", false, false},
	};
	for (const auto& c : cases) {
		JsonReply reply = JsonReply::Parse(c.json);
		EXPECT_EQ(reply.error.empty(), c.parses) << c.json.substr(0, 80);
		EXPECT_EQ(IsRdapReply(reply.root), c.rdap) << c.json.substr(0, 80);
		// These three run for each row, also after a failed parse, and pass by returning at all.
		RenderRdapRecord(reply.root);
		FindRelatedLink(reply.root);
		JsonReply::Pretty(reply.root);
	}
}

TEST(RdapRecord, TheRawReplyKeepsTheKeysInTheirOrder)
{
	// Both levels are out of alphabetical order, so a parser that sorted its keys would fail here.
	JsonReply reply = JsonReply::Parse(R"({"zeta": 1, "alpha": {"b": 2, "a": [3]}})");
	EXPECT_EQ(JsonReply::Pretty(reply.root),
		"{\n  \"zeta\": 1,\n  \"alpha\": {\n    \"b\": 2,\n    \"a\": [\n      3\n    ]\n  }\n}\n");
}

TEST(RdapRecord, AFiftyMebibyteReplyIsRendered)
{
	std::string json = R"({"objectClassName": "domain", "ldhName": "big.example", "remarks": [)";
	std::string remark = R"({"title": "T", "description": [")" + std::string(1000, 'x') + "\"]},";
	// One remark is 1036 bytes, so about 50,600 of them reach the 52,428,800 bytes.
	while (json.size() < (size_t(50) << 20))
		json += remark;
	// The text ends in the comma behind the last remark; overwriting it closes the array without a
	// trailing comma, which JSON does not allow.
	json.back() = ']';
	json += "}";
	std::string text = Rendered(json);
	EXPECT_NE(text.find("big.example"), std::string::npos);
	// The x characters alone come to about 48 MiB, so a result under 40 means that descriptions
	// were dropped or cut.
	EXPECT_GT(text.size(), size_t(40) << 20);
}
