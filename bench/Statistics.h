// Medians, quartiles and paired ratios of repeated runs.
#pragma once

#include <cstddef>
#include <vector>

// The median and the quartiles around it.
struct Spread {
	double median = 0, low = 0, high = 0;
	size_t count = 0;
};

Spread Quartiles(std::vector<double> values);

// One run: when it happened (its middle, MonotonicMs) and what it measured.
struct TimedValue {
	double at;
	double value;
};

std::vector<double> Values(const std::vector<TimedValue>& runs);

// Each run divided by the reference run nearest to it in time, so that both sides of
// every ratio ran at the same speed of the machine.
std::vector<double> PairedRatios(const std::vector<TimedValue>& runs,
	const std::vector<TimedValue>& references);
