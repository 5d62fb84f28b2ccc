#include "TextControl.h"

#include <FL/Fl_Group.H>
#include <FL/Fl_Input.H>

#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "Accessibility.h"
#include "Display.h"
#include "HistorySteps.h"
#include "LabelledRow.h"
#include "Look.h"
#include "Selections.h"

namespace {

// What one paste may bring into a one-line field: more is no query or host name, and
// the field lays out its whole line again at every key.
constexpr size_t kPasteLimit = 64 * 1024;

// A field of one line that says when the person leaves it after changing it. It takes
// its pastes from the kit's selections, never FLTK's, and drops NUL bytes from them:
// the field's text goes on as a C string, which would end there.
class OneLineInput : public Fl_Input {
public:
	using Fl_Input::Fl_Input;

	int handle(int event) override
	{
		int clipboard = Selections::PasteAsked(event);
		if (clipboard >= 0) {
			RequestPaste(clipboard);
			return 1;
		}
		if (event == FL_PASTE)
			return TakeDrop();
		if (event == FL_KEYBOARD && StepHistory())
			return 1;
		int handled = Fl_Input::handle(event);
		if (event == FL_UNFOCUS && edited) {
			edited = false;
			left();
		}
		return handled;
	}

	bool edited = false;
	std::function<void()> left;
	HistorySteps* history = nullptr;

private:
	// Up and Down without modifiers, while there is a history.
	bool StepHistory()
	{
		int key = Fl::event_key();
		if (history == nullptr || (key != FL_Up && key != FL_Down)
			|| Fl::event_state(FL_SHIFT | FL_CTRL | FL_ALT | FL_META))
			return false;
		std::string text;
		bool stepped = key == FL_Up ? history->Older(std::string(value(), size_t(size())), &text)
									: history->Newer(&text);
		if (stepped) {
			value(text.data(), int(text.size()));
			position(size());
			do_callback();
		}
		return true;  // at either end the key does nothing, as in a shell
	}

	void RequestPaste(int clipboard)
	{
		Fl::event_is_click(0);  // a middle click pastes; it starts no double click
		auto alive = std::make_shared<Fl_Widget_Tracker>(this);
		Selections::Paste(clipboard, kPasteLimit, [this, alive](std::string text) {
			if (!alive->deleted())
				Paste(std::move(text));
		});
	}

	// What FLTK itself delivers: a drop.
	int TakeDrop()
	{
		size_t length = size_t(std::max(0, Fl::event_length()));
		if (length > kPasteLimit)
			Selections::RefuseTooLarge("The dropped text", length, false, kPasteLimit);
		else if (Fl::event_text() != nullptr)
			Paste(std::string(Fl::event_text(), length));
		return 1;
	}

	void Paste(std::string text)
	{
		text.erase(std::remove(text.begin(), text.end(), '\0'), text.end());
		char* formerText = Fl::e_text;
		int formerLength = Fl::e_length;
		Fl::e_text = text.data();
		Fl::e_length = int(text.size());
		Fl_Input::handle(FL_PASTE);
		Fl::e_text = formerText;
		Fl::e_length = formerLength;
	}
};

// Line breaks that reached the field (pasted, dropped, typed as Ctrl+J or Ctrl+M)
// become spaces, CR LF one space; the cursor and the selection stay where they were.
void KeepOnOneLine(Fl_Input* input)
{
	const char* text = input->value();
	int size = input->size();
	if (std::memchr(text, '\n', size_t(size)) == nullptr
		&& std::memchr(text, '\r', size_t(size)) == nullptr)
		return;
	std::string line;
	int position = input->position(), mark = input->mark();
	int newPosition = position, newMark = mark;
	for (int i = 0; i < size; i++) {
		if (text[i] == '\r' && i + 1 < size && text[i + 1] == '\n') {
			newPosition -= i < position ? 1 : 0;
			newMark -= i < mark ? 1 : 0;
			continue;  // the LF becomes the space
		}
		line += text[i] == '\r' || text[i] == '\n' ? ' ' : text[i];
	}
	input->value(line.data(), int(line.size()));
	input->position(newPosition, newMark);
}

}  // namespace

BTextControl::BTextControl(BRect frame, const char* name, const char* label, const char* text,
	BMessage* message, uint32 resizingMode, uint32 flags)
	: BView(frame, name, resizingMode, flags), fLabel(label != nullptr ? label : ""),
	  fMessage(message), fText(text != nullptr ? text : "")
{
	DisplayLock lock;
	Fl_Group::current(nullptr);
	int x = Look::Pixels(frame.left), y = Look::Pixels(frame.top), width = Look::PixelWidth(frame);
	int height = Look::ControlHeight();
	fRow = std::make_unique<LabelledRow>(x, y, width, height, fLabel.c_str());
	auto* input = new OneLineInput(x, y, width, height);
	input->textsize(Look::FontSize());
	input->maximum_size(INT_MAX / 2);
	input->value(fText.c_str());
	input->callback(Changed, this);
	input->when(FL_WHEN_CHANGED);
	input->left = [this] { SendToWindow(fMessage); };
	fInput = input;
	SetWidget(fRow->End());
	if ((flags & B_NAVIGABLE) == 0)
		fInput->clear_visible_focus();
}

BTextControl::~BTextControl()
{
	delete fMessage;
}

void BTextControl::SetHistory(std::vector<std::string> entries)
{
	DisplayLock lock;
	if (!fHistory)
		fHistory = std::make_unique<HistorySteps>();
	fHistory->Reset(std::move(entries));
	static_cast<OneLineInput*>(fInput)->history = fHistory.get();
}

void BTextControl::MakeFocus(bool focused)
{
	{
		DisplayLock lock;
		if (focused) {
			fInput->take_focus();
			fInput->position(fInput->size(), 0);
		} else if (Fl::focus() == fInput) {
			Fl::focus(nullptr);
		}
	}
	DisplayLoop::Wake();
}

const char* BTextControl::Text() const
{
	std::lock_guard<std::mutex> guard(fTextMutex);
	fReturnedText = fText;
	return fReturnedText.c_str();
}

void BTextControl::SetText(const char* text)
{
	{
		DisplayLock lock;
		fInput->value(text != nullptr ? text : "");
		{
			std::lock_guard<std::mutex> guard(fTextMutex);
			fText = fInput->value();
		}
		Accessibility::EntryChanged(this);
	}
	DisplayLoop::Wake();
}

void BTextControl::SetDivider(float divider)
{
	DisplayLock lock;
	fDivider = Look::Units(fRow->SetDivider(fInput, Look::Pixels(divider)));
	DisplayLoop::Wake();
}

// On the display thread, after every change the person makes.
void BTextControl::Changed(Fl_Widget* widget, void* data)
{
	auto* input = static_cast<OneLineInput*>(widget);
	auto* control = static_cast<BTextControl*>(data);
	input->edited = true;
	KeepOnOneLine(input);
	std::lock_guard<std::mutex> guard(control->fTextMutex);
	control->fText.assign(input->value(), size_t(input->size()));
}
