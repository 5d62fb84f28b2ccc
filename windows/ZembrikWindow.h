// The main window: the query field, the server menu, the response and status views.
// Everything it does runs on its own thread, one message at a time; the lookup
// (lookup/) and the server list (servers/) are operations of this class.
#pragma once

#include <History.h>
#include <Window.h>

#include <string>

class BMenu;
class BMenuField;
class BScrollView;
class BTextControl;
class BTextView;

class ZembrikWindow : public BWindow {
public:
	ZembrikWindow(BRect frame, const char* title);

	void MessageReceived(BMessage* message) override;
	bool QuitRequested() override;

	void Whois();
	int LoadServers();
	int SaveServer(const char* name);

private:
	void Rdap(const std::string& query, const std::string& url);
	void ShowRawRdapReply();
	void FollowRdapReferral();
	void AddNewServer();
	void LoadHistory();
	void RememberQuery();
	void ServerAdded(BMessage* message);

	BRect fWhoisFrame;
	BTextControl* fWhois = nullptr;
	BTextView* fResponse = nullptr;
	BScrollView* fScroll = nullptr;
	BTextView* fStatus = nullptr;
	BMenu* fServerMenu = nullptr;
	BMenuField* fServerField = nullptr;

	// The last RDAP reply as received, and the registrar's RDAP URL it links to.
	std::string fRdapBody;
	std::string fRdapReferral;
	History fHistory;
};
