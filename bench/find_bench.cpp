// One step of find over a long reply, as the find bar takes it on the display thread:
// 64 MiB of real registry text, the needle only at its very end (the longest step
// there is), ignoring case or not; and the count of a common word over all of it,
// which the bar does in slices. No display needed.
// Run: build-bench/bench/find-bench [runs]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Statistics.h"
#include "TextSearch.h"

namespace {

constexpr size_t kTextBytes = 64u << 20;

std::string RegistryText()
{
	std::ifstream file(FIND_BENCH_REPLY, std::ios::binary);
	std::stringstream bytes;
	bytes << file.rdbuf();
	std::string reply = bytes.str();
	if (reply.empty()) {
		std::fprintf(stderr, "find-bench: cannot read %s\n", FIND_BENCH_REPLY);
		std::exit(1);
	}
	std::string text;
	text.reserve(kTextBytes);
	while (text.size() + reply.size() <= kTextBytes)
		text += reply;
	text += reply.substr(0, kTextBytes - text.size());
	return text;
}

struct Case {
	const char* name;
	std::string needle;
	bool forward;
	bool count;
};

double TimeOnce(const std::string& text, const Case& c, size_t& result)
{
	auto bytes = reinterpret_cast<const unsigned char*>(text.data());
	TextSearch search(c.needle);
	auto start = std::chrono::steady_clock::now();
	if (c.count)
		result = search.Count(bytes, text.size(), 0, text.size());
	else if (c.forward)
		result = search.Next(bytes, text.size(), 0);
	else
		result = search.Previous(bytes, text.size(), text.size());
	return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
		.count();
}

}  // namespace

int main(int argc, char** argv)
{
	int runs = argc > 1 ? std::atoi(argv[1]) : 21;
	std::string text = RegistryText();
	// The needle's one place: the text's end (forward), or its start (backward).
	const std::string tail = "\nnic-hdl: ZEMBRIK-END\n";
	std::string forward = text.substr(0, text.size() - tail.size()) + tail;
	std::string backward = tail + text.substr(tail.size());
	const Case cases[] = {
		{"next, ignoring case, to the end", "nic-hdl: zembrik-end", true, false},
		{"next, exact case, to the end", "nic-hdl: ZEMBRIK-END", true, false},
		{"previous, ignoring case, to the start", "nic-hdl: zembrik-end", false, false},
		{"next, ignoring case, no match, first letter everywhere", "e zembrik-end", true, false},
		{"count of a common word (background, in slices)", "inetnum", true, true},
	};
	std::printf("Find over %zu MiB of registry text, %d runs each (milliseconds)\n\n",
		text.size() >> 20, runs);
	std::printf("| step | median | quartiles | min | max | result |\n|---|---|---|---|---|---|\n");
	for (const Case& c : cases) {
		const std::string& haystack = c.forward ? forward : backward;
		std::vector<double> times;
		size_t result = 0;
		for (int i = 0; i < runs; i++)
			times.push_back(TimeOnce(haystack, c, result));
		Spread spread = Quartiles(times);
		double low = times[0], high = times[0];
		for (double t : times) {
			low = std::min(low, t);
			high = std::max(high, t);
		}
		std::printf("| %s | %.1f | %.1f to %.1f | %.1f | %.1f | %s |\n", c.name, spread.median,
			spread.low, spread.high, low, high,
			c.count                           ? (std::to_string(result) + " matches").c_str()
				: result == TextSearch::kNone ? "none"
											  : ("at " + std::to_string(result)).c_str());
	}
	return 0;
}
