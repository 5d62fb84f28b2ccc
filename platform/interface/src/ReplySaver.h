// "Save Reply As…": a file chooser for the name, then the view's exact bytes written to
// a temporary file in the chosen folder that replaces the target only once it is
// whole, so a failure loses nothing already saved. The writing and a failure's alert
// run on a kit thread of their own, never on the display thread.
#pragma once

#include <memory>
#include <string>

class TextStore;

namespace ReplySaver {

// Display thread: asks for the file, then saves in the background.
void ChooseAndSave(std::shared_ptr<TextStore> store);
// Writes the text as it is now to `path`; "" on success, else why it failed.
std::string Save(const TextStore& store, const std::string& path);

}  // namespace ReplySaver
