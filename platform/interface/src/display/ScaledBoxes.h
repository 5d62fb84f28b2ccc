// FLTK draws the edges of its boxes one pixel per line, whatever the screen. On a
// scaled screen the kit draws each line of the standard raised and sunken boxes
// `thickness` pixels wide instead, so they look as they do unscaled.
#pragma once

namespace ScaledBoxes {

// Display thread, before anything is drawn. A thickness of one keeps FLTK's own.
void Apply(int thickness);

}  // namespace ScaledBoxes
