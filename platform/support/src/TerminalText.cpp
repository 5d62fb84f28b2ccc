#include "TerminalText.h"

namespace {

constexpr size_t kCutOff = size_t(-1);

// The length of the well-formed UTF-8 sequence at `p` (2 to 4), 0 when none starts
// there, or kCutOff when the bytes end inside one that is well-formed so far. The
// second byte's range leaves out overlong forms, surrogates and what lies beyond
// U+10FFFF, which a lenient terminal might still take for C1 controls.
size_t SequenceAt(const unsigned char* p, size_t available)
{
	unsigned char lead = p[0];
	if (lead < 0xC2 || lead > 0xF4)
		return 0;
	size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
	unsigned char low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
	unsigned char high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
	for (size_t i = 1; i < length; i++) {
		if (i == available)
			return kCutOff;
		if (p[i] < (i == 1 ? low : 0x80) || p[i] > (i == 1 ? high : 0xBF))
			return 0;
	}
	return length;
}

void AppendCaret(unsigned char control, std::string* out)
{
	*out += '^';
	*out += char(control ^ 0x40);
}

// A character of the Latin-1 range (U+0080 to U+00FF).
void AppendLatin1(unsigned char c, std::string* out)
{
	if (c <= 0x9F) {
		*out += "M-";
		AppendCaret(c - 0x80, out);
	} else {
		*out += char(0xC0 | (c >> 6));
		*out += char(0x80 | (c & 0x3F));
	}
}

bool IsPlain(unsigned char c)
{
	return (c >= 0x20 && c < 0x7F) || c == '\t' || c == '\n' || c == '\r';
}

// Appends the terminal form of the bytes and returns how many it used: all, unless
// `final` is false and they end inside a UTF-8 character.
size_t Convert(const char* bytes, size_t length, bool final, std::string* out)
{
	const auto* p = reinterpret_cast<const unsigned char*>(bytes);
	size_t at = 0;
	while (at < length) {
		unsigned char c = p[at];
		if (c < 0x80) {
			if (IsPlain(c))
				*out += char(c);
			else
				AppendCaret(c, out);
			at++;
			continue;
		}
		size_t sequence = SequenceAt(p + at, length - at);
		if (sequence == kCutOff && !final)
			break;
		if (sequence == 0 || sequence == kCutOff) {
			AppendLatin1(c, out);
			at++;
		} else if (c == 0xC2 && p[at + 1] <= 0x9F) {
			AppendLatin1(p[at + 1], out);  // a C1 control written as UTF-8
			at += 2;
		} else {
			out->append(bytes + at, sequence);
			at += sequence;
		}
	}
	return at;
}

}  // namespace

void TerminalText::Append(const char* bytes, size_t length, std::string* out)
{
	std::string joined;
	if (!fKept.empty()) {
		joined = fKept + std::string(bytes, length);
		bytes = joined.data();
		length = joined.size();
	}
	size_t used = Convert(bytes, length, false, out);
	fKept.assign(bytes + used, length - used);
}

void TerminalText::Flush(std::string* out)
{
	Convert(fKept.data(), fKept.size(), true, out);
	fKept.clear();
}
