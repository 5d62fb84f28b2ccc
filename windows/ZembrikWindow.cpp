// The main window's views, its dispatch and its closing.
#include "ZembrikWindow.h"

#include <Application.h>
#include <Button.h>
#include <Menu.h>
#include <MenuField.h>
#include <ScrollView.h>
#include <TextControl.h>
#include <TextView.h>

#include "InputWindow.h"
#include "Messages.h"

// Builds the window's controls and connects them. Neither the OK button nor the shortcuts name a
// target, so their messages come to this window's MessageReceived.
ZembrikWindow::ZembrikWindow(BRect frame, const char* title)
	: BWindow(frame, title, B_TITLED_WINDOW, B_NOT_RESIZABLE | B_NOT_ZOOMABLE, B_CURRENT_WORKSPACE)
{
	// In microseconds: two pulses a second.
	SetPulseRate(500000);

	fWhoisFrame = BRect(10, 10, 200, 20);
	fWhois = new BTextControl(fWhoisFrame, "ctlWhois", "Whois:", "", nullptr,
		B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW | B_NAVIGABLE);
	fWhois->SetDivider(50);
	// Needs fWhois to exist, since it hands the loaded entries to that field.
	LoadHistory();
	AddShortcut('l', B_CONTROL_KEY, new BMessage(MSG_FOCUS_QUERY));

	BRect responseFrame(10, 60, 379, 164);
	fResponse = new BTextView(responseFrame, "ctlResponse", BRect(0, 0, 340, 100),
		B_FOLLOW_ALL_SIDES, B_FULL_UPDATE_ON_RESIZE | B_WILL_DRAW);
	fResponse->MakeEditable(false);
	fResponse->SetOpenInWindowMessage(new BMessage(MSG_OPEN_REPLY_WINDOW));
	// The scroll view takes fResponse as its child, so only fScroll is added to the window below.
	fScroll = new BScrollView("scroll", fResponse, B_FOLLOW_ALL_SIDES,
		B_FULL_UPDATE_ON_RESIZE | B_WILL_DRAW, true, true, B_FANCY_BORDER);

	// The scroll bars lie outside the text view's frame. fResponse already has its own copy, so
	// growing this one only moves the status view clear of the bars: its top is 164 plus the bar's
	// height plus 5.
	responseFrame.right += B_V_SCROLL_BAR_WIDTH;
	responseFrame.bottom += B_H_SCROLL_BAR_HEIGHT;
	BRect statusFrame(10, responseFrame.bottom + 5, 250, responseFrame.bottom + 20);
	fStatus = new BTextView(statusFrame, "ctlStatus", BRect(0, 0, 250, 15), B_FOLLOW_ALL_SIDES,
		B_FULL_UPDATE_ON_RESIZE | B_WILL_DRAW);
	fStatus->MakeEditable(false);

	BMessage* whois = new BMessage(MSG_WHOIS);
	BButton* ok = new BButton(BRect(330, 6, 390, 20), "ctlOK", "OK", whois,
		B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW | B_NAVIGABLE);
	ok->MakeDefault(true);

	fServerMenu = new BMenu("WHOIS Server", B_ITEMS_IN_COLUMN);
	fServerMenu->SetLabelFromMarked(true);
	LoadServers();
	fServerField = new BMenuField(BRect(10, 30, 280, 20), "ctlServer", "Server:", fServerMenu,
		B_FOLLOW_TOP, B_WILL_DRAW);
	fServerField->SetDivider(50);

	AddChild(fWhois);
	AddChild(ok);
	AddChild(fServerField);
	AddChild(fStatus);
	AddChild(fScroll);

	SetStopCode(MSG_STOP_LOOKUP);
	AddShortcut(B_ESCAPE, 0, new BMessage(MSG_STOP_LOOKUP));
	AddShortcut(B_ENTER, B_CONTROL_KEY, new BMessage(MSG_FOLLOW_REFERRAL));
	// No lookup is running while the window is being built.
	ShowMenuEntries(false);
}

void ZembrikWindow::MessageReceived(BMessage* message)
{
	switch (message->what) {
		case MSG_WHOIS:
			// Comes before the lookup, so the query enters the history whatever the lookup's
			// outcome.
			RememberQuery();
			Whois();
			break;
		case MSG_FOCUS_QUERY:
			fWhois->MakeFocus(true);
			break;
		case MSG_SERVER_CHOSEN:
		case MSG_RDAP_CHOSEN:
			// Choosing the item already marked it; the lookup reads the mark.
			break;
		case MSG_RDAP_SHOW_RAW:
			ShowRawRdapReply();
			break;
		case MSG_ADD_NEW_SERVER:
			AddNewServer();
			break;
		case MSG_SERVER_ADDED:
			ServerAdded(message);
			break;
		case MSG_STOP_LOOKUP:
			// A running lookup has stopped by now; with none, there is nothing to stop.
			break;
		case MSG_FOLLOW_REFERRAL:
			FollowReferral();
			break;
		default:
			message->PrintToStream();
			BWindow::MessageReceived(message);
			break;
	}
}

// Closing this window asks the whole program to quit: the application gets a request of its own,
// and returning true lets this window go without waiting for the answer.
bool ZembrikWindow::QuitRequested()
{
	be_app->PostMessage(B_QUIT_REQUESTED);
	return true;
}
