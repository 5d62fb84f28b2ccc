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

	void _Set(const std::string& folder, const std::string& name);
	std::string _HostPath() const { return fFolder + "/" + fName; }

private:
	std::string fFolder;
	std::string fName;
};
