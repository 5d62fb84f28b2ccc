// The parts of the benchmarks; zembrik_bench.cpp runs them.
#pragma once

#include <string>

struct BenchOptions {
	int rounds = 0;  // 0: each part's own number of rounds
	std::string reply;  // lookups: only the reply of this size ("2KiB"); "": all
};

void BenchLookups(const BenchOptions& options);
void BenchStartUp(const BenchOptions& options);
void BenchMemory(const BenchOptions& options);
void BenchSaveServer(const BenchOptions& options);
void BenchRdap(const BenchOptions& options);
// Not in the default run: bench/access_cost.sh runs it.
void BenchAccessMemory(const BenchOptions& options);
void BenchFollow(const BenchOptions& options);
