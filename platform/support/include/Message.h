// BMessage: a 32-bit code with named, typed fields. Only string fields exist so far.
// A message is plain data: copy it freely, post copies to loopers. Fields keep the order
// in which they were first added; finding or adding one by name takes constant time
// (on average; many fields get an index by name).
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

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
	friend class OutsideOrigin;

	// Most fields hold one value: it lives in the field, so adding it allocates only
	// for its text.
	struct Field {
		std::string name;
		uint32 type;
		std::string first;
		std::vector<std::string> more;

		size_t Count() const { return 1 + more.size(); }
		const std::string& Value(size_t index) const
		{
			return index == 0 ? first : more[index - 1];
		}
	};
	const Field* FindField(const char* name) const;
	// Appends under `name`, in a new field when there is none yet.
	void AddValue(const char* name, std::string&& value);
	static constexpr size_t kFieldsWithoutIndex = 8;

	// Name -> position in fields; held apart, so that a message of few fields stays
	// small, and copied with the message.
	class FieldIndex {
	public:
		using Positions = std::unordered_map<std::string, size_t>;
		FieldIndex() = default;
		FieldIndex(const FieldIndex& other) : fPositions(Copy(other)) {}
		FieldIndex& operator=(const FieldIndex& other)
		{
			fPositions = Copy(other);
			return *this;
		}
		FieldIndex(FieldIndex&&) noexcept = default;
		FieldIndex& operator=(FieldIndex&&) noexcept = default;

		bool empty() const { return fPositions == nullptr; }
		Positions& Made()
		{
			if (fPositions == nullptr)
				fPositions = std::make_unique<Positions>();
			return *fPositions;
		}
		const Positions& Get() const { return *fPositions; }

	private:
		static std::unique_ptr<Positions> Copy(const FieldIndex& other)
		{
			return other.fPositions ? std::make_unique<Positions>(*other.fPositions) : nullptr;
		}
		std::unique_ptr<Positions> fPositions;
	};

	std::vector<Field> fFields;
	// Once there are more than kFieldsWithoutIndex.
	FieldIndex fFieldIndex;
	std::shared_ptr<const OutsideOrigin> fOrigin;  // shared by every copy
};
