// What the desktop knows the program's windows by: the window class (WM_CLASS, which
// desktop entries name in StartupWMClass) and the icon (_NET_WM_ICON).
#pragma once

#include <string>

namespace DesktopIdentity {

// "application/x-vnd.Zembrik" gives "zembrik"; the window class is then "Zembrik".
// Empty when the signature names nothing.
std::string InstanceName(const std::string& signature);
// Display thread, before any window is shown: every window gets the class and the icon.
void Apply(const std::string& signature);

}  // namespace DesktopIdentity
