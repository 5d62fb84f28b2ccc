/*
 * Shows an alert and holds the calling thread until it is answered. Go() lists the alert as shown,
 * has the display thread build its window, then waits on an Answer on its own stack, which the
 * button, the window's close and a cancelled wait fill through Give(). Afterwards the window is
 * destroyed on the display thread, the entry leaves the list and the observer is called. Go() ends
 * by deleting the alert, so it must be made with new and not touched again.
 */
#include "Alert.h"

#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <mutex>

#include "Accessibility.h"
#include "BusAddOn.h"
#include "ButtonWidget.h"
#include "Dialogs.h"
#include "KitTestAccess.h"
#include "Display.h"
#include "Interrupter.h"
#include "KitTestAccess.h"
#include "Look.h"

namespace {

// Guards the list and the observer below, since Go() may run on several threads at once.
std::mutex sShownMutex;
std::vector<std::string> sShown;
std::function<void()> sClosedObserver;  // the bench's

// In units.
constexpr int kWidth = 320;
// Where the text starts: the icon begins at 10 + 4 = 14 and is 32 wide, so it ends at 46 and
// leaves 10 free.
constexpr int kIconSpace = 56;
constexpr int kMargin = 10;
constexpr int kButtonMinWidth = 75;

// What Go() waits for; written on the display thread.
struct Answer {
	std::mutex mutex;
	std::condition_variable given;
	// Stays -1 until answered; both waits in Go() end once it is 0 or more.
	int32 button = -1;
};

void Give(Answer* answer, int32 button)
{
	{
		std::lock_guard<std::mutex> guard(answer->mutex);
		// The first answer stands; a click that follows a cancel changes nothing.
		if (answer->button >= 0)
			return;
		answer->button = button;
	}
	answer->given.notify_all();
}

class IconBox : public Fl_Box {
public:
	IconBox(int x, int y, int w, int h, alert_type type) : Fl_Box(x, y, w, h), fType(type) {}

	void draw() override
	{
		if (fType == B_EMPTY_ALERT)
			return;
		Fl_Color colour = fType == B_STOP_ALERT ? FL_RED
			: fType == B_WARNING_ALERT          ? fl_rgb_color(250, 200, 0)
												: fl_rgb_color(80, 120, 220);
		int size = Look::Pixels(32);
		fl_color(colour);
		fl_pie(x(), y(), size, size, 0, 360);
		fl_color(FL_BLACK);
		fl_line_style(FL_SOLID, Look::LineWidth());
		fl_arc(x(), y(), size, size, 0, 360);
		// The line style is FLTK's global drawing state, so it is put back for whatever is drawn
		// next.
		fl_line_style(FL_SOLID);
		fl_font(FL_HELVETICA_BOLD, Look::Pixels(22));
		fl_draw(fType == B_INFO_ALERT ? "i" : "!", x(), y(), size, size, FL_ALIGN_CENTER);
	}

private:
	alert_type fType;
};

// The button and the window's close both answer.
void Answered(Fl_Widget*, void* data)
{
	Give(static_cast<Answer*>(data), 0);
}

int TextHeight(const std::string& text, int width)
{
	fl_font(Look::kFont, Look::FontSize());
	// fl_measure takes the wrap width from w and overwrites it with the width used, hence the
	// copy.
	int w = width, h = 0;
	fl_measure(Look::LiteralLabel(text.c_str()).c_str(), w, h, 0);
	return h;
}

// On the display thread.
Fl_Double_Window* MakeAlertWindow(const std::string& title, const std::string& text,
	const std::string& buttonLabel, alert_type type, Answer* answer, BWindow* owner)
{
	int alertWidth = Look::Pixels(kWidth), margin = Look::Pixels(kMargin);
	int textWidth = alertWidth - Look::Pixels(kIconSpace) - margin;
	int textHeight = std::max(TextHeight(text, textWidth), Look::Pixels(32));
	int buttonHeight = Look::ButtonHeight();
	int height = margin + textHeight + margin + buttonHeight + margin;
	// Centred across, with its middle a quarter of the way down: on a screen 1080 high, a height
	// of 120 gives 270 - 60 = 210. A tall alert stops at 0, keeping its top on screen.
	int x = (Fl::w() - alertWidth) / 2, y = std::max(0, Fl::h() / 4 - height / 2);

	// Keeps the window out of any group left open; the widgets made from here to end() become its
	// children.
	Fl_Group::current(nullptr);
	auto* window = new Fl_Double_Window(x, y, alertWidth, height);
	window->copy_label(title.c_str());
	new IconBox(margin + Look::Pixels(4), margin, Look::Pixels(40), Look::Pixels(40), type);
	auto* message = new Fl_Box(Look::Pixels(kIconSpace), margin, textWidth, textHeight);
	message->copy_label(Look::LiteralLabel(text.c_str()).c_str());
	message->labelsize(Look::FontSize());
	message->align(FL_ALIGN_LEFT | FL_ALIGN_TOP | FL_ALIGN_INSIDE | FL_ALIGN_WRAP);

	fl_font(Look::kFont, Look::FontSize());
	std::string label = Look::LiteralLabel(buttonLabel.c_str());
	// At a scale of 1, a label 40 wide gives 60 and is raised to 75, while one 100 wide gives 120.
	int width =
		std::max(Look::Pixels(kButtonMinWidth), int(fl_width(label.c_str())) + Look::Pixels(20));
	auto* button = new ButtonWidget(alertWidth - margin - width, height - margin - buttonHeight,
		width, buttonHeight);
	button->isDefault = true;
	button->copy_label(label.c_str());
	button->labelsize(Look::FontSize());
	button->callback(Answered, answer);
	window->end();
	// Equal minimum and maximum sizes keep the person from resizing it.
	window->size_range(alertWidth, height, alertWidth, height);
	window->callback(Answered, answer);
	window->set_non_modal();
	Dialogs::Show(window, Dialogs::OwnerWindow(owner));
	Accessibility::AlertShown(window, title, text, message, button);
	// An alert before the application's loop runs (one of the constructor) waits for
	// the person, who may need a screen reader to answer it.
	BusAddOn::Open();
	return window;
}

}  // namespace

// Null title and text become empty, and a null label becomes "OK". The other labels, the width and
// the spacing are ignored, so there is one button and Go() returns 0.
BAlert::BAlert(const char* title, const char* text, const char* button0, const char*, const char*,
	button_width, button_spacing, alert_type type)
	: fTitle(title != nullptr ? title : ""), fText(text != nullptr ? text : ""),
	  fButton(button0 != nullptr ? button0 : "OK"), fType(type)
{
}

BAlert::~BAlert() = default;

std::vector<std::string> KitTestAccess::ShownAlerts()
{
	std::lock_guard<std::mutex> guard(sShownMutex);
	return sShown;
}

void KitTestAccess::SetAlertClosedObserver(std::function<void()> closed)
{
	std::lock_guard<std::mutex> guard(sShownMutex);
	sClosedObserver = std::move(closed);
}

int32 BAlert::Go()
{
	std::string shown = fTitle + ": " + fText;
	{
		std::lock_guard<std::mutex> guard(sShownMutex);
		sShown.push_back(shown);
	}
	// Declared before the cancel scope, so it outlives the callback that points to it.
	Answer answer;
	// A quit request to the looper whose thread waits here closes the alert as if its
	// button were pressed.
	Interrupter::CancelScope cancel([&answer] { Give(&answer, 0); });
	Fl_Double_Window* window = nullptr;
	BWindow* owner = Dialogs::OwnerOfThisThread();
	Dialogs::WaitingForThePerson waiting(owner);
	DisplayLoop::Call(
		[&] { window = MakeAlertWindow(fTitle, fText, fButton, fType, &answer, owner); });
	// The display thread must keep handling events, or the click that answers could not arrive;
	// other threads can simply sleep.
	if (DisplayLoop::IsDisplayThread()) {
		while (answer.button < 0)
			Fl::wait();
	} else {
		std::unique_lock<std::mutex> guard(answer.mutex);
		answer.given.wait(guard, [&] { return answer.button >= 0; });
	}
	DisplayLoop::Call([&] {
		Accessibility::AlertClosing(window);
		window->hide();
		delete window;
	});
	// Copied under the lock but called outside it, so the observer may itself ask for the shown
	// alerts.
	std::function<void()> closed;
	{
		std::lock_guard<std::mutex> guard(sShownMutex);
		sShown.erase(std::find(sShown.begin(), sShown.end(), shown));
		closed = sClosedObserver;
	}
	if (closed)
		closed();
	int32 pressed = answer.button;
	delete this;
	return pressed;
}
