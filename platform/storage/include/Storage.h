// Where the kit's paths live on this host.
//   /boot/home/config/settings  ->  $XDG_CONFIG_HOME, else ~/.config
//   /boot/home                  ->  $HOME (else the user database's home)
// Every other path is used as it stands.
// What a program keeps between runs that is neither settings nor cache (a history)
// lives in $XDG_STATE_HOME, else ~/.local/state.
#pragma once

#include <string>

#include "SupportDefs.h"

namespace Storage {
std::string HostPath(const char* path);
std::string StateFolder();

// A small file of the program's own state, read whole: only a regular file of the
// user's, never through a link, of at most `most` bytes. B_OK, or why not.
status_t ReadStateFile(const std::string& path, size_t most, std::string* bytes);
// Writes `bytes` as `path` through a new file (0600) that takes the old one's name once
// written and synced, making the folder (0700) if needed; a link of that name is
// replaced, never followed. B_OK, or why the file stayed as it was.
status_t WriteStateFile(const std::string& path, const std::string& bytes);
}  // namespace Storage
