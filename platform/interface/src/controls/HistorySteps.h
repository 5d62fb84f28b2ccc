// Stepping through earlier entries of a field as a shell does: Up goes to older ones,
// Down back to newer ones and, past the newest, to what was being typed. Plain code;
// a text control keeps one under the display lock.
#pragma once

#include <string>
#include <vector>

class HistorySteps {
public:
	// Newest first. Stepping starts again from what is typed.
	void Reset(std::vector<std::string> entries);
	// The text the field shows after a step, given what it shows now; false when there
	// is nothing further that way.
	bool Older(const std::string& shown, std::string* text);
	bool Newer(std::string* text);

private:
	std::vector<std::string> fEntries;
	size_t fShown = 0;  // 0: the draft; n: entry n - 1
	std::string fDraft;
};
