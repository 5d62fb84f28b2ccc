// The built program's standard output: the echo as it arrives, and a program started
// with its standard descriptors closed.
#include <unistd.h>

#include <fstream>

#include "RunningProgram.h"

namespace {

constexpr size_t kMiB = 1024 * 1024;

class Output : public RunningProgram {
protected:
	// Twice what the echo may hold while its reader does not keep up.
	static std::string ReplyOfTwiceTheBound()
	{
		const std::string line = "route: 192.0.2.0/24 origin: AS64496 descr: one of many\n";
		std::string reply;
		reply.reserve(128 * kMiB);
		while (reply.size() + line.size() <= 128 * kMiB)
			reply += line;
		return reply;
	}

	// Waits until the server has sent nothing for a second, and returns what it sent.
	uint64_t WaitUntilTheServerIsHeldUp()
	{
		uint64_t sent = 0;
		auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
		for (int quiet = 0; quiet < 4 && std::chrono::steady_clock::now() < deadline;) {
			std::this_thread::sleep_for(std::chrono::milliseconds(250));
			uint64_t now = server.BytesSent();
			quiet = now == sent && now > 0 ? quiet + 1 : 0;
			sent = now;
		}
		return sent;
	}

	// The most memory the program has held, in MiB.
	double PeakMiB()
	{
		std::ifstream status("/proc/" + std::to_string(zembrik->Pid()) + "/status");
		std::string key;
		while (status >> key) {
			double kB = 0;
			if (key == "VmHWM:" && status >> kB)
				return kB / 1024;
		}
		return -1;
	}
};

std::string LinkTarget(const std::string& path)
{
	char target[256] = {};
	ssize_t length = readlink(path.c_str(), target, sizeof target - 1);
	return length > 0 ? std::string(target, size_t(length)) : "";
}

}  // namespace

TEST_F(Output, EachPartOfTheReplyIsEchoedWhileTheRestIsStillToCome)
{
	ReplyScript script;
	script.chunks.push_back({"first part\n", 0});
	script.chunks.push_back({"second part\n", 1000});
	script.ending = ReplyScript::Ending::Hang;
	server.Play(script);
	Start();
	Lookup();
	EXPECT_TRUE(zembrik->WaitForOutput("first part\n"));
	EXPECT_EQ(zembrik->Output(), "first part\n");
	EXPECT_TRUE(zembrik->WaitForOutput("first part\nsecond part\n"));
	x.RequestClose(main);
	EXPECT_EQ(zembrik->Wait(10000), 0);
}

// Otherwise the display's connection or the bus bridge's descriptor would become
// standard output, and the echo would be written into it.
TEST_F(Output, ClosedStandardDescriptorsAreOpenedOnDevNull)
{
	server.Play(ReplyScript::Whole(std::string(10000, 'x') + "\n"));
	Start("127.0.0.1", ZembrikProcess::OutputMode::Closed);
	std::string descriptors = "/proc/" + std::to_string(zembrik->Pid()) + "/fd/";
	for (int fd = 0; fd <= 2; fd++)
		EXPECT_EQ(LinkTarget(descriptors + std::to_string(fd)), "/dev/null") << "descriptor " << fd;
	Lookup();
	Lookup();
	EXPECT_TRUE(server.WaitForRequests(2));
	EXPECT_EQ(client.Post(name, -1, 4711), "") << "the bus bridge stopped";
	EXPECT_TRUE(client.HasName(name));
	x.RequestClose(main);
	EXPECT_EQ(zembrik->Wait(10000), 0) << "the display connection broke";
}

// A reader that does not keep up (`zembrik | less` scrolled no further, a pipe nobody
// reads): the echo holds at most 64 MiB, the lookup waits for the reader and then goes
// on, and nothing is lost.
TEST_F(Output, PastItsBoundTheEchoWaitsForTheReaderAndLosesNothing)
{
	const std::string reply = ReplyOfTwiceTheBound();
	server.Play(ReplyScript::Chunked(reply, 64 * 1024));
	Start("127.0.0.1", ZembrikProcess::OutputMode::NeverRead);
	Lookup();
	EXPECT_LT(WaitUntilTheServerIsHeldUp(), reply.size()) << "the lookup did not wait";
	// 64 MiB held for standard output and as much in the view, besides the program.
	// ThreadSanitizer's shadow memory is several times what the program holds.
#ifndef __SANITIZE_THREAD__
	EXPECT_LT(PeakMiB(), 200) << "the echo grew past its bound";
#endif
	zembrik->ReadFromNowOn();
	EXPECT_TRUE(WaitUntil([&] { return zembrik->OutputSize() >= reply.size(); }, 90000));
	EXPECT_TRUE(zembrik->Output() == reply) << "the echo lost or changed bytes";
	x.RequestClose(main);
	EXPECT_EQ(zembrik->Wait(10000), 0);
}

TEST_F(Output, ClosingEndsALookupThatWaitsForTheReader)
{
	server.Play(ReplyScript::Chunked(ReplyOfTwiceTheBound(), 64 * 1024));
	Start("127.0.0.1", ZembrikProcess::OutputMode::NeverRead);
	Lookup();
	WaitUntilTheServerIsHeldUp();
	x.RequestClose(main);
	EXPECT_EQ(zembrik->Wait(3000), 0) << "closing did not end the program within a second";
}
