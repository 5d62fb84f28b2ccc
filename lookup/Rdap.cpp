// The main window's RDAP lookups: the query field's text, or a referral's URL, looked
// up on the window's thread; the record in the response view, the reply as received on
// standard output, the steps in the status view.
#include <StandardOutput.h>
#include <TextView.h>

#include "rdap/RdapBootstrap.h"
#include "rdap/RdapLookup.h"
#include "../windows/Messages.h"
#include "../windows/ZembrikWindow.h"

namespace {

// The reply view's items for an RDAP reply: its raw form, and the registrar's server.
std::vector<BTextView::MenuEntry> RdapMenu(const RdapResult& result)
{
	std::vector<BTextView::MenuEntry> items;
	if (result.body.empty())
		return items;
	items.push_back({"Show Raw Reply", BMessage(MSG_RDAP_SHOW_RAW)});
	if (!result.related.empty())
		items.push_back(
			{"Follow Referral to " + UrlHost(result.related), BMessage(MSG_RDAP_FOLLOW)});
	return items;
}

}  // namespace

// `url` empty: look up `query` at the server the bootstrap names.
void ZembrikWindow::Rdap(const std::string& query, const std::string& url)
{
	fResponse->SetText("");
	fResponse->SetContextItems({});
	fRdapBody.clear();
	fRdapReferral.clear();
	LookupSink sink;
	sink.setStatus = [this](const char* text) { fStatus->SetText(text); };
	sink.stopping = [this] { return QuitRequestPending(); };
	RdapLookup lookup(RdapSettings::FromEnvironment());
	RdapResult result = url.empty() ? lookup.Run(query, sink) : lookup.RunUrl(url, sink);
	StandardOutput::Write(result.body.data(), result.body.size());
	fResponse->SetText(result.view.data(), int32(result.view.size()));
	fStatus->SetText(result.failure.c_str());
	fRdapBody = result.body;
	fRdapReferral = result.related;
	fResponse->SetContextItems(RdapMenu(result));
}

void ZembrikWindow::ShowRawRdapReply()
{
	if (fRdapBody.empty())
		return;
	std::string raw = RawReplyText(fRdapBody);
	fResponse->SetText(raw.data(), int32(raw.size()));
}

void ZembrikWindow::FollowRdapReferral()
{
	// A copy: the lookup forgets the referral it follows.
	std::string url = fRdapReferral;
	if (!url.empty())
		Rdap("", url);
}
