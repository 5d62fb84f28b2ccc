/*
 * Starts an Xvfb server for the tests and learns from it, through a pipe, which display number it
 * chose. The name stays empty if the server does not start or report in time. Resources can be
 * loaded only after that, and the destructor ends the server and reaps it.
 */
#include "PrivateDisplay.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

extern char** environ;

PrivateDisplay::PrivateDisplay()
{
	int pipeFds[2];
	if (pipe(pipeFds) != 0)
		return;
	std::string fd = std::to_string(pipeFds[1]);
	// Without -noreset the server would reset itself when its last client leaves, and resources
	// loaded by xrdb would be lost with it.
	char* argv[] = {const_cast<char*>("Xvfb"), const_cast<char*>("-displayfd"), fd.data(),
		const_cast<char*>("-screen"), const_cast<char*>("0"), const_cast<char*>("1600x1200x24"),
		const_cast<char*>("-nolisten"), const_cast<char*>("tcp"), const_cast<char*>("-noreset"),
		nullptr};
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
	posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
	if (posix_spawnp(&fPid, "Xvfb", &actions, nullptr, argv, environ) != 0)
		fPid = -1;
	posix_spawn_file_actions_destroy(&actions);
	// The parent's copy of the write end must be closed, or a server that dies early would not
	// show up as the end of the pipe.
	close(pipeFds[1]);
	// Xvfb writes its display number once it accepts clients.
	std::string number;
	pollfd ready = {pipeFds[0], POLLIN, 0};
	char c;
	// Reads up to the line end, so "99" and a newline give ":99". The 10 seconds apply to each
	// byte, not to the whole number.
	while (fPid > 0 && poll(&ready, 1, 10000) == 1 && read(pipeFds[0], &c, 1) == 1 && c != '\n')
		number += c;
	close(pipeFds[0]);
	if (!number.empty())
		fName = ":" + number;
}

PrivateDisplay::~PrivateDisplay()
{
	if (fPid <= 0)
		return;
	kill(fPid, SIGTERM);
	waitpid(fPid, nullptr, 0);
}

bool PrivateDisplay::LoadResources(const std::string& resources)
{
	if (!Started())
		return false;
	FILE* xrdb = popen(("DISPLAY=" + fName + " xrdb -nocpp -merge").c_str(), "w");
	if (xrdb == nullptr)
		return false;
	std::fputs((resources + "\n").c_str(), xrdb);
	// pclose() ends xrdb's input and waits for it, so the resources are in place when this returns
	// true.
	return pclose(xrdb) == 0;
}
