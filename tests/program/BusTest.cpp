// Messages from outside: the built program under Xvfb, reached over the session bus.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <regex>

#include "BusFixture.h"

TEST_F(Bus, ConnectFailedShowsItsAlertAndTheProgramGoesOn)
{
	auto zembrik = Start();
	EXPECT_EQ(client.Post(kSharedName, -1, MSG_CONNECT_FAILED), "");
	DismissAlert("Zembrik Error");
	// DismissAlert has already seen the alert go, so these 300 ms test what follows it: -1 means
	// the process is still running, where a failed lookup would have ended it with status 1.
	EXPECT_EQ(zembrik->Wait(300), -1);
	EXPECT_EQ(client.Post(kSharedName, -1, B_QUIT_REQUESTED), "");
	EXPECT_EQ(zembrik->Wait(10000), 0);
	EXPECT_EQ(zembrik->Output(), "");
}

TEST_F(Bus, UnhandledCodesArePrintedByTheApplicationAndTheMainWindow)
{
	auto zembrik = Start();
	// Window -1 addresses the application itself and 0 its main window. The two posts differ in
	// code and field value, so each dump can only come from its own post.
	EXPECT_EQ(client.Post(kSharedName, -1, 4242, {{"to", "application"}}), "");
	EXPECT_TRUE(zembrik->WaitForOutput(Dump(4242, {{"to", "application"}})));
	EXPECT_EQ(client.Post(kSharedName, 0, 4343, {{"to", "window"}}), "");
	EXPECT_TRUE(zembrik->WaitForOutput(Dump(4343, {{"to", "window"}})));
	EXPECT_EQ(client.Post(kSharedName, -1, B_QUIT_REQUESTED), "");
	EXPECT_EQ(zembrik->Wait(10000), 0);
}

TEST_F(Bus, ServerAddedWithANameAddsItAndWithoutOneChangesNothing)
{
	auto zembrik = Start();
	// Without an AddServer field the message is treated like an unhandled one and dumped. Waiting
	// for that dump also proves the window is done with it, so the unchanged list below is not
	// just read too early.
	EXPECT_EQ(client.Post(kSharedName, 0, MSG_SERVER_ADDED), "");
	EXPECT_TRUE(zembrik->WaitForOutput(Dump(MSG_SERVER_ADDED)));
	EXPECT_EQ(settings.ListServers(), std::vector<std::string>{"whois.iana.org"});

	EXPECT_EQ(client.Post(kSharedName, 0, MSG_SERVER_ADDED, {{"AddServer", "whois.ripe.net"}}), "");
	DismissAlert("SaveServer Called");
	EXPECT_TRUE(WaitUntil([&] { return settings.ListServers().size() == 2; }));
	EXPECT_EQ(settings.ListServers(),
		(std::vector<std::string>{"whois.iana.org", "whois.ripe.net"}));
	EXPECT_EQ(client.Post(kSharedName, -1, B_QUIT_REQUESTED), "");
	EXPECT_EQ(zembrik->Wait(10000), 0);
}

TEST_F(Bus, SeveralInstancesAreEachReachableByTheirProcessId)
{
	auto first = Start();
	// Start() would not do for the second instance: its waits for the shared name and for a main
	// window are already met by the first, so it could return too soon. The first must be up
	// before this line, since the later checks count on it holding the shared name.
	auto second = std::make_unique<ZembrikProcess>();
	ASSERT_TRUE(client.HasName(InstanceName(*second)));
	// The name may come before the main window that takes window 0's messages.
	ASSERT_TRUE(WaitUntil([&] { return x.FindWindows("Zembrik_x86").size() == 2; }))
		<< "the second instance shows no window";
	EXPECT_EQ(client.Post(InstanceName(*second), 0, 5001), "");
	EXPECT_EQ(client.Post(InstanceName(*first), 0, 5002), "");
	EXPECT_TRUE(second->WaitForOutput(Dump(5001)));
	EXPECT_TRUE(first->WaitForOutput(Dump(5002)));
	EXPECT_EQ(first->Output().find(Dump(5001)), std::string::npos);

	// The shared name belongs to the first; when it quits, the next in line takes it.
	EXPECT_EQ(client.Post(kSharedName, -1, B_QUIT_REQUESTED), "");
	EXPECT_EQ(first->Wait(10000), 0);
	// The name passes on only after the first instance has left the bus, so early posts may be
	// refused. The post is repeated until one is accepted, which is the one the second instance
	// prints.
	EXPECT_TRUE(WaitUntil([&] { return client.Post(kSharedName, 0, 5003).empty(); }));
	EXPECT_TRUE(second->WaitForOutput(Dump(5003)));
	EXPECT_EQ(client.Post(InstanceName(*second), -1, B_QUIT_REQUESTED), "");
	EXPECT_EQ(second->Wait(10000), 0);
}

TEST_F(Bus, WithoutASessionBusTheProgramRunsAsUsual)
{
	// Both variables are replaced because a bus library may fall back from the address to a socket
	// in the runtime directory. They apply to the started program alone; the test's own client
	// stays connected and can look for the name.
	ZembrikProcess zembrik({{"DBUS_SESSION_BUS_ADDRESS", ""}, {"XDG_RUNTIME_DIR", "/nonexistent"}});
	unsigned long window = x.WaitForWindow("Zembrik_x86");
	ASSERT_NE(window, 0u);
	EXPECT_FALSE(client.HasName(InstanceName(zembrik), 300));
	x.RequestClose(window);
	EXPECT_EQ(zembrik.Wait(10000), 0);
	EXPECT_EQ(zembrik.Output(), "");
}

TEST_F(Bus, BadInputGetsAnErrorReplyAndBreaksNothing)
{
	auto zembrik = Start();
	EXPECT_NE(client.CallRaw(kSharedName, "PostToApplication", "s", "hello").find("InvalidArgs"),
		std::string::npos);
	// The window number has to be a signed integer, so an unsigned one is refused for its type,
	// before any window is looked up. The next call does the same with a number as a field's
	// value.
	EXPECT_NE(client.CallRaw(kSharedName, "PostToWindow", "uua{ss}", 0u, 1u, 0).find("InvalidArgs"),
		std::string::npos);
	EXPECT_NE(client.CallRaw(kSharedName, "PostToApplication", "ua{su}", 1u, 1, "k", 5u)
				  .find("InvalidArgs"),
		std::string::npos);
	EXPECT_NE(client.CallRaw(kSharedName, "NoSuchMethod", "").find("UnknownMethod"),
		std::string::npos);
	EXPECT_EQ(client.Post(kSharedName, 7, 4242), "kit.Error.NoSuchWindow: no window 7");
	// A negative number has the right type and gets past the signature check, so it fails as a
	// missing window instead of as invalid arguments.
	EXPECT_EQ(client.CallRaw(kSharedName, "PostToWindow", "iua{ss}", -3, 4242u, 0),
		"kit.Error.NoSuchWindow: no window -3");

	const std::string huge(1 << 19, 'h');  // name and value together: the most a call may carry
	// 524288 bytes of name and as many of value make 1048576, exactly the limit, so the call is
	// accepted and dumped whole.
	EXPECT_EQ(client.Post(kSharedName, 0, 4444, {{huge, huge}}), "");
	EXPECT_TRUE(zembrik->WaitForOutput(Dump(4444, {{huge, huge}})));
	// The size limit lets this name through, so the failure comes later, when the server is
	// stored. The alerts come one after the other and must be dismissed in this order; the list
	// then still holds only the first server.
	EXPECT_EQ(client.Post(kSharedName, 0, MSG_SERVER_ADDED, {{"AddServer", huge}}), "");
	DismissAlert("SaveServer Called");
	DismissAlert("Zembrik Error");  // no file name is that long
	EXPECT_EQ(settings.ListServers(), std::vector<std::string>{"whois.iana.org"});

	EXPECT_EQ(client.Post(kSharedName, -1, B_QUIT_REQUESTED), "");
	EXPECT_EQ(zembrik->Wait(10000), 0);
}

TEST_F(Bus, ABurstOfTenThousandMessagesIsHandledWholeAndInOrder)
{
	auto zembrik = Start();
	constexpr int kCount = 10000;
	// PostBurst returns how many posts were refused. 10000 small messages stay below the 65536
	// that one queue may hold, so none may be.
	EXPECT_EQ(client.PostBurst(kSharedName, 0, 4545, kCount), 0);
	// Each message of the burst carries its number, counted from 0, so the last to arrive reads
	// 9999. The quotes on both sides keep a longer or shorter number from matching.
	EXPECT_TRUE(zembrik->WaitForOutput("[0] = \"" + std::to_string(kCount - 1) + "\"", 60000));
	std::string output = zembrik->Output();
	static const std::regex value(R"re(\[0\] = "(\d+)")re");
	// This is both the next number due and the count so far: if 41 were lost, 42 would be compared
	// with 41 and fail. The check after the loop catches a missing end, which no comparison would
	// notice.
	int expected = 0;
	for (auto it = std::sregex_iterator(output.begin(), output.end(), value);
		 it != std::sregex_iterator(); ++it) {
		ASSERT_EQ(std::stoi((*it)[1]), expected) << "out of order or lost";
		expected++;
	}
	EXPECT_EQ(expected, kCount);
	EXPECT_EQ(client.Post(kSharedName, -1, B_QUIT_REQUESTED), "");
	EXPECT_EQ(zembrik->Wait(10000), 0);
}

TEST_F(Bus, TheReadmeExamplesWork)
{
	auto zembrik = Start();
	std::string name = InstanceName(*zembrik);
	// With --print-reply dbus-send waits for the answer, so its exit status tells whether the call
	// was accepted.
	std::string dbusSend = "dbus-send --session --type=method_call --print-reply --dest=" + name
		+ " /app kit.Messenger.PostToWindow int32:0 uint32:4242 dict:string:string:hello,world"
		+ " > /dev/null";
	EXPECT_EQ(std::system(dbusSend.c_str()), 0);
	EXPECT_TRUE(zembrik->WaitForOutput(Dump(4242, {{"hello", "world"}})));
	// The signature is quoted to keep the shell off its braces, and the closing 0 is the number of
	// dictionary entries.
	std::string busctl = "busctl --user call " + name
		+ " /app kit.Messenger PostToApplication 'ua{ss}' " + std::to_string(MSG_CONNECT_FAILED)
		+ " 0";
	EXPECT_EQ(std::system(busctl.c_str()), 0);
	DismissAlert("Zembrik Error");
	busctl = "busctl --user call x_vnd.Zembrik /app kit.Messenger PostToApplication 'ua{ss}' "
		+ std::to_string(B_QUIT_REQUESTED) + " 0";
	EXPECT_EQ(std::system(busctl.c_str()), 0);
	EXPECT_EQ(zembrik->Wait(10000), 0);
}
