/*
 * Carries a lookup from the typed text to the finished result on the calling thread. Run parses
 * the text, has FindServer choose a base URL from the list that Bootstrap reads from the cache or
 * fetches, and hands the joined URL to RunUrl. RunUrl fetches it, tries once more after a short
 * rate limit, and has FromReply turn the reply into a result. A stopped lookup gives an empty
 * RdapResult, whereas an error gives one with `failure` and `view` filled in.
 */
#include "RdapLookup.h"

#include <cstdlib>
#include <ctime>
#include <thread>

#include "BootstrapCache.h"
#include "HttpsFetch.h"
#include "JsonReply.h"
#include "RdapBootstrap.h"
#include "RdapQuery.h"
#include "RdapRecord.h"

namespace {

using Clock = std::chrono::system_clock;

HttpsRequest Request(const std::string& url, const RdapSettings& settings, const LookupSink& sink)
{
	HttpsRequest request;
	request.url = url;
	request.caBundle = settings.caBundle;
	request.stopping = sink.stopping;
	return request;
}

std::string Date(Clock::time_point when)
{
	std::time_t seconds = Clock::to_time_t(when);
	std::tm parts;
	gmtime_r(&seconds, &parts);
	char text[32];
	std::strftime(text, sizeof text, "%Y-%m-%d %H:%M UTC", &parts);
	return text;
}

// Waits out `seconds`, or less when the lookup is stopped; false then.
bool Wait(long seconds, const LookupSink& sink)
{
	// The steady clock keeps a change of the system time from stretching or cutting the wait. The
	// sleep is short so that a stop is noticed within about 50 ms.
	auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
	while (std::chrono::steady_clock::now() < end) {
		if (sink.stopping && sink.stopping())
			return false;
		std::this_thread::sleep_for(std::chrono::milliseconds(50));
	}
	return true;
}

std::string NoServerText(const RdapQuery& query)
{
	switch (query.kind) {
		case RdapKind::Domain: {
			size_t dot = query.key.rfind('.');
			return "No RDAP server for ." + query.key.substr(dot + 1);
		}
		case RdapKind::Ip:
			return "No RDAP server for " + query.key;
		case RdapKind::Autnum:
			return "No RDAP server for AS" + query.key;
		case RdapKind::Entity:
			return "No RDAP server for the handle " + query.key;
	}
	return "";
}

// The view says what happened in full; the status line, which is short, its first part
// (up to a colon) unless a shorter line is given.
RdapResult Failure(const std::string& text, const std::string& details = "",
	const std::string& status = "")
{
	RdapResult result;
	// "Unable to fetch the RDAP server list: ..." is cut before the colon for the status line; a
	// text without ": " is used whole.
	result.failure = status.empty() ? text.substr(0, text.find(": ")) : status;
	result.view = text + "\n" + (details.empty() ? "" : "\n" + details);
	return result;
}

// What one reply gives: a record, an RDAP error, or a body shown raw.
RdapResult FromReply(const HttpsReply& reply, const std::string& host)
{
	JsonReply parsed = JsonReply::Parse(reply.body);
	// An RDAP error object counts as RDAP too, so the body of a 404 is rendered rather than shown
	// raw when it is one.
	bool rdap = parsed.error.empty() && IsRdapReply(parsed.root);
	std::string shown = rdap ? RenderRdapRecord(parsed.root) : reply.body;
	RdapResult result;
	if (reply.status == 404)
		result = Failure("No such object at " + host, shown, "No such object");
	else if (reply.status < 200 || reply.status > 299)
		result = Failure(host + " answered HTTP " + std::to_string(reply.status), shown,
			"HTTP " + std::to_string(reply.status));
	else if (!rdap)
		result = Failure("The reply from " + host + " is not RDAP JSON (shown raw)", shown,
			"Not RDAP JSON (shown raw)");
	else
		result.view = shown;
	result.body = reply.body;
	// `record` speaks of the body alone and can be true next to a failure. The related link is
	// looked for only after a success.
	result.record = rdap;
	if (rdap && result.failure.empty())
		result.related = FindRelatedLink(parsed.root);
	return result;
}

}  // namespace

RdapSettings RdapSettings::FromEnvironment()
{
	RdapSettings settings;
	// An empty variable counts as unset, which also means back() is never called on an empty
	// string.
	if (const char* base = std::getenv("ZEMBRIK_RDAP_BOOTSTRAP"); base != nullptr && base[0]) {
		settings.bootstrapBase = base;
		if (settings.bootstrapBase.back() != '/')
			settings.bootstrapBase += '/';
	}
	if (const char* bundle = std::getenv("CURL_CA_BUNDLE"))
		settings.caBundle = bundle;
	settings.cacheFolder = BootstrapCache::DefaultFolder();
	return settings;
}

// Tries a fresh cached copy, then a download, then the old copy with `note` set. `error` is set
// when none of them serves; a stopped download returns "" with `error` left empty.
std::string RdapLookup::Bootstrap(const std::string& file, const LookupSink& sink,
	std::string& note, std::string& error) const
{
	BootstrapCache cache(fSettings.cacheFolder);
	BootstrapCache::Entry saved = cache.Read(file);
	// A copy dated in the future has a negative age and would pass the first test for too long, so
	// the second one rejects it.
	if (saved.found && Clock::now() - saved.written < fSettings.cacheAge
		&& saved.written <= Clock::now())
		return saved.bytes;
	std::string host = UrlHost(fSettings.bootstrapBase);
	HttpsReply reply = FetchHttps(Request(fSettings.bootstrapBase + file, fSettings, sink));
	if (reply.stopped)
		return "";
	std::string why = reply.error;
	if (why.empty() && reply.status != 200)
		why = host + " answered HTTP " + std::to_string(reply.status);
	if (why.empty()) {
		// Only the check's error matters: the default query is an entity with an empty key, which
		// matches nothing. Checking before the write keeps an error page with status 200 from
		// replacing a good cached list.
		BootstrapMatch check = FindRdapService(reply.body, RdapQuery{});
		why = check.error;
	}
	if (why.empty()) {
		cache.Write(file, reply.body);
		return reply.body;
	}
	if (saved.found) {
		note = "The RDAP server list could not be fetched (" + why + "); the copy of "
			+ Date(saved.written) + " was used.";
		return saved.bytes;
	}
	error = "Unable to fetch the RDAP server list: " + why;
	return "";
}

RdapLookup::Server RdapLookup::FindServer(const RdapQuery& query, const LookupSink& sink) const
{
	Server server;
	// The base can come from the environment, so it is checked before the cache or the network is
	// used.
	if (!IsHttpsUrl(fSettings.bootstrapBase)) {
		server.error = "The bootstrap location is not https";
		return server;
	}
	std::string bootstrap = Bootstrap(BootstrapFileFor(query), sink, server.note, server.error);
	if (bootstrap.empty())
		return server;
	BootstrapMatch match = FindRdapService(bootstrap, query);
	server.baseUrl = match.baseUrl;
	if (!match.error.empty())
		server.error = match.error;
	else if (match.baseUrl.empty())
		server.error = NoServerText(query);
	return server;
}

RdapResult RdapLookup::Run(const std::string& text, const LookupSink& sink) const
{
	sink.setStatus("Finding the RDAP server...");
	RdapQuery query = ParseRdapQuery(text);
	if (!query.error.empty())
		return Failure(query.error);
	Server server = FindServer(query, sink);
	// This must come before the use of `server`: a stopped download leaves both `error` and
	// `baseUrl` empty, and RunUrl would be given a bare path.
	if (sink.stopping && sink.stopping())
		return RdapResult{};
	if (!server.error.empty())
		return Failure(server.error);
	RdapResult result = RunUrl(server.baseUrl + query.path, sink);
	// The note goes into the view only; `body` stays as it was received.
	if (!server.note.empty())
		result.view = server.note + "\n\n" + result.view;
	return result;
}

RdapResult RdapLookup::RunUrl(const std::string& url, const LookupSink& sink) const
{
	std::string host = UrlHost(url);
	HttpsReply reply;
	// There are at most two requests. A second 429 returns inside the loop, so the reply that
	// reaches FromReply is never a 429.
	for (int attempt = 0; attempt < 2; attempt++) {
		sink.setStatus(("Connecting to " + host).c_str());
		HttpsRequest request = Request(url, fSettings, sink);
		// The callback holds the sink by reference, so it must not be called after this method
		// returns.
		request.receiving = [&sink] { sink.setStatus("Receiving data..."); };
		reply = FetchHttps(request);
		if (reply.stopped)
			return RdapResult{};
		if (!reply.error.empty())
			return Failure(reply.error);
		if (reply.status != 429)
			break;
		// A negative `retryAfter` gives no time to wait for. With the default limit of 10 s, a
		// value of 5 is waited out, while 30 returns at once with "try again in 30 s".
		bool waitable =
			reply.retryAfter >= 0 && reply.retryAfter <= fSettings.longestRetryWait.count();
		std::string when =
			reply.retryAfter >= 0 ? "in " + std::to_string(reply.retryAfter) + " s" : "later";
		if (attempt > 0 || !waitable) {
			RdapResult result = Failure(host + " limits queries: try again " + when, "",
				"Queries limited: try again " + when);
			result.body = reply.body;
			return result;
		}
		std::string waiting = "Queries limited: waiting " + std::to_string(reply.retryAfter) + " s";
		sink.setStatus(waiting.c_str());
		if (!Wait(reply.retryAfter, sink))
			return RdapResult{};
	}
	RdapResult result = FromReply(reply, host);
	// `failure` is empty after a success, so this sends an empty status line in place of the last
	// progress step.
	sink.setStatus(result.failure.c_str());
	return result;
}

std::string RawReplyText(const std::string& body)
{
	// A body that parses as JSON is laid out for reading, whether it is RDAP or not; one that does
	// not parse comes back unchanged.
	JsonReply parsed = JsonReply::Parse(body);
	return parsed.error.empty() ? JsonReply::Pretty(parsed.root) : body;
}
