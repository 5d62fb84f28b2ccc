// One WHOIS exchange (RFC 3912): connect to the server's port, send the query and
// CR LF, and pass the reply on until the server closes the connection. Runs on the
// calling thread and blocks it. The server's name may resolve to several addresses (of
// either family): each is tried in the resolver's order, with the connect time-out each,
// until one connects. Lookups on several threads at once are safe.
#pragma once

#include <SupportDefs.h>

#include <chrono>
#include <functional>
#include <string>

#include "LookupSink.h"

struct WhoisTimeouts {
	// For the connection to each address to be made, and for the request to be handed
	// over.
	std::chrono::milliseconds connect{std::chrono::seconds(10)};
	// For each chunk of the reply.
	std::chrono::milliseconds reply{std::chrono::seconds(30)};
};

class WhoisLookup {
public:
	enum class End {
		Ended,  // the server closed the connection, or the lookup was stopped
		Stalled,  // the server stopped answering
		CutOff,  // the connection failed mid-reply
		NotSent,  // the request could not be handed over
		Failed,  // a step before the request failed (the sink was told)
	};

	// Read once, when the connection is made.
	using Query = std::function<std::string()>;

	End Run(const std::string& server, const Query& query, const LookupSink& sink) const;

	uint16 port = 43;
	WhoisTimeouts timeouts;

private:
	// Sends the query on the connected socket, passes the reply on and closes it.
	End Exchange(int socket, const Query& query, const LookupSink& sink) const;
};
