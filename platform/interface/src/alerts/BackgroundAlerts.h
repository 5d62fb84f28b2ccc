// Alerts that nobody waits for: each is shown by a kit thread of its own, so that the
// display thread, which must never block, can tell the person something. The
// application's end closes those still up, as if OK were pressed, before it joins the
// kit's threads. Any thread.
#pragma once

#include <string>

namespace BackgroundAlerts {

// A warning alert with one OK button. While an alert of the same title and text is up,
// another is not opened.
void Show(const std::string& title, const std::string& text);
// Closes every one still up and waits until they are gone.
void CloseAll();

}  // namespace BackgroundAlerts
