// A reply's pointer to the next server to ask, and where the reply names it.
// Plain code over the reply's bytes; safe to use from any thread.
#pragma once

#include <SupportDefs.h>

#include <optional>
#include <string>
#include <string_view>

struct Referral {
	enum class Protocol { Whois };

	Protocol protocol = Protocol::Whois;
	// What to ask next: a host name or address literal for WHOIS.
	std::string target;
	uint16 port = 43;
	// The bytes of the reply that name the target (for the view's link).
	size_t offset = 0;
	size_t length = 0;

	// Two referrals name the same server, whatever the case of the name.
	bool SameServer(const Referral& other) const;
	// "host", or "host:port" off the usual port.
	std::string Name() const;
};

// The referral the reply holds, if any: the last ARIN "ReferralServer: whois://host[:port]"
// (rwhois:// is not followed), else the first IANA "refer:" or "whois:" or registry
// "Registrar WHOIS Server:" that names a plausible host.
std::optional<Referral> FindReferral(std::string_view reply);
