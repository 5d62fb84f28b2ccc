// Every key press and release the display sees, told to the accessibility module as a
// toolkit tells them, so that a screen reader echoes keys and hears its own commands.
// Display thread only; only while the module is loaded. The keys go on to their window
// as before: none is held back waiting for the screen reader.
#pragma once

class AccessSink;

namespace AccessKeys {

void Start(AccessSink* sink);
void Stop();

}  // namespace AccessKeys
