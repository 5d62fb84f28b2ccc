#include "QuitSignals.h"

#include <pthread.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include "AppDefs.h"
#include "Display.h"
#include "Messenger.h"

namespace {

// Written by the application's constructor and destructor, and by Listen on the
// display thread; between Listen and Stop only the display thread uses them.
int sSignals = -1;
BMessenger sApplication;
sigset_t sPreviousMask;
pthread_t sBlockingThread;

sigset_t QuitSet()
{
	sigset_t set;
	sigemptyset(&set);
	sigaddset(&set, SIGTERM);
	sigaddset(&set, SIGINT);
	sigaddset(&set, SIGHUP);
	return set;
}

// True when at least one signal was read.
bool ReadSignals(int fd)
{
	signalfd_siginfo info;
	bool any = false;
	while (read(fd, &info, sizeof info) == ssize_t(sizeof info))
		any = true;
	return any;
}

void SignalsArrived(int fd, void*)
{
	if (ReadSignals(fd))
		sApplication.SendMessage(B_QUIT_REQUESTED);
}

}  // namespace

void QuitSignals::Block()
{
	sigset_t set = QuitSet();
	pthread_sigmask(SIG_BLOCK, &set, &sPreviousMask);
	sBlockingThread = pthread_self();
	sSignals = signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
}

void QuitSignals::Listen(BLooper* application)
{
	if (sSignals < 0)
		return;
	sApplication = BMessenger(application);
	Fl::add_fd(sSignals, FL_READ, SignalsArrived);
}

void QuitSignals::Stop()
{
	if (sSignals >= 0)
		DisplayLoop::Call([] { Fl::remove_fd(sSignals); });
}

void QuitSignals::Restore()
{
	if (sSignals >= 0) {
		ReadSignals(sSignals);
		close(sSignals);
		sSignals = -1;
	}
	sApplication = BMessenger();
	if (pthread_equal(sBlockingThread, pthread_self()))
		pthread_sigmask(SIG_SETMASK, &sPreviousMask, nullptr);
}
