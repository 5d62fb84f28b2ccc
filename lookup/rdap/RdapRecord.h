// An RDAP reply (RFC 9083) written out as a person reads a WHOIS record: one field a
// line, labels in a column of their own, for a fixed-pitch view. Plain code; any shape
// of JSON gives text, never an exception.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

// True when the value is an RDAP object or an RDAP error reply.
bool IsRdapReply(const nlohmann::ordered_json& root);

// The whole record; an error reply gives its code, title and description.
std::string RenderRdapRecord(const nlohmann::ordered_json& root);

// The registrar's own RDAP server for this object: the first top-level link with rel
// "related", type "application/rdap+json" and an https href; "" when there is none.
std::string FindRelatedLink(const nlohmann::ordered_json& root);
