#include "Interrupter.h"

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace {

constexpr auto kRepeat = std::chrono::milliseconds(20);

struct Interruptions {
	std::mutex mutex;
	std::condition_variable changed;
	std::vector<pthread_t> threads;  // interrupted until End; a thread may be twice
	std::vector<std::pair<pthread_t, const std::function<void()>*>> cancels;
	bool running = false;  // the interrupting thread
};

Interruptions& State()
{
	static Interruptions* state = new Interruptions;  // outlives static destructors
	return *state;
}

int InterruptSignal()
{
	return SIGRTMIN + 1;
}

void DoNothing(int)
{
}

void InstallHandler()
{
	static std::once_flag once;
	std::call_once(once, [] {
		struct sigaction action = {};
		action.sa_handler = DoNothing;
		sigemptyset(&action.sa_mask);
		action.sa_flags = 0;  // no SA_RESTART: blocking calls return EINTR
		sigaction(InterruptSignal(), &action, nullptr);
	});
}

// State mutex held.
void Interrupt(Interruptions& state, pthread_t thread)
{
	pthread_kill(thread, InterruptSignal());
	for (const auto& cancel : state.cancels) {
		if (pthread_equal(cancel.first, thread))
			(*cancel.second)();
	}
}

void InterruptingThread()
{
	Interruptions& state = State();
	std::unique_lock<std::mutex> guard(state.mutex);
	while (!state.threads.empty()) {
		for (pthread_t thread : state.threads)
			Interrupt(state, thread);
		state.changed.wait_for(guard, kRepeat);
	}
	state.running = false;
}

// State mutex held.
void StartInterruptingThread(Interruptions& state)
{
	if (state.running)
		return;
	try {
		// Detached: it touches only this state, which is never destroyed, and ends as
		// soon as nobody is interrupted, so it may outlive any exit.
		std::thread(InterruptingThread).detach();
		state.running = true;
	} catch (const std::system_error&) {
		// No thread to be had: interrupt once, here.
		for (pthread_t thread : state.threads)
			Interrupt(state, thread);
	}
}

}  // namespace

void Interrupter::Begin(pthread_t thread)
{
	InstallHandler();
	Interruptions& state = State();
	std::lock_guard<std::mutex> guard(state.mutex);
	state.threads.push_back(thread);
	StartInterruptingThread(state);
	state.changed.notify_all();
}

void Interrupter::End(pthread_t thread)
{
	Interruptions& state = State();
	std::lock_guard<std::mutex> guard(state.mutex);
	auto found = std::find_if(state.threads.begin(), state.threads.end(),
		[&](pthread_t t) { return pthread_equal(t, thread); });
	if (found != state.threads.end())
		state.threads.erase(found);
	state.changed.notify_all();
}

Interrupter::CancelScope::CancelScope(std::function<void()> cancel)
	: fCancel(std::move(cancel)), fThread(pthread_self())
{
	Interruptions& state = State();
	std::lock_guard<std::mutex> guard(state.mutex);
	state.cancels.emplace_back(fThread, &fCancel);
}

Interrupter::CancelScope::~CancelScope()
{
	Interruptions& state = State();
	std::lock_guard<std::mutex> guard(state.mutex);
	auto found = std::find_if(state.cancels.begin(), state.cancels.end(),
		[&](const auto& cancel) { return cancel.second == &fCancel; });
	if (found != state.cancels.end())
		state.cancels.erase(found);
}
