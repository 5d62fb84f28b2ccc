// BRect: an inclusive rectangle. A frame (l, t, r, b) covers r-l+1 by b-t+1 pixels.
#pragma once

class BRect {
public:
	float left = 0, top = 0, right = -1, bottom = -1;

	BRect() = default;
	BRect(float l, float t, float r, float b) : left(l), top(t), right(r), bottom(b) {}

	float Width() const { return right - left; }
	float Height() const { return bottom - top; }
	// Pixel counts of an inclusive frame.
	int PixelWidth() const { return int(right - left + 1.5f); }
	int PixelHeight() const { return int(bottom - top + 1.5f); }
	bool operator==(const BRect& o) const
	{
		return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
	}
};
