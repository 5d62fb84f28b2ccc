// The main window's lookup: the marked server (or the one a reply referred to), the
// query field, and the views that show its progress and its reply.
#include <Announcement.h>
#include <Menu.h>
#include <MenuItem.h>
#include <StandardOutput.h>
#include <TextControl.h>
#include <TextView.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>

#include "../windows/Messages.h"
#include "../windows/ShowAlert.h"
#include "../windows/ZembrikWindow.h"
#include "LookupTestHooks.h"
#include "ReplyFileName.h"
#include "ReplyLines.h"
#include "WhoisLookup.h"

namespace {

// A failed step ends the program once the person has read why (the kit writes what
// standard output still holds on the way out).
[[noreturn]] void Fail(const char* text)
{
	ShowAlert("Zembrik Error", text);
	std::quick_exit(1);
}

// What a screen reader says when a reply has come whole: the screen shows it, and the
// status line goes blank.
std::string ReplyReceived(size_t lines)
{
	if (lines == 0)
		return "The server sent nothing";
	return "Reply received, " + std::to_string(lines) + (lines == 1 ? " line" : " lines");
}

}  // namespace

// The view's text, and what the last reply offered with it.
void ZembrikWindow::ForgetLastReply()
{
	fResponse->SetText("");
	fReferral.reset();
	fRdapBody.clear();
	fRdapReferral.clear();
	fRdapReferralHost.clear();
}

void ZembrikWindow::Whois()
{
	ForgetLastReply();
	BMenuItem* marked = fServerMenu->FindMarked();
	if (marked == nullptr) {
		ShowMenuEntries(false);
		fStatus->SetText("No server chosen\n");
		return;
	}
	if (marked->Message() != nullptr && marked->Message()->what == MSG_RDAP_CHOSEN) {
		Rdap(fWhois->Text(), "");
		return;
	}
	Referral server;
	server.target = marked->Label();
	fAsked = {server};
	LookUp(server, std::nullopt);
}

void ZembrikWindow::FollowReferral()
{
	if (!fRdapReferral.empty()) {
		FollowRdapReferral();
		return;
	}
	if (!fReferral)
		return;
	Referral next = *fReferral;
	fResponse->SetText("");
	fAsked.push_back(next);
	LookUp(next, fQuery);
}

void ZembrikWindow::LookUp(const Referral& server, const std::optional<std::string>& query)
{
	fReferral.reset();
	ShowMenuEntries(true);
	WhoisLookup lookup;
	lookup.timeouts = LookupTestHooks::timeouts;
	lookup.port = server.port;
	LookupSink sink;
	sink.setStatus = [this](const char* text) { fStatus->SetText(text); };
	sink.addStatus = [this](const char* text) { fStatus->Insert(text); };
	ReplyLines lines;
	sink.received = [this, &lines](const char* bytes, size_t length) {
		lines.Add(bytes, length);
		if (EchoReplies())
			StandardOutput::Write(bytes, length);
		fResponse->Insert(bytes, int32(length));
	};
	sink.failed = Fail;
	sink.stopping = [this] { return QuitRequestPending() || StopRequestPending(); };
	auto queryText = [this, &query] {
		fQuery = query ? *query : std::string(fWhois->Text());
		fResponse->SetSaveName(ReplyFileName(fQuery).c_str());
		return fQuery;
	};
	WhoisLookup::End end = lookup.Run(server.target, queryText, sink);
	if (QuitRequestPending())
		return;
	if (end == WhoisLookup::End::Ended && StopRequestPending())
		fStatus->SetText("Stopped\n");
	else if (end == WhoisLookup::End::Ended && fAsked.size() > 1)
		fStatus->SetText(("Reply from " + server.Name() + "\n").c_str());
	if (end == WhoisLookup::End::Ended && !StopRequestPending())
		BAccessibility::Announce(fStatus, ReplyReceived(lines.Count()).c_str());
	OfferReferral();
	ShowMenuEntries(false);
}

void ZembrikWindow::OfferReferral()
{
	std::optional<Referral> referral =
		FindReferral(std::string_view(fResponse->Text(), size_t(fResponse->TextLength())));
	if (!referral)
		return;
	bool asked = std::any_of(fAsked.begin(), fAsked.end(),
		[&](const Referral& server) { return server.SameServer(*referral); });
	if (asked)
		return;
	fReferral = referral;
	BMessage follow(MSG_FOLLOW_REFERRAL);
	fResponse->AddLink(int32(referral->offset), int32(referral->offset + referral->length),
		&follow);
}

// The reply view's own entries: stop, and what the last reply offers.
void ZembrikWindow::ShowMenuEntries(bool running)
{
	std::vector<BTextView::MenuEntry> entries = {{"Stop Lookup", MSG_STOP_LOOKUP, running}};
	if (fReferral)
		entries.push_back({"Follow Referral to " + fReferral->Name(), MSG_FOLLOW_REFERRAL, true});
	if (!fRdapBody.empty())
		entries.push_back({"Show Raw Reply", MSG_RDAP_SHOW_RAW, true});
	if (!fRdapReferral.empty())
		entries.push_back({"Follow Referral to " + fRdapReferralHost, MSG_FOLLOW_REFERRAL, true});
	fResponse->SetMenuEntries(entries);
}

// The journal would keep every reply in the system's log.
bool ZembrikWindow::EchoReplies()
{
	static const bool echo = !StandardOutput::IsJournal();
	return echo;
}
