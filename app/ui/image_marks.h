// Image lists of the forms: a bitmap of the language library cut into square images, or, when
// the library lacks it, simple drawn marks so that rows and tabs still tell their kinds apart.
#pragma once

#include "afxwin.h"

/** @brief Fills @p images with @p count round marks of @p size pixels in the given colours
 *  (white is the transparent colour). */
void DrawFallbackImages(CImageList &images, int size, const COLORREF *colours, int count);

/**
 * @brief Builds @p images from bitmap @p nBitmapID of the resource module (@p size pixels per
 * image, white transparent); when that fails, from the drawn marks of @p colours (@p count of
 * them, 16 pixels). True when the bitmap was used.
 */
bool LoadImagesOrMarks(CImageList &images, UINT nBitmapID, int size, const COLORREF *colours, int count);
