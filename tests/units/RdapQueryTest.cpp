// What kind of object a typed query asks for, and the path it is asked at.
#include <gtest/gtest.h>

#include "lookup/rdap/RdapQuery.h"

namespace {

// Gives the enumerator as text, so that a failed comparison prints "ip" against "domain" instead
// of two numbers. A value outside the four falls through to "?", which no row expects.
const char* KindName(RdapKind kind)
{
	switch (kind) {
		case RdapKind::Domain:
			return "domain";
		case RdapKind::Ip:
			return "ip";
		case RdapKind::Autnum:
			return "autnum";
		case RdapKind::Entity:
			return "entity";
	}
	return "?";
}

}  // namespace

TEST(RdapQuery, TheTextDecidesTheKindAndThePath)
{
	// Two limits have a row on either side: 4294967295 is 2^32 - 1 and still an autnum, one more
	// is an entity; /24 is a valid IPv4 prefix, while /33 exceeds 32 bits and becomes an entity
	// whose slash is escaped as %2F.
	const struct {
		const char* typed;
		const char* kind;
		const char* path;
	} cases[] = {
		{"example.com", "domain", "domain/example.com"},
		{"  Example.COM. ", "domain", "domain/example.com"},
		{"b\xC3\xBC"
		 "cher.example",
			"domain", "domain/xn--bcher-kva.example"},
		{"\xE4\xBE\x8B\xE3\x81\x88.\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88", "domain",
			"domain/xn--r8jz45g.xn--zckzah"},
		{"192.0.2.1", "ip", "ip/192.0.2.1"},
		{"192.0.2.0/24", "ip", "ip/192.0.2.0/24"},
		{"2001:db8::1", "ip", "ip/2001:db8::1"},
		{"2001:db8::/32", "ip", "ip/2001:db8::/32"},
		{"AS15169", "autnum", "autnum/15169"},
		{"as15169", "autnum", "autnum/15169"},
		{"15169", "autnum", "autnum/15169"},
		{"4294967295", "autnum", "autnum/4294967295"},
		{"4294967296", "entity", "entity/4294967296"},
		{"192.0.2.0/33", "entity", "entity/192.0.2.0%2F33"},
		{"ABC123-ARIN", "entity", "entity/ABC123-ARIN"},
		{"a b/c?d#e%", "entity", "entity/a%20b%2Fc%3Fd%23e%25"},
		{"../../etc", "entity", "entity/..%2F..%2Fetc"},
	};
	for (const auto& c : cases) {
		RdapQuery query = ParseRdapQuery(c.typed);
		EXPECT_EQ(query.error, "") << c.typed;
		EXPECT_STREQ(KindName(query.kind), c.kind) << c.typed;
		EXPECT_EQ(query.path, c.path) << c.typed;
	}
}

TEST(RdapQuery, TextThatCannotBeAskedForSaysWhy)
{
	// The last text puts a raw two-byte character in a label that already carries the xn-- prefix,
	// so it is no valid encoded name.
	for (const char* typed : {"", "   ", "xn--a\xC3\xBC.example"}) {
		RdapQuery query = ParseRdapQuery(typed);
		EXPECT_NE(query.error, "") << '"' << typed << '"';
	}
}
