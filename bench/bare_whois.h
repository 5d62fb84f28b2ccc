/* The floor for this protocol: one WHOIS lookup with the same 64-byte receive loop as
   Zembrik, writing each chunk to `out`, and nothing else. */
#ifndef BARE_WHOIS_H
#define BARE_WHOIS_H

#include <stddef.h>
#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Returns the number of reply bytes, or -1 when a step fails. */
long bare_whois(const char *host, const char *query, FILE *out);

#ifdef __cplusplus
}
#endif

#endif
