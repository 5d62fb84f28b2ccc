// Starts a program with its standard output (and, if asked, standard error) on a pipe.
#pragma once

#include <spawn.h>
#include <sys/types.h>

// Spawn attributes that start the child with no signal blocked: the test process may
// block some (the kit does, for its own quit signals), and a child inherits the mask.
class UnblockedSignals {
public:
	UnblockedSignals();
	~UnblockedSignals();
	UnblockedSignals(const UnblockedSignals&) = delete;
	UnblockedSignals& operator=(const UnblockedSignals&) = delete;
	const posix_spawnattr_t* Attributes() const { return &fAttributes; }

private:
	posix_spawnattr_t fAttributes;
};

struct SpawnedProcess {
	pid_t pid = -1;  // -1 when it could not be started
	int output = -1;  // read end of the pipe; the caller closes it
};

// argv[0] is looked up on PATH; envp is the whole environment.
SpawnedProcess SpawnWithOutput(char* const argv[], char* const envp[], bool withErrors);
