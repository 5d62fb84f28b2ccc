// The built program started by a test, reached over the session bus and the display,
// with one server in its settings and the project's WHOIS test server on port 43.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "BusClient.h"
#include "KitTestSupport.h"
#include "WhoisTestServer.h"
#include "XDriver.h"
#include "ZembrikProcess.h"
#include "windows/Messages.h"

#include <AppDefs.h>

class RunningProgram : public testing::Test {
protected:
	void SetUp() override;

	// Starts the program with one server and waits for its window and its bus name.
	void Start(const char* serverName = "127.0.0.1",
		ZembrikProcess::OutputMode output = ZembrikProcess::OutputMode::Collected,
		const std::map<std::string, std::string>& environment = {},
		unsigned long addressSpaceKiB = 0);
	// As if OK were pressed with an empty query.
	void Lookup();

	BusClient client;
	WhoisTestServer server;
	XDriver x;
	TemporarySettings settings;
	std::unique_ptr<ZembrikProcess> zembrik;
	std::string name;  // on the bus
	unsigned long main = 0;
};
