// "Save Reply As…": a file chooser for the name, then the view's exact bytes written
// over the file safely (ReplyFile). The writing and a failure's alert run on a kit
// thread of their own, never on the display thread.
//
// Quitting never waits long for either: at the quit request an open chooser closes,
// choosing nothing; at the application's end a save has a moment to finish, then it is
// cancelled (its temporary file removed, the target left as it was), and its alert
// closes as dismissed.
#pragma once

#include <memory>
#include <string>

class TextStore;

namespace ReplySaver {

// Display thread: asks for the file, proposing `offeredName` in the home folder
// ("reply.txt" when it is empty or not a plain name), then saves in the background.
void ChooseAndSave(std::shared_ptr<TextStore> store, std::string offeredName);
// Saves on a kit thread of its own; a failure shows an alert from there.
void SaveInTheBackground(std::shared_ptr<TextStore> store, const std::string& path);
// Writes the text as it is now to `path`; "" on success, else why it failed.
std::string Save(const TextStore& store, const std::string& path);

// Any thread: a chooser open now closes, choosing nothing.
void EndChoosers();
// The application's end: no save starts meanwhile, and every save under way is
// finished, cancelled or let go within about 0.6 s.
void Finish();

}  // namespace ReplySaver
