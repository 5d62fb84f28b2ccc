/* bare-whois HOST QUERY: the bare client as a command. */
#include <stdio.h>

#include "bare_whois.h"

int main(int argc, char **argv)
{
	if (argc != 3) {
		fprintf(stderr, "usage: bare-whois HOST QUERY\n");
		return 2;
	}
	return bare_whois(argv[1], argv[2], stdout) < 0 ? 1 : 0;
}
