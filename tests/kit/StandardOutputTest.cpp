// The kit's writer of standard output, with descriptor 1 a pipe of the test's own.
#include <KitTestAccess.h>
#include <StandardOutput.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <future>
#include <string>

namespace {

class StandardOutputPipe : public testing::Test {
protected:
	void SetUp() override
	{
		std::fflush(stdout);
		KitTestAccess::FinishStandardOutput();
		fSaved = dup(STDOUT_FILENO);
		int ends[2];
		ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
		dup2(ends[1], STDOUT_FILENO);
		close(ends[1]);
		reader = ends[0];
	}

	void TearDown() override
	{
		std::future<void> finished = std::async(std::launch::async, [] {
			KitTestAccess::FinishStandardOutput();
		});
		EXPECT_EQ(finished.wait_for(std::chrono::seconds(5)), std::future_status::ready)
			<< "the end of the program would wait for a reader that takes nothing";
		finished.wait();
		dup2(fSaved, STDOUT_FILENO);
		close(fSaved);
		close(reader);
	}

	// Reads until `size` bytes came or nothing came for five seconds.
	std::string Read(size_t size)
	{
		std::string got;
		char buffer[65536];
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

}  // namespace

TEST_F(StandardOutputPipe, WritingNeverWaitsForTheReaderAndLosesNothing)
{
	const std::string reply = Chunks(60000);  // far more than the pipe holds
	std::future<void> writing = std::async(std::launch::async, [&] { WriteInChunksOf64(reply); });
	ASSERT_EQ(writing.wait_for(std::chrono::seconds(5)), std::future_status::ready)
		<< "writing waited for the reader";
	EXPECT_EQ(Read(reply.size()), reply);
}

TEST_F(StandardOutputPipe, EachChunkReachesTheReaderWhileNothingFollows)
{
	StandardOutput::Write("first\n", 6);
	EXPECT_EQ(Read(6), "first\n");
	StandardOutput::Write("second\n", 7);
	EXPECT_EQ(Read(7), "second\n");
}

TEST_F(StandardOutputPipe, TheEndGivesUpOnAReaderThatTakesNothing)
{
	WriteInChunksOf64(Chunks(60000));
	// TearDown finishes the writer and expects it back although nothing is read.
}
