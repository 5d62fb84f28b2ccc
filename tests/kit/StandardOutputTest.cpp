// The kit's writer of standard output, with descriptor 1 a pipe of the test's own.
#include <KitTestAccess.h>
#include <Looper.h>
#include <StandardOutput.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <future>
#include <string>

#include "KitTestSupport.h"

namespace {

// Fixture that puts a pipe in place of descriptor 1 for one test. The writer has to be finished
// before each swap of the descriptor, here and in TearDown, or bytes still buffered would land on
// the wrong side of it.
class StandardOutputPipe : public testing::Test {
protected:
	void SetUp() override
	{
		// Text stdio still holds belongs to the old output; flushed after dup2 it would turn up in
		// the pipe and spoil the comparisons.
		std::fflush(stdout);
		KitTestAccess::FinishStandardOutput();
		fSaved = dup(STDOUT_FILENO);
		int ends[2];
		ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
		dup2(ends[1], STDOUT_FILENO);
		// Descriptor 1 is now this process's write end of the pipe.
		close(ends[1]);
		reader = ends[0];
	}

	void TearDown() override
	{
		EXPECT_TRUE(WriterEndsSoon())
			<< "the end of the program would wait for a reader that takes nothing";
		KitTestAccess::SetStandardOutputBound(0);
		dup2(fSaved, STDOUT_FILENO);
		close(fSaved);
		close(reader);
	}

	// Ends the writer as the end of the program does: whether that took under five seconds.
	static bool WriterEndsSoon()
	{
		std::future<void> finished =
			std::async(std::launch::async, [] { KitTestAccess::FinishStandardOutput(); });
		// The verdict is taken before the unbounded wait below, so a slow end is reported as
		// false, yet the writer has ended by the time this returns.
		bool soon = finished.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
		finished.wait();
		return soon;
	}

	// Reads until `size` bytes came or nothing came for five seconds.
	std::string Read(size_t size)
	{
		std::string got;
		char buffer[65536];
		// The five seconds count anew for each wait, not for the whole read. The result can be
		// longer than `size`, since a read takes whatever is there.
		while (got.size() < size) {
			pollfd in = {reader, POLLIN, 0};
			if (poll(&in, 1, 5000) <= 0)
				break;
			ssize_t n = read(reader, buffer, sizeof buffer);
			if (n <= 0)
				break;
			got.append(buffer, size_t(n));
		}
		return got;
	}

	int reader = -1;

private:
	int fSaved = -1;
};

std::string Chunks(int count)
{
	// Numbered lines make a lost, doubled or swapped chunk show in the comparison. 60000 of them
	// come to 1,488,890 bytes.
	std::string all;
	for (int i = 0; i < count; i++)
		all += "chunk " + std::to_string(i) + " of the reply\n";
	return all;
}

void WriteInChunksOf64(const std::string& bytes)
{
	for (size_t at = 0; at < bytes.size(); at += 64)
		StandardOutput::Write(bytes.data() + at, std::min<size_t>(64, bytes.size() - at));
}

constexpr size_t kSmallBound = 1024 * 1024;

// Writes to standard output until it is asked to quit, as a lookup echoes a reply.
class WritingLooper : public BLooper {
public:
	// The flag is set by the destructor, so it has to outlive the looper.
	explicit WritingLooper(std::atomic<bool>* gone) : BLooper("writing"), fGone(gone) {}
	~WritingLooper() override { *fGone = true; }

	void MessageReceived(BMessage*) override
	{
		const std::string line = "route: 192.0.2.0/24 origin: AS64496 and more to come\n";
		// A pending quit is seen only between two writes, so a Write that blocked until someone
		// read would keep the looper from ending.
		while (!QuitRequestPending())
			StandardOutput::Write(line.data(), line.size());
	}

private:
	std::atomic<bool>* fGone;
};

}  // namespace

TEST_F(StandardOutputPipe, WritingNeverWaitsForTheReaderAndLosesNothing)
{
	const std::string reply = Chunks(60000);  // far more than the pipe holds
	std::future<void> writing = std::async(std::launch::async, [&] { WriteInChunksOf64(reply); });
	ASSERT_EQ(writing.wait_for(std::chrono::seconds(5)), std::future_status::ready)
		<< "writing waited for the reader";
	EXPECT_EQ(Read(reply.size()), reply);
}

TEST_F(StandardOutputPipe, PastItsBoundWritingWaitsForTheReaderAndLosesNothing)
{
	KitTestAccess::SetStandardOutputBound(kSmallBound);
	const std::string reply = Chunks(300000);  // eight times the bound
	// Writing needs its own thread: it blocks at the bound until this thread reads.
	std::future<void> writing = std::async(std::launch::async, [&] { WriteInChunksOf64(reply); });
	ASSERT_TRUE(WaitUntil([] { return KitTestAccess::BufferedStandardOutput() >= kSmallBound; }));
	EXPECT_EQ(writing.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout)
		<< "writing went on past the bound";
	// The bound may be overrun by the one 64-byte chunk that crossed it.
	EXPECT_LE(KitTestAccess::BufferedStandardOutput(), kSmallBound + 64);
	EXPECT_EQ(Read(reply.size()), reply);
	EXPECT_EQ(writing.wait_for(std::chrono::seconds(5)), std::future_status::ready);
}

TEST_F(StandardOutputPipe, ALooperWaitingForTheReaderStillQuitsSoon)
{
	KitTestAccess::SetStandardOutputBound(kSmallBound);
	std::atomic<bool> gone{false};
	// Not deleted here: a looper deletes itself when it quits, which is what `gone` reports.
	auto* looper = new WritingLooper(&gone);
	looper->Run();
	// Any message will do; it starts the endless writing, and nobody reads the pipe in this test.
	looper->PostMessage(1);
	ASSERT_TRUE(WaitUntil([] { return KitTestAccess::BufferedStandardOutput() >= kSmallBound; }));
	ASSERT_EQ(looper->PostMessage(B_QUIT_REQUESTED), B_OK);
	EXPECT_TRUE(WaitUntil([&] { return gone.load(); }, 3000))
		<< "a window waiting for standard output did not close";
}

TEST_F(StandardOutputPipe, EachChunkReachesTheReaderWhileNothingFollows)
{
	StandardOutput::Write("first\n", 6);
	// A writer that held small chunks back for more would let Read run into its timeout and return
	// nothing.
	EXPECT_EQ(Read(6), "first\n");
	StandardOutput::Write("second\n", 7);
	EXPECT_EQ(Read(7), "second\n");
}

TEST_F(StandardOutputPipe, TheEndGivesUpOnAReaderThatTakesNothing)
{
	// Nobody reads, so most of these bytes are still buffered when the end is asked for.
	WriteInChunksOf64(Chunks(60000));
	EXPECT_TRUE(WriterEndsSoon()) << "the end waited for a reader that takes nothing";
}
