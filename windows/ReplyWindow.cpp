#include "ReplyWindow.h"

#include <ScrollView.h>
#include <Storage.h>
#include <TextView.h>

#include <cstdio>
#include <string>

namespace {

constexpr float kDefaultWidth = 600, kDefaultHeight = 400;
constexpr float kLeast = 200, kMost = 8000;
constexpr size_t kMostSizeBytes = 64;
// Each new window stands a little below and right of the one before.
constexpr float kFirstLeft = 140, kFirstTop = 140, kCascade = 24;
constexpr int kCascadeSteps = 8;

std::string SizePath()
{
	return Storage::StateFolder() + "/Zembrik/reply-window";
}

// "width height"; anything else, or a size no screen has, gives the default.
void LoadSize(float* width, float* height)
{
	*width = kDefaultWidth;
	*height = kDefaultHeight;
	std::string bytes;
	if (Storage::ReadStateFile(SizePath(), kMostSizeBytes, &bytes) != B_OK)
		return;
	float w = 0, h = 0;
	char rest = 0;
	if (std::sscanf(bytes.c_str(), "%f %f %c", &w, &h, &rest) != 2)
		return;
	if (w >= kLeast && w <= kMost && h >= kLeast && h <= kMost) {
		*width = w;
		*height = h;
	}
}

BRect NextFrame()
{
	static int opened = 0;  // the application's thread only
	float width, height;
	LoadSize(&width, &height);
	float offset = float(opened++ % kCascadeSteps) * kCascade;
	return BRect(kFirstLeft + offset, kFirstTop + offset, kFirstLeft + offset + width - 1,
		kFirstTop + offset + height - 1);
}

}  // namespace

ReplyWindow::ReplyWindow(BRect frame)
	: BWindow(frame, "Zembrik Reply", B_DOCUMENT_WINDOW, 0, B_CURRENT_WORKSPACE)
{
	// Inside the scroll view's border (2) and its bars, the scroll view filling the window.
	BRect textFrame(2, 2, frame.Width() - B_V_SCROLL_BAR_WIDTH - 2,
		frame.Height() - B_H_SCROLL_BAR_HEIGHT - 2);
	fText = new BTextView(textFrame, "ctlReply", BRect(0, 0, textFrame.Width(), textFrame.Height()),
		B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
	fText->MakeEditable(false);
	AddChild(new BScrollView("scroll", fText, B_FOLLOW_ALL_SIDES, B_WILL_DRAW, true, true,
		B_FANCY_BORDER));
}

bool ReplyWindow::Open(const BMessage* request)
{
	auto* window = new ReplyWindow(NextFrame());
	if (window->fText->FollowText(request) != B_OK) {
		window->Quit();
		return false;
	}
	window->Lock();
	window->Show();
	window->Unlock();
	return true;
}

bool ReplyWindow::QuitRequested()
{
	BRect bounds = Bounds();
	std::string size = std::to_string(int(bounds.Width() + 1)) + " "
		+ std::to_string(int(bounds.Height() + 1)) + "\n";
	// A size that cannot be kept costs only the next window's size.
	Storage::WriteStateFile(SizePath(), size);
	return true;
}
