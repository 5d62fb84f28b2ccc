#include "Message.h"

#include <cstdio>
#include <cstring>

#include "StandardOutput.h"

status_t BMessage::AddString(const char* name, const char* text)
{
	if (name == nullptr || text == nullptr)
		return B_BAD_VALUE;
	AddValue(name, std::string(text));
	return B_OK;
}

status_t BMessage::AddString(const char* name, const std::string& text)
{
	if (name == nullptr)
		return B_BAD_VALUE;
	AddValue(name, std::string(text));
	return B_OK;
}

// The value is a copy made before the fields move, and the name is copied before
// they do: either may be text of this message's own.
void BMessage::AddValue(const char* name, std::string&& value)
{
	if (Field* field = const_cast<Field*>(FindField(name))) {
		field->more.push_back(std::move(value));
		return;
	}
	Field field;
	field.name = name;
	field.type = B_STRING_TYPE;
	field.first = std::move(value);
	fFields.push_back(std::move(field));
	// Few fields are found quickest in order; many get an index.
	if (!fFieldIndex.empty()) {
		fFieldIndex.Made().emplace(fFields.back().name, fFields.size() - 1);
	} else if (fFields.size() > kFieldsWithoutIndex) {
		for (size_t i = 0; i < fFields.size(); i++)
			fFieldIndex.Made().emplace(fFields[i].name, i);
	}
}

const BMessage::Field* BMessage::FindField(const char* name) const
{
	if (name == nullptr)
		return nullptr;
	if (fFieldIndex.empty()) {
		for (const Field& field : fFields) {
			if (field.name == name)
				return &field;
		}
		return nullptr;
	}
	const FieldIndex::Positions& positions = fFieldIndex.Get();
	auto found = positions.find(name);
	return found != positions.end() ? &fFields[found->second] : nullptr;
}

status_t BMessage::FindString(const char* name, int32 index, const char** text) const
{
	const Field* field = FindField(name);
	if (field == nullptr || field->type != B_STRING_TYPE)
		return B_NAME_NOT_FOUND;
	if (index < 0 || size_t(index) >= field->Count())
		return B_BAD_INDEX;
	if (text != nullptr)
		*text = field->Value(size_t(index)).c_str();
	return B_OK;
}

status_t BMessage::FindString(const char* name, const char** text) const
{
	return FindString(name, 0, text);
}

const char* BMessage::FindString(const char* name, int32 index) const
{
	const char* text = nullptr;
	return FindString(name, index, &text) == B_OK ? text : nullptr;
}

namespace {

bool IsPrintableCode(uint32 code)
{
	for (int shift = 24; shift >= 0; shift -= 8) {
		unsigned char c = (unsigned char)(code >> shift);
		if (c < 0x20 || c > 0x7e)
			return false;
	}
	return true;
}

std::string CodeAsCharacters(uint32 code)
{
	std::string text;
	for (int shift = 24; shift >= 0; shift -= 8)
		text += char(code >> shift);
	return text;
}

// Control bytes and bytes above ASCII become \xNN, so a dump never carries
// terminal control sequences and always shows exactly which bytes a value holds.
std::string Escaped(const std::string& value)
{
	std::string out;
	out.reserve(value.size());
	for (unsigned char c : value) {
		if (c == '"' || c == '\\') {
			out += '\\';
			out += char(c);
		} else if (c >= 0x20 && c < 0x7f) {
			out += char(c);
		} else {
			char hex[5];
			std::snprintf(hex, sizeof hex, "\\x%02X", c);
			out += hex;
		}
	}
	return out;
}

}  // namespace

std::string BMessage::ToString() const
{
	char head[96];
	if (IsPrintableCode(what)) {
		std::snprintf(head, sizeof head, "BMessage: what = '%s' (0x%08X, %u)\n",
			CodeAsCharacters(what).c_str(), what, what);
	} else {
		std::snprintf(head, sizeof head, "BMessage: what = 0x%08X (%u)\n", what, what);
	}
	std::string text = head;
	for (const Field& field : fFields) {
		for (size_t i = 0; i < field.Count(); i++) {
			text += "    " + Escaped(field.name) + ", type = '" + CodeAsCharacters(field.type)
				+ "' (string), [" + std::to_string(i) + "] = \"" + Escaped(field.Value(i)) + "\"\n";
		}
	}
	if (fFields.empty())
		text += "    (no fields)\n";
	return text;
}

void BMessage::PrintToStream() const
{
	std::string text = ToString();
	StandardOutput::Write(text.data(), text.size());
}
