// The server menu of the built program, driven from outside as a person would.
#include <gtest/gtest.h>

#include "KitTestSupport.h"
#include "XDriver.h"
#include "ZembrikProcess.h"

TEST(ServerMenu, ClosingTheMainWindowWhileTheMenuIsOpenEndsTheProgram)
{
	TemporarySettings settings;
	settings.AddServer("whois.iana.org");
	ZembrikProcess zembrik;
	XDriver x;
	unsigned long main = x.WaitForWindow("Zembrik_x86");
	ASSERT_NE(main, 0u);
	x.Focus(main);
	XRect frame = x.Geometry(main);
	int before = x.CountMappedTopLevels();
	x.Click(frame.x + 150, frame.y + 40);
	ASSERT_TRUE(x.WaitForMappedTopLevels(before + 1)) << "no pop-up menu";
	x.RequestClose(main);
	EXPECT_EQ(zembrik.Wait(5000), 0) << "the close request was lost while the menu was open";
	EXPECT_EQ(zembrik.Output(), "");
}
