// Where the kit's paths live on this host.
//   /boot/home/config/settings  ->  $XDG_CONFIG_HOME, else ~/.config
//   /boot/home                  ->  $HOME (else the user database's home)
// Every other path is used as it stands.
#pragma once

#include <string>

namespace Storage {
std::string HostPath(const char* path);
}
