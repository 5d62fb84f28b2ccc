// The server list: one empty file per server in the settings folder, and the server
// menu rebuilt from it.
#include <Directory.h>
#include <Menu.h>
#include <NodeInfo.h>

#include <cstring>
#include <string>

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
	return name[0] != '\0' && std::strchr(name, '/') == nullptr && std::strcmp(name, ".") != 0
		&& std::strcmp(name, "..") != 0;
}

std::string MarkedLabel(BMenu* menu)
{
	BMenuItem* marked = menu->FindMarked();
	return marked != nullptr ? marked->Label() : "";
}

// Puts the mark back on the item labelled `label`, or on none when it is "".
void Remark(BMenu* menu, const std::string& label)
{
	BMenuItem* item = label.empty() ? nullptr : menu->FindItem(label.c_str());
	if (item != nullptr)
		item->SetMarked(true);
	else if (BMenuItem* marked = menu->FindMarked())
		marked->SetMarked(false);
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
	BMenuItem* addNewServer =
		new BMenuItem("Add New Server", new BMessage(MSG_ADD_NEW_SERVER), 0, 0);
	// An action, not a server: choosing it leaves the chosen server marked, so that an
	// add-server window closed without adding changes nothing.
	addNewServer->SetMarkable(false);
	fServerMenu->AddItem(addNewServer);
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
	status_t stored = directory.SetTo(kSettingsPath);
	if (stored == B_ENTRY_NOT_FOUND)
		stored = directory.CreateDirectory(kSettingsPath, &directory);

	// A name refused here fails quietly.
	bool storable = IsStorableName(name);
	if (storable && stored == B_OK) {
		BFile file;
		stored = directory.CreateFile(name, &file, false);
		BNodeInfo nodeInfo;
		if (nodeInfo.SetTo(&file) == B_OK)
			nodeInfo.SetPreferredApp(mAPP_SIGNATURE, B_OPEN);
	}

	std::string wasMarked = MarkedLabel(fServerMenu);
	bool wasSaving = fSavingServer;
	fSavingServer = true;
	LoadServers();
	fSavingServer = wasSaving;

	// An entry of that name that could not be opened (a link, a folder) is listed all
	// the same; a server the folder would not take, or a folder that could not be made
	// or opened, is lost, and the person is told why.
	if (BMenuItem* item = fServerMenu->FindItem(name)) {
		item->SetMarked(true);
	} else if (storable && stored != B_OK) {
		Remark(fServerMenu, wasMarked);
		std::string text = std::string("Unable to store the server: ") + StatusText(stored);
		ShowAlert("Zembrik Error", text.c_str());
	}
	return 0;
}
