// Finding the next server to ask in replies of real registries and in shapes they use.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "lookup/Referral.h"

namespace {

std::string ReplyFile(const std::string& name)
{
	// Binary mode keeps CR LF as sent, because the offsets checked below count bytes.
	std::ifstream file(std::string(WHOIS_REPLIES_DIR) + "/" + name, std::ios::binary);
	std::ostringstream bytes;
	bytes << file.rdbuf();
	return bytes.str();
}

struct FileCase {
	const char* file;
	const char* target;  // "" for none
};

class ReferralInRealReply : public testing::TestWithParam<FileCase> {};

TEST_P(ReferralInRealReply, NamesTheNextServer)
{
	const FileCase& c = GetParam();
	std::string reply = ReplyFile(c.file);
	// Without this a missing file would read as an empty reply, offer no referral, and pass each
	// row whose target is "".
	ASSERT_FALSE(reply.empty()) << c.file;
	std::optional<Referral> referral = FindReferral(reply);
	if (*c.target == '\0') {
		// The text after << is evaluated only when the expectation fails, which is when there is a
		// referral to read the target from.
		EXPECT_FALSE(referral) << c.file << " offered " << referral->target;
		return;
	}
	ASSERT_TRUE(referral) << c.file;
	EXPECT_EQ(referral->target, c.target) << c.file;
	EXPECT_EQ(referral->port, 43) << c.file;
	// The link covers exactly the name in the reply.
	EXPECT_EQ(reply.substr(referral->offset, referral->length), c.target) << c.file;
}

INSTANTIATE_TEST_SUITE_P(Registries, ReferralInRealReply,
	testing::Values(FileCase{"iana-com.txt", "whois.verisign-grs.com"},
		FileCase{"iana-ip.txt", "whois.apnic.net"},
		FileCase{"verisign-google.com.txt", "whois.markmonitor.com"},
		// Only an rwhois server: shown, not followed.
		FileCase{"arin-ip.txt", ""}, FileCase{"ripe-ip.txt", ""}, FileCase{"denic.txt", ""},
		FileCase{"jprs.txt", ""}, FileCase{"radb-long.txt", ""}));

struct ShapeCase {
	const char* name;
	const char* reply;
	const char* target;  // "" for none
	// Not looked at when target is "".
	uint16 port;
};

// Rows with two keys settle precedence: refer wins over whois, ReferralServer wins over whois even
// when it comes second, and of several ReferralServer lines the last counts. A key without a value
// is passed over. A bad port drops the referral instead of falling back to 43.
const ShapeCase kShapes[] = {
	{"IANA refer", "domain: COM\nrefer:        whois.verisign-grs.com\n", "whois.verisign-grs.com",
		43},
	{"CR LF line ends", "refer: whois.nic.fi\r\nstatus: ACTIVE\r\n", "whois.nic.fi", 43},
	{"key in another case", "   registrar whois server: WHOIS.Example.NET\n", "WHOIS.Example.NET",
		43},
	{"refer before whois", "refer: a.example\nwhois: b.example\n", "a.example", 43},
	{"empty registrar server", "Registrar WHOIS Server: \nrefer: next.example\n", "next.example",
		43},
	{"ARIN whois URL", "ReferralServer:  whois://whois.ripe.net\n", "whois.ripe.net", 43},
	{"ARIN URL with port and slash", "ReferralServer: whois://whois.example.net:4343/\n",
		"whois.example.net", 4343},
	{"ARIN last of several",
		"ReferralServer: whois://first.example\nReferralServer: whois://last.example\n",
		"last.example", 43},
	{"ARIN before any other key", "whois: iana.example\nReferralServer: whois://arin.example\n",
		"arin.example", 43},
	{"ARIN rwhois not followed", "ReferralServer: rwhois://rwhois.example.net:4321\n", "", 43},
	{"ARIN port out of range", "ReferralServer: whois://a.example:70000\n", "", 43},
	{"ARIN port not a number", "ReferralServer: whois://a.example:4x\n", "", 43},
	{"IPv6 literal", "refer: 2001:db8::43\n", "2001:db8::43", 43},
	{"name with a space", "refer: not a host\n", "", 43},
	{"name with a slash", "refer: ../../etc\n", "", 43},
	{"name with a shell character", "refer: a.example;rm\n", "", 43},
	{"key inside a remark", "% see refer: a.example\n", "", 43},
	{"no newline at the end", "whois: tail.example", "tail.example", 43},
	{"nothing", "", "", 43},
};

TEST(ReferralShapes, EachShapeGivesItsTarget)
{
	for (const ShapeCase& c : kShapes) {
		std::optional<Referral> referral = FindReferral(c.reply);
		if (*c.target == '\0') {
			EXPECT_FALSE(referral) << c.name << ": offered " << referral->target;
			continue;
		}
		// ASSERT leaves the whole test, so shapes after a missing referral are not tried; it also
		// keeps the lines below from reading an empty optional.
		ASSERT_TRUE(referral) << c.name;
		EXPECT_EQ(referral->target, c.target) << c.name;
		EXPECT_EQ(referral->port, c.port) << c.name;
		EXPECT_EQ(std::string(c.reply).substr(referral->offset, referral->length), c.target)
			<< c.name;
	}
}

TEST(ReferralShapes, SameServerIgnoresCaseButNotPort)
{
	Referral a, b;
	a.target = "whois.Example.net";
	b.target = "WHOIS.example.NET";
	EXPECT_TRUE(a.SameServer(b));
	// Only b's port changes, so the same pair of names now counts as two servers. Name() writes
	// the port out for b but not for a, which keeps its default.
	b.port = 4343;
	EXPECT_FALSE(a.SameServer(b));
	EXPECT_EQ(b.Name(), "WHOIS.example.NET:4343");
	EXPECT_EQ(a.Name(), "whois.Example.net");
}

}  // namespace
