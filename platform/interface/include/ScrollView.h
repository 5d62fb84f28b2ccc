// BScrollView: a border with scroll bars around one target view. Its frame is built
// from the target's: the target's frame, plus the scroll bars, plus the border.
#pragma once

#include "View.h"

class BScrollView : public BView {
public:
	BScrollView(const char* name, BView* target, uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
		uint32 flags = 0, bool horizontal = false, bool vertical = false,
		border_style border = B_FANCY_BORDER);

private:
	BView* fTarget;
};
