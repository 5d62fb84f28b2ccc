// The main window: the query field, the server menu, the response and status views.
// Everything it does runs on its own thread, one message at a time; the lookup
// (lookup/) and the server list (servers/) are operations of this class.
#pragma once

#include <History.h>
#include <Window.h>

#include <optional>
#include <string>
#include <vector>

#include "../lookup/Referral.h"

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

	// The same query at the server the last reply referred to.
	void FollowReferral();
	// A lookup at `server`: of the query field's text, or of `query` when given.
	void LookUp(const Referral& server, const std::optional<std::string>& query);
	// Offers the last reply's referral, unless it leads to a server asked already.
	void OfferReferral();
	void ShowMenuEntries(bool running);
	void ForgetLastReply();
	static bool EchoReplies();

	BRect fWhoisFrame;
	BTextControl* fWhois = nullptr;
	BTextView* fResponse = nullptr;
	BScrollView* fScroll = nullptr;
	BTextView* fStatus = nullptr;
	BMenu* fServerMenu = nullptr;
	BMenuField* fServerField = nullptr;

	// The last RDAP reply as received, and the registrar's RDAP URL it links to, with its
	// host.
	std::string fRdapBody;
	std::string fRdapReferral;
	std::string fRdapReferralHost;
	History fHistory;
	// The servers asked for the current query, the person's first; its query text; the
	// referral on offer.
	std::vector<Referral> fAsked;
	std::string fQuery;
	std::optional<Referral> fReferral;
};
