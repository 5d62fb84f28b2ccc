// Following a reply's referral from the main window, with stand-ins of IANA, a registry
// and a registrar on three loopback addresses (the last on IPv6).
#include <KitTestAccess.h>

#include "ProgramFixture.h"

namespace {

const std::string kIana = "% IANA WHOIS server\n\nrefer:        127.0.0.2\n\ndomain:       COM\n";
// Longer than a chunk, as every real reply is.
const std::string kRegistry = "   Domain Name: EXAMPLE.COM\n   Registrar WHOIS Server: ::1\n"
							  "   Registrar: Stand-in\n   Updated Date: 2024-08-02T02:17:33Z\n"
							  "   Creation Date: 1997-09-15T04:00:00Z\n";
// Refers to itself: nothing more to follow.
const std::string kRegistrar = "Domain Name: example.com\nRegistrar WHOIS Server: ::1\n";

class FollowReferral : public ProgramFixture {
protected:
	void SetUp() override
	{
		REQUIRE_SERVER();
		registry = std::make_unique<WhoisTestServer>(43, "127.0.0.2");
		registrar = std::make_unique<WhoisTestServer>(43, "::1");
		ASSERT_TRUE(registry->Start()) << registry->Error();
		ASSERT_TRUE(registrar->Start()) << registrar->Error();
		server->Play(ReplyScript::Whole(kIana));
		registry->Play(ReplyScript::Whole(kRegistry));
		registrar->Play(ReplyScript::Whole(kRegistrar));
		settings.AddServer("127.0.0.1");
		StartProgram();
		id = x.WaitForWindow("Zembrik_x86");
		ASSERT_NE(id, 0u);
		x.Focus(id);
		Lookup("example.com");
		ASSERT_EQ(std::string(response->Text()), kIana);
	}

	// Waits until the lookup at `at` has ended with `reply` shown.
	testing::AssertionResult Answered(WhoisTestServer& at, size_t requests,
		const std::string& reply)
	{
		if (!at.WaitForRequests(requests))
			return testing::AssertionFailure() << "the referred server was not asked";
		// The text is read once the window's thread is done with it.
		if (!WaitUntil([&] { return IsIdle() && std::string(response->Text()) == reply; }))
			return testing::AssertionFailure() << "shows \"" << KitTestAccess::ShownText(response)
											   << "\", status \"" << statusTexts.Last() << "\"";
		return testing::AssertionSuccess();
	}

	bool IsIdle() { return KitTestAccess::IsIdle(window); }

	// A click on the middle of the bytes of `name` in the reply view, once the view shows
	// them: until then no link lies under the pointer.
	void ClickOn(const std::string& name)
	{
		std::string text = response->Text();
		ASSERT_TRUE(WaitUntil([&] { return KitTestAccess::ShownBytes(response) == text.size(); }));
		KitTestAccess::WaitForDrawing();
		size_t offset = text.find(name);
		ASSERT_NE(offset, std::string::npos);
		size_t lineStart = text.rfind('\n', offset);
		lineStart = lineStart == std::string::npos ? 0 : lineStart + 1;
		size_t line = size_t(std::count(text.begin(), text.begin() + long(offset), '\n'));
		KitTestAccess::TextGrid grid = KitTestAccess::Grid(response);
		XRect frame = x.Geometry(id);
		int column = int(offset - lineStart);
		x.Click(frame.x + grid.x + column * grid.cellWidth + grid.cellWidth / 2,
			frame.y + grid.y + int(line - grid.topLine) * grid.lineHeight + grid.lineHeight / 2);
	}

	std::unique_ptr<WhoisTestServer> registry, registrar;
	XDriver x;
	unsigned long id = 0;
};

}  // namespace

TEST_F(FollowReferral, CtrlEnterThenAClickOnTheLinkFollowTheChain)
{
	statusTexts.Clear();
	x.Key("ctrl+Return");
	ASSERT_TRUE(Answered(*registry, 1, kRegistry));
	EXPECT_EQ(registry->Requests()[0], "example.com\r\n");
	std::vector<std::string> steps = {"Resolving host name...\n",
		"Resolving host name...\nOpening socket\n", "Binding socket\n", "Connecting socket\n",
		"Receiving data...", "Closing socket\n", "", "Reply from 127.0.0.2\n"};
	EXPECT_EQ(statusTexts.Texts(), steps);

	ClickOn("::1");
	ASSERT_TRUE(Answered(*registrar, 1, kRegistrar));
	EXPECT_EQ(registrar->Requests()[0], "example.com\r\n");
	EXPECT_EQ(statusTexts.Last(), "Reply from ::1\n");

	// The registrar names itself: nothing is offered, so the key asks nobody.
	x.Key("ctrl+Return");
	Settle();
	EXPECT_EQ(registrar->Connections(), 1);
	EXPECT_EQ(server->Connections(), 1);
	// Nothing was stored and the menu is as it was.
	EXPECT_EQ(settings.ListServers(), std::vector<std::string>{"127.0.0.1"});
	EXPECT_EQ(MarkedLabel(), "127.0.0.1");
}

TEST_F(FollowReferral, TheContextMenuNamesTheServerAndFollowsIt)
{
	BRect frame = response->Frame();
	XRect window = x.Geometry(id);
	x.Click(window.x + int(frame.left) + 20, window.y + int(frame.top) + 20, 3);
	ASSERT_TRUE(x.WaitForMappedTopLevels(2));
	x.Key("Up");  // the last entry
	x.Key("Return");
	ASSERT_TRUE(Answered(*registry, 1, kRegistry));
}

TEST_F(FollowReferral, AChainBackToAServerAskedIsNotOfferedAgain)
{
	// The registry now refers back to where the query began.
	registry->Play(ReplyScript::Whole("Registrar WHOIS Server: 127.0.0.1\n"));
	x.Key("ctrl+Return");
	ASSERT_TRUE(Answered(*registry, 1, "Registrar WHOIS Server: 127.0.0.1\n"));
	x.Key("ctrl+Return");
	Settle();
	EXPECT_EQ(server->Connections(), 1);
	// A lookup of the person's own starts afresh and offers the referral again.
	Lookup("example.com");
	x.Key("ctrl+Return");
	ASSERT_TRUE(Answered(*registry, 2, "Registrar WHOIS Server: 127.0.0.1\n"));
}

TEST_F(FollowReferral, ALookupWithNoServerChosenTakesTheOfferAway)
{
	// As when every server's file went and the menu was rebuilt.
	menu->FindMarked()->SetMarked(false);
	Lookup("example.com");
	ASSERT_EQ(statusTexts.Last(), "No server chosen\n");
	x.Focus(id);
	x.Key("ctrl+Return");
	Settle();
	EXPECT_EQ(registry->Connections(), 0);
}
