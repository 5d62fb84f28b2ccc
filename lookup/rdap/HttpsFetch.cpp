/*
 * Runs one GET on a curl easy handle driven by a multi handle, so that the wait can be broken off.
 * FetchHttps refuses a URL that is not https, sets the options, lets Perform run the transfer and
 * then sorts out the result. Meanwhile curl calls Received and Progress, which reach the request
 * and the reply through a Transfer on FetchHttps's stack. A stop, an oversized body and a curl
 * error are told apart in that order, and each leaves status at 0.
 */
#include "HttpsFetch.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

#include "RdapBootstrap.h"

namespace {

// Borrows the request and the reply of FetchHttps, and so must not outlive that call.
struct Transfer {
	const HttpsRequest* request;
	HttpsReply* reply;
	bool tooLarge = false;
	bool receiving = false;
};

size_t Received(char* bytes, size_t size, size_t count, void* data)
{
	Transfer* transfer = static_cast<Transfer*>(data);
	size_t length = size * count;
	// Taking fewer bytes than offered makes curl end the transfer with a write error; tooLarge
	// tells FetchHttps the real reason. A body of exactly maxBytes still passes.
	if (transfer->reply->body.size() + length > transfer->request->maxBytes) {
		transfer->tooLarge = true;
		return 0;
	}
	if (!transfer->receiving && transfer->request->receiving) {
		transfer->receiving = true;
		transfer->request->receiving();
	}
	transfer->reply->body.append(bytes, length);
	return length;
}

// A nonzero return makes curl abort with CURLE_ABORTED_BY_CALLBACK, which FetchHttps treats like a
// stop seen by Perform.
int Progress(void* data, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
	const Transfer* transfer = static_cast<const Transfer*>(data);
	return transfer->request->stopping && transfer->request->stopping() ? 1 : 0;
}

std::string Describe(CURLcode code, const char* detail, const std::string& host)
{
	// The error buffer is more exact than the code's general text, but curl does not fill it for
	// every failure.
	std::string reason = detail[0] != '\0' ? detail : curl_easy_strerror(code);
	switch (code) {
		case CURLE_COULDNT_RESOLVE_HOST:
			return "Unable to resolve " + host;
		case CURLE_COULDNT_CONNECT:
			return "Unable to connect to " + host + ": " + reason;
		case CURLE_OPERATION_TIMEDOUT:
			return host + " did not answer in time";
		// FetchHttps has checked the first URL already, so this case is left to a redirect.
		case CURLE_UNSUPPORTED_PROTOCOL:
			return host + " sent to a URL that is not https: " + reason;
		case CURLE_TOO_MANY_REDIRECTS:
			return host + " redirected too often";
		case CURLE_PEER_FAILED_VERIFICATION:
		case CURLE_SSL_CONNECT_ERROR:
		case CURLE_SSL_CERTPROBLEM:
		case CURLE_SSL_CIPHER:
		case CURLE_SSL_CACERT_BADFILE:
		case CURLE_SSL_ISSUER_ERROR:
		case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
		case CURLE_SSL_INVALIDCERTSTATUS:
			return "TLS failure with " + host + ": " + reason;
		default:
			return "The transfer from " + host + " failed: " + reason;
	}
}

void SetOptions(CURL* easy, const HttpsRequest& request, Transfer& transfer, char* errors,
	curl_slist* headers)
{
	// curl keeps the pointer and does not copy the list: the caller holds it until the transfer is
	// over. The same goes for errors and transfer.
	curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
	curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
	curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "https");
	curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "https");
	curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
	curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
	// Without this curl may use signals for time-outs, which does not suit a program with several
	// threads.
	curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
	curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, long(request.connectTimeout.count()));
	// Less than 1 byte a second for the length of stallTimeout ends the transfer as timed out.
	// There is no limit on the whole time, so a slow reply that keeps moving goes on.
	curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
	curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, long(request.stallTimeout.count()));
	curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
	curl_easy_setopt(easy, CURLOPT_USERAGENT, "Zembrik/0.1");
	curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errors);
	if (!request.caBundle.empty())
		curl_easy_setopt(easy, CURLOPT_CAINFO, request.caBundle.c_str());
	curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, Received);
	curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
	// Progress is not called unless this is switched off.
	curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
	curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, Progress);
	curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &transfer);
}

// Runs the transfer, looking at the stop between waits of at most 100 ms.
CURLcode Perform(CURL* easy, const HttpsRequest& request, bool& stopped)
{
	std::unique_ptr<CURLM, decltype(&curl_multi_cleanup)> multi(curl_multi_init(),
		curl_multi_cleanup);
	curl_multi_add_handle(multi.get(), easy);
	CURLcode result = CURLE_OK;
	for (int running = 1; running > 0;) {
		if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
			result = CURLE_FAILED_INIT;
			break;
		}
		if (request.stopping && request.stopping()) {
			// The result stays CURLE_OK on this way out, so the caller must look at stopped before
			// the result.
			stopped = true;
			break;
		}
		if (running > 0)
			curl_multi_poll(multi.get(), nullptr, 0, 100, nullptr);
	}
	int left = 0;
	// The multi calls report only their own health; how the transfer itself ended comes in this
	// message.
	while (CURLMsg* message = curl_multi_info_read(multi.get(), &left)) {
		if (message->msg == CURLMSG_DONE)
			result = message->data.result;
	}
	// The easy handle has to leave the multi handle before either is cleaned up.
	curl_multi_remove_handle(multi.get(), easy);
	return result;
}

}  // namespace

HttpsReply FetchHttps(const HttpsRequest& request)
{
	static std::once_flag initialised;
	// Fetches may start on several threads at once, and the global set-up must run once, before
	// any handle is made.
	std::call_once(initialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

	HttpsReply reply;
	std::string host = UrlHost(request.url);
	if (!IsHttpsUrl(request.url)) {
		reply.error = "Not an https URL: " + request.url;
		return reply;
	}
	std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> easy(curl_easy_init(), curl_easy_cleanup);
	Transfer transfer{&request, &reply};
	char errors[CURL_ERROR_SIZE] = "";
	std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)>
		headers(curl_slist_append(nullptr, "Accept: application/rdap+json, application/json;q=0.9"),
			curl_slist_free_all);
	SetOptions(easy.get(), request, transfer, errors, headers.get());
	CURLcode result = Perform(easy.get(), request, reply.stopped);
	if (reply.stopped || result == CURLE_ABORTED_BY_CALLBACK) {
		reply.stopped = true;
		reply.error = "Stopped";
		return reply;
	}
	if (transfer.tooLarge) {
		// The shift turns bytes into MiB: the default 67108864 >> 20 gives 64.
		reply.error = "The reply from " + host + " is larger than "
			+ std::to_string(request.maxBytes >> 20) + " MiB";
		return reply;
	}
	if (result != CURLE_OK) {
		reply.error = Describe(result, errors, host);
		return reply;
	}
	// An HTTP error such as 404 is a reply like any other: status is set and error stays empty.
	curl_easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &reply.status);
	char* type = nullptr;
	if (curl_easy_getinfo(easy.get(), CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type != nullptr)
		reply.contentType = type;
	// curl gives 0 when the header is missing, so only a positive value replaces the -1.
	curl_off_t retryAfter = 0;
	if (curl_easy_getinfo(easy.get(), CURLINFO_RETRY_AFTER, &retryAfter) == CURLE_OK
		&& retryAfter > 0)
		reply.retryAfter = long(retryAfter);
	return reply;
}
