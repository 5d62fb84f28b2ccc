// The one clock of the benchmarks: CLOCK_MONOTONIC in milliseconds. The timing server,
// a separate process, reads the same clock, so its times and the bench's compare.
#pragma once

#include <time.h>

inline double MonotonicMs()
{
	timespec now;
	clock_gettime(CLOCK_MONOTONIC, &now);
	return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}
