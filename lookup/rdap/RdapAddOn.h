// The RDAP client as an add-on: libcurl, its TLS and the JSON and IDNA libraries are
// loaded on the first RDAP lookup, not at every start. The add-on's one symbol gives
// this table.
#pragma once

#include <string>

#include "RdapLookup.h"

struct RdapAddOn {
	// `url` empty: looks up `query` at the server the bootstrap names; else asks `url`.
	RdapResult (*run)(const std::string& query, const std::string& url, const LookupSink& sink);
	std::string (*rawReplyText)(const std::string& body);
	std::string (*urlHost)(const std::string& url);
};

#define ZEMBRIK_RDAP_ADD_ON_FILE "libzembrik-rdap.so"
#define ZEMBRIK_RDAP_ADD_ON_ENTRY "ZembrikRdapAddOn"

extern "C" const RdapAddOn* ZembrikRdapAddOn();
