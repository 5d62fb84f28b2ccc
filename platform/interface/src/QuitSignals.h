// SIGTERM, SIGINT and SIGHUP ask the application to quit, as closing its main window
// does. Block() comes first in the application's construction, before the kit starts
// any thread, so that every kit thread inherits the blocked set; the signals are then
// read from a signalfd on the display thread, which posts B_QUIT_REQUESTED.
#pragma once

class BLooper;

namespace QuitSignals {

void Block();
// The display thread runs; `application` gets B_QUIT_REQUESTED for each signal.
void Listen(BLooper* application);
void Stop();

}  // namespace QuitSignals
