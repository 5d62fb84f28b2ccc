/*
 * Termination signals become a quit message here: Listen opens a descriptor for the same set that
 * Block masks, and the display thread watches it and calls SignalsArrived. The descriptor and the
 * messenger change only inside display calls.
 */
#include "QuitSignals.h"

#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include "AppDefs.h"
#include "Display.h"
#include "Messenger.h"

namespace {

// Display thread only.
int sSignals = -1;
BMessenger sApplication;

sigset_t QuitSet()
{
	sigset_t set;
	sigemptyset(&set);
	sigaddset(&set, SIGTERM);
	sigaddset(&set, SIGINT);
	sigaddset(&set, SIGHUP);
	return set;
}

void SignalsArrived(int fd, void*)
{
	signalfd_siginfo info;
	bool any = false;
	// The descriptor is non-blocking, so the read fails once nothing is pending and ends the loop;
	// signals waiting together give one message.
	while (read(fd, &info, sizeof info) == ssize_t(sizeof info))
		any = true;
	if (any)
		sApplication.SendMessage(B_QUIT_REQUESTED);
}

}  // namespace

void QuitSignals::Block()
{
	sigset_t set = QuitSet();
	pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void QuitSignals::Listen(BLooper* application)
{
	sigset_t set = QuitSet();
	int fd = signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
	if (fd < 0)
		return;
	DisplayLoop::Call([&] {
		sSignals = fd;
		sApplication = BMessenger(application);
		Fl::add_fd(fd, FL_READ, SignalsArrived);
	});
}

void QuitSignals::Stop()
{
	DisplayLoop::Call([] {
		if (sSignals < 0)
			return;
		Fl::remove_fd(sSignals);
		close(sSignals);
		sSignals = -1;
		sApplication = BMessenger();
	});
}
