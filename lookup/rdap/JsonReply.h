// A JSON text parsed with nlohmann's ordered_json (key order kept, for the raw view),
// after a scan that refuses nesting deeper than kMaxDepth, so that no reply can exhaust
// the stack of whatever walks it. Accessors that never throw, whatever the shape.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

struct JsonReply {
	static constexpr int kMaxDepth = 64;

	nlohmann::ordered_json root;
	std::string error;  // empty when parsed

	static JsonReply Parse(const std::string& text);

	// The member `name` of `object`, or null when `object` is no object or lacks it.
	static const nlohmann::ordered_json* Member(const nlohmann::ordered_json& object,
		const char* name);
	// The member's text, or "" when it is missing or not a string.
	static std::string Text(const nlohmann::ordered_json& object, const char* name);
	// The whole value as one line: strings as they are, numbers and booleans as JSON,
	// arrays joined with ", ".
	static std::string Flat(const nlohmann::ordered_json& value);
	static std::string Lower(std::string text);
	// Indented by two spaces; bytes that are not UTF-8 shown as U+FFFD.
	static std::string Pretty(const nlohmann::ordered_json& value);
};
