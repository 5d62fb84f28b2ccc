// The program in the test's own process: a private settings folder, the application
// with its main window, a recorder of the status view and a dismisser of alerts.
#pragma once

#include <Alert.h>
#include <Menu.h>
#include <MenuField.h>
#include <TextControl.h>
#include <TextView.h>

#include <gtest/gtest.h>

#include <memory>

#include "KitTestSupport.h"
#include "WhoisTestServer.h"
#include "XDriver.h"
#include "app/ZembrikApp.h"
#include "windows/Messages.h"
#include "windows/ZembrikWindow.h"

// Presses Enter on every alert with one of the given titles while it lives, and
// records the titles in the order the alerts came.
class AlertDismisser {
public:
	explicit AlertDismisser(std::vector<std::string> titles);
	~AlertDismisser();
	std::vector<std::string> Seen() const;

private:
	std::vector<std::string> fTitles;
	std::atomic<bool> fStop{false};
	mutable std::mutex fMutex;
	std::vector<std::string> fSeen;
	std::thread fThread;
};

// Every text the status view held, in order.
class StatusRecorder {
public:
	void Attach(BTextView* status);
	std::vector<std::string> Texts() const;
	std::string Last() const;
	void Clear();
	bool WaitFor(const std::string& text, int timeoutMs = 10000) const;

private:
	mutable std::mutex fMutex;
	std::vector<std::string> fTexts;
};

class ProgramFixture : public testing::Test {
protected:
	void TearDown() override;

	// Makes the application (alerts on the way are dismissed) and runs it.
	void StartProgram();
	// Starts the WHOIS test server on 127.0.0.1 port 43; false when it can't.
	bool StartServer();
	// Types nothing: sets the query, posts MSG_WHOIS and waits for the lookup's end.
	void Lookup(const std::string& query);
	// Waits until every message posted to the application and the main window is handled.
	void Settle();

	// Chooses "Add New Server", the first row of the server menu's pop-up, as a person
	// does; returns once the pop-up has closed.
	void ChooseAddNewServer(XDriver& x);

	std::vector<std::string> MenuLabels() const;
	std::string MarkedLabel() const;

	TemporarySettings settings;
	std::unique_ptr<WhoisTestServer> server;
	std::unique_ptr<RunningApp> running;
	std::vector<std::string> startAlerts;
	ZembrikWindow* window = nullptr;
	BTextControl* query = nullptr;
	BTextView* response = nullptr;
	BTextView* status = nullptr;
	BMenu* menu = nullptr;
	BMenuField* field = nullptr;
	StatusRecorder statusTexts;
};

#define REQUIRE_SERVER()                                                                           \
	do {                                                                                           \
		if (!StartServer())                                                                        \
			GTEST_SKIP() << "the WHOIS test server needs port 43: " << server->Error();            \
	} while (0)
