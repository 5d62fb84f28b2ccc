/*
 * Reduces repeated timings to a median with quartiles, either of the values themselves or of their
 * ratios to reference runs close in time. PairedRatios and Values both yield plain numbers that
 * Quartiles then sorts in its own copy.
 */
#include "Statistics.h"

#include <algorithm>
#include <cmath>

namespace {

// Linear between the closest ranks; `sorted` is not empty.
double Quantile(const std::vector<double>& sorted, double q)
{
	// For 10, 20, 30, 40 and q = 0.25 the rank is 0.75, which gives 17.5.
	double rank = q * double(sorted.size() - 1);
	size_t below = size_t(std::floor(rank));
	// Keeps the index inside the list when `below` is already the last, as with a single value.
	size_t above = std::min(below + 1, sorted.size() - 1);
	return sorted[below] + (sorted[above] - sorted[below]) * (rank - double(below));
}

}  // namespace

Spread Quartiles(std::vector<double> values)
{
	Spread spread;
	spread.count = values.size();
	if (values.empty())
		return spread;
	std::sort(values.begin(), values.end());
	spread.low = Quantile(values, 0.25);
	spread.median = Quantile(values, 0.5);
	spread.high = Quantile(values, 0.75);
	return spread;
}

std::vector<double> Values(const std::vector<TimedValue>& runs)
{
	std::vector<double> values;
	for (const TimedValue& run : runs)
		values.push_back(run.value);
	return values;
}

std::vector<double> PairedRatios(const std::vector<TimedValue>& runs,
	const std::vector<TimedValue>& references)
{
	std::vector<double> ratios;
	if (references.empty())
		return ratios;
	for (const TimedValue& run : runs) {
		const TimedValue* nearest = &references.front();
		for (const TimedValue& reference : references) {
			// On a tie the earlier entry in the list stays; one reference may serve several runs.
			if (std::fabs(reference.at - run.at) < std::fabs(nearest->at - run.at))
				nearest = &reference;
		}
		// A run whose reference measured 0 is left out, so the result can be shorter than `runs`.
		if (nearest->value > 0)
			ratios.push_back(run.value / nearest->value);
	}
	return ratios;
}
