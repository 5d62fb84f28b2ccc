// The main window's side of adding a server.
#include "InputWindow.h"
#include "ZembrikWindow.h"

void ZembrikWindow::AddNewServer()
{
	inputAdd = new BInputWindow(BRect(100, 100, 400, 200), "Add Server");
	inputAdd->Go();
}

void ZembrikWindow::ServerAdded(BMessage* message)
{
	const char* name = nullptr;
	if (message->FindString("AddServer", &name) != B_OK) {
		// Only a sender outside the program can leave the name out.
		message->PrintToStream();
		BWindow::MessageReceived(message);
		return;
	}
	SaveServer(name);
	inputAdd = nullptr;
}
