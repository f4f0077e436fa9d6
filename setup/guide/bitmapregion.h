// A window region from a picture: every pixel but exact magenta.
#pragma once

#include <windows.h>

// The union of all pixels of the bitmap that are not exactly magenta (red 255, green 0,
// blue 255), or NULL for a NULL bitmap or when no memory context can be made. The
// caller owns the region.
HRGN CreateBitmapRegion(HBITMAP bitmap);
