/*
 * Copies a rectangle of a window from the X server into a plain pixel array, which can then be
 * asked about its dark pixels. Capture uses a connection of its own and closes it before
 * returning. When the server gives no image, the result has size zero and the ink loops find
 * nothing in it.
 */
#include "ScreenImage.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <stdexcept>

ScreenImage ScreenImage::Capture(unsigned long window, int x, int y, int width, int height)
{
	Display* display = XOpenDisplay(nullptr);
	if (display == nullptr)
		throw std::runtime_error("no X display (is DISPLAY set?)");
	ScreenImage image;
	XImage* shot =
		XGetImage(display, window, x, y, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
	if (shot != nullptr) {
		image.width = width;
		image.height = height;
		image.pixels.resize(size_t(width) * size_t(height));
		for (int row = 0; row < height; row++) {
			for (int column = 0; column < width; column++)
				image.pixels[size_t(row) * size_t(width) + size_t(column)] =
					uint32_t(XGetPixel(shot, column, row)) & 0xFFFFFF;
		}
		XDestroyImage(shot);
	}
	XCloseDisplay(display);
	return image;
}

bool ScreenImage::IsInk(int x, int y) const
{
	uint32_t pixel = At(x, y);
	// Compares the channel sum with 384: 0x7F7F7F sums to 381 and is ink, 0x808080 sums to exactly
	// 384 and is not.
	return ((pixel >> 16) & 0xFF) + ((pixel >> 8) & 0xFF) + (pixel & 0xFF) < 3 * 128;
}

int ScreenImage::CountInk(int x, int y, int w, int h) const
{
	int ink = 0;
	// Clipped at the right and bottom edges only, so x and y must not be negative.
	for (int row = y; row < y + h && row < height; row++) {
		for (int column = x; column < x + w && column < width; column++)
			ink += IsInk(column, row) ? 1 : 0;
	}
	return ink;
}

std::vector<bool> ScreenImage::InkShape(int x, int y, int w, int h) const
{
	std::vector<bool> shape;
	for (int row = y; row < y + h && row < height; row++) {
		for (int column = x; column < x + w && column < width; column++)
			shape.push_back(IsInk(column, row));
	}
	return shape;
}
