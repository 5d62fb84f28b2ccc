// BEntry: one entry of a directory, by name.
#pragma once

#include <string>

#include "SupportDefs.h"

class BEntry {
public:
	BEntry() = default;

	status_t InitCheck() const { return fName.empty() ? B_NO_INIT : B_OK; }
	// Copies the entry's name into a buffer of B_FILE_NAME_LENGTH bytes.
	status_t GetName(char* buffer) const;

private:
	friend class BDirectory;

	std::string fName;
};
