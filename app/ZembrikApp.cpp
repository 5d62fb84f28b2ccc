#include "ZembrikApp.h"

#include "../windows/Messages.h"
#include "../windows/ReplyWindow.h"
#include "../windows/ShowAlert.h"
#include "../windows/ZembrikWindow.h"

const char* APP_SIGNATURE = "application/x-vnd.Zembrik";

namespace {

// Posts from outside that hold something while under way: an alert that waits for the
// person, an add-server window that stays open.
const std::vector<outside_post_limit> kOutsideLimits = {
	{MSG_CONNECT_FAILED, false, 64, "alerts from outside wait"},
	{MSG_ADD_NEW_SERVER, true, 32, "add-server windows opened from outside are open"},
	{MSG_OPEN_REPLY_WINDOW, false, 32, "reply windows opened from outside are open"},
};

}  // namespace

CZembrikApp::CZembrikApp() : BApplication(APP_SIGNATURE, kOutsideLimits)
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
		case MSG_OPEN_REPLY_WINDOW:
			// A reply that has gone (only an outside sender can name one) opens nothing.
			if (!ReplyWindow::Open(message)) {
				message->PrintToStream();
				BApplication::MessageReceived(message);
			}
			break;
		default:
			message->PrintToStream();
			BApplication::MessageReceived(message);
			break;
	}
}
