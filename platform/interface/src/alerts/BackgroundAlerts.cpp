/*
 * Runs each background alert on a thread of its own and lists those still up. Show() checks for a
 * duplicate, starts the thread and lists it under one hold of the mutex. The thread waits in the
 * alert, takes itself off the list with Gone(), then marks itself finished for the reaper.
 */
#include "BackgroundAlerts.h"

#include <pthread.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "Interrupter.h"
#include "ThreadReaper.h"
#include "WarningAlert.h"

namespace {

struct Up {
	pthread_t thread;
	// Identifies the alert: Show() admits one entry per value, so Gone() can erase by it.
	std::string shown;  // title and text
};

struct State {
	std::mutex mutex;
	std::condition_variable changed;
	std::vector<Up> up;
};

State& TheState()
{
	static State* state = new State;  // outlives static destructors
	return *state;
}

void Gone(const std::string& shown)
{
	State& state = TheState();
	{
		std::lock_guard<std::mutex> guard(state.mutex);
		state.up.erase(std::find_if(state.up.begin(), state.up.end(),
			[&](const Up& alert) { return alert.shown == shown; }));
	}
	state.changed.notify_all();
}

}  // namespace

void BackgroundAlerts::Show(const std::string& title, const std::string& text)
{
	State& state = TheState();
	std::string shown = title + '\n' + text;
	std::thread thread;
	{
		std::lock_guard<std::mutex> guard(state.mutex);
		if (std::any_of(state.up.begin(), state.up.end(),
				[&](const Up& alert) { return alert.shown == shown; }))
			return;
		try {
			thread = std::thread([title, text, shown] {
				ShowWarningAlert(title, text);
				Gone(shown);
				ThreadReaper::MarkFinished();
			});
		} catch (const std::system_error& error) {
			std::fprintf(stderr, "zembrik: no thread for the alert \"%s\": %s\n", title.c_str(),
				error.what());
			return;
		}
		// Known before the thread can end, so that CloseAll never misses it.
		state.up.push_back({thread.native_handle(), shown});
	}
	ThreadReaper::Adopt(std::move(thread));
}

void BackgroundAlerts::CloseAll()
{
	State& state = TheState();
	std::unique_lock<std::mutex> guard(state.mutex);
	// Kept apart because the list is empty by the time the interrupts are ended.
	std::vector<pthread_t> interrupted;
	for (const Up& alert : state.up) {
		Interrupter::Begin(alert.thread);
		interrupted.push_back(alert.thread);
	}
	// Waiting releases the mutex, which Gone() needs to remove entries.
	state.changed.wait(guard, [&] { return state.up.empty(); });
	guard.unlock();
	for (pthread_t thread : interrupted)
		Interrupter::End(thread);
}
