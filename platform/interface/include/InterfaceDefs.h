// Constants of windows, views, menus and alerts.
#pragma once

#include "SupportDefs.h"

// Resizing modes: which parent edge each of the view's edges follows, four bits per
// edge (top, left, bottom, right).
namespace resizing {
// Zero is left free to mean that no edge is followed, so an axis a rule does not cover stays all
// zero bits.
enum : uint32 { kTop = 1, kLeft = 2, kBottom = 3, kRight = 4, kCenter = 5 };
constexpr uint32 Rule(uint32 top, uint32 left, uint32 bottom, uint32 right)
{
	// Each argument must fit in four bits. Rule(0, kLeft, 0, kRight) gives (2 << 8) | 4 = 0x0204.
	return (top << 12) | (left << 8) | (bottom << 4) | right;
}
}  // namespace resizing

// Horizontal rules fill bits 0-3 and 8-11, vertical ones bits 4-7 and 12-15, so one of each can be
// joined with |: B_FOLLOW_LEFT | B_FOLLOW_TOP is 0x0202 | 0x1010 = 0x1212. Two rules of the same
// axis must not be joined: left | right gives 0x0606, not B_FOLLOW_LEFT_RIGHT (0x0204).
enum : uint32 {
	B_FOLLOW_NONE = 0,
	B_FOLLOW_LEFT = resizing::Rule(0, resizing::kLeft, 0, resizing::kLeft),
	B_FOLLOW_RIGHT = resizing::Rule(0, resizing::kRight, 0, resizing::kRight),
	B_FOLLOW_LEFT_RIGHT = resizing::Rule(0, resizing::kLeft, 0, resizing::kRight),
	B_FOLLOW_H_CENTER = resizing::Rule(0, resizing::kCenter, 0, resizing::kCenter),
	B_FOLLOW_TOP = resizing::Rule(resizing::kTop, 0, resizing::kTop, 0),
	B_FOLLOW_BOTTOM = resizing::Rule(resizing::kBottom, 0, resizing::kBottom, 0),
	B_FOLLOW_TOP_BOTTOM = resizing::Rule(resizing::kTop, 0, resizing::kBottom, 0),
	B_FOLLOW_V_CENTER = resizing::Rule(resizing::kCenter, 0, resizing::kCenter, 0),
	B_FOLLOW_ALL_SIDES =
		resizing::Rule(resizing::kTop, resizing::kLeft, resizing::kBottom, resizing::kRight),
	B_FOLLOW_ALL = B_FOLLOW_ALL_SIDES,
};

// View flags.
enum : uint32 {
	B_FULL_UPDATE_ON_RESIZE = 0x80000000u,
	B_WILL_DRAW = 0x20000000u,
	B_NAVIGABLE_JUMP = 0x08000000u,
	B_FRAME_EVENTS = 0x04000000u,
	B_NAVIGABLE = 0x02000000u,
};

// Plain numbers, not bits: B_MODAL_WINDOW (3) contains the bit of B_TITLED_WINDOW (1), so compare
// with ==, not with &.
enum window_type {
	B_UNTYPED_WINDOW = 0,
	B_TITLED_WINDOW = 1,
	B_MODAL_WINDOW = 3,
	B_DOCUMENT_WINDOW = 11,
	B_BORDERED_WINDOW = 20,
	B_FLOATING_WINDOW = 21,
};

// Window flags.
enum : uint32 {
	B_NOT_MOVABLE = 0x00000001,
	B_NOT_CLOSABLE = 0x00000020,
	B_NOT_ZOOMABLE = 0x00000040,
	B_NOT_MINIMIZABLE = 0x00004000,
	B_NOT_H_RESIZABLE = 0x00000200,
	B_NOT_V_RESIZABLE = 0x00000400,
	// A bit of its own, not the union of the two above (0x600), so a test for either of those does
	// not find it.
	B_NOT_RESIZABLE = 0x00000002,
};

enum : uint32 { B_CURRENT_WORKSPACE = 0, B_ALL_WORKSPACES = 0xffffffffu };

enum border_style { B_PLAIN_BORDER, B_FANCY_BORDER, B_NO_BORDER };

enum menu_layout { B_ITEMS_IN_ROW = 0, B_ITEMS_IN_COLUMN, B_ITEMS_IN_MATRIX };

enum button_width { B_WIDTH_AS_USUAL, B_WIDTH_FIXED, B_WIDTH_FROM_WIDEST, B_WIDTH_FROM_LABEL };
enum button_spacing { B_EVEN_SPACING = 0, B_OFFSET_SPACING };
enum alert_type { B_EMPTY_ALERT = 0, B_INFO_ALERT, B_IDEA_ALERT, B_WARNING_ALERT, B_STOP_ALERT };

// Scroll bar thickness, as frames count it.
constexpr float B_V_SCROLL_BAR_WIDTH = 14.0f;
constexpr float B_H_SCROLL_BAR_HEIGHT = 14.0f;

// Keys and modifier keys, for shortcuts.
enum : uint32 { B_ENTER = 0x0a, B_ESCAPE = 0x1b };
// Single bits, so that a shortcut can join several with |.
enum : uint32 { B_SHIFT_KEY = 0x00000001, B_CONTROL_KEY = 0x00000004, B_OPTION_KEY = 0x00000040 };
