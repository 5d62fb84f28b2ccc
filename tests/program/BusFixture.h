// The built program under Xvfb, reached over the session bus: what the tests of
// messages from outside share.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "BusClient.h"
#include "KitTestSupport.h"
#include "XDriver.h"
#include "ZembrikProcess.h"
#include "windows/Messages.h"

#include <AppDefs.h>

inline const std::string kSharedName = "x_vnd.Zembrik";

inline std::string InstanceName(const ZembrikProcess& process)
{
	return kSharedName + ".pid" + std::to_string(process.Pid());
}

class Bus : public testing::Test {
protected:
	void SetUp() override
	{
		if (!client.Connected())
			GTEST_SKIP() << "no D-Bus session bus (run the tests under dbus-run-session)";
		settings.AddServer("whois.iana.org");
	}

	// Starts the program and waits until it is on the bus with its window shown.
	std::unique_ptr<ZembrikProcess> Start()
	{
		auto process = std::make_unique<ZembrikProcess>();
		EXPECT_TRUE(client.HasName(InstanceName(*process)));
		// The shared name may come after the instance's own (a later instance finds it
		// held by the first).
		EXPECT_TRUE(client.HasName(kSharedName));
		EXPECT_NE(x.WaitForWindow("Zembrik_x86"), 0u);
		return process;
	}

	void DismissAlert(const std::string& title)
	{
		unsigned long alert = x.WaitForWindow(title);
		ASSERT_NE(alert, 0u) << "no alert " << title;
		x.Focus(alert);
		x.Key("Return");
		EXPECT_TRUE(x.WaitForWindowGone(title));
	}

	BusClient client;
	XDriver x;
	TemporarySettings settings;
};

// What PrintToStream writes for a message with these fields.
inline std::string Dump(uint32_t code, const Fields& fields = {})
{
	char head[64];
	std::snprintf(head, sizeof head, "BMessage: what = 0x%08X (%u)\n", code, code);
	std::string text = head;
	for (size_t i = 0; i < fields.size(); i++)
		text += "    " + fields[i].first + ", type = 'CSTR' (string), [0] = \"" + fields[i].second
			+ "\"\n";
	return fields.empty() ? text + "    (no fields)\n" : text;
}
