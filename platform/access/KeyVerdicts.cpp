/*
 * A ticket passes from Open through fAwaited to Await, which sleeps until Answer matches it, Close
 * is called or the bound passes.
 */
#include "KeyVerdicts.h"

uint64_t KeyVerdicts::Open()
{
	std::lock_guard<std::mutex> guard(fMutex);
	if (fClosed || fOverdue != 0)
		return 0;
	fAwaited = ++fLastTicket;
	fHasAnswer = false;
	return fAwaited;
}

bool KeyVerdicts::Await(uint64_t ticket)
{
	std::unique_lock<std::mutex> guard(fMutex);
	if (ticket == 0 || ticket != fAwaited)
		return false;
	// The predicate is tested before sleeping, so an answer given between Open and Await is not
	// lost.
	bool answered =
		fAnswered.wait_for(guard, fBound, [&] { return fHasAnswer || fClosed; }) && fHasAnswer;
	fAwaited = 0;
	if (!answered && !fClosed)
		fOverdue = ticket;
	return answered && fTaken;
}

void KeyVerdicts::Answer(uint64_t ticket, bool taken)
{
	{
		std::lock_guard<std::mutex> guard(fMutex);
		// A late answer matches only here, since Await has zeroed fAwaited; this lets Open give
		// tickets again.
		if (ticket != 0 && ticket == fOverdue)
			fOverdue = 0;
		if (ticket == 0 || ticket != fAwaited)
			return;
		fTaken = taken;
		fHasAnswer = true;
	}
	fAnswered.notify_all();
}

void KeyVerdicts::Close()
{
	{
		std::lock_guard<std::mutex> guard(fMutex);
		fClosed = true;
	}
	fAnswered.notify_all();
}
