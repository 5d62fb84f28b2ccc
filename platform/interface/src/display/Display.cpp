#include "Display.h"

#include <FL/x.H>
#include <fontconfig/fontconfig.h>

#include "DesktopIdentity.h"
#include "KitTestAccess.h"
#include "Look.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace {

struct Job {
	std::function<void()> work;
	bool waited = false;
	bool done = false;
};

struct DisplayState {
	std::thread thread;
	std::thread::id threadId;
	std::atomic<bool> stopping{false};
	bool ready = false;

	std::mutex mutex;  // guards the fields below and `ready`
	std::condition_variable changed;
	std::deque<Job*> jobs;
	bool drainPending = false;
};

DisplayState& State()
{
	static DisplayState* state = new DisplayState;  // outlives static destructors
	return *state;
}

void DrainJobs(void*)
{
	DisplayState& state = State();
	std::deque<Job*> jobs;
	{
		std::lock_guard<std::mutex> guard(state.mutex);
		jobs.swap(state.jobs);
		state.drainPending = false;
	}
	for (Job* job : jobs) {
		job->work();
		if (!job->waited) {
			delete job;
			continue;
		}
		std::lock_guard<std::mutex> guard(state.mutex);
		job->done = true;
	}
	state.changed.notify_all();
}

void Enqueue(Job* job)
{
	DisplayState& state = State();
	bool wake = false;
	{
		std::lock_guard<std::mutex> guard(state.mutex);
		state.jobs.push_back(job);
		wake = !state.drainPending;
		state.drainPending = true;
	}
	// FLTK's own ring of awake callbacks is small; one pending drain covers any
	// number of jobs.
	if (wake) {
		while (Fl::awake(DrainJobs, nullptr) != 0)
			std::this_thread::sleep_for(std::chrono::milliseconds(1));
	}
}

// Display thread only, as every event.
struct EventFilters {
	std::vector<DisplayEvents::Filter> filters;  // oldest first
	std::vector<DisplayEvents::Watch> watches;
};

EventFilters& Filters()
{
	static EventFilters* filters = new EventFilters;  // outlives static destructors
	return *filters;
}

template <typename T>
bool Listed(const std::vector<T>& list, T entry)
{
	return std::find(list.begin(), list.end(), entry) != list.end();
}

template <typename T>
void Add(std::vector<T>& list, T entry)
{
	if (!Listed(list, entry))
		list.push_back(entry);
}

template <typename T>
void Remove(std::vector<T>& list, T entry)
{
	list.erase(std::remove(list.begin(), list.end(), entry), list.end());
}

// Walks copies of the lists: a filter or a watch may add or remove one (a pop-up that
// closes removes its filter), and what is removed meanwhile is skipped.
int Dispatch(int event, Fl_Window* window)
{
	EventFilters& lists = Filters();
	std::vector<DisplayEvents::Filter> filters(lists.filters.rbegin(), lists.filters.rend());
	bool taken = false;
	for (DisplayEvents::Filter filter : filters) {
		if (Listed(lists.filters, filter) && filter(event, window)) {
			taken = true;
			break;
		}
	}
	int handled = taken ? 1 : Fl::handle_(event, window);
	std::vector<DisplayEvents::Watch> watches(lists.watches);
	for (DisplayEvents::Watch watch : watches) {
		if (Listed(lists.watches, watch))
			watch();
	}
	return handled;
}

void DisplayMain(std::string signature)
{
	DisplayState& state = State();
	Fl::lock();
	Fl::event_dispatch(Dispatch);
	Look::Apply();
	DesktopIdentity::Apply(signature);
	{
		std::lock_guard<std::mutex> guard(state.mutex);
		state.ready = true;
	}
	state.changed.notify_all();
	while (!state.stopping)
		Fl::wait(1.0);
	DrainJobs(nullptr);
	Fl::unlock();
}

}  // namespace

void DisplayLoop::Start(const std::string& signature)
{
	DisplayState& state = State();
	if (state.thread.joinable())
		return;
	state.stopping = false;
	// Opening the display reads the input method's compose table, a character at a time
	// through stdio. Once a second thread exists the C library locks the file around
	// every character, which made that read several times slower: open it while the
	// process has one thread. The display thread is started after it and inherits it.
	fl_open_display();
	state.thread = std::thread(DisplayMain, signature);
	state.threadId = state.thread.get_id();
	// Reading the font configuration needs no display thread: do it while that starts.
	FcInit();
	std::unique_lock<std::mutex> guard(state.mutex);
	state.changed.wait(guard, [&] { return state.ready; });
}

void DisplayLoop::Stop()
{
	DisplayState& state = State();
	if (!state.thread.joinable())
		return;
	state.stopping = true;
	Fl::awake();
	state.thread.join();
	state.ready = false;
}

bool DisplayLoop::IsDisplayThread()
{
	return std::this_thread::get_id() == State().threadId;
}

void DisplayLoop::Call(const std::function<void()>& work)
{
	if (IsDisplayThread()) {
		work();
		return;
	}
	DisplayState& state = State();
	Job job{work, true, false};
	Enqueue(&job);
	std::unique_lock<std::mutex> guard(state.mutex);
	state.changed.wait(guard, [&] { return job.done; });
}

void DisplayLoop::Post(std::function<void()> work)
{
	Enqueue(new Job{std::move(work), false, false});
}

void DisplayLoop::Wake()
{
	Fl::awake();
}

void KitTestAccess::WaitForDrawing()
{
	DisplayLoop::Call([] {
		Fl::flush();
		XSync(fl_display, False);
	});
}

void DisplayEvents::AddFilter(Filter filter)
{
	Add(Filters().filters, filter);
}

void DisplayEvents::RemoveFilter(Filter filter)
{
	Remove(Filters().filters, filter);
}

void DisplayEvents::AddWatch(Watch watch)
{
	Add(Filters().watches, watch);
}

void DisplayEvents::RemoveWatch(Watch watch)
{
	Remove(Filters().watches, watch);
}
