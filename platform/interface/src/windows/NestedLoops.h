// Loops that FLTK runs inside an event's handling on the display thread: its own file
// chooser (and the question it asks before replacing a file), and the pop-up menus of
// FLTK's own widgets in it. While one runs, FLTK drops close requests to every other
// window, and the display thread does not return to its own loop, so the program could
// not end. Display thread only.
#pragma once

class Fl_Window;

namespace NestedLoops {

// Ends every such loop as the person would, choosing nothing: a menu as Escape does, a
// modal window as its close button does.
void EndAll();
// Whether a close request to `window` is one that FLTK would drop now.
bool WouldDropClose(Fl_Window* window);

}  // namespace NestedLoops
