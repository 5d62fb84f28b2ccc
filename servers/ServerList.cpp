// The server list: one empty file per server in the settings folder, and the server
// menu rebuilt from it.
#include <Directory.h>
#include <Menu.h>
#include <NodeInfo.h>

#include <cstring>

#include "../windows/Messages.h"
#include "../windows/ShowAlert.h"
#include "../windows/ZembrikWindow.h"

const char* mAPP_SIGNATURE = "application/x-vnd.Zembrik";

namespace {

const char* const kSettingsPath = "/boot/home/config/settings/Zembrik";
const char* const kDefaultServer = "whois.iana.org";

// A host name is a file name inside the settings folder, never a path.
bool IsStorableName(const char* name)
{
	return std::strchr(name, '/') == nullptr && std::strcmp(name, ".") != 0
		&& std::strcmp(name, "..") != 0;
}

}  // namespace

int ZembrikWindow::LoadServers()
{
	BDirectory directory;
	if (directory.SetTo(kSettingsPath) == B_ENTRY_NOT_FOUND && !fSavingServer) {
		if (directory.CreateDirectory(kSettingsPath, &directory) != B_OK)
			ShowAlert("LoadServer", "CreateDirectory() Failed");
		SaveServer(kDefaultServer);
	}

	fServerMenu->RemoveItems(0, fServerMenu->CountItems(), true);
	fServerMenu->AddItem(new BMenuItem("Add New Server", new BMessage(MSG_ADD_NEW_SERVER), 0, 0));
	fServerMenu->AddSeparatorItem();

	BEntry entry;
	bool first = true;
	while (directory.GetNextEntry(&entry, false) == B_OK) {
		char name[B_FILE_NAME_LENGTH];
		entry.GetName(name);
		BMessage* chosen = new BMessage(MSG_SERVER_CHOSEN);
		chosen->AddString("whois_server", name);
		BMenuItem* item = new BMenuItem(name, chosen, 0, 0);
		if (first)
			item->SetMarked(true);
		first = false;
		fServerMenu->AddItem(item);
	}
	return 0;
}

int ZembrikWindow::SaveServer(const char* name)
{
	ShowAlert("SaveServer Called", "SaveServer called");

	BDirectory directory;
	if (directory.SetTo(kSettingsPath) == B_ENTRY_NOT_FOUND)
		directory.CreateDirectory(kSettingsPath, &directory);

	if (IsStorableName(name)) {
		BFile file;
		directory.CreateFile(name, &file, false);
		BNodeInfo nodeInfo;
		if (nodeInfo.SetTo(&file) == B_OK)
			nodeInfo.SetPreferredApp(mAPP_SIGNATURE, B_OPEN);
	}

	bool wasSaving = fSavingServer;
	fSavingServer = true;
	LoadServers();
	fSavingServer = wasSaving;

	if (BMenuItem* item = fServerMenu->FindItem(name))
		item->SetMarked(true);
	return 0;
}
