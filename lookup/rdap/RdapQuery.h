// What an RDAP query asks for, decided from the text a person typed (RFC 9082): a
// domain name, an address or prefix, an AS number, or else an entity's handle.
// Plain code: no network, safe from any thread.
#pragma once

#include <string>

enum class RdapKind { Domain, Ip, Autnum, Entity };

struct RdapQuery {
	RdapKind kind = RdapKind::Entity;
	// What the bootstrap is searched with: a domain's A-label form in lower case, the
	// address or prefix as typed, the AS number's digits, the handle.
	std::string key;
	// The path behind the server's base URL, its segments percent-encoded:
	// "domain/xn--bcher-kva.example", "ip/192.0.2.0/24", "autnum/15169".
	std::string path;
	// Set when the text cannot be asked for at all (an empty query, a name libidn2
	// refuses); says why, for the person.
	std::string error;
};

RdapQuery ParseRdapQuery(const std::string& text);

// Percent-encodes every byte of `segment` but the unreserved characters and ':'.
std::string EncodePathSegment(const std::string& segment);
