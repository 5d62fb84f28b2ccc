// Helpers for tests of the kit and the program: an application whose loop runs on a
// thread of the test, a window that records what it receives, waiting with a deadline,
// and a private settings folder.
#pragma once

#include <Application.h>
#include <Window.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "TemporarySettings.h"

// AddressSanitizer and ThreadSanitizer reserve terabytes of address space for their
// shadow memory, so their builds cannot run under a small address-space limit.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitizerShadowsMemory = true;
#elif defined(__has_feature)
constexpr bool kSanitizerShadowsMemory =
	__has_feature(address_sanitizer) || __has_feature(thread_sanitizer);
#else
constexpr bool kSanitizerShadowsMemory = false;
#endif

// Polls until `condition` holds or the time is up.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 5000);

// gtest's capture of standard output around the kit's writer of it: what the writer
// held before is written outside the capture, what it holds at the end inside.
void CaptureStandardOutput();
std::string CapturedStandardOutput();

// Runs a shell command; its standard output without the last line ends.
std::string CommandOutput(const std::string& command);

// Runs Run() of an application on a thread of its own; the destructor asks it to quit,
// waits for Run to return and destroys the application.
class RunningApp {
public:
	explicit RunningApp(BApplication* app);
	~RunningApp();
	RunningApp(const RunningApp&) = delete;
	RunningApp& operator=(const RunningApp&) = delete;

	BApplication* App() const { return fApp; }
	bool RunEnded() const { return fEnded; }
	bool WaitForRunEnd(int timeoutMs = 5000) const;

private:
	BApplication* fApp;
	std::atomic<bool> fEnded{false};
	std::thread fLoop;
};

// A window that records the codes it receives, and answers QuitRequested as told.
class RecordingWindow : public BWindow {
public:
	explicit RecordingWindow(const char* title, BRect frame = BRect(50, 50, 249, 149),
		std::atomic<bool>* destroyed = nullptr);
	~RecordingWindow() override;

	void MessageReceived(BMessage* message) override;
	bool QuitRequested() override;

	std::atomic<bool> agreeToQuit{true};
	std::atomic<int> quitRequests{0};
	std::vector<uint32> Codes() const;
	std::vector<BMessage> Messages() const;
	bool WaitForMessages(size_t count, int timeoutMs = 5000) const;

private:
	mutable std::mutex fMutex;
	mutable std::condition_variable fChanged;
	std::vector<BMessage> fMessages;
	std::atomic<bool>* fDestroyed;
};

// Threads of this process, as the kernel counts them.
int CountThreads();
