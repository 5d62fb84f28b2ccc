// Where a lookup's progress goes: its status steps, the reply and how it failed.
// Called on the lookup's own thread only. Plain callbacks rather than virtual calls:
// the lookup's failure path runs where the process may have no descriptor left, and
// a sanitizer's first check of a new dynamic type needs one.
#pragma once

#include <cstddef>
#include <functional>

struct LookupSink {
	// Replaces the whole status text; addStatus appends to it.
	std::function<void(const char* text)> setStatus;
	std::function<void(const char* text)> addStatus;
	// One chunk of the reply as it arrived; it may hold NUL bytes.
	std::function<void(const char* bytes, size_t length)> received;
	// A step before the request failed; `text` says which, for the person. The lookup
	// ends once this returns.
	std::function<void(const char* text)> failed;
	// True once the lookup is to end early (its window is closing).
	std::function<bool()> stopping;
};
