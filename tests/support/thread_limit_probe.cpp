// Starts loopers until the system refuses a thread, then checks that the loopers
// already running still work and that the refused one can start once threads are
// free again. Run it under a process limit (prlimit --nproc). Prints what happened;
// exit status 0 when everything behaved.
#include <Looper.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "ThreadReaper.h"

namespace {

class CountingLooper : public BLooper {
public:
	CountingLooper() : BLooper("probe") {}
	void MessageReceived(BMessage*) override { handled++; }
	std::atomic<int> handled{0};
};

bool WaitFor(const std::atomic<int>& value, int wanted)
{
	for (int i = 0; i < 500 && value < wanted; i++)
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	return value >= wanted;
}

}  // namespace

int main()
{
	std::vector<CountingLooper*> running;
	auto* refused = new CountingLooper;
	while (running.size() < 4096 && refused->Run() == B_OK) {
		running.push_back(refused);
		refused = new CountingLooper;
	}
	if (running.size() == 4096 || running.empty()) {
		std::printf("no refusal after %zu threads\n", running.size());
		return 2;
	}
	std::printf("refused after %zu threads\n", running.size());
	running.front()->PostMessage(1);
	bool othersWork = WaitFor(running.front()->handled, 1);
	// Free one thread, then the refused looper may start.
	running.back()->PostMessage(B_QUIT_REQUESTED);
	running.pop_back();
	bool startedLater = false;
	for (int i = 0; i < 500 && !startedLater; i++) {
		startedLater = refused->Run() == B_OK;
		if (!startedLater)
			std::this_thread::sleep_for(std::chrono::milliseconds(10));
	}
	if (startedLater) {
		refused->PostMessage(1);
		startedLater = WaitFor(refused->handled, 1);
		running.push_back(refused);
	}
	std::printf("others work: %d, started later: %d\n", othersWork, startedLater);
	for (CountingLooper* looper : running)
		looper->PostMessage(B_QUIT_REQUESTED);
	ThreadReaper::JoinAll();
	return othersWork && startedLater ? 0 : 1;
}
