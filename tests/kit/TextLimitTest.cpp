// Where a text view stops keeping bytes: at its limit of 256 MiB, and earlier when the
// system refuses it memory; and texts at that limit drawn and scrolled to their ends.
#include <KitTestAccess.h>
#include <TextView.h>

#include <FL/Fl_Group.H>
#include <FL/Fl_Scrollbar.H>
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "Display.h"
#include "TextWindowFixture.h"

namespace {

constexpr size_t kMiB = 1024 * 1024;
constexpr size_t kViewLimit = 256 * kMiB;

std::string Notice(size_t keptMiB)
{
	return "[The view keeps the first " + std::to_string(keptMiB)
		+ " MiB; the rest went to standard output only.]";
}

// Address space this process has mapped, in bytes.
size_t MappedBytes()
{
	std::ifstream status("/proc/self/status");
	std::string word;
	size_t kib = 0;
	while (status >> word) {
		if (word == "VmSize:" && status >> kib)
			break;
	}
	return kib * 1024;
}

// The process may map at most `bytes` while this lives, as under `ulimit -v`.
class AddressSpaceLimit {
public:
	explicit AddressSpaceLimit(size_t bytes)
	{
		getrlimit(RLIMIT_AS, &fBefore);
		rlimit limited = {rlim_t(bytes), fBefore.rlim_max};
		setrlimit(RLIMIT_AS, &limited);
	}
	~AddressSpaceLimit() { setrlimit(RLIMIT_AS, &fBefore); }

private:
	rlimit fBefore;
};

// The view's own marks (its notice, control bytes) are blue.
bool HasMarkBlue(const ScreenImage& image)
{
	return std::any_of(image.pixels.begin(), image.pixels.end(), [](uint32_t pixel) {
		int red = int(pixel >> 16), blue = int(pixel & 0xFF);
		return blue > 150 && blue - red > 80;
	});
}

class TextLimit : public TextWindowFixture {
protected:
	// Inserts `total` bytes of `piece` repeated, a MiB at a time, as a reply arrives.
	void InsertRepeated(char piece, size_t total)
	{
		const std::string chunk(kMiB, piece);
		for (size_t at = 0; at < total; at += chunk.size())
			view->Insert(chunk.data(), int32(std::min(chunk.size(), total - at)));
	}

	bool ShowsAll()
	{
		return WaitUntil(
			[&] { return KitTestAccess::ShownBytes(view) == size_t(view->TextLength()); }, 100000);
	}

	// Draws the view now, as it stands.
	void Draw()
	{
		Fl_Widget* widget = KitTestAccess::DisplayWidget(view);
		DisplayLoop::Call([widget] {
			widget->redraw();
			Fl::flush();
		});
	}

	Fl_Scrollbar* Bar(bool horizontal)
	{
		Fl_Group* parts = KitTestAccess::DisplayWidget(view)->as_group();
		for (int i = 0; i < parts->children(); i++) {
			auto* bar = static_cast<Fl_Scrollbar*>(parts->child(i));
			if ((bar->w() > bar->h()) == horizontal)
				return bar;
		}
		return nullptr;
	}

	// The blue of the view's own marks somewhere in its first `rows` rows.
	bool MarkBlueIn(size_t rows) { return HasMarkBlue(Rows(rows, HasMarkBlue)); }
};

}  // namespace

TEST_F(TextLimit, AViewRefusedMemoryKeepsWhatItHasAndSaysWhereItStopped)
{
	if (kSanitizerShadowsMemory)
		GTEST_SKIP() << "the sanitizer's shadow memory does not fit a small address space";
	InsertRepeated('x', 8 * kMiB);
	{
		// Room for one more step of the view's memory and the little others need.
		AddressSpaceLimit limit(MappedBytes() + 12 * kMiB);
		InsertRepeated('y', 56 * kMiB);
	}
	size_t kept = size_t(view->TextLength());
	EXPECT_GE(kept, 8 * kMiB);
	EXPECT_LT(kept, 64 * kMiB) << "the limit did not bind";
	EXPECT_EQ(kept % kMiB, 0u) << "the view stopped at " << kept << " bytes";
	EXPECT_EQ(view->InsertionPoint(), int32(kept));
	EXPECT_EQ(std::string(view->Text() + kept - 4), "yyyy");
	ASSERT_TRUE(ShowsAll());
	ClickIntoTheText();
	x.Key("ctrl+End");
	EXPECT_TRUE(MarkBlueIn(KitTestAccess::Grid(view).pageLines)) << "no notice at the end";
	std::string shown = KitTestAccess::ShownText(view);
	const std::string notice = Notice(kept / kMiB);
	EXPECT_EQ(shown.substr(shown.size() - std::min(shown.size(), notice.size())), notice);

	// With the memory back, the next text keeps all it is given.
	view->SetText("");
	InsertRepeated('z', 64 * kMiB);
	EXPECT_EQ(size_t(view->TextLength()), 64 * kMiB);
	ASSERT_TRUE(ShowsAll());
	EXPECT_EQ(KitTestAccess::ShownText(view).find("[The view keeps"), std::string::npos);
}

// At the limit, 2^28 rows of 17 pixels and a line of 2^31 cells: more than an int holds.
TEST_F(TextLimit, LineFeedsBeyondTheLimitAreDrawnAtTheTopAndTheNoticeAtTheEnd)
{
	InsertRepeated('\n', kViewLimit + kMiB);
	ASSERT_EQ(size_t(view->TextLength()), kViewLimit);
	ASSERT_TRUE(ShowsAll());
	Draw();
	ClickIntoTheText();
	x.Key("ctrl+End");
	EXPECT_TRUE(WaitUntil([&] {
		DisplayLock lock;
		return Bar(false)->value() == Bar(false)->maximum() && Bar(false)->maximum() > 0;
	})) << "the vertical scroll bar is not at the end";
	EXPECT_TRUE(MarkBlueIn(KitTestAccess::Grid(view).pageLines)) << "no notice at the end";
}

TEST_F(TextLimit, ALineOfTabsBeyondTheLimitScrollsToItsEndWithTheScrollBar)
{
	InsertRepeated('\t', kViewLimit + kMiB);
	ASSERT_EQ(size_t(view->TextLength()), kViewLimit);
	ASSERT_TRUE(ShowsAll());
	{
		DisplayLock lock;
		EXPECT_GT(Bar(true)->maximum(), 0.0) << "the scroll bar offers no scrolling";
		EXPECT_LT(Bar(true)->slider_size(), 1.0f);
	}
	ClickIntoTheText();
	x.Key("End");
	EXPECT_TRUE(WaitUntil([&] {
		DisplayLock lock;
		return Bar(true)->value() > 0 && Bar(true)->value() == Bar(true)->maximum();
	})) << "the horizontal scroll bar is not at the end";
	Draw();
}
