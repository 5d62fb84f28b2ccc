// The form of the kit's own alerts (a failed save, a refused paste): a warning with a
// title, a text and "OK".
#pragma once

#include <string>

#include "Alert.h"

// Shows the alert and waits until it is dismissed (or closed by a quit request).
inline void ShowWarningAlert(const std::string& title, const std::string& text)
{
	auto* alert = new BAlert(title.c_str(), text.c_str(), "OK", nullptr, nullptr, B_WIDTH_AS_USUAL,
		B_OFFSET_SPACING, B_WARNING_ALERT);
	alert->Go();
}
