/* bare-whois [--idle-thread] [--read BYTES] HOST QUERY: the floor for this protocol. One
   WHOIS lookup in a single-threaded process: connect to port 43, send the query and CR LF,
   read BYTES at a time (64 unless told, as Zembrik does), write each piece to standard
   output, and nothing else. With --idle-thread a second thread waits all the while and
   does nothing: the floor for a program that has threads. */
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include "whois_connect.h"

static void* wait_forever(void* unused)
{
	for (;;)
		pause();
	return unused;
}

int main(int argc, char** argv)
{
	size_t read_size = 64;
	pthread_t idle;
	if (argc > 1 && strcmp(argv[1], "--idle-thread") == 0) {
		if (pthread_create(&idle, NULL, wait_forever, NULL) != 0)
			return 1;
		argv++;
		argc--;
	}
	if (argc == 5 && strcmp(argv[1], "--read") == 0) {
		read_size = (size_t)atol(argv[2]);
		argv += 2;
		argc -= 2;
	}
	if (argc != 3 || read_size == 0) {
		fprintf(stderr, "usage: bare-whois [--idle-thread] [--read BYTES] HOST QUERY\n");
		return 2;
	}
	char request[256];
	int length = snprintf(request, sizeof request, "%s\r\n", argv[2]);
	if (length < 0 || (size_t)length >= sizeof request) {
		fprintf(stderr, "bare-whois: the query is too long\n");
		return 2;
	}
	/* What the lookup touches is in place before it connects (symbols are bound at load,
	   see CMakeLists.txt), so the server times the lookup alone, as in a program that has
	   run for a while. */
	static char output[BUFSIZ];
	setvbuf(stdout, output, _IOFBF, sizeof output);
	char* buffer = calloc(1, read_size + 1);
	if (buffer != NULL)
		memset(buffer, 1, read_size + 1);
	int sd = whois_connect(argv[1]);
	if (buffer == NULL || sd < 0 || send(sd, request, (size_t)length, 0) != length)
		return 1;
	ssize_t received;
	while ((received = recv(sd, buffer, read_size, 0)) > 0) {
		buffer[received] = '\0';
		fputs(buffer, stdout);
	}
	fflush(stdout);
	close(sd);
	return received < 0 ? 1 : 0;
}
