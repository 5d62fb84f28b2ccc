// Starts a program with its standard output (and, if asked, standard error) on a pipe.
#pragma once

#include <sys/types.h>

struct SpawnedProcess {
	pid_t pid = -1;  // -1 when it could not be started
	int output = -1;  // read end of the pipe; the caller closes it
};

// argv[0] is looked up on PATH; envp is the whole environment.
SpawnedProcess SpawnWithOutput(char* const argv[], char* const envp[], bool withErrors);
