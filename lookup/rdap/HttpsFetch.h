// One HTTPS GET through libcurl: https only, redirects bounded and https only, the
// usual proxy variables, time-outs, a bound on the reply's size, and a stop that cuts
// the transfer short within a tenth of a second. Blocks the calling thread; any number
// of fetches may run at once on different threads.
#pragma once

#include <chrono>
#include <functional>
#include <string>

struct HttpsRequest {
	std::string url;
	std::string caBundle;  // a CA file instead of the system's, when not empty
	size_t maxBytes = size_t(64) << 20;
	std::chrono::seconds connectTimeout{10};
	std::chrono::seconds stallTimeout{30};  // no byte for this long ends the transfer
	std::function<bool()> stopping;  // true once the transfer is to end early
	std::function<void()> receiving;  // once, as the first byte of the body arrives
};

struct HttpsReply {
	long status = 0;  // the HTTP status, 0 when no reply came
	std::string body;
	std::string contentType;
	long retryAfter = -1;  // seconds, -1 when the reply gave none
	std::string error;  // why no reply came, for the person; "" when one came
	bool stopped = false;
};

HttpsReply FetchHttps(const HttpsRequest& request);
