// The pixels of part of a window as the X server holds them, for tests that check what
// was drawn. Tests only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct ScreenImage {
	int width = 0;
	int height = 0;
	std::vector<uint32_t> pixels;  // 0xRRGGBB, row by row

	// The area (x, y, width, height) of `window`, in the window's coordinates.
	static ScreenImage Capture(unsigned long window, int x, int y, int width, int height);

	uint32_t At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
	// Darker than mid-grey: ink of text on the white view.
	bool IsInk(int x, int y) const;
	int CountInk(int x, int y, int width, int height) const;
	// The ink of a rectangle as one row of bits after another.
	std::vector<bool> InkShape(int x, int y, int width, int height) const;
};
