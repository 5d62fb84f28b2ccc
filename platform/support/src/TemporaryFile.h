// A new file of a random name in an open folder, for writers that replace a file only
// once the new one is whole (a saved reply, the query history).
#pragma once

#include <string>

// O_CREAT | O_EXCL | O_NOFOLLOW, mode 0600, write only; `name` is `prefix` and twelve
// random hex digits. -1 with errno set.
int CreateTemporaryFile(int folder, const char* prefix, std::string& name);
