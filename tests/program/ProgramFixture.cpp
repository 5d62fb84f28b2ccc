/*
 * Runs the application inside the test's process and drives it by posted messages and X input.
 * StartProgram must come before Lookup, Settle and the menu methods, which use the pointers it
 * sets without checking them; it also attaches the status recorder. Lookup posts its message and
 * reads that recorder to learn that the lookup has ended. Recorder and dismisser keep their lists
 * behind a mutex, as one thread may add to them while another reads.
 */
#include <KitTestAccess.h>
#include "ProgramFixture.h"

#include <Alert.h>

AlertDismisser::AlertDismisser(std::vector<std::string> titles) : fTitles(std::move(titles))
{
	fThread = std::thread([this] {
		XDriver x;
		while (!fStop) {
			for (const std::string& title : fTitles) {
				unsigned long id = x.FindWindow(title);
				if (id == 0)
					continue;
				{
					// The lock covers just the entry, so Seen() need not wait out the X calls
					// below. A listed title means the alert was found; it may still be on screen.
					std::lock_guard<std::mutex> guard(fMutex);
					fSeen.push_back(title);
				}
				x.Focus(id);
				x.Key("Return");
				// Without this wait the next round could find the same alert again and list it
				// twice.
				x.WaitForWindowGone(title, 2000);
			}
			// How often it looks: an alert may come at any time while it lives.
			std::this_thread::sleep_for(std::chrono::milliseconds(10));
		}
	});
}

AlertDismisser::~AlertDismisser()
{
	fStop = true;
	fThread.join();
}

std::vector<std::string> AlertDismisser::Seen() const
{
	std::lock_guard<std::mutex> guard(fMutex);
	return fSeen;
}

void StatusRecorder::Attach(BTextView* status)
{
	KitTestAccess::SetTextObserver(status, [this](const std::string& text) {
		std::lock_guard<std::mutex> guard(fMutex);
		fTexts.push_back(text);
	});
}

std::vector<std::string> StatusRecorder::Texts() const
{
	std::lock_guard<std::mutex> guard(fMutex);
	return fTexts;
}

std::string StatusRecorder::Last() const
{
	std::lock_guard<std::mutex> guard(fMutex);
	return fTexts.empty() ? std::string() : fTexts.back();
}

void StatusRecorder::Clear()
{
	std::lock_guard<std::mutex> guard(fMutex);
	fTexts.clear();
}

bool StatusRecorder::WaitFor(const std::string& text, int timeoutMs) const
{
	return WaitUntil(
		[&] {
			std::lock_guard<std::mutex> guard(fMutex);
			// Only the newest text counts, so one replaced between two looks is missed. Waiting
			// for "" needs a recorded empty text; an empty list does not match.
			return !fTexts.empty() && fTexts.back() == text;
		},
		timeoutMs);
}

void ProgramFixture::TearDown()
{
	// The observer points at statusTexts, so it is removed while the view still exists; once the
	// run has ended the view may be gone.
	if (status != nullptr && running != nullptr && !running->RunEnded())
		KitTestAccess::SetTextObserver(status, nullptr);
	running.reset();
	server.reset();
}

bool ProgramFixture::StartServer()
{
	server = std::make_unique<WhoisTestServer>();
	return server->Start();
}

void ProgramFixture::StartProgram()
{
	CZembrikApp* app = nullptr;
	{
		// The constructor may wait at an alert, which this thread cannot answer meanwhile.
		AlertDismisser dismisser({"SaveServer Called", "LoadServer", "Zembrik Error"});
		app = new CZembrikApp;
		startAlerts = dismisser.Seen();
	}
	running = std::make_unique<RunningApp>(app);
	window = static_cast<ZembrikWindow*>(app->WindowAt(0));
	query = static_cast<BTextControl*>(window->FindView("ctlWhois"));
	response = static_cast<BTextView*>(window->FindView("ctlResponse"));
	status = static_cast<BTextView*>(window->FindView("ctlStatus"));
	field = static_cast<BMenuField*>(window->FindView("ctlServer"));
	menu = field->Menu();
	statusTexts.Attach(status);
}

void ProgramFixture::Lookup(const std::string& text)
{
	query->SetText(text.c_str());
	// Texts left from the lookup before could end the wait below at once.
	statusTexts.Clear();
	window->PostMessage(MSG_WHOIS);
	ASSERT_TRUE(WaitUntil(
		[&] {
			std::vector<std::string> texts = statusTexts.Texts();
			if (texts.empty())
				return false;
			const std::string& last = texts.back();
			return last.empty() || last == "No server chosen\n"
				|| last == "The server stopped answering\n"
				|| last == "Connection failed mid-reply\n" || last == "Unable to send the query\n";
		},
		40000))
		<< "the lookup did not end";
	Settle();
}

void ProgramFixture::Settle()
{
	ASSERT_TRUE(WaitUntil([&] {
		return KitTestAccess::IsIdle(be_app) && KitTestAccess::IsIdle(window);
	})) << "messages still waiting";
}

void ProgramFixture::ChooseAddNewServer(XDriver& x)
{
	unsigned long main = x.WaitForWindow("Zembrik_x86");
	x.Focus(main);
	XRect frame = x.Geometry(main);
	x.Click(frame.x + 150, frame.y + 40);
	ASSERT_TRUE(WaitUntil([] { return KitTestAccess::OpenPopUp().open; })) << "no pop-up";
	// Home goes to the first row whichever server is marked.
	x.Key("Home");
	x.Key("Return");
	ASSERT_TRUE(WaitUntil([] { return !KitTestAccess::OpenPopUp().open; })) << "still open";
}

std::vector<std::string> ProgramFixture::MenuLabels() const
{
	std::vector<std::string> labels;
	for (int32 i = 0; i < menu->CountItems(); i++) {
		BMenuItem* item = menu->ItemAt(i);
		labels.push_back(item->IsSeparator() ? "---" : item->Label());
	}
	return labels;
}

std::string ProgramFixture::MarkedLabel() const
{
	BMenuItem* marked = menu->FindMarked();
	return marked != nullptr ? marked->Label() : "(none)";
}
