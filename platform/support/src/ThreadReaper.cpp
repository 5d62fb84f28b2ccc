#include "ThreadReaper.h"

#include <cstdlib>
#include <mutex>
#include <unordered_set>
#include <vector>

namespace {

struct Reaper {
	std::mutex mutex;
	std::vector<std::thread> threads;
	std::unordered_set<std::thread::id> finished;
};

// Never destroyed: a joinable std::thread must not meet a static destructor.
Reaper& TheReaper()
{
	static Reaper* reaper = new Reaper;
	return *reaper;
}

// Takes the finished threads out of the list; the caller joins them unlocked.
std::vector<std::thread> TakeFinished(Reaper& reaper)
{
	std::vector<std::thread> done;
	for (auto it = reaper.threads.begin(); it != reaper.threads.end();) {
		if (reaper.finished.erase(it->get_id()) != 0) {
			done.push_back(std::move(*it));
			it = reaper.threads.erase(it);
		} else {
			++it;
		}
	}
	return done;
}

void JoinFinished()
{
	Reaper& reaper = TheReaper();
	std::vector<std::thread> done;
	{
		std::lock_guard<std::mutex> guard(reaper.mutex);
		done = TakeFinished(reaper);
	}
	for (std::thread& thread : done)
		thread.join();
}

// At exit: the finished threads are joined, the others let go, so that none outlives
// the process unjoined and exit never waits for one still at work.
void ReapAtExit()
{
	Reaper& reaper = TheReaper();
	std::vector<std::thread> done;
	{
		std::lock_guard<std::mutex> guard(reaper.mutex);
		done = TakeFinished(reaper);
		for (std::thread& thread : reaper.threads)
			thread.detach();
		reaper.threads.clear();
	}
	for (std::thread& thread : done)
		thread.join();
}

}  // namespace

void ThreadReaper::Adopt(std::thread thread)
{
	static bool atExit = (std::atexit(ReapAtExit), true);
	(void)atExit;
	JoinFinished();
	Reaper& reaper = TheReaper();
	std::lock_guard<std::mutex> guard(reaper.mutex);
	reaper.threads.push_back(std::move(thread));
}

void ThreadReaper::MarkFinished()
{
	Reaper& reaper = TheReaper();
	std::lock_guard<std::mutex> guard(reaper.mutex);
	// Only threads still kept: the id of one let go may come back for another thread.
	std::thread::id self = std::this_thread::get_id();
	for (const std::thread& thread : reaper.threads) {
		if (thread.get_id() == self) {
			reaper.finished.insert(self);
			return;
		}
	}
}

void ThreadReaper::LetGo(std::thread::id id)
{
	Reaper& reaper = TheReaper();
	std::lock_guard<std::mutex> guard(reaper.mutex);
	for (auto it = reaper.threads.begin(); it != reaper.threads.end(); ++it) {
		if (it->get_id() == id) {
			it->detach();
			reaper.threads.erase(it);
			return;
		}
	}
}

void ThreadReaper::JoinAll()
{
	Reaper& reaper = TheReaper();
	std::vector<std::thread> threads;
	{
		std::lock_guard<std::mutex> guard(reaper.mutex);
		threads.swap(reaper.threads);
		reaper.finished.clear();
	}
	std::vector<std::thread> kept;
	for (std::thread& thread : threads) {
		if (thread.get_id() == std::this_thread::get_id())
			kept.push_back(std::move(thread));
		else if (thread.joinable())
			thread.join();
	}
	std::lock_guard<std::mutex> guard(reaper.mutex);
	for (std::thread& thread : kept)
		reaper.threads.push_back(std::move(thread));
}
