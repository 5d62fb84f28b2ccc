#include "ReplySaver.h"

#include <FL/Fl_Native_File_Chooser.H>
#include <FL/x.H>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "Display.h"
#include "GtkSaveChooser.h"
#include "Interrupter.h"
#include "ReplyFile.h"
#include "TextStore.h"
#include "ThreadReaper.h"
#include "WarningAlert.h"

namespace {

constexpr auto kTimeToFinish = std::chrono::milliseconds(300);
constexpr auto kTimeToStop = std::chrono::milliseconds(300);  // once cancelled
const char* const kOfferedName = "reply.txt";

using Work = std::function<std::string(SaveProgress&)>;
using SaveTo = std::function<void(const std::string& path)>;

// One save (or failure to report) on a thread of its own.
struct Job {
	SaveProgress progress;
	std::thread::id id;
	pthread_t thread{};
};

struct Jobs {
	std::mutex mutex;
	std::condition_variable changed;
	std::vector<std::shared_ptr<Job>> running;
	bool ending = false;  // the application is ending: nothing starts, nothing alerts
};

Jobs& TheJobs()
{
	static Jobs* jobs = new Jobs;  // outlives static destructors and let-go threads
	return *jobs;
}

// Counts the quit requests that closed choosers: a chooser open across one chose nothing.
std::atomic<unsigned> sChoosersEnded{0};

void JobMain(const std::shared_ptr<Job>& job, const Work& work)
{
	std::string failure = work(job->progress);
	Jobs& jobs = TheJobs();
	bool alert;
	{
		std::lock_guard<std::mutex> guard(jobs.mutex);
		alert = !failure.empty() && !jobs.ending && !job->progress.Cancelled();
	}
	// An alert up when the application ends is closed through the interrupter.
	if (alert)
		ShowWarningAlert("Save Reply As", failure);
	{
		std::lock_guard<std::mutex> guard(jobs.mutex);
		jobs.running.erase(std::find(jobs.running.begin(), jobs.running.end(), job));
	}
	jobs.changed.notify_all();
}

// Runs `work` on a kit thread of its own, and alerts with what it returns unless that
// is empty: Go() blocks its caller until OK, which must not be the display thread.
void InTheBackground(Work work)
{
	auto job = std::make_shared<Job>();
	Jobs& jobs = TheJobs();
	std::lock_guard<std::mutex> guard(jobs.mutex);
	if (jobs.ending)
		return;
	try {
		std::thread thread([job, work] {
			JobMain(job, work);
			ThreadReaper::MarkFinished();
		});
		job->id = thread.get_id();
		job->thread = thread.native_handle();
		jobs.running.push_back(job);
		ThreadReaper::Adopt(std::move(thread));
	} catch (const std::system_error& error) {
		std::fprintf(stderr, "zembrik: no thread to save the reply: %s\n", error.what());
	}
}

SaveTo SaverOf(const std::shared_ptr<TextStore>& store)
{
	return [store](const std::string& path) { ReplySaver::SaveInTheBackground(store, path); };
}

std::string HomeFolder()
{
	const char* home = std::getenv("HOME");
	return home != nullptr ? home : ".";
}

// The window the chooser belongs to: the one with the keyboard, else the last active.
unsigned long OwnerWindow()
{
	Fl_Window* owner = Fl::focus() != nullptr ? Fl::focus()->top_window() : Fl::first_window();
	return owner != nullptr && owner->shown() ? fl_xid(owner) : 0;
}

// FLTK's own chooser, which runs a loop of its own on the display thread until it
// closes; a quit request closes it (NestedLoops).
void ChooseWithFltk(const SaveTo& save, const std::string& offeredName)
{
	unsigned ended = sChoosersEnded;
	bool gtk = Fl::option(Fl::OPTION_FNFC_USES_GTK);
	Fl::option(Fl::OPTION_FNFC_USES_GTK, false);
	Fl_Native_File_Chooser chooser(Fl_Native_File_Chooser::BROWSE_SAVE_FILE);
	Fl::option(Fl::OPTION_FNFC_USES_GTK, gtk);
	chooser.title("Save Reply As");
	chooser.options(Fl_Native_File_Chooser::SAVEAS_CONFIRM | Fl_Native_File_Chooser::NEW_FOLDER);
	std::string folder = HomeFolder();
	chooser.directory(folder.c_str());
	// FLTK's own chooser reads a bare name as one in the working folder.
	chooser.preset_file((folder + "/" + offeredName).c_str());
	int shown = chooser.show();
	if (sChoosersEnded != ended)
		return;
	if (shown < 0) {
		InTheBackground(
			[](SaveProgress&) { return std::string("The file chooser could not be shown."); });
		return;
	}
	if (shown != 0 || chooser.filename() == nullptr || chooser.filename()[0] == '\0')
		return;
	save(chooser.filename());
}

// Waits, jobs' mutex held, until no job runs or the time is up; true when none runs.
bool WaitForJobs(std::unique_lock<std::mutex>& lock, std::chrono::milliseconds time)
{
	Jobs& jobs = TheJobs();
	return jobs.changed.wait_for(lock, time, [&] { return jobs.running.empty(); });
}

}  // namespace

std::string ReplySaver::Save(const TextStore& store, const std::string& path)
{
	SaveProgress progress;
	return ReplyFile::Write(store, path, progress);
}

void ReplySaver::SaveInTheBackground(std::shared_ptr<TextStore> store, const std::string& path)
{
	InTheBackground(
		[store, path](SaveProgress& progress) { return ReplyFile::Write(*store, path, progress); });
}

void ReplySaver::ChooseAndSave(std::shared_ptr<TextStore> store, std::string offeredName)
{
	// A name, never a path.
	if (offeredName.empty() || offeredName.find('/') != std::string::npos || offeredName[0] == '.')
		offeredName = kOfferedName;
	SaveTo save = SaverOf(store);
	if (!Fl::option(Fl::OPTION_FNFC_USES_GTK) || !GtkSaveChooser::Load()) {
		ChooseWithFltk(save, offeredName);
		return;
	}
	GtkSaveChooser::Open(OwnerWindow(), HomeFolder(), offeredName, save, [save, offeredName] {
		DisplayLoop::Post([save, offeredName] { ChooseWithFltk(save, offeredName); });
	});
}

void ReplySaver::EndChoosers()
{
	sChoosersEnded++;
	GtkSaveChooser::Close();
}

void ReplySaver::Finish()
{
	EndChoosers();
	Jobs& jobs = TheJobs();
	std::unique_lock<std::mutex> lock(jobs.mutex);
	jobs.ending = true;
	// An alert a save shows closes as dismissed; the writing goes on.
	std::vector<pthread_t> interrupted;
	for (const auto& job : jobs.running) {
		Interrupter::Begin(job->thread);
		interrupted.push_back(job->thread);
	}
	bool done = WaitForJobs(lock, kTimeToFinish);
	if (!done) {
		for (const auto& job : jobs.running)
			job->progress.Cancel();
		done = WaitForJobs(lock, kTimeToStop);
	}
	for (pthread_t thread : interrupted)
		Interrupter::End(thread);
	// Stuck (in a write or a sync to a slow disk): its temporary file goes now, and the
	// process ends without it.
	for (const auto& job : done ? std::vector<std::shared_ptr<Job>>() : jobs.running) {
		job->progress.Abandon();
		ThreadReaper::LetGo(job->id);
	}
	// Every save there was has ended or is cancelled; a later application may save again.
	jobs.ending = false;
}
