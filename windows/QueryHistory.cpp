// The main window's side of the query history: earlier queries under Up and Down in
// the query field, kept in the user's state folder between runs.
#include <Storage.h>
#include <TextControl.h>

#include "ZembrikWindow.h"

namespace {

std::string HistoryPath()
{
	return Storage::StateFolder() + "/Zembrik/history";
}

}  // namespace

void ZembrikWindow::LoadHistory()
{
	// A history that cannot be read starts empty; the next query writes a new one.
	if (fHistory.Load(HistoryPath()) != B_OK)
		fHistory = History();
	fWhois->SetHistory(fHistory.Entries());
}

void ZembrikWindow::RememberQuery()
{
	std::string query = fWhois->Text();
	fHistory.Add(query);
	fWhois->SetHistory(fHistory.Entries());
	// Not kept on disk (a read-only state folder): the lookup goes on all the same.
	fHistory.Save(HistoryPath());
}
