// Keeps every kit thread so that it can be joined at shutdown, including the
// threads of loopers that disposed of themselves.
#pragma once

#include <thread>

namespace ThreadReaper {
void Adopt(std::thread thread);
// Joins every adopted thread except the caller's. Threads that are still running
// must be on their way out.
void JoinAll();
}
