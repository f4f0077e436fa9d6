// CreateBitmapRegion: scans the picture row by row and collects runs of pixels that
// are not magenta as one-pixel-high rectangles. Rectangles are gathered in region data
// in movable memory that grows by 100 at a time; every 2000 rectangles become a region
// of their own, combined into the result, because very large region data is refused
// by some systems.
#include "bitmapregion.h"

namespace {

const DWORD kGrowBy = 100;
const DWORD kFlushAt = 2000;

struct RegionBuilder {
    HGLOBAL memory = NULL;
    RGNDATA *data = NULL;
    DWORD capacity = 0;
    HRGN result = NULL;

    bool Start()
    {
        memory = GlobalAlloc(GMEM_MOVEABLE, sizeof(RGNDATAHEADER) + kGrowBy * sizeof(RECT));
        if (!memory)
            return false;
        data = (RGNDATA *)GlobalLock(memory);
        capacity = kGrowBy;
        Reset();
        return true;
    }

    void Reset()
    {
        data->rdh.dwSize = sizeof(RGNDATAHEADER);
        data->rdh.iType = RDH_RECTANGLES;
        data->rdh.nCount = 0;
        data->rdh.nRgnSize = 0;
        SetRect(&data->rdh.rcBound, MAXLONG, MAXLONG, 0, 0);
    }

    bool Add(LONG left, LONG top, LONG right, LONG bottom)
    {
        if (data->rdh.nCount >= capacity) {
            GlobalUnlock(memory);
            HGLOBAL grown =
                GlobalReAlloc(memory, sizeof(RGNDATAHEADER) + (capacity + kGrowBy) * sizeof(RECT), GMEM_MOVEABLE);
            if (!grown) {
                data = (RGNDATA *)GlobalLock(memory);
                return false;
            }
            memory = grown;
            data = (RGNDATA *)GlobalLock(memory);
            capacity += kGrowBy;
        }
        RECT *rects = (RECT *)data->Buffer;
        SetRect(&rects[data->rdh.nCount++], left, top, right, bottom);
        RECT &bound = data->rdh.rcBound;
        if (left < bound.left)
            bound.left = left;
        if (top < bound.top)
            bound.top = top;
        if (right > bound.right)
            bound.right = right;
        if (bottom > bound.bottom)
            bound.bottom = bottom;
        if (data->rdh.nCount == kFlushAt)
            Flush();
        return true;
    }

    // Makes a region of the gathered rectangles and adds it to the result.
    void Flush()
    {
        HRGN part = ExtCreateRegion(NULL, sizeof(RGNDATAHEADER) + data->rdh.nCount * sizeof(RECT), data);
        if (part) {
            if (result) {
                CombineRgn(result, result, part, RGN_OR);
                DeleteObject(part);
            } else {
                result = part;
            }
        }
        Reset();
    }

    void Release()
    {
        if (memory) {
            GlobalUnlock(memory);
            GlobalFree(memory);
        }
        memory = NULL;
        data = NULL;
    }
};

} // namespace

HRGN CreateBitmapRegion(HBITMAP bitmap)
{
    if (!bitmap)
        return NULL;
    HDC memoryDc = CreateCompatibleDC(NULL);
    if (!memoryDc)
        return NULL;

    BITMAP info;
    if (!GetObjectW(bitmap, sizeof info, &info) || info.bmWidth <= 0 || info.bmHeight <= 0) {
        DeleteDC(memoryDc);
        return NULL;
    }
    const LONG width = info.bmWidth, height = info.bmHeight;

    // A 32-bit bottom-up copy of the picture, whose pixels can be read directly.
    BITMAPINFOHEADER header;
    ZeroMemory(&header, sizeof header);
    header.biSize = sizeof header;
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = 32;
    header.biCompression = BI_RGB;
    void *bits = NULL;
    HBITMAP dib = CreateDIBSection(memoryDc, (BITMAPINFO *)&header, DIB_RGB_COLORS, &bits, NULL, 0);
    if (!dib) {
        DeleteDC(memoryDc);
        return NULL;
    }
    HGDIOBJ oldDib = SelectObject(memoryDc, dib);
    HDC sourceDc = CreateCompatibleDC(memoryDc);
    if (sourceDc) {
        HGDIOBJ oldSource = SelectObject(sourceDc, bitmap);
        BitBlt(memoryDc, 0, 0, width, height, sourceDc, 0, 0, SRCCOPY);
        SelectObject(sourceDc, oldSource);
        DeleteDC(sourceDc);
    }
    GdiFlush();

    const LONG rowBytes = (width * 4 + 3) & ~3;
    RegionBuilder builder;
    if (sourceDc && builder.Start()) {
        bool ok = true;
        for (LONG y = 0; y < height && ok; ++y) {
            // Bottom-up: the picture's top row is the last row in memory.
            const BYTE *row = (const BYTE *)bits + (height - 1 - y) * rowBytes;
            for (LONG x = 0; x < width && ok; ++x) {
                LONG start = x;
                while (x < width) {
                    const BYTE *pixel = row + x * 4;   // blue, green, red, unused
                    if (pixel[0] == 0xFF && pixel[1] == 0x00 && pixel[2] == 0xFF)
                        break;
                    ++x;
                }
                if (x > start)
                    ok = builder.Add(start, y, x, y + 1);
            }
        }
        builder.Flush();
        builder.Release();
    }

    SelectObject(memoryDc, oldDib);
    DeleteObject(dib);
    DeleteDC(memoryDc);
    return builder.result;
}
