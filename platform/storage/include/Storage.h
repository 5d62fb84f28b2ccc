// Where the kit's paths live on this host.
//   /boot/home/config/settings  ->  $XDG_CONFIG_HOME, else ~/.config
//   /boot/home                  ->  $HOME (else the user database's home)
// Every other path is used as it stands.
// What a program keeps between runs that is neither settings nor cache (a history)
// lives in $XDG_STATE_HOME, else ~/.local/state.
#pragma once

#include <string>

namespace Storage {
std::string HostPath(const char* path);
std::string StateFolder();
}  // namespace Storage
