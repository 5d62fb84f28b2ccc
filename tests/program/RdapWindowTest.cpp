// RDAP lookups in the main window: the server menu's RDAP item, the record in the
// reply view, the reply on standard output, and the reply view's RDAP items.
#include <KitTestAccess.h>

#include "ProgramFixture.h"
#include "RdapTestServer.h"

namespace {

class RdapWindow : public ProgramFixture {
protected:
	void SetUp() override
	{
		if (!rdap.Start())
			GTEST_SKIP() << rdap.Error();
		rdap.Export();
		settings.AddServer("127.0.0.1");
		StartProgram();
	}

	// RDAP is found by its place at the end, so this works for any number of servers; with the one
	// server of SetUp it is index 4.
	void MarkRdap() { menu->ItemAt(menu->CountItems() - 1)->SetMarked(true); }

	// Posts MSG_WHOIS with `text` in the query field; returns standard output.
	std::string RdapLookup(const std::string& text)
	{
		MarkRdap();
		query->SetText(text.c_str());
		// Texts left from an earlier lookup would satisfy the wait below at once, before the new
		// lookup had done anything.
		statusTexts.Clear();
		CaptureStandardOutput();
		window->PostMessage(MSG_WHOIS);
		// EXPECT rather than ASSERT, because ASSERT returns without a value and so cannot stand in
		// a function that returns a string.
		EXPECT_TRUE(WaitUntil([&] { return !statusTexts.Texts().empty(); }));
		Settle();
		return CapturedStandardOutput();
	}

	bool Shows(const std::string& part) const
	{
		return std::string(response->Text()).find(part) != std::string::npos;
	}

	RdapTestServer rdap;
};

}  // namespace

TEST_F(RdapWindow, TheMenuEndsWithRdapWhichNoRebuildMarks)
{
	EXPECT_EQ(MenuLabels(),
		(std::vector<std::string>{"Add New Server", "---", "127.0.0.1", "---", "RDAP"}));
	EXPECT_EQ(MarkedLabel(), "127.0.0.1");
	MarkRdap();
	{
		// The dismisser lives only in this block, so it is gone before the mark and the list are
		// checked.
		AlertDismisser dismisser({"SaveServer Called"});
		BMessage added(MSG_SERVER_ADDED);
		added.AddString("AddServer", "whois.example");
		window->PostMessage(&added);
		Settle();
	}
	// The rebuild marks the new server even though RDAP held the mark when the message was posted.
	EXPECT_EQ(MarkedLabel(), "whois.example");
	EXPECT_EQ(settings.ListServers(), (std::vector<std::string>{"127.0.0.1", "whois.example"}));
	EXPECT_EQ(menu->ItemAt(menu->CountItems() - 1)->Label(), std::string("RDAP"));
}

TEST_F(RdapWindow, OkWithRdapMarkedShowsTheRecordAndEchoesTheReply)
{
	std::string echoed = RdapLookup("example.zembriktest");
	EXPECT_TRUE(Shows("Domain Name:")) << response->Text();
	EXPECT_TRUE(Shows("EXAMPLE.ZEMBRIKTEST"));
	EXPECT_TRUE(Shows("abuse@registrar.zembriktest"));
	// A search that may only start at position 0 is a prefix test. The array stays on one line
	// here, while the raw view breaks it after the bracket.
	EXPECT_EQ(echoed.rfind("{\n  \"rdapConformance\": [\"rdap_level_0\"", 0), 0u) << echoed;
	EXPECT_NE(echoed.find("\"ldhName\": \"EXAMPLE.ZEMBRIKTEST\""), std::string::npos);
	EXPECT_EQ(statusTexts.Texts().front(), "Finding the RDAP server...");
	EXPECT_EQ(statusTexts.Last(), "");
	EXPECT_EQ(KitTestAccess::ContextItems(response),
		(std::vector<std::string>{"Stop Lookup", "Show Raw Reply",
			"Follow Referral to localhost"}));
}

TEST_F(RdapWindow, TheContextMenuShowsTheRawReplyAndFollowsTheReferral)
{
	std::string echoed = RdapLookup("example.zembriktest");
	// Indexes 1 and 2 follow the item order checked in the test above.
	KitTestAccess::ChooseContextItem(response, 1);  // Show Raw Reply
	Settle();
	std::string raw = response->Text();
	EXPECT_EQ(raw.rfind("{\n  \"rdapConformance\": [\n    \"rdap_level_0\",\n", 0), 0u) << raw;
	// Sorted keys would put "handle" first, so this shows that the view keeps another order.
	EXPECT_LT(raw.find("\"objectClassName\""), raw.find("\"handle\""));

	statusTexts.Clear();
	CaptureStandardOutput();
	KitTestAccess::ChooseContextItem(response, 2);  // Follow Referral to localhost
	EXPECT_TRUE(WaitUntil([&] { return !statusTexts.Texts().empty(); }));
	Settle();
	std::string registrar = CapturedStandardOutput();
	EXPECT_TRUE(Shows("Zembrik Test Holdings")) << response->Text();
	EXPECT_NE(registrar.find("owner@example.zembriktest"), std::string::npos);
	// Following a referral goes straight to the named host, without the "Finding the RDAP
	// server..." step of a first lookup.
	EXPECT_EQ(statusTexts.Texts().front(), "Connecting to localhost");
	// The registrar's record offers no further referral, so the third item goes away.
	EXPECT_EQ(KitTestAccess::ContextItems(response),
		(std::vector<std::string>{"Stop Lookup", "Show Raw Reply"}));
}

TEST_F(RdapWindow, AFailureIsShownAndTheProgramGoesOn)
{
	RdapLookup("missing.zembriktest");
	EXPECT_EQ(statusTexts.Last(), "No such object");
	EXPECT_TRUE(Shows("No such object at 127.0.0.1"));
	EXPECT_FALSE(running->RunEnded());
	RdapLookup("AS64496");
	EXPECT_TRUE(Shows("DOC-AS"));
	// The second lookup must replace the failure text, not add to it.
	EXPECT_FALSE(Shows("No such object"));
}

TEST_F(RdapWindow, AWhoisLookupDropsTheRdapItems)
{
	REQUIRE_SERVER();
	server->Play(ReplyScript::Whole("whois reply\n"));
	RdapLookup("example.zembriktest");
	// Index 2 is the first server, after "Add New Server" and the separator; marking it makes the
	// next lookup a WHOIS one.
	menu->ItemAt(2)->SetMarked(true);
	Lookup("example.zembriktest");
	EXPECT_EQ(std::string(response->Text()), "whois reply\n");
	EXPECT_EQ(KitTestAccess::ContextItems(response), std::vector<std::string>{"Stop Lookup"});
}

TEST_F(RdapWindow, QuittingEndsATransferThatHangs)
{
	MarkRdap();
	query->SetText("silent.zembriktest");
	window->PostMessage(MSG_WHOIS);
	// Quitting earlier could end the program before the transfer had begun, and the hang would not
	// be tested.
	ASSERT_TRUE(statusTexts.WaitFor("Receiving data..."));
	be_app->PostMessage(B_QUIT_REQUESTED);
	EXPECT_TRUE(running->WaitForRunEnd(5000)) << "the transfer held the window";
}
