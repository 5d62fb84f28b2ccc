// The server menu, rebuilt from the server list in the settings folder.
#include <Menu.h>

#include <string>

#include "../windows/Messages.h"
#include "../windows/ShowAlert.h"
#include "../windows/ZembrikWindow.h"
#include "ServerList.h"

namespace {

const char* const kSettingsPath = "/boot/home/config/settings/Zembrik";
const char* const kDefaultServer = "whois.iana.org";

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

// "Add New Server", a separator, then one item per server, the first one marked; then a
// separator and "RDAP", which is no server file and which a rebuild never marks. The
// items are made as the folder is read: with thousands of servers, a list of the names
// held beside the items cost as much fresh memory as the items themselves.
void Rebuild(BMenu* menu, const ServerList& servers)
{
	menu->RemoveItems(0, menu->CountItems(), true);
	BMenuItem* addNewServer =
		new BMenuItem("Add New Server", new BMessage(MSG_ADD_NEW_SERVER), 0, 0);
	// An action, not a server: choosing it leaves the chosen server marked, so that an
	// add-server window closed without adding changes nothing.
	addNewServer->SetMarkable(false);
	menu->AddItem(addNewServer);
	menu->AddSeparatorItem();
	bool first = true;
	servers.ForEachName([&](const char* name) {
		BMessage* chosen = new BMessage(MSG_SERVER_CHOSEN);
		chosen->AddString("whois_server", name);
		BMenuItem* item = new BMenuItem(name, chosen, 0, 0);
		if (first)
			item->SetMarked(true);
		first = false;
		menu->AddItem(item);
	});
	menu->AddSeparatorItem();
	menu->AddItem(new BMenuItem("RDAP", new BMessage(MSG_RDAP_CHOSEN), 0, 0));
}

}  // namespace

// On first use the folder is made once and the default server stored; SaveServer then
// rebuilds the menu and marks it.
int ZembrikWindow::LoadServers()
{
	ServerList servers(kSettingsPath);
	if (servers.FolderMissing()) {
		if (servers.MakeFolder() != B_OK)
			ShowAlert("LoadServer", "CreateDirectory() Failed");
		return SaveServer(kDefaultServer);
	}
	Rebuild(fServerMenu, servers);
	return 0;
}

int ZembrikWindow::SaveServer(const char* name)
{
	ShowAlert("SaveServer Called", "SaveServer called");
	ServerList servers(kSettingsPath);
	status_t stored = servers.Store(name);
	std::string wasMarked = MarkedLabel(fServerMenu);
	Rebuild(fServerMenu, servers);

	// An entry of that name that could not be opened (a link, a folder) is listed all
	// the same; a name that is no file name fails quietly; a server the folder would not
	// take, or a folder that could not be made or opened, is lost, and the person is told
	// why.
	if (BMenuItem* item = fServerMenu->FindItem(name)) {
		item->SetMarked(true);
	} else if (ServerList::IsServerName(name) && stored != B_OK) {
		Remark(fServerMenu, wasMarked);
		std::string text = std::string("Unable to store the server: ") + StatusText(stored);
		ShowAlert("Zembrik Error", text.c_str());
	}
	return 0;
}
