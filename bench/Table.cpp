/*
 * Writes the report as Markdown, line by line, to one stream shared by Say and Table. A Table
 * keeps no rows: its constructor prints the headings and each Row is printed and flushed at once,
 * so its rows must follow before other output. Figure, Ratio, Number and Met only make the text of
 * cells.
 */
#include "Table.h"

#include <cmath>
#include <cstdarg>

namespace {

std::FILE* sReport = stdout;

// Two decimals below 10, one below 100, none above: the digits that carry meaning.
std::string Plain(double value)
{
	char text[32];
	double size = std::fabs(value);
	// The size before rounding picks the format, so 9.996 prints as "10.00"; fabs gives -12.34 the
	// same digits as 12.34.
	std::snprintf(text, sizeof text, size < 10 ? "%.2f" : size < 100 ? "%.1f" : "%.0f", value);
	return text;
}

}  // namespace

void SetReport(std::FILE* stream)
{
	sReport = stream;
}

void Say(const char* format, ...)
{
	va_list arguments;
	va_start(arguments, format);
	std::vfprintf(sReport, format, arguments);
	va_end(arguments);
	std::fputc('\n', sReport);
	std::fflush(sReport);
}

Table::Table(const std::string& title, const std::vector<std::string>& headings)
{
	std::fprintf(sReport, "\n%s\n\n", title.c_str());
	Row(headings);
	// Markdown needs this line of dashes below the headings to see a table.
	Row(std::vector<std::string>(headings.size(), "---"));
}

void Table::Row(const std::vector<std::string>& cells) const
{
	std::string line = "|";
	for (const std::string& cell : cells)
		line += " " + cell + " |";
	std::fprintf(sReport, "%s\n", line.c_str());
	std::fflush(sReport);
}

std::string Figure(const Spread& spread, const char* unit)
{
	return Plain(spread.median) + " " + unit + " (" + Plain(spread.low) + "–" + Plain(spread.high)
		+ ")";
}

std::string Ratio(const Spread& spread)
{
	char text[64];
	std::snprintf(text, sizeof text, "%.2f (%.2f–%.2f)", spread.median, spread.low, spread.high);
	return text;
}

std::string Number(double value, const char* unit)
{
	return Plain(value) + (unit[0] != '\0' ? std::string(" ") + unit : "");
}

const char* Met(bool met)
{
	return met ? "met" : "**not met**";
}

bool AtMost(double figure, double limit)
{
	// Rounded to hundredths first, so 1.204 meets a limit of 1.20 and 1.206 does not.
	return std::round(figure * 100) <= std::round(limit * 100);
}
