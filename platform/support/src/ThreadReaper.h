// Keeps every kit thread so that it can be joined: at shutdown (the application's
// end), and as soon as a thread has said it is finished, so threads of loopers that
// disposed of themselves never pile up or outlive the process unjoined.
#pragma once

#include <thread>

namespace ThreadReaper {
void Adopt(std::thread thread);
// The calling thread's last act: it touches nothing of the kit afterwards.
void MarkFinished();
// Joins every adopted thread except the caller's. Threads that are still running
// must be on their way out.
void JoinAll();
}
