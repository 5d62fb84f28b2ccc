/*
 * Starts the built program on temporary settings and drives it over the session bus. SetUp skips
 * the test without a bus or a WHOIS server. Start must come before Lookup, which posts to the bus
 * name built there from the process id.
 */
#include "RunningProgram.h"

void RunningProgram::SetUp()
{
	if (!client.Connected())
		GTEST_SKIP() << "no D-Bus session bus (run the tests under dbus-run-session)";
	if (!server.Start())
		GTEST_SKIP() << server.Error();
}

void RunningProgram::Start(const char* serverName, ZembrikProcess::OutputMode output,
	const std::map<std::string, std::string>& environment, unsigned long addressSpaceKiB)
{
	settings.AddServer(serverName);
	zembrik = std::make_unique<ZembrikProcess>(environment, output, addressSpaceKiB);
	name = "x_vnd.Zembrik.pid" + std::to_string(zembrik->Pid());
	ASSERT_TRUE(client.HasName(name));
	main = x.WaitForWindow("Zembrik_x86");
	ASSERT_NE(main, 0u);
}

void RunningProgram::Lookup()
{
	ASSERT_EQ(client.Post(name, 0, MSG_WHOIS), "");
}
