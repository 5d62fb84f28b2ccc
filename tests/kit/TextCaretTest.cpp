// The caret of a read-only text view: drawn where the keys move it, as a screen reader
// reads it.
#include <gtest/gtest.h>

#include <vector>

#include "TextWindowFixture.h"

using TextCaretFixture = TextWindowFixture;

TEST_F(TextCaretFixture, TheKeysMoveTheCaretOfAReadOnlyViewAndItIsDrawnThere)
{
	Show("one\ntwo\n\nfour\n");
	KitTestAccess::TextGrid grid = KitTestAccess::Grid(view);
	auto inkAtLineStart = [&](size_t row) {
		ScreenImage image = Rows(5, [](const ScreenImage&) { return true; });
		return image.CountInk(0, int(row) * grid.lineHeight, grid.cellWidth, grid.lineHeight);
	};
	ClickIntoTheText();
	struct Step {
		std::vector<const char*> keys;
		size_t row;  // an empty line, where only the caret can be drawn
	};
	const std::vector<Step> steps = {
		{{"ctrl+Home", "Down", "Down"}, 2},
		{{"ctrl+End"}, 4},
		{{"Up", "Up", "Down", "Down"}, 4},
		{{"Home", "Up", "Up"}, 2},
	};
	for (size_t i = 0; i < steps.size(); i++) {
		for (const char* key : steps[i].keys)
			x.Key(key);
		size_t row = steps[i].row, other = row == 2 ? 4 : 2;
		EXPECT_TRUE(WaitUntil([&] { return inkAtLineStart(row) > 0; }, 2000))
			<< "step " << i << ": no caret on line " << row;
		EXPECT_EQ(inkAtLineStart(other), 0) << "step " << i << ": a caret on line " << other;
	}
}
