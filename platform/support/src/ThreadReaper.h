// Keeps every kit thread so that it can be joined: at shutdown (the application's
// end), and as soon as a thread has said it is finished, so threads of loopers that
// disposed of themselves never pile up or outlive the process unjoined.
#pragma once

#include <thread>

namespace ThreadReaper {
void Adopt(std::thread thread);
// The calling thread's last act: it touches nothing of the kit afterwards.
void MarkFinished();
// The thread is no longer joined: it is stuck in the system and the process ends
// without it. It must touch only what outlives the process's end.
void LetGo(std::thread::id thread);
// Joins every adopted thread except the caller's. Threads that are still running
// must be on their way out.
void JoinAll();
}  // namespace ThreadReaper
