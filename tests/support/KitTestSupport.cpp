#include "KitTestSupport.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

bool WaitUntil(const std::function<bool()>& condition, int timeoutMs)
{
	auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
	while (!condition()) {
		if (std::chrono::steady_clock::now() >= deadline)
			return false;
		std::this_thread::sleep_for(std::chrono::milliseconds(5));
	}
	return true;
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
	if (!fEnded)
		fApp->PostMessage(B_QUIT_REQUESTED);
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
	std::lock_guard<std::mutex> guard(fMutex);
	return fMessages;
}

bool RecordingWindow::WaitForMessages(size_t count, int timeoutMs) const
{
	std::unique_lock<std::mutex> guard(fMutex);
	return fChanged.wait_for(guard, std::chrono::milliseconds(timeoutMs),
		[&] { return fMessages.size() >= count; });
}

TemporarySettings::TemporarySettings()
{
	char pattern[] = "/tmp/zembrik-test-XXXXXX";
	if (mkdtemp(pattern) == nullptr)
		throw std::runtime_error("mkdtemp failed");
	fRoot = pattern;
	fConfig = fRoot + "/config";
	mkdir(fConfig.c_str(), 0755);
	setenv("XDG_CONFIG_HOME", fConfig.c_str(), 1);
}

TemporarySettings::~TemporarySettings()
{
	std::string command = "chmod -R u+rwx '" + fRoot + "' 2>/dev/null; rm -rf '" + fRoot + "'";
	(void)!std::system(command.c_str());
	unsetenv("XDG_CONFIG_HOME");
}

void TemporarySettings::AddServer(const std::string& name) const
{
	mkdir(ServerFolder().c_str(), 0755);
	int fd = open((ServerFolder() + "/" + name).c_str(), O_CREAT | O_WRONLY, 0644);
	if (fd >= 0)
		close(fd);
}

std::vector<std::string> TemporarySettings::ListServers() const
{
	std::vector<std::string> names;
	DIR* dir = opendir(ServerFolder().c_str());
	if (dir == nullptr)
		return names;
	while (dirent* entry = readdir(dir)) {
		if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
			names.push_back(entry->d_name);
	}
	closedir(dir);
	std::sort(names.begin(), names.end());
	return names;
}

int CountThreads()
{
	int count = 0;
	DIR* dir = opendir("/proc/self/task");
	while (dir != nullptr && readdir(dir) != nullptr)
		count++;
	if (dir != nullptr)
		closedir(dir);
	return count - 2;
}
