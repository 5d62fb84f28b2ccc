// The accessibility module's marks of a text view, read through a real text store: what
// a listener rebuilds from the changes told, and every offset in characters, must be
// the view's bytes as it shows them, however the bytes arrived or changed.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "DocumentMirror.h"
#include "TextPresentation.h"
#include "TextStore.h"

namespace {

// Larger than any text used here, so nothing is trimmed unless a case sets its own capacity.
constexpr size_t kCapacity = 1 << 20;

// Meant for text already in its shown form: a unit that is not a Character counts as one character
// with the value of its first byte.
std::u32string CharsOf(const std::string& utf8)
{
	std::u32string chars;
	const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
	for (size_t at = 0; at < utf8.size();) {
		TextUnit unit = DecodeUnit(p + at, utf8.size() - at, true);
		chars += unit.kind == TextUnit::Character ? unit.character : char32_t(p[at]);
		at += unit.bytes;
	}
	return chars;
}

// A text view's store, the module's mirror of it, and what a listener was told.
class MirroredView {
public:
	// The default piece of seven bytes makes even short texts cross piece boundaries, often inside
	// a character. The reader captures `this`, so the view must stay where it was made.
	explicit MirroredView(size_t capacity = kCapacity, size_t piece = 7)
		: fStore(capacity), fPiece(piece),
		  fMirror(
			  [this](size_t from, size_t maximum, ViewBytes* read) { Read(from, maximum, read); })
	{
	}

	void Append(const std::string& bytes)
	{
		std::lock_guard<std::mutex> guard(fStore.writeMutex);
		// The end is read under the same lock as the splice. Used as both ends of the range, it
		// removes nothing, and it is also the length of the prefix left unchanged.
		size_t end = fStore.Bytes().Size();
		fStore.Splice(end, end, bytes.data(), bytes.size());
		Changed(end);
	}

	void Replace(const std::string& bytes)
	{
		std::lock_guard<std::mutex> guard(fStore.writeMutex);
		fStore.Replace(bytes.data(), bytes.size());
		// No prefix is claimed as unchanged, even when the new text equals the old.
		Changed(0);
	}

	void Splice(size_t from, size_t to, const std::string& bytes)
	{
		std::lock_guard<std::mutex> guard(fStore.writeMutex);
		fStore.Splice(from, to, bytes.data(), bytes.size());
		Changed(from);
	}

	// Tells everything, a piece at a time, as the module does.
	void Sync()
	{
		bool more = true;
		while (more) {
			Apply(fMirror.Sync(fPending, fPiece, &more));
			// The change is reported with the first piece only; SIZE_MAX tells the later rounds
			// that nothing more has changed. Each round records a TextChange, even an empty one.
			fPending = SIZE_MAX;
		}
	}

	std::string Bytes()
	{
		std::lock_guard<std::mutex> guard(fStore.writeMutex);
		return std::string(fStore.Bytes().Data(), fStore.Bytes().Size());
	}

	const DocumentMirror& Mirror() const { return fMirror; }
	const std::u32string& Heard() const { return fHeard; }
	const std::vector<TextChange>& Changes() const { return fChanges; }

private:
	void Read(size_t from, size_t maximum, ViewBytes* read)
	{
		// Sync reaches this through the mirror, so it must not hold writeMutex itself: the lock is
		// not recursive.
		std::lock_guard<std::mutex> guard(fStore.writeMutex);
		const ByteBuffer& all = fStore.Bytes();
		read->total = all.Size();
		read->generation = fStore.Read().generation;
		// The text may have shrunk since the mirror last read it. With `from` 50 and 9 bytes left,
		// start is 9 and the read is empty.
		size_t start = std::min(from, read->total);
		read->bytes.assign(all.Data() + start, std::min(maximum, read->total - start));
	}

	// Changes made between two Syncs merge into the shortest unchanged prefix: appends at 0, 4 and
	// 7 leave 0.
	void Changed(size_t unchangedPrefix) { fPending = std::min(fPending, unchangedPrefix); }

	void Apply(const TextChange& change)
	{
		fChanges.push_back(change);
		ASSERT_LE(change.offset + change.removedChars, fHeard.size());
		fHeard.erase(change.offset, change.removedChars);
		std::u32string inserted = CharsOf(change.inserted);
		ASSERT_EQ(inserted.size(), change.insertedChars);
		fHeard.insert(change.offset, inserted);
	}

	TextStore fStore;
	size_t fPiece;
	DocumentMirror fMirror;
	size_t fPending = SIZE_MAX;
	std::u32string fHeard;
	std::vector<TextChange> fChanges;
};

// The bytes as the view shows them, a character each.
std::u32string Shown(const std::string& bytes)
{
	return CharsOf(Present(bytes.data(), bytes.size()));
}

// Where each shown character starts in the bytes, and one past the end.
std::vector<size_t> ByteOfEachChar(const std::string& bytes)
{
	std::vector<size_t> starts;
	const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
	for (size_t at = 0; at < bytes.size();) {
		TextUnit unit = DecodeUnit(p + at, bytes.size() - at, true);
		// A control byte shows as two characters, which share its byte: "a\x01" followed by "b"
		// gives 0, 1, 1, 2 and the closing 3.
		for (size_t k = 0; k < ShownCharacters(unit); k++)
			starts.push_back(at);
		at += unit.bytes;
	}
	starts.push_back(bytes.size());
	return starts;
}

std::string Utf8(const std::u32string& chars)
{
	std::string utf8;
	for (char32_t c : chars)
		AppendUtf8(&utf8, c);
	return utf8;
}

// Every way of reading agrees with the bytes as shown: the whole, slices, and offsets.
void ExpectReadsAsShown(MirroredView& view, const std::string& name)
{
	// Everything must have been told by a Sync before this, or the comparison with the listener's
	// text fails.
	std::string bytes = view.Bytes();
	std::u32string shown = Shown(bytes);
	const DocumentMirror& mirror = view.Mirror();
	EXPECT_EQ(Utf8(view.Heard()), Utf8(shown)) << name << ": what the listener was told";
	ASSERT_EQ(mirror.CharCount(), shown.size()) << name;
	EXPECT_EQ(mirror.Chars(0, shown.size()), Utf8(shown)) << name;
	EXPECT_FALSE(mirror.Outdated()) << name;
	std::vector<size_t> starts = ByteOfEachChar(bytes);
	for (size_t i = 0; i <= shown.size(); i++) {
		EXPECT_EQ(mirror.ByteOfChar(i), starts[i]) << name << ": character " << i;
		// Where two characters share a byte, the byte must map to the first of them, so the second
		// is checked only in the other direction.
		if (i == 0 || starts[i] != starts[i - 1]) {
			EXPECT_EQ(mirror.CharOfByte(starts[i]), i) << name << ": byte " << starts[i];
		}
		if (i < shown.size()) {
			// At the last character the range runs one past the end, and the mirror must cut it
			// short as substr does.
			EXPECT_EQ(mirror.Chars(i, i + 2), Utf8(shown.substr(i, 2)))
				<< name << ": characters " << i;
		}
	}
}

// `from` and `to` matter to Splice alone and `bytes` to all but Sync, so a row leaves out what its
// kind does not use.
struct Step {
	enum Kind { Append, Replace, Splice, Sync } kind;
	std::string bytes = {};
	size_t from = 0, to = 0;
};

struct ChangeCase {
	const char* name;
	std::vector<Step> steps;
	size_t capacity = kCapacity;
};

TEST(DocumentMirror, WhatIsToldAndEveryOffsetFollowTheBytesAsShown)
{
	// Mixes one-, two- and three-byte characters, CR LF, a control byte, a lone Latin-1 byte and a
	// tab, 11 bytes a round and 7857 in all.
	const std::string many = [] {
		std::string text;
		const char* pieces[] = {"a", "\xC3\xA4", "\xE2\x82\xAC", "\r\n", "\x01", "\xE9", "\t"};
		for (size_t i = 0; i < 5000; i++)
			text += pieces[i % 7];
		return text;
	}();
	// Some rows depend on exact positions. Splicing 3000 to 3004 takes out a control byte, a
	// Latin-1 byte, a tab and the next "a". The control byte after 1023 letters fills characters
	// 1023 and 1024. The trimmed row appends 10 and 5 bytes to a store of 12.
	const ChangeCase cases[] = {
		{"Latin-1 reply",
			{{Step::Append,
				 "Jos\xE9 M\xFCller\r\nStra\xDF"
				 "e"},
				{Step::Sync}}},
		{"invalid UTF-8",
			{{Step::Append, "\x80lone \xC0\xAF over \xED\xA0\x80 sur \xF5\x80 \xFF"},
				{Step::Sync}}},
		{"two-byte character cut between pieces",
			{{Step::Append, "caf\xC3"}, {Step::Sync}, {Step::Append, "\xA9 ok"}, {Step::Sync}}},
		{"three-byte character in three pieces",
			{{Step::Append, "\xE2"}, {Step::Sync}, {Step::Append, "\x82"}, {Step::Sync},
				{Step::Append, "\xAC!"}, {Step::Sync}}},
		{"cut sequence that turns out invalid",
			{{Step::Append, "x\xE2\x82"}, {Step::Sync}, {Step::Append, "y"}, {Step::Sync}}},
		{"CR and LF in two pieces",
			{{Step::Append, "a\r"}, {Step::Sync}, {Step::Append, "\nb\r"}, {Step::Sync}}},
		{"control bytes show as two characters",
			{{Step::Append,
				 "a\x01"
				 "b\x7F\x1B"},
				{Step::Sync}}},
		{"pieces told late, several at once",
			{{Step::Append, "one\n"}, {Step::Append, "tw\xC3"}, {Step::Append, "\xB6\n"},
				{Step::Sync}}},
		{"reply replaced by a new lookup",
			{{Step::Append, many}, {Step::Sync}, {Step::Replace, ""}, {Step::Append, "new\n"},
				{Step::Sync}}},
		{"replaced while being told",
			{{Step::Append, many}, {Step::Replace, "short \xE9"}, {Step::Sync}}},
		{"set anew to the same",
			{{Step::Replace, "abc"}, {Step::Sync}, {Step::Replace, "abc"}, {Step::Sync}}},
		{"trimmed by the text limit",
			{{Step::Append, "0123456789"}, {Step::Append, "\xC3\xA4xyz"}, {Step::Sync}}, 12},
		{"changed in the middle",
			{{Step::Append, many}, {Step::Sync}, {Step::Splice, "\xC3\xB6\r", 3000, 3004},
				{Step::Sync}}},
		{"a control byte's two characters on either side of a mark",
			{{Step::Append, std::string(1023, 'a') + "\x01" + "b\x02"}, {Step::Sync}}},
		{"long text arriving in pieces across marks",
			{{Step::Append, many.substr(0, 4001)}, {Step::Sync}, {Step::Append, many.substr(4001)},
				{Step::Sync}}},
	};
	for (const ChangeCase& c : cases) {
		MirroredView view(c.capacity);
		for (const Step& step : c.steps) {
			switch (step.kind) {
				case Step::Append:
					view.Append(step.bytes);
					break;
				case Step::Replace:
					view.Replace(step.bytes);
					break;
				case Step::Splice:
					view.Splice(step.from, step.to, step.bytes);
					break;
				case Step::Sync:
					view.Sync();
					// Checked after every Sync, not only the last, so a sequence still cut short
					// must already be told as Latin-1.
					EXPECT_EQ(Utf8(view.Heard()), Utf8(Shown(view.Bytes()))) << c.name;
					break;
			}
		}
		ExpectReadsAsShown(view, c.name);
	}
}

struct TailCase {
	const char* name;
	std::string first, then;
	size_t offset, removedChars, insertedChars;
	std::string removed, inserted;
};

// A tail whose showing later bytes decide is told again: removed as it was told, unless
// it shows the same.
TEST(DocumentMirror, ATailThatMoreBytesDecideIsRedone)
{
	// In the first row C3 was told as one Latin-1 character at offset 2; A4 completes it, so that
	// one goes and two come. In the second, z proves E2 82 invalid, which is how it was told, so
	// the change starts after it at 3.
	const TailCase cases[] = {
		{"Latin-1 becomes a character", "ab\xC3", "\xA4x", 2, 1, 2, "\xC3\x83", "\xC3\xA4x"},
		{"a cut sequence stays Latin-1", "a\xE2\x82", "z", 3, 0, 1, "", "z"},
		{"CR joined by its LF", "a\r", "\nb", 2, 0, 1, "", "b"},
		{"plain append", "abc", "de", 3, 0, 2, "", "de"},
	};
	for (const TailCase& c : cases) {
		MirroredView view;
		view.Append(c.first);
		view.Sync();
		view.Append(c.then);
		view.Sync();
		ASSERT_FALSE(view.Changes().empty()) << c.name;
		// The appended text and the redone tail fit in one piece of seven bytes, so the last
		// change holds the whole redo.
		const TextChange& change = view.Changes().back();
		EXPECT_EQ(change.offset, c.offset) << c.name;
		EXPECT_EQ(change.removedChars, c.removedChars) << c.name;
		EXPECT_EQ(change.removed, c.removed) << c.name;
		EXPECT_EQ(change.insertedChars, c.insertedChars) << c.name;
		EXPECT_EQ(change.inserted, c.inserted) << c.name;
	}
}

TEST(DocumentMirror, TextSetAnewIsToldAsAllGoneAndAllNew)
{
	MirroredView view;
	view.Replace("old text");
	view.Sync();
	EXPECT_FALSE(view.Mirror().Outdated());
	view.Append(" grows");
	EXPECT_FALSE(view.Mirror().Outdated()) << "appending keeps what was told readable";
	view.Replace("old text grows");
	// The new text begins with what was told, yet the mirror must count as outdated: being set
	// anew decides, not the content.
	EXPECT_TRUE(view.Mirror().Outdated());
	view.Sync();
	// The 14 new bytes make two pieces of seven, so the second to last change is the first after
	// the Replace. It removes 8 characters, not 14, because " grows" was never told.
	const TextChange& first = view.Changes()[view.Changes().size() - 2];
	EXPECT_EQ(first.offset, 0u);
	EXPECT_EQ(first.removedChars, 8u) << "all that was told";
	EXPECT_EQ(first.removed, "") << "the old bytes are gone";
	ExpectReadsAsShown(view, "set anew");
}

TEST(DocumentMirror, ALongTextIsToldInPiecesOfAboutTheGivenSize)
{
	MirroredView view(kCapacity, 1000);
	view.Append(std::string(10000, 'x'));
	view.Sync();
	// Exactly ten, so the tenth piece must also say that no more follows, without an empty change
	// after it.
	EXPECT_EQ(view.Changes().size(), 10u);
	for (const TextChange& change : view.Changes())
		EXPECT_LE(change.inserted.size(), 1000u + 4);
	ExpectReadsAsShown(view, "pieces");
}

}  // namespace
