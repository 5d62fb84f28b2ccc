// The program's icon in the sizes the window manager may show, as RGBA pixels made at
// build time from data/zembrik.svg.
#pragma once

struct AppIconImage {
	int size;  // width and height
	const unsigned char* rgba;
};

extern const AppIconImage kAppIcons[];
extern const int kAppIconCount;
