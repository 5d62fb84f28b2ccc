// Says a short text to a screen reader, if one listens, as coming from a view: for what
// the screen tells no other way (that a lookup has ended). Nothing is drawn. While no
// assistive technology is on it costs one atomic load. Any thread.
#pragma once

class BView;

namespace BAccessibility {

void Announce(BView* view, const char* text);

}  // namespace BAccessibility
