// PNG images kept as resources (type "PNG") of the language resource library: command icons and
// image strips. Decoded with libpng into 32-bit device-independent bitmaps with alpha.
#pragma once

#include <cstddef>

#include "afxwin.h"

/** @brief Decodes a PNG image into a top-down 32-bit DIB section (BGRA, straight alpha).
 *  Null (and nothing allocated) when the data is not a PNG image libpng can read. */
HBITMAP XTPDecodePng(const void *pData, size_t nSize, int *pWidth = nullptr, int *pHeight = nullptr);

/** @brief The PNG resource nID (type "PNG") of the module, decoded; null when missing or damaged. */
HBITMAP XTPLoadPngResource(HINSTANCE hInst, UINT nID, int *pWidth = nullptr, int *pHeight = nullptr);

/** @brief An image list of cx-wide images cut from a PNG strip resource (32-bit with alpha);
 *  null when the resource is missing or damaged. The caller destroys it. */
HIMAGELIST XTPLoadPngImageList(HINSTANCE hInst, UINT nID, int cx);
