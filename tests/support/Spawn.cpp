/*
 * Starts a program found on PATH with an empty signal mask and its output on a pipe. The caller
 * gets the process id and the read end, and has to reap the one and close the other.
 */
#include "Spawn.h"

#include <signal.h>
#include <spawn.h>
#include <unistd.h>

UnblockedSignals::UnblockedSignals()
{
	posix_spawnattr_init(&fAttributes);
	sigset_t none;
	sigemptyset(&none);
	posix_spawnattr_setsigmask(&fAttributes, &none);
	posix_spawnattr_setflags(&fAttributes, POSIX_SPAWN_SETSIGMASK);
}

UnblockedSignals::~UnblockedSignals()
{
	posix_spawnattr_destroy(&fAttributes);
}

SpawnedProcess SpawnWithOutput(char* const argv[], char* const envp[], bool withErrors)
{
	SpawnedProcess process;
	int out[2];
	if (pipe(out) != 0)
		return process;
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	posix_spawn_file_actions_adddup2(&actions, out[1], 1);
	if (withErrors)
		posix_spawn_file_actions_adddup2(&actions, out[1], 2);
	posix_spawn_file_actions_addclose(&actions, out[0]);
	UnblockedSignals unblocked;
	if (posix_spawnp(&process.pid, argv[0], &actions, unblocked.Attributes(), argv, envp) != 0)
		process.pid = -1;
	posix_spawn_file_actions_destroy(&actions);
	// While this process held a write end, the reader would never see the end of the output.
	close(out[1]);
	process.output = out[0];
	return process;
}
