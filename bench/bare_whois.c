#include "bare_whois.h"

#include <netdb.h>
#include <netinet/in.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

long bare_whois(const char *host, const char *query, FILE *out)
{
	struct hostent *entry = gethostbyname(host);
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
	if (connect(sd, (struct sockaddr *)&address, sizeof address) < 0) {
		close(sd);
		return -1;
	}
	char buffer[65];
	int length = snprintf(buffer, sizeof buffer, "%s\r\n", query);
	send(sd, buffer, (size_t)length, 0);
	long total = 0;
	ssize_t received;
	while ((received = recv(sd, buffer, 64, 0)) > 0) {
		buffer[received] = '\0';
		fputs(buffer, out);
		total += received;
	}
	fflush(out);
	close(sd);
	return total;
}
