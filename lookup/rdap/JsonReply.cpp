/*
 * Turns untrusted text into a JSON tree and reads values out of it without a throw on an
 * unexpected shape. Parse measures the nesting before the parser runs, so the recursion in Flat
 * and in the library's dump stays bounded for any tree it returns.
 */
#include "JsonReply.h"

#include <cctype>

using nlohmann::ordered_json;

namespace {

// The deepest nesting of arrays and objects, outside strings; stops counting past
// `limit`. Not a parser: it only has to agree with one on where strings are.
int NestingDepth(const std::string& text, int limit)
{
	int depth = 0, deepest = 0;
	bool inString = false;
	for (size_t i = 0; i < text.size(); i++) {
		char c = text[i];
		if (inString) {
			// The escaped character is skipped, so the quote in \" does not end the string.
			if (c == '\\')
				i++;
			else if (c == '"')
				inString = false;
		} else if (c == '"') {
			inString = true;
		} else if (c == '[' || c == '{') {
			deepest = std::max(deepest, ++depth);
			if (deepest > limit)
				return deepest;
		} else if (c == ']' || c == '}') {
			// A stray closer can take depth below zero; the parser refuses such a text at that
			// point anyway.
			depth--;
		}
	}
	return deepest;
}

}  // namespace

JsonReply JsonReply::Parse(const std::string& text)
{
	JsonReply reply;
	if (NestingDepth(text, kMaxDepth) > kMaxDepth) {
		reply.error = "nested deeper than " + std::to_string(kMaxDepth) + " levels";
		return reply;
	}
	try {
		reply.root = ordered_json::parse(text);
	} catch (const std::exception& failure) {
		// After a failure root is null, on which Member gives null and Text "".
		reply.root = nullptr;
		reply.error = failure.what();
	}
	return reply;
}

// The pointer leads into object and holds only while that lives unchanged.
const ordered_json* JsonReply::Member(const ordered_json& object, const char* name)
{
	if (!object.is_object())
		return nullptr;
	auto found = object.find(name);
	return found != object.end() ? &*found : nullptr;
}

std::string JsonReply::Text(const ordered_json& object, const char* name)
{
	const ordered_json* member = Member(object, name);
	return member != nullptr && member->is_string() ? member->get<std::string>() : "";
}

std::string JsonReply::Flat(const ordered_json& value)
{
	if (value.is_string())
		return value.get<std::string>();
	if (value.is_array()) {
		std::string joined;
		for (const ordered_json& element : value) {
			std::string part = Flat(element);
			if (part.empty())
				continue;
			// Empty parts add no separator: ["a", null, ["b", 3]] gives "a, b, 3".
			joined += (joined.empty() ? "" : ", ") + part;
		}
		return joined;
	}
	if (value.is_null() || value.is_object())
		return "";
	// Only numbers and booleans of a parsed text get here, so dump meets no string with bad UTF-8
	// to throw on.
	return value.dump();
}

std::string JsonReply::Lower(std::string text)
{
	// std::tolower is undefined for a negative char, hence the cast.
	for (char& c : text)
		c = char(std::tolower(static_cast<unsigned char>(c)));
	return text;
}

std::string JsonReply::Pretty(const ordered_json& value)
{
	return value.dump(2, ' ', false, ordered_json::error_handler_t::replace) + "\n";
}
