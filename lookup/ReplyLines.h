// Counts the lines of a reply as it arrives in chunks: every line end (LF, CR LF or a
// lone CR) ends one, and a last line without an end counts too.
#pragma once

#include <cstddef>

class ReplyLines {
public:
	void Add(const char* bytes, size_t length)
	{
		for (size_t i = 0; i < length; i++) {
			char c = bytes[i];
			if (c == '\n' && fLast == '\r')
				fLast = c;  // the LF of a CR LF: the line ended at the CR
			else {
				if (c == '\n' || c == '\r')
					fEnded++;
				fLast = c;
			}
		}
		fAny = fAny || length > 0;
	}
	size_t Count() const
	{
		bool open = fAny && fLast != '\n' && fLast != '\r';
		return fEnded + (open ? 1 : 0);
	}

private:
	size_t fEnded = 0;
	char fLast = 0;
	bool fAny = false;
};
