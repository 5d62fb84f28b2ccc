// Keys that every window of the kit answers before its views see them, alerts
// included: Ctrl+W closes the window as its close button does, Ctrl+Q asks the
// application to quit, and Escape closes every window but the application's first,
// whose closing would end the program (an alert's closing presses its button).
// Pop-up menus keep their own keys.
#pragma once

class Fl_Widget;

// A kit window's close button (its FLTK callback); the keys tell a kit window by it.
void CloseButtonPressed(Fl_Widget*, void* data);

namespace WindowKeys {

// On the display thread.
void Install();

}  // namespace WindowKeys
