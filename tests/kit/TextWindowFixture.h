// A window with a read-only text view in a scroll view, as the main window has, and
// what tests do with it as a person would.
#pragma once

#include <KitTestAccess.h>
#include <Application.h>
#include <ScrollView.h>
#include <TextView.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "KitTestSupport.h"
#include "ScreenImage.h"
#include "XDriver.h"

const BRect kWindowFrame(100, 100, 499, 299);

class TextWindowFixture : public testing::Test {
protected:
	void SetUp() override
	{
		app = std::make_unique<RunningApp>(new BApplication("application/x-vnd.Zembrik-test"));
		view = new BTextView(BRect(10, 10, 369, 164), "ctlResponse", BRect(0, 0, 340, 100),
			B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
		view->MakeEditable(false);
		auto* scroll = new BScrollView("scroll", view, B_FOLLOW_ALL_SIDES, B_WILL_DRAW, true, true,
			B_FANCY_BORDER);
		auto* window = new RecordingWindow("Text window test", kWindowFrame);
		window->AddChild(scroll);
		window->Show();
		id = x.WaitForWindow("Text window test");
		ASSERT_NE(id, 0u);
	}

	void TearDown() override { app.reset(); }

	void Show(const std::string& text, size_t chunk = 0)
	{
		if (chunk == 0) {
			view->SetText(text.data(), int32(text.size()));
		} else {
			view->SetText("");
			for (size_t at = 0; at < text.size(); at += chunk)
				view->Insert(text.data() + at, int32(std::min(chunk, text.size() - at)));
		}
		ASSERT_TRUE(
			WaitUntil([&] { return KitTestAccess::ShownBytes(view) == text.size(); }, 60000));
	}

	// The view's rows of text as they are on the screen, once `drawn` holds.
	ScreenImage Rows(size_t rows, const std::function<bool(const ScreenImage&)>& drawn)
	{
		KitTestAccess::TextGrid grid = KitTestAccess::Grid(view);
		ScreenImage image;
		WaitUntil(
			[&] {
				image = ScreenImage::Capture(id, grid.x, grid.y, 340, int(rows) * grid.lineHeight);
				return drawn(image);
			},
			3000);
		return image;
	}

	// Ink in every one of the first `rows` rows.
	bool InkInEachRow(const ScreenImage& image, size_t rows)
	{
		int height = KitTestAccess::Grid(view).lineHeight;
		for (size_t row = 0; row < rows; row++) {
			if (image.CountInk(0, int(row) * height, image.width, height) == 0)
				return false;
		}
		return true;
	}

	void ClickIntoTheText()
	{
		KitTestAccess::TextGrid grid = KitTestAccess::Grid(view);
		x.Focus(id);
		x.Click(int(kWindowFrame.left) + grid.x + 20, int(kWindowFrame.top) + grid.y + 5);
	}

	std::unique_ptr<RunningApp> app;
	BTextView* view = nullptr;
	XDriver x;
	unsigned long id = 0;
};
