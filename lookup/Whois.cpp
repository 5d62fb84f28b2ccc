// The main window's lookup: the marked server, the query field, and the views that
// show its progress and its reply.
#include <Menu.h>
#include <MenuItem.h>
#include <StandardOutput.h>
#include <TextControl.h>
#include <TextView.h>

#include <cstdlib>
#include <string>

#include "../windows/ShowAlert.h"
#include "../windows/ZembrikWindow.h"
#include "LookupTestHooks.h"
#include "WhoisLookup.h"

namespace {

// The status view, the response view and standard output, on the window's thread.
class WindowSink : public LookupSink {
public:
	WindowSink(BTextView* status, BTextView* response, const BLooper& window)
		: fStatus(status), fResponse(response), fWindow(window)
	{
	}

	void SetStatus(const char* text) override { fStatus->SetText(text); }
	void AddStatus(const char* text) override { fStatus->Insert(text); }

	void Received(const char* bytes, size_t length) override
	{
		StandardOutput::Write(bytes, length);
		fResponse->Insert(bytes, int32(length));
	}

	// A failed step ends the program once the person has read why (the kit writes what
	// standard output still holds on the way out).
	[[noreturn]] void Failed(const char* text) override
	{
		ShowAlert("Zembrik Error", text);
		std::quick_exit(1);
	}

	bool Stopping() const override { return fWindow.QuitRequestPending(); }

private:
	BTextView* fStatus;
	BTextView* fResponse;
	const BLooper& fWindow;
};

}  // namespace

void ZembrikWindow::Whois()
{
	fResponse->SetText("");
	BMenuItem* marked = fServerMenu->FindMarked();
	if (marked == nullptr) {
		fStatus->SetText("No server chosen\n");
		return;
	}
	WhoisLookup lookup;
	lookup.timeouts = LookupTestHooks::timeouts;
	WindowSink sink(fStatus, fResponse, *this);
	lookup.Run(
		marked->Label(), [this] { return std::string(fWhois->Text()); }, sink);
}
