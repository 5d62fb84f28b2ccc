/*
 * Hands out, under one unmangled exported name, a static table of functions; its Run fetches the
 * URL when given one, else looks up the query.
 */
#include "RdapAddOn.h"

#include "RdapBootstrap.h"

namespace {

RdapResult Run(const std::string& query, const std::string& url, const LookupSink& sink)
{
	RdapLookup lookup(RdapSettings::FromEnvironment());
	return url.empty() ? lookup.Run(query, sink) : lookup.RunUrl(url, sink);
}

const RdapAddOn kAddOn = {Run, RawReplyText, UrlHost};

}  // namespace

extern "C" __attribute__((visibility("default"))) const RdapAddOn* ZembrikRdapAddOn()
{
	return &kAddOn;
}
