// The main window's RDAP lookups: the query field's text, or a referral's URL, looked
// up on the window's thread; the record in the response view, the reply as received on
// standard output, the steps in the status view.
#include <StandardOutput.h>
#include <TextView.h>
#include <image.h>

#include <mutex>

#include "rdap/RdapAddOn.h"
#include "../windows/Messages.h"
#include "../windows/ZembrikWindow.h"

namespace {

// The add-on, loaded on the first RDAP lookup and kept; null when it cannot be, with why.
const RdapAddOn* RdapClient(std::string& why)
{
	static std::once_flag once;
	static const RdapAddOn* client = nullptr;
	static std::string failure;
	std::call_once(once, [] {
		image_id image = load_add_on(ZEMBRIK_RDAP_ADD_ON_FILE);
		void* entry = nullptr;
		if (image < 0)
			failure = add_on_load_error();
		else if (get_image_symbol(image, ZEMBRIK_RDAP_ADD_ON_ENTRY, B_SYMBOL_TYPE_TEXT, &entry)
			!= B_OK)
			failure = ZEMBRIK_RDAP_ADD_ON_FILE " is not Zembrik's RDAP client";
		else
			client = reinterpret_cast<const RdapAddOn* (*)()>(entry)();
	});
	why = failure;
	return client;
}

// Where the record shows the registrar's server, a link to follow it.
void LinkReferral(BTextView* view, const std::string& shown, const std::string& url)
{
	size_t at = url.empty() ? std::string::npos : shown.find(url);
	if (at == std::string::npos)
		return;
	BMessage follow(MSG_FOLLOW_REFERRAL);
	view->AddLink(int32(at), int32(at + url.size()), &follow);
}

}  // namespace

// `url` empty: look up `query` at the server the bootstrap names. The view is empty.
void ZembrikWindow::Rdap(const std::string& query, const std::string& url)
{
	ShowMenuEntries(true);
	LookupSink sink;
	sink.setStatus = [this](const char* text) { fStatus->SetText(text); };
	sink.stopping = [this] { return QuitRequestPending() || StopRequestPending(); };
	std::string why;
	const RdapAddOn* client = RdapClient(why);
	if (client == nullptr) {
		std::string view = "RDAP lookups are not available: " + why + "\n";
		fResponse->SetText(view.data(), int32(view.size()));
		fStatus->SetText("RDAP is not available");
		ShowMenuEntries(false);
		return;
	}
	RdapResult result = client->run(query, url, sink);
	if (QuitRequestPending())
		return;
	if (EchoReplies())
		StandardOutput::Write(result.body.data(), result.body.size());
	fResponse->SetText(result.view.data(), int32(result.view.size()));
	fStatus->SetText(StopRequestPending() ? "Stopped" : result.failure.c_str());
	fRdapBody = result.body;
	fRdapReferral = result.related;
	fRdapReferralHost = result.related.empty() ? "" : client->urlHost(result.related);
	LinkReferral(fResponse, result.view, result.related);
	ShowMenuEntries(false);
}

void ZembrikWindow::ShowRawRdapReply()
{
	if (fRdapBody.empty())
		return;
	std::string why;
	const RdapAddOn* client = RdapClient(why);
	if (client == nullptr)
		return;
	std::string raw = client->rawReplyText(fRdapBody);
	fResponse->SetText(raw.data(), int32(raw.size()));
}

void ZembrikWindow::FollowRdapReferral()
{
	// A copy: forgetting the reply forgets the referral it offered.
	std::string url = fRdapReferral;
	if (url.empty())
		return;
	ForgetLastReply();
	Rdap("", url);
}
