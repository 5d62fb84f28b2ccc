// The main window's lookup: the marked server, the query field, and the views that
// show its progress and its reply.
#include <Announcement.h>
#include <Menu.h>
#include <MenuItem.h>
#include <StandardOutput.h>
#include <TextControl.h>
#include <TextView.h>

#include <cstdlib>
#include <string>

#include "../windows/Messages.h"
#include "../windows/ShowAlert.h"
#include "../windows/ZembrikWindow.h"
#include "LookupTestHooks.h"
#include "ReplyLines.h"
#include "WhoisLookup.h"

namespace {

// A failed step ends the program once the person has read why (the kit writes what
// standard output still holds on the way out).
[[noreturn]] void Fail(const char* text)
{
	ShowAlert("Zembrik Error", text);
	std::quick_exit(1);
}

// What a screen reader says when a reply has come whole: the screen shows it, and the
// status line goes blank.
std::string ReplyReceived(size_t lines)
{
	if (lines == 0)
		return "The server sent nothing";
	return "Reply received, " + std::to_string(lines) + (lines == 1 ? " line" : " lines");
}

}  // namespace

void ZembrikWindow::Whois()
{
	fResponse->SetText("");
	fResponse->SetContextItems({});
	BMenuItem* marked = fServerMenu->FindMarked();
	if (marked == nullptr) {
		fStatus->SetText("No server chosen\n");
		return;
	}
	if (marked->Message() != nullptr && marked->Message()->what == MSG_RDAP_CHOSEN) {
		Rdap(fWhois->Text(), "");
		return;
	}
	WhoisLookup lookup;
	lookup.timeouts = LookupTestHooks::timeouts;
	LookupSink sink;
	sink.setStatus = [this](const char* text) { fStatus->SetText(text); };
	sink.addStatus = [this](const char* text) { fStatus->Insert(text); };
	ReplyLines lines;
	sink.received = [this, &lines](const char* bytes, size_t length) {
		lines.Add(bytes, length);
		StandardOutput::Write(bytes, length);
		fResponse->Insert(bytes, int32(length));
	};
	sink.failed = Fail;
	sink.stopping = [this] { return QuitRequestPending(); };
	auto query = [this] { return std::string(fWhois->Text()); };
	if (lookup.Run(marked->Label(), query, sink) == WhoisLookup::End::Ended)
		BAccessibility::Announce(fStatus, ReplyReceived(lines.Count()).c_str());
}
