// Every alert of the program has this one form: a title, a text and "OK".
#pragma once

#include <Alert.h>

// Shows the alert and waits until it is dismissed.
inline void ShowAlert(const char* title, const char* text)
{
	(new BAlert(title, text, "OK", nullptr, nullptr, B_WIDTH_AS_USUAL, B_OFFSET_SPACING,
		 B_WARNING_ALERT))
		->Go();
}
