/*
 * Asks for one host name and hands it to the main window. Pressing OK sends this window
 * MSG_ADD_SERVER_OK; the handler puts the field's text into a MSG_SERVER_ADDED message and posts
 * it to window 0 of the application, which continues on its own thread.
 */
#include "InputWindow.h"

#include <Application.h>
#include <Button.h>
#include <TextControl.h>

#include "Messages.h"

BInputWindow* inputAdd = nullptr;

BInputWindow::BInputWindow(BRect frame, const char* title)
	: BWindow(frame, title, B_TITLED_WINDOW, B_NOT_RESIZABLE | B_NOT_ZOOMABLE, B_CURRENT_WORKSPACE)
{
	fInputFrame = BRect(10, 10, 200, 20);
	fInput = new BTextControl(fInputFrame, "ctlWhois", "Input:", "", nullptr,
		B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW | B_NAVIGABLE);
	fInput->SetDivider(50);
	BButton* ok = new BButton(BRect(210, 10, 270, 25), "ctlOK", "OK",
		new BMessage(MSG_ADD_SERVER_OK), B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW | B_NAVIGABLE);
	ok->MakeDefault(true);
	AddChild(fInput);
	AddChild(ok);
}

void BInputWindow::Go()
{
	Show();
}

void BInputWindow::MessageReceived(BMessage* message)
{
	switch (message->what) {
		case MSG_ADD_SERVER_OK: {
			BMessage added(MSG_SERVER_ADDED);
			added.AddString("AddServer", fInput->Text());
			if (BWindow* mainWindow = be_app->WindowAt(0))
				mainWindow->PostMessage(&added);
			// Queued, not done here, so this message is finished before the window closes. Closing
			// it without OK sends no name.
			PostMessage(B_QUIT_REQUESTED);
			break;
		}
		default:
			message->PrintToStream();
			BWindow::MessageReceived(message);
			break;
	}
}

bool BInputWindow::QuitRequested()
{
	return true;
}
