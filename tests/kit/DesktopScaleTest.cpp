// The kit's scale from what the desktop says, sensible or not.
#include <gtest/gtest.h>

#include "DesktopScale.h"

TEST(DesktopScale, ComesFromXftDpiGdkScaleAndGdkDpiScaleAndIgnoresNonsense)
{
	struct Case {
		const char* xftDpi;
		const char* gdkScale;
		const char* gdkDpiScale;
		float scale;
	} cases[] = {
		{nullptr, nullptr, nullptr, 1},
		{"96", nullptr, nullptr, 1},
		{"192", nullptr, nullptr, 2},
		{"144", nullptr, nullptr, 1.5f},
		{" 192 ", nullptr, nullptr, 2},
		{nullptr, "2", nullptr, 2},
		{"192", "2", "0.5", 2},
		{nullptr, nullptr, "1.5", 1.5f},
		// Nonsense counts as not set.
		{"", "", "", 1},
		{"nonsense", nullptr, nullptr, 1},
		{"192dpi", nullptr, nullptr, 1},
		{"0", nullptr, nullptr, 1},
		{"-192", nullptr, nullptr, 1},
		{"1e9", nullptr, nullptr, 1},
		{"nan", "inf", "nan", 1},
		{nullptr, "2.5", nullptr, 1},
		{nullptr, "0", nullptr, 1},
		{nullptr, nullptr, "10", 1},
		// Sensible parts that together go too far stop at the bounds.
		{"480", "8", "4", 8},
		{"48", nullptr, "0.25", 0.5f},
	};
	for (const Case& c : cases) {
		EXPECT_FLOAT_EQ(ScaleFrom(c.xftDpi, c.gdkScale, c.gdkDpiScale), c.scale)
			<< (c.xftDpi ? c.xftDpi : "-") << " / " << (c.gdkScale ? c.gdkScale : "-") << " / "
			<< (c.gdkDpiScale ? c.gdkDpiScale : "-");
	}
}
