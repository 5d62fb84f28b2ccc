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

// The reply view's items for an RDAP reply: its raw form, and the registrar's server.
std::vector<BTextView::MenuEntry> RdapMenu(const RdapAddOn& client, const RdapResult& result)
{
	std::vector<BTextView::MenuEntry> items;
	if (result.body.empty())
		return items;
	items.push_back({"Show Raw Reply", BMessage(MSG_RDAP_SHOW_RAW)});
	if (!result.related.empty())
		items.push_back(
			{"Follow Referral to " + client.urlHost(result.related), BMessage(MSG_RDAP_FOLLOW)});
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
	std::string why;
	const RdapAddOn* client = RdapClient(why);
	if (client == nullptr) {
		std::string view = "RDAP lookups are not available: " + why + "\n";
		fResponse->SetText(view.data(), int32(view.size()));
		fStatus->SetText("RDAP is not available");
		return;
	}
	RdapResult result = client->run(query, url, sink);
	StandardOutput::Write(result.body.data(), result.body.size());
	fResponse->SetText(result.view.data(), int32(result.view.size()));
	fStatus->SetText(result.failure.c_str());
	fRdapBody = result.body;
	fRdapReferral = result.related;
	fResponse->SetContextItems(RdapMenu(*client, result));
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
	// A copy: the lookup forgets the referral it follows.
	std::string url = fRdapReferral;
	if (!url.empty())
		Rdap("", url);
}
