/*
 * Resolves a host and opens a TCP connection to its first address on port 43; the caller owns the
 * returned socket and must close it.
 */
#include "whois_connect.h"

#include <netdb.h>
#include <netinet/in.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

int whois_connect(const char* host)
{
	struct hostent* entry = gethostbyname(host);
	if (entry == NULL)
		return -1;
	int sd = socket(entry->h_addrtype, SOCK_STREAM, 0);
	if (sd < 0)
		return -1;
	struct sockaddr_in address;
	memset(&address, 0, sizeof address);
	address.sin_family = (sa_family_t)entry->h_addrtype;
	memcpy(&address.sin_addr, entry->h_addr_list[0], sizeof address.sin_addr);
	address.sin_port = htons(43);
	if (connect(sd, (struct sockaddr*)&address, sizeof address) < 0) {
		/* A failed connection must not leave its descriptor open. */
		close(sd);
		return -1;
	}
	return sd;
}
