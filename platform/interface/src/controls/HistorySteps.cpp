/*
 * Steps through entries by a position, where 0 is the typed text.
 */
#include "HistorySteps.h"

void HistorySteps::Reset(std::vector<std::string> entries)
{
	fEntries = std::move(entries);
	fShown = 0;
	fDraft.clear();
}

bool HistorySteps::Older(const std::string& shown, std::string* text)
{
	if (fShown >= fEntries.size())
		return false;
	// Only the first step back saves the draft; later ones show entries.
	if (fShown == 0)
		fDraft = shown;
	*text = fEntries[fShown++];
	return true;
}

bool HistorySteps::Newer(std::string* text)
{
	if (fShown == 0)
		return false;
	fShown--;
	*text = fShown == 0 ? fDraft : fEntries[fShown - 1];
	return true;
}
