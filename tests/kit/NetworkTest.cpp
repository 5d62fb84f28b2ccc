#include <Application.h>
#include <Network.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>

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
	EXPECT_EQ(closesocket(pair[0]), -1);
	app->PostMessage(B_QUIT_REQUESTED);
	app->Run();
	delete app;
}
