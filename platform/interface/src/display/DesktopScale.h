// How much larger than the program's units the desktop wants things drawn, from what
// the desktop says: Xft.dpi in the X resources (96 is a scale of one), GDK_SCALE (a
// whole factor, as GTK reads it) and GDK_DPI_SCALE (GTK's factor for text). The kit
// scales frames and text alike, so the product of the three is its scale: the usual
// settings (Xft.dpi 192; GDK_SCALE=2; or all three with GDK_DPI_SCALE=0.5) all give two.
// Values that make no sense are ignored; the scale stays within 0.5 and 8.
#pragma once

// Any argument may be null (not set).
float ScaleFrom(const char* xftDpi, const char* gdkScale, const char* gdkDpiScale);
