// One RDAP lookup: the query's kind, its server from IANA's bootstrap (cached for a
// day), the request, and the reply written out as a record. Runs on the calling thread
// and blocks it; the sink's `stopping` cuts it short. Status steps go to the sink as
// they happen; what the view and standard output get is the result.
#pragma once

#include <chrono>
#include <string>

#include "../LookupSink.h"

struct RdapSettings {
	std::string bootstrapBase = "https://data.iana.org/rdap/";  // ends in '/'
	std::string caBundle;  // a CA file instead of the system's, when not empty
	std::string cacheFolder;
	std::chrono::hours cacheAge{24};  // a copy younger than this is used without asking
	std::chrono::seconds longestRetryWait{10};  // a longer Retry-After is not waited out

	// ZEMBRIK_RDAP_BOOTSTRAP, CURL_CA_BUNDLE and the XDG cache folder.
	static RdapSettings FromEnvironment();
};

struct RdapResult {
	std::string view;  // the record as shown, or why there is none
	std::string body;  // the final reply's body exactly as received; "" without one
	std::string failure;  // a short line for the status view; "" after a whole reply
	std::string related;  // the registrar's RDAP URL when the reply links to one
	bool record = false;  // the body is RDAP JSON
};

class RdapLookup {
public:
	explicit RdapLookup(RdapSettings settings) : fSettings(std::move(settings)) {}

	// Looks up what the person typed at the server the bootstrap names for it.
	RdapResult Run(const std::string& query, const LookupSink& sink) const;
	// Asks an RDAP URL itself, as a referral gives it.
	RdapResult RunUrl(const std::string& url, const LookupSink& sink) const;

private:
	struct Server {
		std::string baseUrl, note, error;
	};
	Server FindServer(const struct RdapQuery& query, const LookupSink& sink) const;
	std::string Bootstrap(const std::string& file, const LookupSink& sink, std::string& note,
		std::string& error) const;

	RdapSettings fSettings;
};

// "No RDAP reply" and the like as the view shows them: an error line, then the reply raw.
std::string RawReplyText(const std::string& body);
