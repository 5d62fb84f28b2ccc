// What a text view draws and how it scrolls, checked on the screen's pixels and with
// the keys and the mouse, as a person would see and use it.
#include <KitTestAccess.h>
#include <TextView.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "ScreenImage.h"
#include "TextPresentation.h"
#include "TextWindowFixture.h"

using TextDrawingFixture = TextWindowFixture;

TEST_F(TextDrawingFixture, ALongLineIsDrawnAsItArrives)
{
	std::string line(4 << 20, 'x');
	for (size_t at = 0; at < line.size(); at += 16)
		line[at] = char('0' + at / 16 % 10);
	Show(line, 64);
	ScreenImage image = Rows(1, [&](const ScreenImage& shot) { return InkInEachRow(shot, 1); });
	EXPECT_TRUE(InkInEachRow(image, 1)) << "the line is not drawn";
	EXPECT_EQ(KitTestAccess::ShownText(view).size(), line.size());
}

TEST_F(TextDrawingFixture, LinesLongerThanTheScreenIsWideAreDrawnToTheirEnd)
{
	std::string text;
	for (int line = 0; line < 3; line++)
		text += std::string(4500, 'a' + char(line)) + "END\n";
	Show(text);
	ScreenImage start = Rows(3, [&](const ScreenImage& shot) { return InkInEachRow(shot, 3); });
	EXPECT_TRUE(InkInEachRow(start, 3)) << "the lines' starts are not drawn";

	ClickIntoTheText();
	x.Key("End");  // to the lines' ends
	ScreenImage end = Rows(3, [&](const ScreenImage& shot) {
		return InkInEachRow(shot, 3) && shot.pixels != start.pixels;
	});
	EXPECT_TRUE(InkInEachRow(end, 3)) << "the lines' ends are not drawn";
	EXPECT_NE(end.pixels, start.pixels) << "the view did not scroll to the lines' ends";
}

TEST_F(TextDrawingFixture, PageKeysMoveByThePageOfLinesThatFit)
{
	std::string text;
	for (int line = 0; line < 100; line++)
		text += "line " + std::to_string(line) + "\r\n";
	Show(text);
	size_t page = KitTestAccess::Grid(view).pageLines;
	ASSERT_GT(page, 1u);
	ClickIntoTheText();
	struct Step {
		const char* key;
		size_t topLine;
	};
	for (const Step& step :
		{Step{"Page_Down", page}, Step{"Page_Down", 2 * page}, Step{"Page_Up", page},
			Step{"Down", page + 1}, Step{"Page_Up", 1}, Step{"Page_Up", 0}}) {
		x.Key(step.key);
		EXPECT_TRUE(
			WaitUntil([&] { return KitTestAccess::Grid(view).topLine == step.topLine; }, 1000))
			<< "after " << step.key << " the first line shown is "
			<< KitTestAccess::Grid(view).topLine << ", not " << step.topLine;
	}
}

TEST_F(TextDrawingFixture, EveryScriptIsDrawnWithAFontThatHasIt)
{
	// Line 0 holds a character no font has: the fixed font's missing-glyph mark.
	const std::vector<std::string> lines = {
		"\xCD\xB8",
		"\xE7\x99\xBB\xE9\x8C\xB2\xE8\x80\x85\xE5\x90\x8D\xE3\x83\x89\xE3\x83\xA1\xE3\x82\xA4\xE3"
		"\x83\xB3",
		"\xD0\x96\xD0\xB8\xD0\xB7\xD0\xBD\xD1\x8C \xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1",
		"\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7 \xF0\x9F\x98\x80\xF0\x9F\x98\x8E",
	};
	std::string text;
	for (const std::string& line : lines)
		text += line + "\n";
	Show(text);
	KitTestAccess::TextGrid grid = KitTestAccess::Grid(view);
	ScreenImage image = Rows(lines.size(),
		[&](const ScreenImage& shot) { return InkInEachRow(shot, lines.size()); });
	int cell = grid.cellWidth, height = grid.lineHeight;
	std::vector<bool> box = image.InkShape(0, 0, cell, height);

	std::set<std::vector<bool>> wideShapes;
	for (size_t row = 1; row < lines.size(); row++) {
		const std::string& line = lines[row];
		size_t column = 0;
		for (size_t at = 0; at < line.size();) {
			TextUnit unit = DecodeUnit(reinterpret_cast<const unsigned char*>(line.data()) + at,
				line.size() - at, true);
			size_t cells = CellsOf(unit.character);
			std::string character = line.substr(at, unit.bytes);
			at += unit.bytes;
			int left = int(column) * cell, top = int(row) * height;
			column += cells;
			if (unit.character == ' ')
				continue;
			EXPECT_GT(image.CountInk(left, top, int(cells) * cell, height), 0)
				<< "\"" << character << "\" is not drawn";
			for (int shift = 0; shift + cell <= int(cells) * cell; shift++) {
				EXPECT_NE(image.InkShape(left + shift, top, cell, height), box)
					<< "\"" << character << "\" is drawn as the missing-glyph mark";
			}
			if (cells == 2 && row == 1)
				wideShapes.insert(image.InkShape(left, top, 2 * cell, height));
		}
	}
	EXPECT_EQ(wideShapes.size(), 8u) << "the CJK characters do not all look different";
}

TEST_F(TextDrawingFixture, TheContextMenuSelectsAllAndCopies)
{
	const std::string text = "domain: example.com\r\nstatus: \xE4"
							 "ctive\n";
	Show(text);
	KitTestAccess::TextGrid grid = KitTestAccess::Grid(view);
	int clickX = int(kWindowFrame.left) + grid.x + 30, clickY = int(kWindowFrame.top) + grid.y + 5;
	x.Focus(id);
	int shown = x.CountMappedTopLevels();
	ScreenImage unselected = Rows(2, [](const ScreenImage&) { return true; });
	for (const char* item : {"Select All", "Copy"}) {
		// Copy needs the selection: the first pick has drawn it.
		if (std::string(item) == "Copy") {
			ASSERT_TRUE(WaitUntil([&] {
				return Rows(2, [](const ScreenImage&) { return true; }).pixels != unselected.pixels;
			})) << "Select All selected nothing";
		}
		// A click while the last menu is still closing may go to it: click again.
		bool opened = false;
		for (int attempt = 0; attempt < 3 && !opened; attempt++) {
			x.Click(clickX, clickY, 3);
			opened = x.WaitForMappedTopLevels(shown + 1, 1000);
		}
		ASSERT_TRUE(opened) << "no context menu for " << item;
		x.Key("Down");  // the first item that can be chosen: Copy needs a selection
		x.Key("Return");
		ASSERT_TRUE(WaitUntil([&] { return x.CountMappedTopLevels() == shown; }));
	}
	std::string copied;
	EXPECT_TRUE(WaitUntil([&] {
		return (copied = x.Clipboard()) == Present(text.data(), text.size());
	})) << "the clipboard holds: "
		<< copied;
}

TEST_F(TextDrawingFixture, TheProgramsContextItemsFollowTheViewsOwnAndPostTheirMessages)
{
	Show("reply\n");
	view->SetMenuEntries({{"First", 1001, true}, {"Second", 1002, true}});
	auto* window = dynamic_cast<RecordingWindow*>(view->Window());
	ASSERT_NE(window, nullptr);
	KitTestAccess::TextGrid grid = KitTestAccess::Grid(view);
	int clickX = int(kWindowFrame.left) + grid.x + 30, clickY = int(kWindowFrame.top) + grid.y + 5;
	x.Focus(id);
	int shown = x.CountMappedTopLevels();
	bool opened = false;
	for (int attempt = 0; attempt < 3 && !opened; attempt++) {
		x.Click(clickX, clickY, 3);
		opened = x.WaitForMappedTopLevels(shown + 1, 1000);
	}
	ASSERT_TRUE(opened) << "no context menu";
	// Copy cannot be chosen without a selection: Select All, Save Reply As, First, Second.
	for (int i = 0; i < 4; i++)
		x.Key("Down");
	x.Key("Return");
	ASSERT_TRUE(window->WaitForMessages(1)) << "choosing the item posted nothing";
	EXPECT_EQ(window->Codes(), std::vector<uint32>{1002});
	view->SetMenuEntries({});
	EXPECT_EQ(KitTestAccess::ContextItems(view), std::vector<std::string>{});
}

TEST_F(TextDrawingFixture, TheContextMenuClosesWhenAnotherWindowTakesTheFocus)
{
	Show("reply\n");
	(new RecordingWindow("Another window", BRect(520, 100, 719, 199)))->Show();
	unsigned long another = x.WaitForWindow("Another window");
	ASSERT_NE(another, 0u);
	ClickIntoTheText();
	x.Key("shift+F10");
	ASSERT_TRUE(WaitUntil([] { return KitTestAccess::OpenPopUp().open; })) << "no context menu";
	x.Focus(another);
	EXPECT_TRUE(WaitUntil([] { return !KitTestAccess::OpenPopUp().open; }))
		<< "the menu stayed open over another window";
}

TEST_F(TextDrawingFixture, AWindowThatGoesWhileItsContextMenuIsOpenClosesIt)
{
	Show("reply\n");
	ClickIntoTheText();
	x.Key("shift+F10");
	ASSERT_TRUE(WaitUntil([] { return KitTestAccess::OpenPopUp().open; })) << "no context menu";
	view->Window()->PostMessage(B_QUIT_REQUESTED);
	view = nullptr;
	EXPECT_TRUE(WaitUntil([] { return !KitTestAccess::OpenPopUp().open; }))
		<< "the menu outlived its view";
}

// Opened from the keyboard just below the caret, with nothing chosen: each of the view's
// own items with its shortcut, Copy dimmed without a selection, a divider before the
// program's entries. The keys and the pointer pass the dimmed rows by.
TEST_F(TextDrawingFixture, TheContextMenuDimsWhatCannotBeChosenAndTheKeysPassItBy)
{
	Show("domain: example.com\nstatus: active\n");
	view->SetMenuEntries({{"First", 1001, true}, {"Dimmed", 1002, false}, {"Last", 1003, true}});
	auto* window = dynamic_cast<RecordingWindow*>(view->Window());
	ASSERT_NE(window, nullptr);
	ClickIntoTheText();
	x.Key("Down");  // the caret to the second line
	x.Key("shift+F10");
	KitTestAccess::ShownPopUp shown;
	ASSERT_TRUE(WaitUntil([&] {
		shown = KitTestAccess::OpenPopUp();
		return shown.open && !shown.labels.empty()
			&& std::count(shown.labels.begin(), shown.labels.end(), "") == 0;
	})) << "no context menu";
	EXPECT_EQ(shown.labels,
		(std::vector<std::string>{"Copy", "Select All", "Save Reply As\xE2\x80\xA6", "First",
			"Dimmed", "Last"}));
	EXPECT_EQ(shown.shortcuts,
		(std::vector<std::string>{"Ctrl+C", "Ctrl+A", "Ctrl+S", "", "", ""}));
	EXPECT_EQ(shown.enabled, (std::vector<bool>{false, true, true, true, false, true}));
	ASSERT_EQ(shown.dividers.size(), 1u);
	EXPECT_TRUE(shown.dividers[0] > shown.middles[2] && shown.dividers[0] < shown.middles[3])
		<< "the divider is not between the view's items and the program's";
	EXPECT_EQ(shown.selectedItem, -1) << "opened with a row chosen";
	KitTestAccess::TextGrid grid = KitTestAccess::Grid(view);
	EXPECT_EQ(shown.y, int(kWindowFrame.top) + grid.y + 2 * grid.lineHeight)
		<< "not just below the caret's line";

	// Rows are 0 Copy, 1 Select All, 2 Save, 3 the divider, 4 First, 5 Dimmed, 6 Last.
	// A key that must not move the choice is followed by one that shows where it is.
	struct Step {
		const char* key;
		int chosen;
	};
	for (const Step& step : {Step{"Down", 1}, Step{"Up", 1}, Step{"Down", 2}, Step{"End", 6},
			 Step{"Up", 4}, Step{"Down", 6}, Step{"Home", 1}, Step{"d", 1}, Step{"Down", 2}}) {
		x.Key(step.key);
		EXPECT_TRUE(WaitUntil([&] {
			return KitTestAccess::OpenPopUp().selectedItem == step.chosen;
		})) << step.key
			<< " chose " << KitTestAccess::OpenPopUp().selectedItem << ", not " << step.chosen;
	}
	// A click on the dimmed row leaves the menu open: End and Return then choose Last.
	x.Click(shown.x + shown.width / 2, shown.middles[4]);
	x.Key("End");
	x.Key("Return");
	ASSERT_TRUE(window->WaitForMessages(1)) << "choosing posted nothing";
	EXPECT_EQ(window->Codes(), std::vector<uint32>{1003});
}
