#include "DocumentMirror.h"

#include <algorithm>

#include "TextPresentation.h"

namespace {

// A walk reads about what it needs first, then this much at a time, so that no read
// holds the view's lock long.
constexpr size_t kRead = 64 * 1024;
constexpr size_t kLongestUnit = 4;  // bytes: a unit is decided by these at most

bool IsLead(char c)
{
	return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
}

bool IsPlain(char c)
{
	auto byte = static_cast<unsigned char>(c);
	return (byte >= 0x20 && byte < 0x7F) || byte == '\n' || byte == '\t';
}

size_t CountChars(const std::string& text, size_t length)
{
	size_t count = 0;
	for (size_t i = 0; i < length; i++)
		count += IsLead(text[i]) ? 1 : 0;
	return count;
}

// What the removed and the inserted text share at their start is no change.
void DropShared(TextChange* change)
{
	const std::string &removed = change->removed, &inserted = change->inserted;
	size_t same = 0;
	while (same < removed.size() && same < inserted.size() && removed[same] == inserted[same])
		same++;
	while (same > 0
		&& ((same < removed.size() && !IsLead(removed[same]))
			|| (same < inserted.size() && !IsLead(inserted[same]))))
		same--;
	size_t chars = CountChars(removed, same);
	change->offset += chars;
	change->removedChars -= chars;
	change->insertedChars -= chars;
	change->removed.erase(0, same);
	change->inserted.erase(0, same);
}

}  // namespace

// The units of the view's bytes [from, end), read a slice at a time; the unit at the end
// is taken as the end decides it. Ends early where the view does.
class DocumentMirror::Walk {
public:
	// `firstRead`: about how many bytes the walk will need.
	Walk(const Reader& read, size_t from, size_t end, size_t firstRead = kRead)
		: fRead(read), fAt(from), fEnd(end), fNextRead(std::max(firstRead, kLongestUnit))
	{
	}

	// `decided`: no byte past the end could change the unit.
	bool Next(TextUnit* unit, size_t* at, bool* decided = nullptr)
	{
		if (fAt >= fEnd)
			return false;
		size_t have = fBase + fBytes.bytes.size();
		if (have < fAt + kLongestUnit && have < fEnd)
			have = Fill();
		if (have <= fAt)
			return false;
		const auto* p = reinterpret_cast<const unsigned char*>(fBytes.bytes.data()) + (fAt - fBase);
		bool atEnd = have >= fEnd;
		if (*p >= 0x20 && *p < 0x7F) {  // the most of every reply, shown as it is
			unit->kind = TextUnit::Character;
			unit->character = *p;
			unit->bytes = 1;
			if (decided != nullptr)
				*decided = true;
		} else {
			*unit = DecodeUnit(p, have - fAt, atEnd);
			if (decided != nullptr)
				*decided = !atEnd || DecodeUnit(p, have - fAt, false).bytes != 0;
		}
		*at = fAt;
		fAt += unit->bytes;
		return true;
	}

	// Takes up to `most` plain bytes at once (printable ASCII, line feeds, tabs: each a
	// character, shown as it is), appending them to `shown` when given; says how many.
	size_t TakePlain(size_t most, std::string* shown)
	{
		size_t taken = 0;
		while (taken < most && fAt < fEnd) {
			size_t have = fBase + fBytes.bytes.size();
			if (have <= fAt && (have = Fill()) <= fAt)
				break;
			const char* p = fBytes.bytes.data() + (fAt - fBase);
			size_t room = std::min(have - fAt, most - taken), run = 0;
			while (run < room && IsPlain(p[run]))
				run++;
			if (shown != nullptr)
				shown->append(p, run);
			fAt += run;
			taken += run;
			if (run < room)
				break;
		}
		return taken;
	}

	size_t At() const { return fAt; }

private:
	size_t Fill()
	{
		size_t wanted = std::min(fNextRead, fEnd - fAt);
		fNextRead = kRead;
		fRead(fAt, wanted, &fBytes);
		fBase = fAt;
		if (fBytes.bytes.size() < wanted)
			fEnd = fBase + fBytes.bytes.size();  // the view is shorter now
		return fBase + fBytes.bytes.size();
	}

	const Reader& fRead;
	ViewBytes fBytes;
	size_t fBase = 0;  // where fBytes.bytes starts in the view
	size_t fAt, fEnd;
	size_t fNextRead;
};

// A walk from the mark at or before character `index`, reading about what reaching
// character `until` takes; `first` is the first character of the mark's unit.
DocumentMirror::Walk DocumentMirror::WalkFrom(size_t index, size_t until, size_t* first) const
{
	size_t byte = 0;
	*first = 0;
	if (!fMarks.empty()) {
		size_t k = std::min(index / kStride, fMarks.size() - 1);
		byte = fMarks[k].byte;
		*first = k * kStride - fMarks[k].late;
	}
	return Walk(fRead, byte, fEnd, 2 * (std::max(until, *first) - *first) + 64);
}

std::string DocumentMirror::Chars(size_t from, size_t to) const
{
	to = std::min(to, fCount);
	std::string chars;
	if (from >= to)
		return chars;
	size_t index = 0;
	Walk walk = WalkFrom(from, to, &index);
	TextUnit unit;
	size_t at = 0;
	std::string shown;
	while (index < to) {
		bool before = index < from;
		index += walk.TakePlain((before ? from : to) - index, before ? nullptr : &chars);
		if (index >= to || (before && index >= from))
			continue;
		if (!walk.Next(&unit, &at))
			break;
		size_t count = ShownCharacters(unit);
		if (index >= from && index + count <= to) {
			AppendShown(&chars, unit);
		} else if (index + count > from) {  // part of a control byte's mark: ASCII
			shown.clear();
			AppendShown(&shown, unit);
			for (size_t k = 0; k < count; k++) {
				if (index + k >= from && index + k < to)
					chars += shown[k];
			}
		}
		index += count;
	}
	return chars;
}

size_t DocumentMirror::CharOfByte(size_t byte) const
{
	if (byte >= fEnd || fMarks.empty())
		return fCount;
	auto after = std::upper_bound(fMarks.begin(), fMarks.end(), byte,
		[](size_t value, const Mark& mark) { return value < mark.byte; });
	size_t k = size_t(after - fMarks.begin()) - 1;
	size_t index = k * kStride - fMarks[k].late;
	Walk walk(fRead, fMarks[k].byte, fEnd, byte - fMarks[k].byte + kLongestUnit);
	TextUnit unit;
	size_t at = 0;
	for (;;) {
		index += walk.TakePlain(byte - walk.At(), nullptr);
		if (walk.At() >= byte || !walk.Next(&unit, &at) || at + unit.bytes > byte)
			return index;
		index += ShownCharacters(unit);
	}
}

size_t DocumentMirror::ByteOfChar(size_t index) const
{
	size_t first = 0;
	Walk walk = WalkFrom(index, index + 1, &first);
	TextUnit unit;
	size_t at = 0;
	for (;;) {
		first += walk.TakePlain(index - first, nullptr);
		if (first >= index)
			return walk.At();
		if (!walk.Next(&unit, &at))
			return fEnd;
		size_t shown = ShownCharacters(unit);
		if (first + shown > index)
			return at;
		first += shown;
	}
}

bool DocumentMirror::Outdated() const
{
	ViewBytes now;
	fRead(0, 0, &now);
	return now.generation != fGeneration || now.total < fEnd;
}

void DocumentMirror::Truncate(size_t byte, size_t count)
{
	fEnd = fStable = byte;
	fCount = fStableCount = count;
	fMarks.resize((count + kStride - 1) / kStride);
}

void DocumentMirror::Add(const TextUnit& unit, size_t at)
{
	size_t shown = ShownCharacters(unit);
	for (size_t k = 0; k < shown; k++) {
		if ((fCount + k) % kStride == 0)
			fMarks.push_back(Mark{at, k});
	}
	fCount += shown;
	fEnd = at + unit.bytes;
}

void DocumentMirror::AddPlain(size_t at, size_t length)
{
	for (size_t mark = (fCount + kStride - 1) / kStride * kStride; mark < fCount + length;
		 mark += kStride)
		fMarks.push_back(Mark{at + (mark - fCount), 0});
	fCount += length;
	fEnd = at + length;
}

// A unit is decided by its first bytes alone, so the units that start far enough before
// the unchanged prefix ends are as they were; the first of the others is where the
// change starts.
size_t DocumentMirror::RestartBefore(size_t unchangedPrefix, size_t* count) const
{
	*count = 0;
	if (unchangedPrefix < kLongestUnit || fMarks.empty())
		return 0;
	size_t safe = unchangedPrefix - kLongestUnit;
	auto after = std::upper_bound(fMarks.begin(), fMarks.end(), safe,
		[](size_t value, const Mark& mark) { return value < mark.byte; });
	size_t k = size_t(after - fMarks.begin()) - 1;
	size_t byte = fMarks[k].byte;
	*count = k * kStride - fMarks[k].late;
	Walk walk(fRead, byte, fStable, safe - byte + kLongestUnit);
	TextUnit unit;
	size_t at = 0;
	while (walk.Next(&unit, &at) && at <= safe) {
		byte = at + unit.bytes;
		*count += ShownCharacters(unit);
	}
	return byte;
}

size_t DocumentMirror::TakeFrom(size_t from, size_t maximum, std::string* text)
{
	ViewBytes now;
	fRead(0, 0, &now);
	fGeneration = now.generation;
	Walk walk(fRead, from, now.total);
	TextUnit unit;
	size_t at = 0;
	bool decided = true;
	auto room = [&] {
		return text == nullptr ? SIZE_MAX : maximum - std::min(maximum, text->size());
	};
	size_t left = now.total - std::min(from, now.total);
	if (text != nullptr)  // room for the piece: no byte shows as more than two
		text->reserve(text->size() + std::min(room(), 2 * left));
	while (room() > 0) {
		at = walk.At();
		AddPlain(at, walk.TakePlain(room(), text));  // plain bytes are decided as they come
		if (fStable == at) {
			fStable = fEnd;
			fStableCount = fCount;
		}
		if (room() == 0 || !walk.Next(&unit, &at, &decided))
			break;
		if (text != nullptr)
			AppendShown(text, unit);
		Add(unit, at);
		if (decided && fStable == at) {
			fStable = fEnd;
			fStableCount = fCount;
		}
	}
	return now.total;
}

TextChange DocumentMirror::Sync(size_t unchangedPrefix, size_t maximum, bool* more)
{
	size_t count = fStableCount;
	size_t from = unchangedPrefix < fStable ? RestartBefore(unchangedPrefix, &count) : fStable;
	TextChange change;
	change.offset = count;
	change.removedChars = fCount - count;
	if (!Outdated() && fEnd - from <= maximum)
		change.removed = Chars(count, fCount);
	Truncate(from, count);
	size_t total = TakeFrom(from, maximum, &change.inserted);
	change.insertedChars = fCount - count;
	*more = fEnd < total;
	bool anew = unchangedPrefix == 0 && change.offset == 0;
	if (!anew && !change.removed.empty())
		DropShared(&change);
	return change;
}

void DocumentMirror::TakeOver()
{
	Truncate(0, 0);
	TakeFrom(0, 0, nullptr);
}
