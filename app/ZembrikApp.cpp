#include "ZembrikApp.h"

#include "../windows/Messages.h"
#include "../windows/ShowAlert.h"
#include "../windows/ZembrikWindow.h"

const char* APP_SIGNATURE = "application/x-vnd.Zembrik";

CZembrikApp::CZembrikApp() : BApplication(APP_SIGNATURE)
{
	fMainWindow = new ZembrikWindow(BRect(100, 100, 500, 300), "Zembrik_x86");
	fMainWindow->Lock();
	fMainWindow->Show();
	fMainWindow->Unlock();
}

void CZembrikApp::MessageReceived(BMessage* message)
{
	switch (message->what) {
		case MSG_CONNECT_FAILED:
			ShowAlert("Zembrik Error", "Zembrik was unable to connect to the whois server!");
			break;
		default:
			message->PrintToStream();
			BApplication::MessageReceived(message);
			break;
	}
}
