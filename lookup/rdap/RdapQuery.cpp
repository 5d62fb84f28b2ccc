#include "RdapQuery.h"

#include <arpa/inet.h>
#include <idn2.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace {

std::string Trimmed(const std::string& text)
{
	const char* space = " \t\r\n";
	size_t first = text.find_first_not_of(space);
	if (first == std::string::npos)
		return "";
	return text.substr(first, text.find_last_not_of(space) - first + 1);
}

std::string Lower(std::string text)
{
	for (char& c : text)
		c = char(std::tolower(static_cast<unsigned char>(c)));
	return text;
}

bool AllDigits(const std::string& text)
{
	// Ten digits are enough for 4294967295, the largest 32-bit number, and far too few to overflow
	// strtoull.
	return !text.empty() && text.size() <= 10
		&& std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "AS15169", "as15169" or "15169", within 32 bits.
bool AsNumber(const std::string& text, std::string& digits)
{
	// "AS" with nothing after it keeps its letters, fails the digit test and ends up as a handle.
	digits =
		text.size() > 2 && (text[0] == 'A' || text[0] == 'a') && (text[1] == 'S' || text[1] == 's')
		? text.substr(2)
		: text;
	return AllDigits(digits) && std::strtoull(digits.c_str(), nullptr, 10) <= 0xFFFFFFFFull;
}

// An address, or an address and a prefix length: "192.0.2.1", "2001:db8::/32".
bool Address(const std::string& text, std::string& address, std::string& length)
{
	size_t slash = text.find('/');
	address = text.substr(0, slash);
	length = slash == std::string::npos ? "" : text.substr(slash + 1);
	unsigned char bytes[16];
	int maximum = 0;
	if (inet_pton(AF_INET, address.c_str(), bytes) == 1)
		maximum = 32;
	else if (inet_pton(AF_INET6, address.c_str(), bytes) == 1)
		maximum = 128;
	else
		return false;
	if (slash == std::string::npos)
		return true;
	return AllDigits(length) && length.size() <= 3 && std::atoi(length.c_str()) <= maximum;
}

bool Ascii(const std::string& text)
{
	// Where char is signed, bytes from 0x80 up are negative and would pass as ASCII without the
	// cast.
	return std::all_of(text.begin(), text.end(),
		[](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool LdhName(const std::string& name)
{
	return std::all_of(name.begin(), name.end(), [](char c) {
		return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_';
	});
}

// A name with a dot and no space is a domain; one that is not ASCII goes in its A-label
// form, as libidn2 makes it.
bool DomainName(const std::string& text, std::string& aLabel, std::string& error)
{
	std::string name = text;
	// The root's dot is dropped, so "example.com." and "example.com" give the same key. "com." has
	// no dot left and is not taken as a domain.
	if (!name.empty() && name.back() == '.')
		name.pop_back();
	if (name.find('.') == std::string::npos || name.find_first_of(" \t/") != std::string::npos
		|| name.front() == '.')
		return false;
	if (Ascii(name)) {
		if (!LdhName(name))
			return false;
		aLabel = Lower(name);
		return true;
	}
	char* converted = nullptr;
	int result = idn2_to_ascii_8z(name.c_str(), &converted, IDN2_NONTRANSITIONAL | IDN2_NFC_INPUT);
	if (result != IDN2_OK) {
		error = std::string("Not a domain name that can be asked for: ") + idn2_strerror(result);
		// True with `error` set means the text was recognised but cannot be asked for; false would
		// send it on to be tried as a handle.
		return true;
	}
	aLabel = Lower(converted);
	idn2_free(converted);
	return true;
}

}  // namespace

std::string EncodePathSegment(const std::string& segment)
{
	static const char* hex = "0123456789ABCDEF";
	std::string encoded;
	// The unsigned type keeps c >> 4 within 0 to 15. A slash, 0x2F, becomes "%2F", so a handle
	// that contains one stays a single path segment.
	for (unsigned char c : segment) {
		if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == ':') {
			encoded += char(c);
		} else {
			encoded += '%';
			encoded += hex[c >> 4];
			encoded += hex[c & 15];
		}
	}
	return encoded;
}

RdapQuery ParseRdapQuery(const std::string& text)
{
	RdapQuery query;
	std::string typed = Trimmed(text);
	std::string digits, address, length, aLabel;
	if (typed.empty()) {
		query.error =
			"Nothing to look up: type a domain name, an address, an AS number or a handle";
	} else if (AsNumber(typed, digits)) {
		query.kind = RdapKind::Autnum;
		// Going through a number drops leading zeros: "AS0015169" gives "15169".
		query.key = std::to_string(std::strtoull(digits.c_str(), nullptr, 10));
		query.path = "autnum/" + query.key;
	} else if (Address(typed, address, length)) {
		query.kind = RdapKind::Ip;
		query.key = typed;
		query.path = "ip/" + EncodePathSegment(address);
		if (!length.empty())
			query.path += "/" + EncodePathSegment(length);
	} else if (DomainName(typed, aLabel, query.error)) {
		query.kind = RdapKind::Domain;
		query.key = aLabel;
		query.path = "domain/" + EncodePathSegment(aLabel);
	} else {
		query.kind = RdapKind::Entity;
		query.key = typed;
		query.path = "entity/" + EncodePathSegment(typed);
	}
	return query;
}
