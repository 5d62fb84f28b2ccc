// A text view's links and its menu entries of the program's own, used as a person does.
#include <Window.h>

#include "TextWindowFixture.h"

namespace {

enum : uint32 { kFollow = 100, kOther, kEntry };

class TextLink : public TextWindowFixture {
protected:
	RecordingWindow* Window() { return static_cast<RecordingWindow*>(view->Window()); }

	// A click on the middle of the cell at `column` of `line`.
	void ClickCell(size_t line, size_t column)
	{
		KitTestAccess::TextGrid grid = KitTestAccess::Grid(view);
		x.Click(int(kWindowFrame.left) + grid.x + int(column) * grid.cellWidth + grid.cellWidth / 2,
			int(kWindowFrame.top) + grid.y + int(line) * grid.lineHeight + grid.lineHeight / 2);
	}

	void AddLink(int32 start, int32 finish, uint32 what)
	{
		BMessage message(what);
		view->AddLink(start, finish, &message);
	}
};

const std::string kText = "refer:  whois.example.net\nnext line\n";

}  // namespace

TEST_F(TextLink, OnlyAClickOnItsBytesPostsItsMessage)
{
	Show(kText);
	AddLink(8, 25, kFollow);  // "whois.example.net"
	x.Focus(id);
	struct Click {
		const char* name;
		size_t line, column;
		bool posts;
	};
	const Click clicks[] = {
		{"before it", 0, 7, false},
		{"its first byte", 0, 8, true},
		{"past its end", 0, 25, false},
		{"the line below", 1, 10, false},
		{"its last byte", 0, 24, true},
	};
	size_t expected = 0;
	for (const Click& c : clicks) {
		ClickCell(c.line, c.column);
		// A link that posts nothing would be told apart by the next one's message.
		AddLink(26, 30, kOther);  // "next"
		ClickCell(1, 1);
		expected += c.posts ? 2 : 1;
		ASSERT_TRUE(Window()->WaitForMessages(expected)) << c.name;
		std::vector<uint32> codes = Window()->Codes();
		EXPECT_EQ(codes[expected - 1], kOther) << c.name;
		if (c.posts) {
			EXPECT_EQ(codes[expected - 2], kFollow) << c.name;
		}
		view->SetText(kText.c_str());
		AddLink(8, 25, kFollow);
		ASSERT_TRUE(WaitUntil([&] { return KitTestAccess::ShownBytes(view) == kText.size(); }));
	}
}

TEST_F(TextLink, SetTextDropsEveryLink)
{
	Show(kText);
	AddLink(8, 25, kFollow);
	Show(kText);
	AddLink(26, 30, kOther);
	x.Focus(id);
	ClickCell(0, 10);
	ClickCell(1, 1);
	ASSERT_TRUE(Window()->WaitForMessages(1));
	EXPECT_EQ(Window()->Codes(), std::vector<uint32>{kOther});
}

TEST_F(TextLink, IsUnderlinedInTheLinkColour)
{
	Show(kText);
	auto blue = [](const ScreenImage& image) {
		int count = 0;
		for (uint32_t pixel : image.pixels)
			count += (pixel & 0xFF) > 0xA0 && ((pixel >> 16) & 0xFF) < 0x40;
		return count;
	};
	EXPECT_EQ(blue(Rows(1, [&](const ScreenImage& i) { return InkInEachRow(i, 1); })), 0);
	AddLink(8, 25, kFollow);
	ScreenImage drawn = Rows(1, [&](const ScreenImage& i) { return blue(i) > 0; });
	KitTestAccess::TextGrid grid = KitTestAccess::Grid(view);
	// At least the width of the name, and only under it.
	EXPECT_GE(blue(drawn), 17 * grid.cellWidth - 1);
	for (int y = 0; y < drawn.height; y++) {
		for (int px = 0; px < 8 * grid.cellWidth; px++)
			ASSERT_FALSE(((drawn.At(px, y) & 0xFF) > 0xA0) && ((drawn.At(px, y) >> 16) < 0x40))
				<< "blue before the link at " << px << "," << y;
	}
}

TEST_F(TextLink, MenuEntriesFollowTheKitsAndPostTheirCode)
{
	Show(kText);
	view->SetMenuEntries({{"Dimmed entry", kOther, false}, {"Our entry", kEntry, true}});
	x.Focus(id);
	int before = x.CountMappedTopLevels();
	ClickCell(0, 2);
	KitTestAccess::TextGrid grid = KitTestAccess::Grid(view);
	x.Click(int(kWindowFrame.left) + grid.x + 10, int(kWindowFrame.top) + grid.y + 5, 3);
	ASSERT_TRUE(x.WaitForMappedTopLevels(before + 1));
	x.Key("Up");  // the last entry; the dimmed one is passed over
	x.Key("Return");
	ASSERT_TRUE(Window()->WaitForMessages(1));
	EXPECT_EQ(Window()->Codes(), std::vector<uint32>{kEntry});
}
