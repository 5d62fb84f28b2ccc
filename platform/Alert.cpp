/*
 * Puts up a fixed-width alert, waits for one answer and takes everything down again. Go() has the
 * window built on the display thread; the button and close callbacks end in Give(), which stores
 * the answer in an Answer on Go()'s own stack. Go() waits for it by running the event loop if it
 * is on the display thread itself, otherwise on the condition variable. A mutex-guarded list
 * records the alerts that are up.
 */
#include "Alert.h"

#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <condition_variable>
#include <mutex>

#include "internal/ButtonWidget.h"
#include "internal/Display.h"
#include "internal/Look.h"

namespace {

std::mutex sShownMutex;
std::vector<std::string> sShown;

constexpr int kWidth = 320;
constexpr int kIconSpace = 56;
constexpr int kMargin = 10;
constexpr int kButtonMinWidth = 75;

// What Go() waits for; written on the display thread.
struct Answer {
	std::mutex mutex;
	std::condition_variable given;
	// -1 means no answer yet; a given answer is a button's index, so 0 or more.
	int32 button = -1;
};

void Give(Answer* answer, int32 button)
{
	{
		std::lock_guard<std::mutex> guard(answer->mutex);
		// The first answer stands: a second click, or a close that comes before the window is
		// gone, changes nothing.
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
			: fType == B_WARNING_ALERT ? fl_rgb_color(250, 200, 0) : fl_rgb_color(80, 120, 220);
		fl_color(colour);
		fl_pie(x(), y(), 32, 32, 0, 360);
		fl_color(FL_BLACK);
		fl_arc(x(), y(), 32, 32, 0, 360);
		fl_font(FL_HELVETICA_BOLD, 22);
		fl_draw(fType == B_INFO_ALERT ? "i" : "!", x(), y(), 32, 32, FL_ALIGN_CENTER);
	}

private:
	alert_type fType;
};

struct ButtonData {
	Answer* answer;
	int32 index;
};

void ButtonPressed(Fl_Widget*, void* data)
{
	auto* button = static_cast<ButtonData*>(data);
	Give(button->answer, button->index);
}

struct AlertWindow {
	Fl_Double_Window* window = nullptr;
	// The button callbacks hold pointers to these elements, so the vector must not grow once they
	// are set.
	std::vector<ButtonData> buttonData;
	int32 closeAnswer = 0;
};

void AlertClosed(Fl_Widget*, void* data)
{
	auto* alert = static_cast<AlertWindow*>(data);
	// Any element would do, as all carry the same Answer; there is at least one, since the
	// constructor never leaves an alert without a button.
	Give(alert->buttonData.front().answer, alert->closeAnswer);
}

int TextHeight(const std::string& text, int width)
{
	fl_font(Look::kFont, Look::kFontSize);
	int w = width, h = 0;
	fl_measure(Look::LiteralLabel(text.c_str()).c_str(), w, h, 0);
	return h;
}

// On the display thread.
AlertWindow* MakeAlertWindow(const std::string& title, const std::string& text,
	const std::vector<std::string>& buttons, alert_type type, Answer* answer)
{
	auto* alert = new AlertWindow;
	int textWidth = kWidth - kIconSpace - kMargin;
	int textHeight = std::max(TextHeight(text, textWidth), 32);
	int buttonHeight = Look::ButtonHeight();
	int height = kMargin + textHeight + kMargin + buttonHeight + kMargin;
	int x = (Fl::w() - kWidth) / 2, y = std::max(0, Fl::h() / 4 - height / 2);

	// Without this the new window could become a child of a group still being built. The window
	// then makes itself current, so the widgets made before end() become its children.
	Fl_Group::current(nullptr);
	auto* window = new Fl_Double_Window(x, y, kWidth, height);
	window->copy_label(title.c_str());
	new IconBox(kMargin + 4, kMargin, 40, 40, type);
	auto* message = new Fl_Box(kIconSpace, kMargin, textWidth, textHeight);
	message->copy_label(Look::LiteralLabel(text.c_str()).c_str());
	message->labelsize(Look::kFontSize);
	message->align(FL_ALIGN_LEFT | FL_ALIGN_TOP | FL_ALIGN_INSIDE | FL_ALIGN_WRAP);

	alert->buttonData.reserve(buttons.size());
	int right = kWidth - kMargin;
	// Laid out from the right edge leftwards, so the last button is the rightmost and buttonData
	// runs backwards: with three buttons it holds the indexes 2, 1, 0.
	for (int32 i = int32(buttons.size()) - 1; i >= 0; i--) {
		fl_font(Look::kFont, Look::kFontSize);
		std::string label = Look::LiteralLabel(buttons[size_t(i)].c_str());
		int width = std::max(kButtonMinWidth, int(fl_width(label.c_str())) + 20);
		bool isDefault = i == int32(buttons.size()) - 1;
		auto* button = new ButtonWidget(right - width, height - kMargin - buttonHeight, width,
			buttonHeight);
		button->isDefault = isDefault;
		button->copy_label(label.c_str());
		button->labelsize(Look::kFontSize);
		alert->buttonData.push_back(ButtonData{answer, i});
		right -= width + kMargin;
	}
	for (size_t i = 0; i < alert->buttonData.size(); i++) {
		// Children 0 and 1 are the icon and the message, so child 2 + i is the button made for
		// buttonData[i].
		auto* button = static_cast<Fl_Button*>(window->child(int(2 + i)));
		button->callback(ButtonPressed, &alert->buttonData[i]);
	}
	window->end();
	window->size_range(kWidth, height, kWidth, height);
	alert->closeAnswer = int32(buttons.size()) - 1;
	window->callback(AlertClosed, alert);
	window->set_non_modal();
	alert->window = window;
	window->show();
	return alert;
}

}  // namespace

BAlert::BAlert(const char* title, const char* text, const char* button0, const char* button1,
		const char* button2, button_width width, button_spacing spacing, alert_type type)
	: fTitle(title != nullptr ? title : ""), fText(text != nullptr ? text : ""), fWidth(width),
	  fSpacing(spacing), fType(type)
{
	// The first null label ends the list: a button2 given after a null button1 is dropped.
	for (const char* label : {button0, button1, button2}) {
		if (label == nullptr)
			break;
		fButtons.push_back(label);
	}
	if (fButtons.empty())
		fButtons.push_back("OK");
}

BAlert::~BAlert() = default;

std::vector<std::string> BAlert::_ShownAlerts()
{
	std::lock_guard<std::mutex> guard(sShownMutex);
	return sShown;
}

int32 BAlert::Go()
{
	std::string shown = fTitle + ": " + fText;
	{
		std::lock_guard<std::mutex> guard(sShownMutex);
		sShown.push_back(shown);
	}
	Answer answer;
	AlertWindow* alert = nullptr;
	DisplayLoop::Call([&] { alert = MakeAlertWindow(fTitle, fText, fButtons, fType, &answer); });
	if (DisplayLoop::IsDisplayThread()) {
		// The display thread delivers the clicks itself; if it slept on the condition here, the
		// answer could never come.
		while (answer.button < 0)
			Fl::wait();
	} else {
		std::unique_lock<std::mutex> guard(answer.mutex);
		answer.given.wait(guard, [&] { return answer.button >= 0; });
	}
	DisplayLoop::Call([&] {
		alert->window->hide();
		delete alert->window;
		delete alert;
	});
	{
		std::lock_guard<std::mutex> guard(sShownMutex);
		// Removes one entry only, so another alert that is up with the same title and text keeps
		// its own.
		sShown.erase(std::find(sShown.begin(), sShown.end(), shown));
	}
	int32 pressed = answer.button;
	// The alert must have been made with new, and its caller may not touch it after Go().
	delete this;
	return pressed;
}
