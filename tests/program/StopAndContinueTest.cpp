// The built program stopped and continued (Ctrl+Z and fg, a debugger attaching) while a
// lookup waits in the network: the lookup goes on and the whole reply arrives.
#include <signal.h>

#include <fstream>
#include <sstream>

#include "RunningProgram.h"

namespace {

// The process's state letter in /proc: 'T' while stopped.
char ProcessState(pid_t pid)
{
	std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
	std::string line;
	std::getline(stat, line);
	size_t end = line.rfind(") ");
	return end == std::string::npos || end + 2 >= line.size() ? '?' : line[end + 2];
}

// Whether a socket of this network namespace is connecting to port 43 of `address`
// (given as /proc/net/tcp writes it: 0500007F for 127.0.0.5).
bool SomeoneConnectsTo(const std::string& address)
{
	std::ifstream table("/proc/net/tcp");
	std::string line;
	std::getline(table, line);  // the heading
	while (std::getline(table, line)) {
		std::istringstream fields(line);
		std::string slot, local, remote, state;
		fields >> slot >> local >> remote >> state;
		if (remote == address + ":002B" && state == "02")  // SYN_SENT
			return true;
	}
	return false;
}

class StopAndContinue : public RunningProgram {
protected:
	void StopThenContinue()
	{
		zembrik->Signal(SIGSTOP);
		ASSERT_TRUE(WaitUntil([&] { return ProcessState(zembrik->Pid()) == 'T'; }));
		zembrik->Signal(SIGCONT);
		ASSERT_TRUE(WaitUntil([&] { return ProcessState(zembrik->Pid()) != 'T'; }));
	}

	// The response view's text, copied as a person would.
	std::string ShownReply()
	{
		XRect frame = x.Geometry(main);
		x.Click(frame.x + 200, frame.y + 110);
		x.Key("ctrl+a");
		x.Key("ctrl+c");
		return x.Clipboard();
	}

	// The status view (10, 183, 250, 198) holds no text: no dark pixel inside it.
	bool StatusIsEmpty()
	{
		std::vector<unsigned long> pixels = x.Pixels(main, XRect{12, 184, 236, 13});
		for (unsigned long pixel : pixels) {
			if (((pixel >> 16) & 0xFF) + ((pixel >> 8) & 0xFF) + (pixel & 0xFF) < 3 * 128)
				return false;
		}
		return true;
	}

	void ExpectTheWholeReply(const std::string& reply)
	{
		EXPECT_TRUE(zembrik->WaitForOutput(reply)) << "standard output got only\n"
												   << zembrik->Output();
		EXPECT_EQ(zembrik->Output(), reply);
		EXPECT_TRUE(WaitUntil([&] { return StatusIsEmpty(); }))
			<< "the status does not end as after a whole reply";
		EXPECT_EQ(ShownReply(), reply);
		EXPECT_EQ(x.FindWindow("Zembrik Error"), 0u);
	}
};

}  // namespace

TEST_F(StopAndContinue, WhileTheReplyDripsTheRestStillArrives)
{
	const std::string first = "% the first part of the reply\n";
	ReplyScript script;
	script.chunks.push_back({first, 0});
	std::string reply = first;
	for (int i = 0; i < 6; i++) {
		std::string line = "line " + std::to_string(i) + " after a pause\n";
		script.chunks.push_back({line, 300});
		reply += line;
	}
	server.Play(script);
	Start();
	Lookup();
	ASSERT_TRUE(zembrik->WaitForOutput(first));
	ASSERT_TRUE(WaitUntil([&] { return !StatusIsEmpty(); })) << "\"Receiving data...\" not seen";
	for (int i = 0; i < 3; i++)
		StopThenContinue();
	ExpectTheWholeReply(reply);
	x.RequestClose(main);
	EXPECT_EQ(zembrik->Wait(10000), 0);
}

TEST_F(StopAndContinue, WhileConnectingTheConnectionIsStillMade)
{
	WhoisTestServer slow(43, "127.0.0.5");
	if (!slow.StartHeld())
		GTEST_SKIP() << slow.Error();
	const std::string reply = "% answered once the queue opened\n";
	slow.Play(ReplyScript::Whole(reply));
	Start("127.0.0.5");
	Lookup();
	ASSERT_TRUE(WaitUntil([] { return SomeoneConnectsTo("0500007F"); }))
		<< "loopback did not hold the connection request";
	StopThenContinue();
	slow.OpenQueue();
	ASSERT_TRUE(slow.WaitForRequests(1)) << "the lookup gave up connecting";
	ExpectTheWholeReply(reply);
	x.RequestClose(main);
	EXPECT_EQ(zembrik->Wait(10000), 0);
}
