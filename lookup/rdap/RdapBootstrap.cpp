/*
 * Picks the RDAP base URL for a parsed query out of a bootstrap document, and takes URLs apart
 * with libcurl's URL parser. FindRdapService walks the services, scores each string entry against
 * the query with MatchLength and keeps the URL of the highest score, so a narrower range or longer
 * suffix beats a wider one. ParsePrefix and Within do the address case bit by bit. A service
 * without an https URL is passed over, even if its entries would match. Nothing is kept between
 * calls.
 */
#include "RdapBootstrap.h"

#include <arpa/inet.h>
#include <curl/curl.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>

#include "JsonReply.h"

using nlohmann::ordered_json;

namespace {

// `bytes` is in network order as inet_pton writes it. IPv4 fills only the first four, so the
// families must agree before any bits are compared.
struct Prefix {
	unsigned char bytes[16] = {};
	int length = 0;
	int family = 0;
};

bool ParsePrefix(const std::string& text, Prefix& prefix)
{
	size_t slash = text.find('/');
	std::string address = text.substr(0, slash);
	if (inet_pton(AF_INET, address.c_str(), prefix.bytes) == 1)
		prefix.family = AF_INET;
	else if (inet_pton(AF_INET6, address.c_str(), prefix.bytes) == 1)
		prefix.family = AF_INET6;
	else
		return false;
	int maximum = prefix.family == AF_INET ? 32 : 128;
	// A bare address counts as a full-length prefix (32 or 128), so a single host can lie within a
	// range.
	prefix.length = slash == std::string::npos ? maximum : std::atoi(text.c_str() + slash + 1);
	return prefix.length >= 0 && prefix.length <= maximum;
}

// True when `inner` lies within `outer`.
bool Within(const Prefix& inner, const Prefix& outer)
{
	if (inner.family != outer.family || inner.length < outer.length)
		return false;
	for (int bit = 0; bit < outer.length; bit++) {
		// Bits are taken from the top of each byte: bit 10 is in byte 1 with mask 0x80 >> 2 =
		// 0x20.
		int mask = 0x80 >> (bit % 8);
		if ((inner.bytes[bit / 8] & mask) != (outer.bytes[bit / 8] & mask))
			return false;
	}
	return true;
}

// How well one entry of a service matches, larger is better; -1 for no match.
int MatchLength(const std::string& entry, const RdapQuery& query)
{
	switch (query.kind) {
		case RdapKind::Domain: {
			std::string tld = JsonReply::Lower(entry);
			if (tld.empty())
				return 0;  // the root: every name
			// The suffix must begin at a label: the entry "uk" matches "example.uk" but not
			// "exampleuk", which has no dot in front of it.
			bool matches = query.key == tld
				|| (query.key.size() > tld.size()
					&& query.key.compare(query.key.size() - tld.size(), tld.size(), tld) == 0
					&& query.key[query.key.size() - tld.size() - 1] == '.');
			// The score is the number of labels: "co.uk" gives 2 and beats "uk" with 1. The root's
			// 0 wins only when no named entry matches.
			return matches ? int(std::count(tld.begin(), tld.end(), '.')) + 1 : -1;
		}
		case RdapKind::Ip: {
			Prefix wanted, range;
			if (!ParsePrefix(query.key, wanted) || !ParsePrefix(entry, range))
				return -1;
			return Within(wanted, range) ? range.length : -1;
		}
		case RdapKind::Autnum: {
			unsigned long long number = std::strtoull(query.key.c_str(), nullptr, 10);
			size_t dash = entry.find('-');
			unsigned long long low = std::strtoull(entry.c_str(), nullptr, 10);
			// An entry without a dash is a single number, so both ends are the same; the test
			// below includes both ends.
			unsigned long long high = dash == std::string::npos
				? low
				: std::strtoull(entry.c_str() + dash + 1, nullptr, 10);
			return number >= low && number <= high ? 0 : -1;
		}
		case RdapKind::Entity: {
			// The tag is what follows the last dash: "A-1-XYZ" is searched for as "XYZ".
			size_t dash = query.key.rfind('-');
			if (dash == std::string::npos)
				return -1;
			return JsonReply::Lower(query.key.substr(dash + 1)) == JsonReply::Lower(entry) ? 0 : -1;
		}
	}
	return -1;
}

std::string FirstHttpsUrl(const ordered_json& urls)
{
	if (!urls.is_array())
		return "";
	for (const ordered_json& url : urls) {
		if (url.is_string() && IsHttpsUrl(url.get_ref<const std::string&>())) {
			std::string base = url.get<std::string>();
			// The slash lets a caller append the query's path directly.
			return base.back() == '/' ? base : base + "/";
		}
	}
	return "";
}

}  // namespace

std::string BootstrapFileFor(const RdapQuery& query)
{
	switch (query.kind) {
		case RdapKind::Domain:
			return "dns.json";
		case RdapKind::Ip:
			return query.key.find(':') != std::string::npos ? "ipv6.json" : "ipv4.json";
		case RdapKind::Autnum:
			return "asn.json";
		case RdapKind::Entity:
			return "object-tags.json";
	}
	return "";
}

BootstrapMatch FindRdapService(const std::string& bootstrapJson, const RdapQuery& query)
{
	BootstrapMatch match;
	JsonReply parsed = JsonReply::Parse(bootstrapJson);
	const ordered_json* services = parsed.Member(parsed.root, "services");
	if (!parsed.error.empty() || services == nullptr || !services->is_array()) {
		match.error = "The bootstrap file is not one: "
			+ (parsed.error.empty() ? "no services" : parsed.error);
		return match;
	}
	int best = -1;
	for (const ordered_json& service : *services) {
		// [entries, urls]; an entity tag's service puts its contacts first.
		if (!service.is_array() || service.size() < 2)
			continue;
		// Counting from the end suits both shapes: the entries are at index 0 of two elements and
		// at index 1 of three.
		const ordered_json& entries = service[service.size() - 2];
		std::string url = FirstHttpsUrl(service.back());
		if (!entries.is_array() || url.empty())
			continue;
		for (const ordered_json& entry : entries) {
			if (!entry.is_string())
				continue;
			int length = MatchLength(entry.get_ref<const std::string&>(), query);
			// -1 is also the score for no match, so an entry that does not match never gets in.
			// Among equal scores the first one found stays.
			if (length > best) {
				best = length;
				match.baseUrl = url;
			}
		}
	}
	return match;
}

bool IsHttpsUrl(const std::string& url)
{
	return url.size() > 8 && JsonReply::Lower(url.substr(0, 8)) == "https://"
		&& !UrlHost(url).empty();
}

std::string UrlHost(const std::string& url)
{
	CURLU* handle = curl_url();
	std::string host;
	char* part = nullptr;
	if (curl_url_set(handle, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK
		&& curl_url_get(handle, CURLUPART_HOST, &part, 0) == CURLUE_OK) {
		host = part;
		// libcurl allocated the string, so it is copied first and then released with curl_free.
		curl_free(part);
	}
	curl_url_cleanup(handle);
	return host;
}
