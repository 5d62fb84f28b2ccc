// A thread the system will not make: the looper or window reports it and the program
// goes on.
#include <KitTestAccess.h>
#include <Looper.h>
#include <Window.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>

#include <thread>

#include "KitTestSupport.h"
#include "XDriver.h"

namespace {

const char* const kSignature = "application/x-vnd.Zembrik-test";

// Refuses the next thread starts while it lives.
struct RefusedThreads {
	explicit RefusedThreads(int count) { KitTestAccess::RefuseThreadStarts(count); }
	~RefusedThreads() { KitTestAccess::RefuseThreadStarts(0); }
};

class CountingLooper : public BLooper {
public:
	void MessageReceived(BMessage*) override { handled++; }
	std::atomic<int> handled{0};
};

// A copy of a file in a folder of its own that every user may enter: the build
// folder may lie under one that only its owner can (a clone in /root or in mktemp -d).
class ReachableCopy {
public:
	explicit ReachableCopy(const char* program, std::string name = "probe") : fName(std::move(name))
	{
		const char* temporary = getenv("TMPDIR");
		std::string pattern =
			std::string(temporary != nullptr ? temporary : "/tmp") + "/probe-XXXXXX";
		if (mkdtemp(pattern.data()) == nullptr)
			return;
		fFolder = pattern;
		chmod(fFolder.c_str(), 0755);
		std::ifstream in(program, std::ios::binary);
		std::ofstream out(Path(), std::ios::binary);
		out << in.rdbuf();
		out.close();
		chmod(Path().c_str(), 0755);
	}
	~ReachableCopy()
	{
		unlink(Path().c_str());
		rmdir(fFolder.c_str());
	}
	std::string Path() const { return fFolder + "/" + fName; }

private:
	std::string fFolder;
	std::string fName;
};

// ThreadSanitizer's options for a program run as another user, with its suppressions
// file copied where that user can read it; empty when no sanitizer is asked for.
class ReachableSanitizerOptions {
public:
	ReachableSanitizerOptions()
	{
		const char* options = getenv("TSAN_OPTIONS");
		if (options == nullptr)
			return;
		std::string value = options;
		const std::string key = "suppressions=";
		size_t at = value.find(key);
		if (at != std::string::npos) {
			size_t start = at + key.size();
			size_t end = std::min(value.find(':', start), value.size());
			fSuppressions =
				std::make_unique<ReachableCopy>(value.substr(start, end - start).c_str(),
					"tsan.supp");
			value.replace(start, end - start, fSuppressions->Path());
		}
		fPrefix = "env TSAN_OPTIONS='" + value + "' ";
	}
	const std::string& Prefix() const { return fPrefix; }

private:
	std::unique_ptr<ReachableCopy> fSuppressions;
	std::string fPrefix;
};

std::string RunCommand(const std::string& command)
{
	FILE* pipe = popen((command + " 2>&1").c_str(), "r");
	std::string out;
	char buffer[256];
	while (fgets(buffer, sizeof buffer, pipe) != nullptr)
		out += buffer;
	int status = pclose(pipe);
	return out + "exit " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
}

}  // namespace

TEST(ThreadStart, ARefusedLooperSaysSoAndCanStartLater)
{
	std::thread([] {}).join();  // a sanitizer's own helper thread starts with the first thread
	int threadsBefore = CountThreads();
	auto* looper = new CountingLooper;
	{
		RefusedThreads refused(1);
		testing::internal::CaptureStderr();
		EXPECT_EQ(looper->Run(), B_NO_MORE_THREADS);
		EXPECT_EQ(testing::internal::GetCapturedStderr(),
			"zembrik: no thread for \"\": refused for a test: Resource temporarily unavailable\n");
	}
	EXPECT_EQ(looper->PostMessage(1), B_OK);  // waits for the thread that starts next
	ASSERT_EQ(looper->Run(), B_OK);
	EXPECT_TRUE(WaitUntil([&] { return looper->handled == 1; }));
	looper->PostMessage(B_QUIT_REQUESTED);
	EXPECT_TRUE(WaitUntil([&] { return CountThreads() <= threadsBefore; }));
}

TEST(ThreadStart, AWindowWithoutItsThreadIsNotShownAndGoes)
{
	XDriver x;
	RunningApp running(new BApplication(kSignature));
	std::atomic<bool> gone{false};
	auto* refused = new RecordingWindow("No thread", BRect(50, 50, 249, 149), &gone);
	{
		RefusedThreads threads(1);
		testing::internal::CaptureStderr();
		EXPECT_EQ(refused->Show(), B_NO_MORE_THREADS);
		EXPECT_NE(testing::internal::GetCapturedStderr().find("no thread for \"No thread\""),
			std::string::npos);
	}
	EXPECT_TRUE(gone);
	EXPECT_EQ(running.App()->CountWindows(), 0);
	auto* shown = new RecordingWindow("With thread");
	EXPECT_EQ(shown->Show(), B_OK);
	EXPECT_NE(x.WaitForWindow("With thread"), 0u);
	EXPECT_EQ(x.FindWindow("No thread"), 0u);
	running.App()->PostMessage(B_QUIT_REQUESTED);
	EXPECT_TRUE(running.WaitForRunEnd());
}

TEST(ThreadStart, AWindowShownUnderItsLockStaysUnshownAndIsNotWaitedFor)
{
	RunningApp running(new BApplication(kSignature));
	auto* refused = new RecordingWindow("Locked, no thread");
	{
		RefusedThreads threads(1);
		testing::internal::CaptureStderr();
		refused->Lock();
		EXPECT_EQ(refused->Show(), B_NO_MORE_THREADS);
		refused->Unlock();
		testing::internal::GetCapturedStderr();
	}
	EXPECT_EQ(running.App()->CountWindows(), 0);
	EXPECT_NE(refused->PostMessage(1), B_OK);
	running.App()->PostMessage(B_QUIT_REQUESTED);
	EXPECT_TRUE(running.WaitForRunEnd());
}

TEST(ThreadStart, UnderARealProcessLimitLoopersAreRefusedAndTheRestGoesOn)
{
	// Root is never held to the process limit, so the probe runs as nobody; a user
	// namespace of its own gives it a thread count of its own.
	std::string asUser =
		geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
	ReachableCopy probe(THREAD_LIMIT_PROBE);
	if (RunCommand(asUser + "unshare -U true").find("exit 0") == std::string::npos)
		GTEST_SKIP() << "no user namespace for the probe: "
					 << RunCommand(asUser + "unshare -U true");
	ReachableSanitizerOptions sanitizer;
	std::string out =
		RunCommand(asUser + sanitizer.Prefix() + "unshare -U prlimit --nproc=12 " + probe.Path());
	EXPECT_NE(out.find("refused after"), std::string::npos) << out;
	EXPECT_NE(out.find("no thread for \"probe\": Resource temporarily unavailable"),
		std::string::npos)
		<< out;
	EXPECT_NE(out.find("others work: 1, started later: 1\nexit 0"), std::string::npos) << out;
}
