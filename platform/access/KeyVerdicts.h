// Whether a screen reader took a key, asked of the GLib thread by the display thread,
// which waits for the answer as a toolkit does, but never longer than `bound`.
//
// The display thread asks about one key at a time: Open, then Await. The GLib thread
// answers each key it was given with Answer, in the order given. A key whose answer
// comes too late reaches the program; until that late answer arrives (the GLib thread is
// busy or stuck), later keys are not waited for at all, so a stuck screen reader costs
// one wait, not one per key. Close ends every wait, now and later. Safe from any thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

class KeyVerdicts {
public:
	explicit KeyVerdicts(std::chrono::milliseconds bound) : fBound(bound) {}

	// A ticket for the key about to be told; 0 when its answer will not be waited for.
	uint64_t Open();
	// Until the key of `ticket` is answered, or the bound has passed: whether it was taken.
	bool Await(uint64_t ticket);
	void Answer(uint64_t ticket, bool taken);
	void Close();

private:
	const std::chrono::milliseconds fBound;
	std::mutex fMutex;  // guards the fields below; nothing else is taken while held
	std::condition_variable fAnswered;
	uint64_t fLastTicket = 0;
	uint64_t fAwaited = 0;  // the ticket being waited for
	uint64_t fOverdue = 0;  // a ticket whose answer did not come in time
	bool fTaken = false, fHasAnswer = false;
	bool fClosed = false;
};
