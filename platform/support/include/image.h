// Add-ons: shared objects the program loads only when it first needs what they hold, so
// that their libraries cost nothing at start-up. A name without a '/' is looked for in
// the program's add-on folder: <prefix>/lib/zembrik/ beside <prefix>/bin/zembrik once
// installed, build/lib/zembrik/ in a build tree. Any thread; loaded add-ons stay loaded
// until unload_add_on.
#pragma once

#include <SupportDefs.h>

typedef int32 image_id;

enum { B_SYMBOL_TYPE_DATA = 1, B_SYMBOL_TYPE_TEXT = 2, B_SYMBOL_TYPE_ANY = 5 };

// The add-on's id, or B_ERROR when it cannot be loaded (add_on_load_error says why).
image_id load_add_on(const char* path);
status_t unload_add_on(image_id image);
// B_OK with `location` set, or B_BAD_VALUE when the add-on has no such symbol.
status_t get_image_symbol(image_id image, const char* name, int32 symbolType, void** location);
// Why the last load_add_on on this thread failed, for a person to read.
const char* add_on_load_error();
