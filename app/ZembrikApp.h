// The application object: makes and shows the main window, answers MSG_CONNECT_FAILED.
#pragma once

#include <Application.h>

class ZembrikWindow;

class CZembrikApp : public BApplication {
public:
	CZembrikApp();
	void MessageReceived(BMessage* message) override;

private:
	ZembrikWindow* fMainWindow;
};

extern const char* APP_SIGNATURE;
