/*
 * Writes a parsed RDAP reply as aligned plain text, and finds the link to a related record in it.
 * RenderRdapRecord chooses the sections by `objectClassName` and `errorCode`; the section
 * functions append to one shared Writer, so the order of the calls is the order of the output.
 * Entities can contain entities, so Entity and Entities call each other, one indent deeper each
 * time. A missing array reads as an empty one and an empty value normally prints no line, so a
 * partial reply still gives a record.
 */
#include "RdapRecord.h"

#include <cctype>
#include <vector>

#include "JsonReply.h"

using nlohmann::ordered_json;

namespace {

// The column where values begin, counted from the start of the line with the indent included.
constexpr size_t kLabelWidth = 16;

// Gathers the record in `fText`. One call of Field or Line adds at most one line, and that line
// ends in a line break, which Gap relies on.
class Writer {
public:
	// "Label:" padded to the column, then the value; further lines of it indented.
	void Field(const std::string& label, const std::string& value, int indent = 0,
		bool evenEmpty = false)
	{
		if (value.empty() && !evenEmpty)
			return;
		std::string head =
			std::string(size_t(indent) * 2, ' ') + label + (label.empty() ? "" : ":");
		// "Handle:" is 7 characters and is padded to 16. A head of 20 grows to 21, so a long label
		// pushes its value to the right but is still parted from it by a space.
		head.resize(std::max(head.size() + 1, kLabelWidth), ' ');
		fText += head + OneLine(value) + "\n";
	}
	void Line(const std::string& text, int indent = 0)
	{
		fText += std::string(size_t(indent) * 2, ' ') + OneLine(text) + "\n";
	}
	void Gap()
	{
		// A blank line is added only after some text that does not already end in one, so sections
		// that print nothing leave no double gaps and the record does not start with one.
		if (fText.size() >= 2 && fText.compare(fText.size() - 2, 2, "\n\n") != 0)
			fText += "\n";
	}
	const std::string& Text() const { return fText; }

private:
	// Line breaks inside a value would break the columns.
	static std::string OneLine(std::string text)
	{
		for (char& c : text) {
			if (c == '\n' || c == '\r')
				c = ' ';
		}
		return text;
	}

	std::string fText;
};

std::string Capitalised(std::string text)
{
	if (!text.empty())
		text[0] = char(std::toupper(static_cast<unsigned char>(text[0])));
	return text;
}

const ordered_json& Empty()
{
	// Static, because Array hands out a reference that must outlive the call.
	static const ordered_json empty = ordered_json::array();
	return empty;
}

// The array member `name`, or an empty array whatever else it is.
const ordered_json& Array(const ordered_json& object, const char* name)
{
	const ordered_json* member = JsonReply::Member(object, name);
	return member != nullptr && member->is_array() ? *member : Empty();
}

void Statuses(Writer& out, const ordered_json& object, int indent)
{
	bool first = true;
	for (const ordered_json& status : Array(object, "status")) {
		out.Field(first ? "Status" : "", JsonReply::Flat(status), indent);
		// Only the first string status carries the label; the later ones get a blank one and line
		// up under it. An element that is not a string leaves `first` as it was.
		first = !status.is_string() && first;
	}
}

void Events(Writer& out, const ordered_json& object, int indent)
{
	for (const ordered_json& event : Array(object, "events")) {
		std::string action = JsonReply::Text(event, "eventAction");
		std::string date = JsonReply::Text(event, "eventDate");
		std::string actor = JsonReply::Text(event, "eventActor");
		// The actor joins the date in one value: "2024-01-01 by X". An event with neither has an
		// empty value, so Field prints nothing.
		if (!actor.empty())
			date += " by " + actor;
		out.Field(Capitalised(action.empty() ? "event" : action), date, indent);
	}
}

void Links(Writer& out, const ordered_json& object, int indent)
{
	for (const ordered_json& link : Array(object, "links")) {
		std::string href = JsonReply::Text(link, "href");
		std::string rel = JsonReply::Text(link, "rel");
		if (!href.empty())
			out.Field(rel.empty() ? "Link" : "Link (" + rel + ")", href, indent);
	}
}

// One property of a jCard: ["fn", {}, "text", "Joe"], its value maybe an array.
struct Property {
	std::string name, type, value;
};

// Reads the list of properties from the second element of `vcardArray`, behind the format's name.
// Any other shape gives an empty list, and the entity is then shown without contact lines.
std::vector<Property> CardProperties(const ordered_json& entity)
{
	std::vector<Property> properties;
	const ordered_json& card = Array(entity, "vcardArray");
	if (card.size() < 2 || !card[1].is_array())
		return properties;
	for (const ordered_json& property : card[1]) {
		// Name, parameters, type and at least one value make four elements; anything shorter has
		// no value to show.
		if (!property.is_array() || property.size() < 4 || !property[0].is_string())
			continue;
		Property p;
		p.name = JsonReply::Lower(property[0].get<std::string>());
		const ordered_json* type = JsonReply::Member(property[1], "type");
		if (type != nullptr)
			p.type = JsonReply::Flat(*type);
		// Values begin at index 3, and a property may have several: ["x", {}, "text", "a", "b"]
		// gives "a, b". Empty parts are left out so that they add no stray commas.
		for (size_t i = 3; i < property.size(); i++) {
			std::string part = JsonReply::Flat(property[i]);
			if (!part.empty())
				p.value += (p.value.empty() ? "" : ", ") + part;
		}
		properties.push_back(p);
	}
	return properties;
}

void Card(Writer& out, const ordered_json& entity, int indent)
{
	static const struct {
		const char* property;
		const char* label;
	} kShown[] = {
		{"fn", "Name"},
		{"org", "Organisation"},
		{"adr", "Address"},
		{"email", "E-mail"},
		{"tel", "Phone"},
		{"url", "Web"},
	};
	std::vector<Property> properties = CardProperties(entity);
	// The table is the outer loop, so lines come in its order whatever the order in the card, and
	// a property it does not list is not shown. A type goes into the label, as in "Phone (work)".
	for (const auto& shown : kShown) {
		for (const Property& p : properties) {
			if (p.name == shown.property)
				out.Field(p.type.empty() ? shown.label
										 : std::string(shown.label) + " (" + p.type + ")",
					p.value, indent);
		}
	}
}

// Declared ahead because Entity uses it before its definition further down.
void Remarks(Writer& out, const ordered_json& object, const char* member, int indent);

void PublicIds(Writer& out, const ordered_json& object, int indent)
{
	for (const ordered_json& id : Array(object, "publicIds"))
		out.Field(JsonReply::Text(id, "type"), JsonReply::Text(id, "identifier"), indent);
}

void Entities(Writer& out, const ordered_json& object, int indent);

void Entity(Writer& out, const ordered_json& entity, int indent)
{
	std::string roles = JsonReply::Flat(JsonReply::Member(entity, "roles") != nullptr
			? *JsonReply::Member(entity, "roles")
			: Empty());
	// The last argument prints the role even without a handle; otherwise the indented details
	// below would have no head.
	out.Field(Capitalised(roles.empty() ? "entity" : roles), JsonReply::Text(entity, "handle"),
		indent, true);
	Card(out, entity, indent + 1);
	PublicIds(out, entity, indent + 1);
	Statuses(out, entity, indent + 1);
	Events(out, entity, indent + 1);
	Remarks(out, entity, "remarks", indent + 1);
	Entities(out, entity, indent + 1);
}

void Entities(Writer& out, const ordered_json& object, int indent)
{
	for (const ordered_json& entity : Array(object, "entities"))
		Entity(out, entity, indent);
}

void NameServers(Writer& out, const ordered_json& object)
{
	for (const ordered_json& server : Array(object, "nameservers")) {
		std::string name = JsonReply::Text(server, "ldhName");
		std::string unicode = JsonReply::Text(server, "unicodeName");
		// The Unicode form is added only when it differs: "xn--bcher-kva.example
		// (bücher.example)", but "a.example" once.
		if (!unicode.empty() && unicode != name)
			name += " (" + unicode + ")";
		out.Field("Name Server", name);
		const ordered_json* addresses = JsonReply::Member(server, "ipAddresses");
		if (addresses != nullptr) {
			// The fixed list puts IPv4 addresses before IPv6 ones whatever the order in the reply.
			for (const char* version : {"v4", "v6"}) {
				const ordered_json* list = JsonReply::Member(*addresses, version);
				if (list != nullptr)
					out.Field("Address", JsonReply::Flat(*list), 1);
			}
		}
	}
}

void SecureDns(Writer& out, const ordered_json& object)
{
	const ordered_json* dns = JsonReply::Member(object, "secureDNS");
	if (dns == nullptr || !dns->is_object())
		return;
	const ordered_json* signedValue = JsonReply::Member(*dns, "delegationSigned");
	// Only a real boolean is reported, so a reply that leaves the member out gets no DNSSEC line
	// rather than "unsigned".
	if (signedValue != nullptr && signedValue->is_boolean())
		out.Field("DNSSEC", signedValue->get<bool>() ? "signed delegation" : "unsigned");
	for (const ordered_json& ds : Array(*dns, "dsData")) {
		std::string line;
		// This is the field order of a DS record in a zone file, so a line reads like "12345 13 2
		// ABCD" however the JSON orders its members.
		for (const char* key : {"keyTag", "algorithm", "digestType", "digest"}) {
			const ordered_json* value = JsonReply::Member(ds, key);
			if (value != nullptr)
				line += (line.empty() ? "" : " ") + JsonReply::Flat(*value);
		}
		out.Field("DS Record", line, 1);
	}
}

void Remarks(Writer& out, const ordered_json& object, const char* member, int indent)
{
	for (const ordered_json& remark : Array(object, member)) {
		std::string title = JsonReply::Text(remark, "title");
		// `member` is a C string, so == on it alone would compare pointers; the std::string makes
		// it compare the text.
		out.Line(title.empty() ? std::string(member == std::string("notices") ? "Notice" : "Remark")
							   : title,
			indent);
		for (const ordered_json& line : Array(remark, "description"))
			out.Line(JsonReply::Flat(line), indent + 1);
		Links(out, remark, indent + 1);
	}
}

void Redactions(Writer& out, const ordered_json& object)
{
	for (const ordered_json& redacted : Array(object, "redacted")) {
		const ordered_json* name = JsonReply::Member(redacted, "name");
		// The name may be given as a description or as a type; joining the two yields whichever is
		// there. The reason below is read the same way.
		std::string what = name != nullptr
			? JsonReply::Text(*name, "description") + JsonReply::Text(*name, "type")
			: "";
		std::string how = JsonReply::Text(redacted, "method");
		const ordered_json* reason = JsonReply::Member(redacted, "reason");
		if (reason != nullptr) {
			std::string why =
				JsonReply::Text(*reason, "description") + JsonReply::Text(*reason, "type");
			if (!why.empty())
				how += (how.empty() ? "" : ": ") + why;
		}
		// The parts combine as "Registrant Name (removal: Server policy)"; without a method or
		// reason only the name is shown.
		out.Field("Redacted", how.empty() ? what : what + " (" + how + ")");
	}
}

void Heading(Writer& out, const ordered_json& root, const std::string& objectClass)
{
	std::string name = JsonReply::Text(root, "ldhName");
	std::string unicode = JsonReply::Text(root, "unicodeName");
	if (!unicode.empty() && unicode != name)
		name += " (" + unicode + ")";
	// The plain `name` member is the fallback for objects that have no domain-style name, such as
	// networks and AS numbers.
	if (name.empty())
		name = JsonReply::Text(root, "name");
	std::string label = objectClass == "ip network" ? "Network"
		: objectClass == "autnum"                   ? "AS Name"
		: objectClass == "domain"                   ? "Domain Name"
													: Capitalised(objectClass) + " Name";
	out.Field(label, name);
	out.Field("Handle", JsonReply::Text(root, "handle"));
	std::string start = JsonReply::Text(root, "startAddress");
	const ordered_json* startAs = JsonReply::Member(root, "startAutnum");
	// AS numbers take the place of addresses in the same two variables, so one Range line serves
	// both kinds of object.
	if (startAs != nullptr)
		start = "AS" + JsonReply::Flat(*startAs);
	std::string end = JsonReply::Text(root, "endAddress");
	const ordered_json* endAs = JsonReply::Member(root, "endAutnum");
	if (endAs != nullptr)
		end = "AS" + JsonReply::Flat(*endAs);
	// Equal ends, or a missing end, print as a single value: "AS64500" rather than "AS64500 -
	// AS64500".
	out.Field("Range", end.empty() || end == start ? start : start + " - " + end);
	for (const char* key : {"ipVersion", "type", "country", "parentHandle", "port43"})
		out.Field(Capitalised(key), JsonReply::Text(root, key));
}

void ErrorReply(Writer& out, const ordered_json& root)
{
	const ordered_json* code = JsonReply::Member(root, "errorCode");
	// Code 404 with the title "Not Found" gives "404 Not Found"; without a code the title stands
	// alone.
	out.Field("Error",
		(code != nullptr ? JsonReply::Flat(*code) + " " : "") + JsonReply::Text(root, "title"));
	for (const ordered_json& line : Array(root, "description"))
		out.Line(JsonReply::Flat(line), 1);
}

}  // namespace

bool IsRdapReply(const ordered_json& root)
{
	// Either member is enough, so error objects pass as well as records. RenderRdapRecord handles
	// both.
	return root.is_object()
		&& (JsonReply::Member(root, "objectClassName") != nullptr
			|| JsonReply::Member(root, "errorCode") != nullptr);
}

std::string RenderRdapRecord(const ordered_json& root)
{
	Writer out;
	if (!root.is_object())
		return out.Text();
	// A reply with both members is written as a record, without the error lines. One with only
	// `errorCode` skips the object sections below but still gets its notices and links.
	if (JsonReply::Member(root, "errorCode") != nullptr
		&& !JsonReply::Member(root, "objectClassName"))
		ErrorReply(out, root);
	std::string objectClass = JsonReply::Text(root, "objectClassName");
	if (objectClass == "entity") {
		// An entity asked for directly is written like a nested one, at indent 0. Entity prints
		// its own statuses, events and remarks, so they are not repeated here.
		Entity(out, root, 0);
	} else if (!objectClass.empty()) {
		Heading(out, root, objectClass);
		Statuses(out, root, 0);
		Events(out, root, 0);
		out.Gap();
		Entities(out, root, 0);
		out.Gap();
		NameServers(out, root);
		SecureDns(out, root);
		Remarks(out, root, "remarks", 0);
	}
	out.Gap();
	Redactions(out, root);
	out.Gap();
	// Notices and the top-level links come last for every kind of reply, errors included.
	Remarks(out, root, "notices", 0);
	Links(out, root, 0);
	return out.Text();
}

std::string FindRelatedLink(const ordered_json& root)
{
	for (const ordered_json& link : Array(root, "links")) {
		std::string href = JsonReply::Text(link, "href");
		// The first link that passes every test wins. The type test passes over related links to
		// ordinary web pages, and case is ignored in the comparisons while the address itself is
		// returned unchanged.
		if (JsonReply::Lower(JsonReply::Text(link, "rel")) == "related"
			&& JsonReply::Lower(JsonReply::Text(link, "type")) == "application/rdap+json"
			&& href.size() > 8 && JsonReply::Lower(href.substr(0, 8)) == "https://")
			return href;
	}
	return "";
}
