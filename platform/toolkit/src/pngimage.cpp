// PNG decoding through libpng's simplified reading interface.
#include "toolkit/pngimage.h"

#include <png.h>

#include <cstring>
#include <vector>

namespace {

// Images larger than this are refused rather than allocated (a damaged header could ask for GBs).
const png_uint_32 kMaxSide = 8192;

}  // namespace

// Decodes a PNG in memory into a new 32-bit bitmap, which the caller must delete. On failure it
// returns null and leaves *pWidth and *pHeight untouched.
HBITMAP XTPDecodePng(const void *pData, size_t nSize, int *pWidth, int *pHeight)
{
    if (pData == nullptr || nSize < 8)
        return nullptr;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, pData, nSize))
        return nullptr;
    if (image.width == 0 || image.height == 0 || image.width > kMaxSide || image.height > kMaxSide) {
        png_image_free(&image);
        return nullptr;
    }
    // The byte order of a 32-bit DIB, so libpng can write straight into the section. The alpha is
    // not premultiplied.
    image.format = PNG_FORMAT_BGRA;

    BITMAPINFO bmi = {};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = static_cast<LONG>(image.width);
    bmi.bmiHeader.biHeight = -static_cast<LONG>(image.height);   // top-down
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    bmi.bmiHeader.biCompression = BI_RGB;
    void *bits = nullptr;
    HBITMAP hbm = ::CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (hbm == nullptr || bits == nullptr) {
        png_image_free(&image);
        if (hbm != nullptr)
            ::DeleteObject(hbm);
        return nullptr;
    }
    // A stride of 0 means rows packed without gaps. At four bytes a pixel, each row already ends
    // on the four-byte boundary that a DIB needs.
    if (!png_image_finish_read(&image, nullptr, bits, 0, nullptr)) {
        png_image_free(&image);
        ::DeleteObject(hbm);
        return nullptr;
    }
    if (pWidth != nullptr)
        *pWidth = static_cast<int>(image.width);
    if (pHeight != nullptr)
        *pHeight = static_cast<int>(image.height);
    return hbm;
}

// The resource must be of the custom type "PNG". Its memory belongs to the loaded module, so
// nothing is freed here.
HBITMAP XTPLoadPngResource(HINSTANCE hInst, UINT nID, int *pWidth, int *pHeight)
{
    HRSRC hRes = ::FindResourceA(hInst, MAKEINTRESOURCEA(nID), "PNG");
    if (hRes == nullptr)
        return nullptr;
    HGLOBAL hData = ::LoadResource(hInst, hRes);
    const void *p = hData != nullptr ? ::LockResource(hData) : nullptr;
    if (p == nullptr)
        return nullptr;
    return XTPDecodePng(p, ::SizeofResource(hInst, hRes), pWidth, pHeight);
}

// Cuts a strip into images cx wide and as high as the bitmap; the caller destroys the list.
HIMAGELIST XTPLoadPngImageList(HINSTANCE hInst, UINT nID, int cx)
{
    int w = 0, h = 0;
    HBITMAP hbm = XTPLoadPngResource(hInst, nID, &w, &h);
    if (hbm == nullptr)
        return nullptr;
    // Tested before the division below. A strip 100 wide with cx 16 then asks for room for 6
    // images.
    if (cx <= 0 || w < cx) {
        ::DeleteObject(hbm);
        return nullptr;
    }
    HIMAGELIST himl = ::ImageList_Create(cx, h, ILC_COLOR32, w / cx, 1);
    // ImageList_Add copies the pixels, so the bitmap is deleted afterwards on success and failure
    // alike.
    if (himl != nullptr && ::ImageList_Add(himl, hbm, nullptr) < 0) {
        ::ImageList_Destroy(himl);
        himl = nullptr;
    }
    ::DeleteObject(hbm);
    return himl;
}
