// The query field as a person fills it: text copied from a reply and pasted back.
#include "ProgramFixture.h"
#include "SelectionPeer.h"

namespace {

class QueryField : public ProgramFixture {
protected:
	void SetUp() override
	{
		settings.AddServer("127.0.0.1");
		REQUIRE_SERVER();
		StartProgram();
	}

	void ClickAt(int x0, int y0)
	{
		XRect frame = x.Geometry(x.WaitForWindow("Zembrik_x86"));
		x.Click(frame.x + x0, frame.y + y0);
	}

	XDriver x;
};

}  // namespace

TEST_F(QueryField, AMultiLinePasteIsSentAsOneRequestLine)
{
	response->SetText("first.example\nsecond-line\r\nthird\n");
	x.Focus(x.WaitForWindow("Zembrik_x86"));
	ClickAt(100, 100);  // into the response view
	x.Key("ctrl+a");
	x.Key("ctrl+c");
	ClickAt(120, 15);  // into the query field
	x.Key("ctrl+v");
	ASSERT_TRUE(WaitUntil([&] {
		return std::string(query->Text()) == "first.example second-line third";
	})) << "the field holds \""
		<< query->Text() << "\"";

	server->Play(ReplyScript::Whole("ok\n"));
	x.Key("Return");
	ASSERT_TRUE(server->WaitForRequests(1));
	EXPECT_EQ(server->Requests()[0], "first.example second-line third\r\n");
}

namespace {

struct QueryPaste {
	const char* name;
	std::string offered;  // on the clipboard, held by xclip
	std::string sent;  // the request line, without its CR LF
	bool refused;
};

void PrintTo(const QueryPaste& c, std::ostream* os)
{
	*os << c.name;
}

class PastedQuery : public QueryField, public testing::WithParamInterface<QueryPaste> {};

constexpr size_t kFieldLimit = 64 * 1024;

}  // namespace

// What the field shows is what is sent: a paste goes in whole, without its NUL bytes,
// or is refused with an alert and leaves the field as it was.
TEST_P(PastedQuery, IsSentAsTheFieldShowsIt)
{
	const QueryPaste& paste = GetParam();
	ClipOwner owner("clipboard", paste.offered);
	ASSERT_TRUE(owner.Ready()) << "xclip holds no clipboard";
	AlertDismisser dismisser({"Paste"});
	unsigned long id = x.WaitForWindow("Zembrik_x86");
	x.Focus(id);
	ClickAt(120, 15);
	x.Type("q.");
	ASSERT_TRUE(WaitUntil([&] { return std::string(query->Text()) == "q."; }));
	x.Key("ctrl+v");
	if (paste.refused) {
		ASSERT_TRUE(WaitUntil([&] { return !dismisser.Seen().empty(); }, 20000)) << "no refusal";
		// Else the Enter below may meet the alert, which is still being dismissed.
		ASSERT_TRUE(x.WaitForWindowGone("Paste", 20000));
	}
	ASSERT_TRUE(WaitUntil([&] { return std::string(query->Text()) == paste.sent; }, 20000))
		<< "the field holds " << std::string(query->Text()).size() << " bytes";

	server->Play(ReplyScript::Whole("ok\n"));
	x.Focus(id);
	x.Key("Return");
	ASSERT_TRUE(server->WaitForRequests(1, 20000));
	EXPECT_TRUE(server->Requests()[0] == paste.sent + "\r\n")
		<< "sent " << server->Requests()[0].size() << " bytes, not " << paste.sent.size() + 2;
}

INSTANTIATE_TEST_SUITE_P(Pastes, PastedQuery,
	testing::Values(QueryPaste{"NulIsDropped", std::string("exa\0mple.com", 12), "q.example.com",
						false},
		QueryPaste{"TheWholeLimit", std::string(kFieldLimit, 'a'),
			"q." + std::string(kFieldLimit, 'a'), false},
		QueryPaste{"OneMebibyteIsRefused", std::string(1024 * 1024, 'a'), "q.", true},
		QueryPaste{"SixteenMebibytesAreRefused", std::string(16 * 1024 * 1024, 'a'), "q.", true}),
	[](const testing::TestParamInfo<QueryPaste>& info) { return info.param.name; });
