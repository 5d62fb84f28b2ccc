/* A socket connected to port 43 of a host, for the benchmarks' own clients. */
#ifndef WHOIS_CONNECT_H
#define WHOIS_CONNECT_H

#ifdef __cplusplus
extern "C" {
#endif

/* The connected socket, or -1 when the host is unknown or does not answer. */
int whois_connect(const char* host);

#ifdef __cplusplus
}
#endif

#endif
