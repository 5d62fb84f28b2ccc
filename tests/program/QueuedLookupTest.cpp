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

// Enter pressed twice during a slow reply, then "Add New Server" chosen in the pop-up:
// the lookup that waited still finds its server marked.
TEST_F(QueuedLookup, ChoosingAddNewServerMeanwhileLeavesTheWaitingLookupItsServer)
{
	ReplyScript slow;
	slow.chunks.push_back({"first reply\n", 0});
	slow.chunks.push_back({"end\n", 500});
	server->Play(slow);
	window->PostMessage(MSG_WHOIS);
	ASSERT_TRUE(server->WaitForRequests(1));
	window->PostMessage(MSG_WHOIS);
	ChooseAddNewServer(x);
	EXPECT_EQ(MarkedLabel(), "127.0.0.1");
	EXPECT_EQ(KitTestAccess::ShownLabel(field), "127.0.0.1");

	ASSERT_NE(x.WaitForWindow("Add Server"), 0u);
	ASSERT_TRUE(server->WaitForRequests(2));
	ASSERT_TRUE(statusTexts.WaitFor(""));
	Settle();
	EXPECT_EQ(server->Connections(), 2);
	EXPECT_STREQ(response->Text(), "first reply\nend\n");
	EXPECT_EQ(MarkedLabel(), "127.0.0.1");
	EXPECT_TRUE(KitTestAccess::ShownAlerts().empty());
	EXPECT_FALSE(running->RunEnded());
}
