#include <Application.h>
#include <Network.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "WhoisTestServer.h"

TEST(Network, SwapInt16SwapsTheTwoBytes)
{
	EXPECT_EQ(__swap_int16(43), 0x2B00);
	EXPECT_EQ(__swap_int16(0x1234), 0x3412);
	EXPECT_EQ(__swap_int16(__swap_int16(0xBEEF)), 0xBEEF);
}

TEST(Network, SendingToAPeerThatHasGoneReturnsAnError)
{
	auto* app = new BApplication("application/x-vnd.Zembrik-test");
	int pair[2];
	ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
	closesocket(pair[1]);
	errno = 0;
	EXPECT_EQ(send(pair[0], "x", 1, 0), -1);  // the process lives on
	EXPECT_EQ(errno, EPIPE);
	EXPECT_EQ(closesocket(pair[0]), 0);
	// Not pair[0] again: the bus thread may have been given that number meanwhile.
	EXPECT_EQ(closesocket(-1), -1);
	app->PostMessage(B_QUIT_REQUESTED);
	app->Run();
	delete app;
}

namespace {

// What happens to a connection request the listener's full queue holds back.
enum class Then { QueueOpens, ListenerGoes, Nothing };

struct FinishCase {
	const char* name;
	Then then;
	int timeoutMs;
	int result;
	int error;  // when result is -1
};

}  // namespace

// A connect cut short goes on in the background; finishconnect waits for its outcome.
TEST(Network, FinishConnectWaitsForAConnectionUnderWay)
{
	const FinishCase cases[] = {
		{"the queue opens", Then::QueueOpens, 5000, 0, 0},
		{"the listener goes", Then::ListenerGoes, 5000, -1, ECONNREFUSED},
		{"nothing answers in time", Then::Nothing, 100, -1, ETIMEDOUT},
	};
	for (const FinishCase& c : cases) {
		SCOPED_TRACE(c.name);
		auto server = std::make_unique<WhoisTestServer>(0);
		ASSERT_TRUE(server->StartHeld()) << server->Error();
		int sd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
		sockaddr_in address = {};
		address.sin_family = AF_INET;
		address.sin_port = htons(server->Port());
		address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		ASSERT_EQ(connect(sd, reinterpret_cast<sockaddr*>(&address), sizeof address), -1);
		ASSERT_EQ(errno, EINPROGRESS);
		if (c.then == Then::QueueOpens)
			server->OpenQueue();
		else if (c.then == Then::ListenerGoes)
			server.reset();
		errno = 0;
		EXPECT_EQ(finishconnect(sd, c.timeoutMs), c.result);
		if (c.result == -1) {
			EXPECT_EQ(errno, c.error) << std::strerror(errno);
		}
		closesocket(sd);
	}
}
