#include "TextPresentation.h"

namespace {

bool IsContinuation(unsigned char c)
{
	return (c & 0xC0) == 0x80;
}

// Length of the well-formed UTF-8 sequence at `p`, 0 if there is none. Sets
// `truncated` when the sequence is well-formed so far but runs past the end.
size_t SequenceLength(const unsigned char* p, size_t available, bool* truncated)
{
	*truncated = false;
	unsigned char lead = p[0];
	size_t length;
	unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
	if (lead < 0x80)
		return 1;
	if (lead >= 0xC2 && lead <= 0xDF)
		length = 2;
	else if (lead >= 0xE0 && lead <= 0xEF) {
		length = 3;
		if (lead == 0xE0)
			low = 0xA0;
		if (lead == 0xED)
			high = 0x9F;
	} else if (lead >= 0xF0 && lead <= 0xF4) {
		length = 4;
		if (lead == 0xF0)
			low = 0x90;
		if (lead == 0xF4)
			high = 0x8F;
	} else
		return 0;
	for (size_t i = 1; i < length; i++) {
		if (i >= available) {
			*truncated = true;
			return 0;
		}
		if (i == 1 ? (p[1] < low || p[1] > high) : !IsContinuation(p[i]))
			return 0;
	}
	return length;
}

void AppendLatin1(std::string* out, unsigned char c)
{
	*out += char(0xC0 | (c >> 6));
	*out += char(0x80 | (c & 0x3F));
}

}  // namespace

Presentation Present(const char* bytes, size_t length)
{
	Presentation result;
	result.text.reserve(length + length / 8);
	const auto* p = reinterpret_cast<const unsigned char*>(bytes);
	size_t i = 0;
	size_t pendingFrom = length;  // start of a tail that may still change
	auto markPending = [&](size_t at) {
		if (pendingFrom == length) {
			pendingFrom = at;
			result.stableLength = result.text.size();
		}
	};
	while (i < length) {
		unsigned char c = p[i];
		if (c == '\r') {
			if (i + 1 == length)
				markPending(i);
			if (i + 1 < length && p[i + 1] == '\n') {
				i++;
				continue;
			}
			result.text += '\n';
			i++;
			continue;
		}
		if (c == '\0') {
			i++;
			continue;
		}
		bool truncated = false;
		size_t sequence = SequenceLength(p + i, length - i, &truncated);
		if (sequence == 0) {
			if (truncated)
				markPending(i);
			AppendLatin1(&result.text, c);
			i++;
			continue;
		}
		result.text.append(bytes + i, sequence);
		i += sequence;
	}
	result.stableBytes = pendingFrom;
	if (pendingFrom == length)
		result.stableLength = result.text.size();
	return result;
}
