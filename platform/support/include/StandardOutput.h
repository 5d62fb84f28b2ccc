// Standard output, written by a thread of the kit's own, so that no looper's thread
// waits for whoever reads it unless that reader falls far behind.
//
// Write appends to the kit's buffer under a short mutex of its own and returns; the
// writer thread wakes when the buffer was empty and writes whatever has gathered, in
// order, at most every few milliseconds. The buffer holds at most 64 MiB: past that,
// Write waits until the reader takes more, unless the calling thread's looper is asked
// to quit. Nothing written is dropped unless the reader has gone. On a terminal the
// bytes are written as the reply view shows them, control characters as visible
// marks. When the application ends, and when the process ends through exit or
// quick_exit, what is buffered is written as long as the reader keeps taking it; half
// a second without progress ends the wait.
#pragma once

#include <cstddef>

namespace StandardOutput {

void Write(const char* bytes, size_t length);

// True when descriptor 1 is the systemd journal (JOURNAL_STREAM names its device and
// inode): a desktop launcher's output, which the system keeps in its log.
bool IsJournal();

}  // namespace StandardOutput
