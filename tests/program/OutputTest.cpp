// The built program's standard output: the echo as it arrives, and a program started
// with its standard descriptors closed.
#include <unistd.h>

#include "RunningProgram.h"

namespace {

class Output : public RunningProgram {};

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
