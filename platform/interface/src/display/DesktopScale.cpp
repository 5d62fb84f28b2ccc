/*
 * Multiplies up to three desktop settings into one drawing scale; a setting that is missing,
 * malformed or out of range counts as a factor of one.
 */
#include "DesktopScale.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace {

constexpr float kUnscaledDpi = 96;

// The whole text as a number within [low, high]; else `otherwise`.
float NumberWithin(const char* text, float low, float high, float otherwise)
{
	if (text == nullptr || *text == '\0')
		return otherwise;
	char* end = nullptr;
	errno = 0;
	float value = std::strtof(text, &end);
	while (*end == ' ' || *end == '\t')
		end++;
	// Blanks alone pass the end test and read as 0; the range refuses them, since each `low` used
	// here is above zero.
	if (errno != 0 || *end != '\0' || !std::isfinite(value) || value < low || value > high)
		return otherwise;
	return value;
}

}  // namespace

float ScaleFrom(const char* xftDpi, const char* gdkScale, const char* gdkDpiScale)
{
	float dpiScale = NumberWithin(xftDpi, 48, 480, kUnscaledDpi) / kUnscaledDpi;
	float whole = NumberWithin(gdkScale, 1, 8, 1);
	if (whole != std::floor(whole))
		whole = 1;
	float textFactor = NumberWithin(gdkDpiScale, 0.25f, 4, 1);
	return std::min(8.0f, std::max(0.5f, dpiScale * whole * textFactor));
}
