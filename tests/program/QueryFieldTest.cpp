// The query field as a person fills it: text copied from a reply and pasted back.
#include "ProgramFixture.h"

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
	ASSERT_TRUE(WaitUntil([&] { return std::string(query->Text()) == "first.example second-line third"; }))
		<< "the field holds \"" << query->Text() << "\"";

	server->Play(ReplyScript::Whole("ok\n"));
	x.Key("Return");
	ASSERT_TRUE(server->WaitForRequests(1));
	EXPECT_EQ(server->Requests()[0], "first.example second-line third\r\n");
}
