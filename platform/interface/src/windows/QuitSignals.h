// SIGTERM, SIGINT and SIGHUP ask the application to quit, as closing its main window
// does. Block() comes first in the application's construction, before the kit starts
// any thread, so that every kit thread inherits the blocked set; the signals are then
// read from a signalfd on the display thread, which posts B_QUIT_REQUESTED. Restore()
// comes last in the application's destruction: what arrived meanwhile is dropped (the
// application is ending anyway) and the constructing thread's mask is as it was, so
// that programs the process starts later get the signals.
#pragma once

class BLooper;

namespace QuitSignals {

void Block();
// On the display thread: `application` gets B_QUIT_REQUESTED for each signal.
void Listen(BLooper* application);
// Before the display thread ends.
void Stop();
// Every kit thread but the caller has ended.
void Restore();

}  // namespace QuitSignals
