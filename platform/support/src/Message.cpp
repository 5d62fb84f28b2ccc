/*
 * Keeps a message's strings under names, finds them again and prints them. Adding to a name that
 * exists appends a value to its field, so an index counts the values of one name in the order they
 * were added. The first value of a field and the first field of a message are stored in place;
 * further ones get an allocation when they first come. Values are shared texts, so copying a
 * message, as each post does, copies no value's bytes.
 */
#include "Message.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "BlockPool.h"
#include "StandardOutput.h"

void* BMessage::operator new(size_t size)
{
	return PoolOf<BMessage>().Take(size);
}

void BMessage::operator delete(void* message, size_t size)
{
	PoolOf<BMessage>().Give(message, size);
}

status_t BMessage::AddString(const char* name, const char* text)
{
	if (name == nullptr || text == nullptr)
		return B_BAD_VALUE;
	AddValue(name, SharedText(text, std::strlen(text)));
	return B_OK;
}

status_t BMessage::AddString(const char* name, const std::string& text)
{
	if (name == nullptr)
		return B_BAD_VALUE;
	// The string's own length is used, so a NUL inside is kept: ToString shows it as \x00, though
	// FindString's pointer reads as ending there.
	AddValue(name, SharedText(text.data(), text.size()));
	return B_OK;
}

BMessage::Field::Field(const Field& other)
	: name(other.name), type(other.type), first(other.first),
	  more(other.more != nullptr ? std::make_unique<std::vector<SharedText>>(*other.more) : nullptr)
{
}

// The source's type becomes 0, so that it no longer counts as a field.
BMessage::Field::Field(Field&& other) noexcept
	: name(std::move(other.name)), type(std::exchange(other.type, 0)),
	  first(std::move(other.first)), more(std::move(other.more))
{
}

BMessage::Field& BMessage::Field::operator=(Field&& other) noexcept
{
	name = std::move(other.name);
	type = std::exchange(other.type, 0);
	first = std::move(other.first);
	more = std::move(other.more);
	return *this;
}

BMessage::Field& BMessage::Field::operator=(const Field& other)
{
	// The copy is complete before anything is moved in, so a failed allocation leaves this field
	// as it was.
	if (this != &other)
		*this = Field(other);
	return *this;
}

BMessage::FieldList::FieldList(const FieldList& other)
	: fFirst(other.fFirst), fRest(other.fRest ? std::make_unique<Rest>(*other.fRest) : nullptr)
{
}

BMessage::FieldList& BMessage::FieldList::operator=(const FieldList& other)
{
	if (this != &other)
		*this = FieldList(other);
	return *this;
}

void BMessage::FieldList::push_back(Field&& field)
{
	if (empty()) {
		fFirst = std::move(field);
		return;
	}
	if (fRest == nullptr)
		fRest = std::make_unique<Rest>();
	fRest->fields.push_back(std::move(field));
}

// Makes the rest if there is none, so that the caller can fill the index; the const form may give
// null instead.
BMessage::FieldList::Positions& BMessage::FieldList::Index()
{
	if (fRest == nullptr)
		fRest = std::make_unique<Rest>();
	return fRest->positions;
}

// Looks only at the first value of the first field. The result shares that value's block, so a
// caller can keep it without copying the text; an empty result means no match or an empty match.
SharedText BMessage::FirstStringEqualTo(const char* text) const
{
	if (fFields.empty() || fFields[0].type != B_STRING_TYPE || text == nullptr
		|| !fFields[0].first.Equals(text))
		return SharedText();
	return fFields[0].first;
}

// The value is a copy made before the fields move, and the name is copied before
// they do: either may be text of this message's own.
void BMessage::AddValue(const char* name, SharedText&& value)
{
	if (Field* field = const_cast<Field*>(FindField(name))) {
		if (field->more == nullptr)
			field->more = std::make_unique<std::vector<SharedText>>();
		field->more->push_back(std::move(value));
		return;
	}
	if (fFields.empty()) {
		// No text of its own to move yet: the first field, which lives in the list
		// itself, is filled in place. Its type last, as that makes it count.
		Field& first = fFields[0];
		first.name = name;
		first.first = std::move(value);
		first.type = B_STRING_TYPE;
		return;
	}
	Field field;
	field.name = name;
	field.type = B_STRING_TYPE;
	field.first = std::move(value);
	fFields.push_back(std::move(field));
	// Few fields are found quickest in order; many get an index.
	size_t count = fFields.size();
	if (count <= kFieldsWithoutIndex)
		return;
	FieldList::Positions& positions = fFields.Index();
	// The field that first exceeds the limit has the index built over all fields; each later one
	// adds just its own entry, at the last position.
	if (positions.empty()) {
		for (size_t i = 0; i < count; i++)
			positions.emplace(fFields[i].name, i);
	} else {
		positions.emplace(fFields[count - 1].name, count - 1);
	}
}

const BMessage::Field* BMessage::FindField(const char* name) const
{
	if (name == nullptr)
		return nullptr;
	const FieldList::Positions* positions = fFields.Index();
	// An empty index means few fields, not none, so the names are compared in order.
	if (positions == nullptr || positions->empty()) {
		for (size_t i = 0; i < fFields.size(); i++) {
			if (fFields[i].name == name)
				return &fFields[i];
		}
		return nullptr;
	}
	auto found = positions->find(name);
	return found != positions->end() ? &fFields[found->second] : nullptr;
}

// The pointer handed out is to the message's own text, not a copy; a null `text` asks only whether
// the value exists. With two values, index 1 succeeds and 2 gets B_BAD_INDEX.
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
	// Highest byte first: 0x5F514153 passes as '_QAS', while 0x00000001 fails on its first byte.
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
std::string Escaped(const char* bytes, size_t length)
{
	std::string out;
	out.reserve(length);
	for (size_t i = 0; i < length; i++) {
		unsigned char c = static_cast<unsigned char>(bytes[i]);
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
	// The longest line, with four characters and a ten-digit number, takes 49 bytes and a NUL.
	char head[96];
	if (IsPrintableCode(what)) {
		std::snprintf(head, sizeof head, "BMessage: what = '%s' (0x%08X, %u)\n",
			CodeAsCharacters(what).c_str(), what, what);
	} else {
		std::snprintf(head, sizeof head, "BMessage: what = 0x%08X (%u)\n", what, what);
	}
	std::string text = head;
	for (size_t f = 0; f < fFields.size(); f++) {
		const Field& field = fFields[f];
		for (size_t i = 0; i < field.Count(); i++) {
			const SharedText& value = field.Value(i);
			text += "    " + Escaped(field.name.data(), field.name.size()) + ", type = '"
				+ CodeAsCharacters(field.type) + "' (string), [" + std::to_string(i) + "] = \""
				+ Escaped(value.c_str(), value.size()) + "\"\n";
		}
	}
	if (fFields.empty())
		text += "    (no fields)\n";
	return text;
}

void BMessage::PrintToStream() const
{
	// Built whole and written in one call, so that what other threads write there doesn't land
	// inside the dump.
	std::string text = ToString();
	StandardOutput::Write(text.data(), text.size());
}
