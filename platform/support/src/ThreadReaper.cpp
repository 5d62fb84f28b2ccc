#include "ThreadReaper.h"

#include <mutex>
#include <vector>

namespace {
struct Reaper {
	std::mutex mutex;
	std::vector<std::thread> threads;
};

// Never destroyed: a joinable std::thread must not meet a static destructor.
Reaper& TheReaper()
{
	static Reaper* reaper = new Reaper;
	return *reaper;
}
}  // namespace

void ThreadReaper::Adopt(std::thread thread)
{
	Reaper& reaper = TheReaper();
	std::lock_guard<std::mutex> guard(reaper.mutex);
	reaper.threads.push_back(std::move(thread));
}

void ThreadReaper::JoinAll()
{
	Reaper& reaper = TheReaper();
	std::vector<std::thread> threads;
	{
		std::lock_guard<std::mutex> guard(reaper.mutex);
		threads.swap(reaper.threads);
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
