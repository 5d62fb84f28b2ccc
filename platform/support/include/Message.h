// BMessage: a 32-bit code with named, typed fields. Only string fields exist so far.
// A message is plain data: copy it freely, post copies to loopers. Fields keep the order
// in which they were first added; finding or adding one by name takes constant time
// (on average; many fields get an index by name).
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "SharedText.h"
#include "SupportDefs.h"

class OutsideOrigin;

enum : uint32 {
	B_STRING_TYPE = 0x43535452,  // 'CSTR'
};

class BMessage {
public:
	uint32 what = 0;

	BMessage() = default;
	explicit BMessage(uint32 code) : what(code) {}

	// Made by the thousand (one per menu item), so from a pool of the kit's.
	static void* operator new(size_t size);
	static void operator delete(void* message, size_t size);

	// Adds one value; several values under one name form an array.
	status_t AddString(const char* name, const char* text);
	status_t AddString(const char* name, const std::string& text);

	// B_NAME_NOT_FOUND without such a field, B_BAD_INDEX past its last value.
	status_t FindString(const char* name, int32 index, const char** text) const;
	status_t FindString(const char* name, const char** text) const;
	// The value itself, or nullptr when it is missing.
	const char* FindString(const char* name, int32 index = 0) const;

	// A readable dump of the code and every field, on standard output.
	void PrintToStream() const;
	std::string ToString() const;

	// True for a message that came from outside the program (over the session bus).
	bool IsSourceRemote() const { return fOrigin != nullptr; }

private:
	friend class BMenuItem;
	friend class OutsideOrigin;

	// The first field's first value when it is a string reading `text`, else an empty
	// text: a menu item labelled like its message's server keeps that text once.
	SharedText FirstStringEqualTo(const char* text) const;

	// Most fields hold one value: it lives in the field, so adding it allocates only
	// for its text. Texts are shared, never copied, by copies of the message (a posted
	// message is copied at least once) and by a menu item labelled with one.
	struct Field {
		std::string name;
		uint32 type = 0;
		SharedText first;
		std::unique_ptr<std::vector<SharedText>> more;  // the values after the first

		Field() = default;
		Field(const Field& other);
		Field& operator=(const Field& other);
		// A field moved from is none (type 0).
		Field(Field&& other) noexcept;
		Field& operator=(Field&& other) noexcept;

		size_t Count() const { return 1 + (more != nullptr ? more->size() : 0); }
		const SharedText& Value(size_t index) const
		{
			return index == 0 ? first : (*more)[index - 1];
		}
	};
	const Field* FindField(const char* name) const;
	// Appends under `name`, in a new field when there is none yet.
	void AddValue(const char* name, SharedText&& value);
	static constexpr size_t kFieldsWithoutIndex = 8;

	// The fields in order. The first lives in the message itself, the others apart with
	// their index by name: most messages have one field at most, and thousands of menu
	// items each hold such a message. Copied with the message.
	class FieldList {
	public:
		using Positions = std::unordered_map<std::string, size_t>;
		FieldList() = default;
		FieldList(const FieldList& other);
		FieldList& operator=(const FieldList& other);
		FieldList(FieldList&&) noexcept = default;
		FieldList& operator=(FieldList&&) noexcept = default;

		size_t size() const
		{
			return fFirst.type == 0 ? 0 : 1 + (fRest ? fRest->fields.size() : 0);
		}
		bool empty() const { return fFirst.type == 0; }
		const Field& operator[](size_t i) const { return i == 0 ? fFirst : fRest->fields[i - 1]; }
		Field& operator[](size_t i) { return i == 0 ? fFirst : fRest->fields[i - 1]; }
		// `field` has a type: a field of type 0 is none.
		void push_back(Field&& field);
		// Name -> position; empty until there are more than kFieldsWithoutIndex fields.
		const Positions* Index() const { return fRest ? &fRest->positions : nullptr; }
		Positions& Index();

	private:
		struct Rest {
			std::vector<Field> fields;
			Positions positions;
		};
		Field fFirst;  // type 0 while there is no field
		std::unique_ptr<Rest> fRest;
	};

	FieldList fFields;
	std::shared_ptr<const OutsideOrigin> fOrigin;  // shared by every copy
};
