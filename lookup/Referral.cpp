// Reading referrals out of a reply, line by line.
#include "Referral.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace {

constexpr size_t kLongestHostName = 253;

bool IsBlank(char c)
{
	// The carriage return counts as blank so that lines ending in CRLF are trimmed too.
	return c == ' ' || c == '\t' || c == '\r';
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b)
{
	return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
		// The casts matter for bytes above 127, as tolower is undefined for negative values other
		// than EOF.
		return std::tolower(static_cast<unsigned char>(x))
			== std::tolower(static_cast<unsigned char>(y));
	});
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix)
{
	return text.size() >= prefix.size()
		&& EqualsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

// Letters, digits, dots and hyphens, with a letter or digit at each end; or an IPv6
// literal (hex digits and colons). Nothing a person would not call a server's name.
bool IsPlausibleHost(std::string_view host)
{
	if (host.empty() || host.size() > kLongestHostName)
		return false;
	// Any colon selects the IPv6 rules, so "example.com:43" fails at its "x". Dots stay allowed
	// for forms such as ::ffff:192.0.2.1.
	bool colons = host.find(':') != std::string_view::npos;
	for (char c : host) {
		unsigned char u = static_cast<unsigned char>(c);
		bool ok = colons ? (std::isxdigit(u) || c == ':' || c == '.')
						 : (std::isalnum(u) || c == '.' || c == '-');
		if (!ok)
			return false;
	}
	return colons
		|| (std::isalnum(static_cast<unsigned char>(host.front()))
			&& std::isalnum(static_cast<unsigned char>(host.back())));
}

// The text is a view into the reply, so the reply must outlive it.
struct Line {
	std::string_view text;
	size_t offset;  // of the line in the reply
};

// The value after "key:" on the line, trimmed, with its offset in the reply.
std::optional<Line> ValueOf(const Line& line, std::string_view key)
{
	// For "refer:  a.example\r" at offset 40, the value starts at 8 and ends at 17, giving
	// "a.example" at offset 48. A key with nothing after it gives an empty value, not nullopt.
	std::string_view text = line.text;
	size_t start = 0;
	while (start < text.size() && IsBlank(text[start]))
		start++;
	if (!StartsWithIgnoringCase(text.substr(start), key))
		return std::nullopt;
	start += key.size();
	while (start < text.size() && IsBlank(text[start]))
		start++;
	size_t end = text.size();
	while (end > start && IsBlank(text[end - 1]))
		end--;
	return Line{text.substr(start, end - start), line.offset + start};
}

std::optional<Referral> HostReferral(const Line& value)
{
	if (!IsPlausibleHost(value.text))
		return std::nullopt;
	Referral referral;
	referral.target = std::string(value.text);
	referral.offset = value.offset;
	referral.length = value.text.size();
	return referral;
}

// "whois://host[:port][/]"; anything else (rwhois://, a bare name) is not followed.
std::optional<Referral> WhoisUrlReferral(const Line& value)
{
	constexpr std::string_view kScheme = "whois://";
	if (!StartsWithIgnoringCase(value.text, kScheme))
		return std::nullopt;
	std::string_view rest = value.text.substr(kScheme.size());
	if (!rest.empty() && rest.back() == '/')
		rest.remove_suffix(1);
	std::string_view host = rest;
	uint16 port = 43;
	size_t colon = rest.rfind(':');
	// Only a lone colon separates a port: "a.example:4343" splits, while an IPv6 literal with
	// several colons stays whole and keeps port 43.
	if (colon != std::string_view::npos && rest.find(':') == colon) {
		std::string digits(rest.substr(colon + 1));
		char* end = nullptr;
		long number = std::strtol(digits.c_str(), &end, 10);
		// Refuses an empty port, trailing characters such as "43x", and numbers outside 1 to
		// 65535.
		if (digits.empty() || *end != '\0' || number < 1 || number > 65535)
			return std::nullopt;
		port = uint16(number);
		host = rest.substr(0, colon);
	}
	// The offset skips the 8 characters of the scheme, so the link covers the host alone.
	std::optional<Referral> referral = HostReferral({host, value.offset + kScheme.size()});
	if (referral)
		referral->port = port;
	return referral;
}

}  // namespace

bool Referral::SameServer(const Referral& other) const
{
	// Where each reply names the server is left out of the comparison.
	return protocol == other.protocol && port == other.port
		&& EqualsIgnoringCase(target, other.target);
}

std::string Referral::Name() const
{
	if (port == 43)
		return target;
	return target + ":" + std::to_string(port);
}

std::optional<Referral> FindReferral(std::string_view reply)
{
	std::optional<Referral> arin, other;
	for (size_t start = 0; start < reply.size();) {
		// A last line without a line feed ends at the reply's size; `start` then passes the size
		// and the loop stops.
		size_t end = std::min(reply.find('\n', start), reply.size());
		Line line{reply.substr(start, end - start), start};
		start = end + 1;
		if (auto value = ValueOf(line, "ReferralServer:")) {
			// A URL that cannot be followed leaves an earlier usable one in place.
			if (auto referral = WhoisUrlReferral(*value))
				arin = referral;
			continue;
		}
		// Scanning goes on after the first host is found, because a later ReferralServer line
		// still takes precedence.
		if (other)
			continue;
		for (std::string_view key : {"refer:", "whois:", "Registrar WHOIS Server:"}) {
			if (auto value = ValueOf(line, key)) {
				// An implausible or empty host leaves `other` unset, so a later line can still
				// supply it.
				other = HostReferral(*value);
				break;
			}
		}
	}
	return arin ? arin : other;
}
