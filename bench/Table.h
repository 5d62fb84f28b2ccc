// The benchmarks' report: Markdown tables of figures with their spread, a target and
// whether it is met. It goes to the report stream (the terminal), never to standard
// output, which the program under test fills with its echo of every reply.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "Statistics.h"

void SetReport(std::FILE* stream);
// A line of the report outside any table (a warning, a note).
void Say(const char* format, ...) __attribute__((format(printf, 1, 2)));

class Table {
public:
	// Prints the title and the headings.
	Table(const std::string& title, const std::vector<std::string>& headings);
	void Row(const std::vector<std::string>& cells) const;
};

// "median (low–high)" with a unit: "23.4 ms (22.1–25.0)".
std::string Figure(const Spread& spread, const char* unit);
// "1.23 (1.18–1.30)".
std::string Ratio(const Spread& spread);
std::string Number(double value, const char* unit = "");
const char* Met(bool met);
// Whether a figure, as the table shows it (to two decimals), is within its limit.
bool AtMost(double figure, double limit);
