// Every key press and release the display sees, told to the accessibility module as a
// toolkit tells them, so that a screen reader echoes keys and hears its own commands.
// Display thread only; only while the module is loaded. As in GTK, each key waits (a
// bounded time, without the display lock) for the screen reader's answer: a key it takes
// as its own command goes no further, every other key goes on to its window unchanged.
#pragma once

class AccessSink;

namespace AccessKeys {

void Start(AccessSink* sink);
void Stop();

}  // namespace AccessKeys
