// Image lists from the language library or drawn marks.
#include "image_marks.h"

void DrawFallbackImages(CImageList &images, int size, const COLORREF *colours, int count)
{
    images.Create(size, size, ILC_COLOR24 | ILC_MASK, count, 0);
    HDC screen = ::GetDC(nullptr);
    HDC dc = ::CreateCompatibleDC(screen);
    for (int i = 0; i < count; ++i) {
        // Made compatible with the screen and not with dc: a fresh memory DC holds a monochrome
        // bitmap, and one made to match it would lose the colours.
        HBITMAP bmp = ::CreateCompatibleBitmap(screen, size, size);
        HGDIOBJ old = ::SelectObject(dc, bmp);
        RECT all = {0, 0, size, size};
        HBRUSH white = ::CreateSolidBrush(RGB(255, 255, 255));
        ::FillRect(dc, &all, white);
        ::DeleteObject(white);
        HBRUSH fill = ::CreateSolidBrush(colours[i]);
        HGDIOBJ oldBrush = ::SelectObject(dc, fill);
        HGDIOBJ oldPen = ::SelectObject(dc, ::GetStockObject(NULL_PEN));
        // For 16 pixels m is 4 and the box runs from 4 to 13. The extra pixel on the right and
        // bottom makes up for the missing outline, since the null pen draws the shape one pixel
        // smaller.
        const int m = size / 4;
        ::Ellipse(dc, m, m, size - m + 1, size - m + 1);
        ::SelectObject(dc, oldPen);
        ::SelectObject(dc, oldBrush);
        ::DeleteObject(fill);
        ::SelectObject(dc, old);
        // The bitmap must be out of dc by now, hence the old one selected back above. Add copies
        // the picture and masks out the white ground, so the bitmap can be deleted next;
        // colours[i] becomes image i.
        images.Add(bmp, RGB(255, 255, 255));
        ::DeleteObject(bmp);
    }
    ::DeleteDC(dc);
    ::ReleaseDC(nullptr, screen);
}

bool LoadImagesOrMarks(CImageList &images, UINT nBitmapID, int size, const COLORREF *colours, int count)
{
    // Lets the function be called again on the same list: Create needs an object without an image
    // list attached.
    if (images.GetSafeHandle() != nullptr)
        images.DeleteImageList();
    if (images.Create(nBitmapID, size, 0, RGB(255, 255, 255)))
        return true;
    DrawFallbackImages(images, 16, colours, count);
    return false;
}
