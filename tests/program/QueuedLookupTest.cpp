// Lookups that wait in the main window's queue behind a slow one, and what the menu
// holds by the time they run.
#include <KitTestAccess.h>
#include "ProgramFixture.h"

namespace {

class QueuedLookup : public ProgramFixture {
protected:
	void SetUp() override
	{
		settings.AddServer("127.0.0.1");
		REQUIRE_SERVER();
		StartProgram();
	}

	XDriver x;
};

}  // namespace

// Enter pressed twice during a slow reply, then "Add New Server" chosen: the second
// lookup finds the action item marked.
TEST_F(QueuedLookup, FindingAddNewServerMarkedBehavesAsWithNoServer)
{
	ReplyScript slow;
	slow.chunks.push_back({"first reply\n", 0});
	slow.chunks.push_back({"end\n", 500});
	server->Play(slow);
	window->PostMessage(MSG_WHOIS);
	ASSERT_TRUE(server->WaitForRequests(1));
	window->PostMessage(MSG_WHOIS);
	BMenuItem* add = menu->FindItem("Add New Server");
	add->SetMarked(true);  // as choosing it does, before its message is handled
	window->PostMessage(add->Message());

	ASSERT_NE(x.WaitForWindow("Add Server"), 0u);
	Settle();
	EXPECT_EQ(statusTexts.Last(), "No server chosen\n");
	EXPECT_STREQ(response->Text(), "");
	EXPECT_EQ(server->Connections(), 1);
	EXPECT_TRUE(KitTestAccess::ShownAlerts().empty());
	EXPECT_FALSE(running->RunEnded());
}
