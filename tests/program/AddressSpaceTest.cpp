// The built program under a small address-space limit (ulimit -v 400000), as some
// sessions and sandboxes run programs: it starts, looks up and shows the reply, and a
// reply larger than the memory it may have ends in the view's notice, not an abort.
#include "RunningProgram.h"

#include <charconv>

namespace {

constexpr unsigned long kLimitKiB = 400000;
// The response view's frame in the main window.
const XRect kResponseView{12, 62, 356, 100};

bool IsInk(unsigned long pixel)
{
	return ((pixel >> 16) & 0xFF) + ((pixel >> 8) & 0xFF) + (pixel & 0xFF) < 3 * 128;
}

// The blue of the view's own marks: its notice, control bytes.
bool IsMarkBlue(unsigned long pixel)
{
	int red = int((pixel >> 16) & 0xFF), blue = int(pixel & 0xFF);
	return blue > 150 && blue - red > 80;
}

class AddressSpace : public RunningProgram {
protected:
	void SetUp() override
	{
		if (kSanitizerShadowsMemory)
			GTEST_SKIP() << "the sanitizer's shadow memory does not fit a small address space";
		RunningProgram::SetUp();
	}

	bool WaitForPixelIn(const XRect& area, bool (*wanted)(unsigned long), int timeoutMs = 5000)
	{
		return WaitUntil(
			[&] {
				for (unsigned long pixel : x.Pixels(main, area)) {
					if (wanted(pixel))
						return true;
				}
				return false;
			},
			timeoutMs);
	}
};

}  // namespace

TEST_F(AddressSpace, TheProgramStartsLooksUpAndShowsTheReply)
{
	const std::string reply = ReadFileBytes(std::string(WHOIS_REPLIES_DIR) + "/denic.txt");
	ASSERT_FALSE(reply.empty());
	server.Play(ReplyScript::Whole(reply));
	Start("127.0.0.1", ZembrikProcess::OutputMode::Collected, {}, kLimitKiB);
	Lookup();
	EXPECT_TRUE(zembrik->WaitForOutput(reply)) << "the echo: " << zembrik->Output();
	EXPECT_TRUE(WaitForPixelIn(kResponseView, IsInk)) << "the reply is not drawn";
	x.RequestClose(main);
	EXPECT_EQ(zembrik->Wait(10000), 0);
}

TEST_F(AddressSpace, AReplyBeyondTheMemoryLeftEndsInTheViewsNoticeAndIsEchoedWhole)
{
	// More than the whole address space the program has left after starting.
	constexpr size_t kReplyBytes = 160u << 20;
	std::string reply;
	reply.reserve(kReplyBytes + 100);
	char number[24];
	for (int line = 0; reply.size() < kReplyBytes; line++) {
		// Appended in place: a temporary string a line makes 160 MiB slow.
		reply += "line ";
		reply.append(number, std::to_chars(number, number + sizeof number, line).ptr);
		reply += ": route 192.0.2.0/24 origin AS64496\n";
	}
	server.Play(ReplyScript::Whole(reply));
	Start("127.0.0.1", ZembrikProcess::OutputMode::Collected, {}, kLimitKiB);
	Lookup();
	EXPECT_TRUE(WaitUntil([&] { return zembrik->OutputSize() >= reply.size(); }, 60000))
		<< "echoed " << zembrik->OutputSize() << " of " << reply.size() << " bytes";
	EXPECT_TRUE(zembrik->Output() == reply) << "the echo differs from the reply";

	XRect frame = x.Geometry(main);
	x.Focus(main);
	x.Click(frame.x + 100, frame.y + 100);  // into the reply
	x.Key("ctrl+End");
	EXPECT_TRUE(WaitForPixelIn(kResponseView, IsMarkBlue))
		<< "no notice at the end of the kept text";
	EXPECT_EQ(zembrik->Wait(0), -1) << "the program ended";
	x.RequestClose(main);
	EXPECT_EQ(zembrik->Wait(10000), 0);
}
