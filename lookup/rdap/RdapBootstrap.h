// IANA's bootstrap files (RFC 9224; RFC 8521 for entity handles): which file serves a
// query, and which base URL in it answers for the query. Plain code: no network.
#pragma once

#include <string>

#include "RdapQuery.h"

// "dns.json", "ipv4.json", "ipv6.json", "asn.json" or "object-tags.json".
std::string BootstrapFileFor(const RdapQuery& query);

struct BootstrapMatch {
	std::string baseUrl;  // ends in '/'; empty when no service covers the query
	std::string error;  // the file is not a bootstrap file (empty otherwise)
};

// The first https URL of the service with the longest match for the query: the most
// labels of a domain, the longest prefix of an address, the AS range, the handle's tag.
BootstrapMatch FindRdapService(const std::string& bootstrapJson, const RdapQuery& query);

// True for an absolute https URL with a host.
bool IsHttpsUrl(const std::string& url);
// The host of an absolute URL ("rdap.verisign.com"), "" when it has none.
std::string UrlHost(const std::string& url);
