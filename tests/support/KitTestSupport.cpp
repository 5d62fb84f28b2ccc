/*
 * Gives tests control over code that runs on other threads. WaitUntil() polls a condition against
 * a deadline, RunningApp runs an application's loop on its own thread, and RecordingWindow stores
 * messages under a mutex so that the test's thread can wait for them and read them. The remaining
 * functions capture standard output, run shell commands and count threads.
 */
#include "KitTestSupport.h"

#include <KitTestAccess.h>
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

bool WaitUntil(const std::function<bool()>& condition, int timeoutMs)
{
	auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
	// The condition is tested before the clock, so it is tried at least once even with a timeout
	// of 0.
	while (!condition()) {
		if (std::chrono::steady_clock::now() >= deadline)
			return false;
		std::this_thread::sleep_for(std::chrono::milliseconds(5));
	}
	return true;
}

void CaptureStandardOutput()
{
	KitTestAccess::FinishStandardOutput();
	testing::internal::CaptureStdout();
}

std::string CapturedStandardOutput()
{
	KitTestAccess::FinishStandardOutput();
	return testing::internal::GetCapturedStdout();
}

std::string CommandOutput(const std::string& command)
{
	// The redirection binds to the last command only: given "a; b", the errors of a still appear.
	FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
	if (pipe == nullptr)
		return std::string();
	std::string out;
	char buffer[256];
	while (fgets(buffer, sizeof buffer, pipe) != nullptr)
		out += buffer;
	pclose(pipe);
	while (!out.empty() && out.back() == '\n')
		out.pop_back();
	return out;
}

RunningApp::RunningApp(BApplication* app) : fApp(app)
{
	fLoop = std::thread([this] {
		fApp->Run();
		fEnded = true;
	});
}

RunningApp::~RunningApp()
{
	// Run() may already have returned, and then there is no loop left to ask.
	if (!fEnded)
		fApp->PostMessage(B_QUIT_REQUESTED);
	// The loop's thread uses the application until Run() returns, so the join has to come before
	// the delete. The application must have been made with new.
	fLoop.join();
	delete fApp;
}

bool RunningApp::WaitForRunEnd(int timeoutMs) const
{
	return WaitUntil([this] { return fEnded.load(); }, timeoutMs);
}

RecordingWindow::RecordingWindow(const char* title, BRect frame, std::atomic<bool>* destroyed)
	: BWindow(frame, title, B_TITLED_WINDOW, B_NOT_RESIZABLE | B_NOT_ZOOMABLE),
	  fDestroyed(destroyed)
{
}

RecordingWindow::~RecordingWindow()
{
	if (fDestroyed != nullptr)
		*fDestroyed = true;
}

void RecordingWindow::MessageReceived(BMessage* message)
{
	{
		// The inner block releases the lock before the waiters are woken and before the base class
		// handles the message, so neither has to contend with it.
		std::lock_guard<std::mutex> guard(fMutex);
		fMessages.push_back(*message);
	}
	fChanged.notify_all();
	BWindow::MessageReceived(message);
}

bool RecordingWindow::QuitRequested()
{
	quitRequests++;
	return agreeToQuit;
}

std::vector<uint32> RecordingWindow::Codes() const
{
	std::lock_guard<std::mutex> guard(fMutex);
	std::vector<uint32> codes;
	for (const BMessage& message : fMessages)
		codes.push_back(message.what);
	return codes;
}

std::vector<BMessage> RecordingWindow::Messages() const
{
	// Returns a copy made under the lock, since the window's thread may append at any moment.
	std::lock_guard<std::mutex> guard(fMutex);
	return fMessages;
}

bool RecordingWindow::WaitForMessages(size_t count, int timeoutMs) const
{
	std::unique_lock<std::mutex> guard(fMutex);
	// `count` is the total since the window was made, not the number of new messages: with 2
	// already recorded, waiting for 2 returns at once.
	return fChanged.wait_for(guard, std::chrono::milliseconds(timeoutMs),
		[&] { return fMessages.size() >= count; });
}

int CountThreads()
{
	int count = 0;
	DIR* dir = opendir("/proc/self/task");
	while (dir != nullptr && readdir(dir) != nullptr)
		count++;
	if (dir != nullptr)
		closedir(dir);
	// The folder also lists "." and "..", so 5 entries mean 3 threads.
	return count - 2;
}
