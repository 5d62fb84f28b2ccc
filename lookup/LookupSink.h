// Where a lookup's progress goes: its status steps, the reply and how it failed.
// Called on the lookup's own thread only.
#pragma once

#include <cstddef>

class LookupSink {
public:
	virtual ~LookupSink() = default;

	// Replaces the whole status text; AddStatus appends to it.
	virtual void SetStatus(const char* text) = 0;
	virtual void AddStatus(const char* text) = 0;
	// One chunk of the reply as it arrived; it may hold NUL bytes.
	virtual void Received(const char* bytes, size_t length) = 0;
	// A step before the request failed; `text` says which, for the person. The lookup
	// ends once this returns.
	virtual void Failed(const char* text) = 0;
	// True once the lookup is to end early (its window is closing).
	virtual bool Stopping() const = 0;
};
