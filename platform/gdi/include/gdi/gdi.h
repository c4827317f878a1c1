// The drawing layer's C interface: device contexts, bitmaps and DIB sections, palettes,
// brushes, raster operations and rectangle helpers, under the names the program expects.
//
// Everything runs on the one user-interface thread; nothing here is locked.
// Handles are table slots with a generation, never addresses: a stale, foreign or null
// handle gives a null/FALSE/0 result and changes nothing.
#pragma once

#include <bit>
#include <cstdint>

#include "kernel/types.h"

static_assert(std::endian::native == std::endian::little,
              "the DIB and BMP structures are read from little-endian bytes as they stand");

// ---- Structures -------------------------------------------------------------------------

struct RGBQUAD {
  BYTE rgbBlue;
  BYTE rgbGreen;
  BYTE rgbRed;
  BYTE rgbReserved;
};

struct BITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  LONG biHeight;
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40);

// The header followed by its colour table. Callers allocate room for as many entries as
// the header declares; bmiColors is the first of them.
struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];
};

#pragma pack(push, 2)
struct BITMAPFILEHEADER {
  WORD bfType;
  DWORD bfSize;
  WORD bfReserved1;
  WORD bfReserved2;
  DWORD bfOffBits;
};
#pragma pack(pop)
static_assert(sizeof(BITMAPFILEHEADER) == 14);

struct BITMAP {
  LONG bmType;
  LONG bmWidth;
  LONG bmHeight;
  LONG bmWidthBytes;
  WORD bmPlanes;
  WORD bmBitsPixel;
  LPVOID bmBits;
};

struct PALETTEENTRY {
  BYTE peRed;
  BYTE peGreen;
  BYTE peBlue;
  BYTE peFlags;
};
using LPPALETTEENTRY = PALETTEENTRY*;

// palNumEntries entries follow palVersion; callers allocate room for all of them.
struct LOGPALETTE {
  WORD palVersion;
  WORD palNumEntries;
  PALETTEENTRY palPalEntry[1];
};
using LPLOGPALETTE = LOGPALETTE*;

// ---- Constants --------------------------------------------------------------------------

#define BI_RGB 0L
#define BI_RLE8 1L
#define BI_BITFIELDS 3L

#define DIB_RGB_COLORS 0
#define DIB_PAL_COLORS 1

// The raster operations BitBlt takes: copy, AND and OR of source and destination. The byte at
// bits 16..23 is the truth table over (pattern, source, destination), as the classic codes
// carry it.
#define SRCCOPY 0x00CC0020u
#define SRCPAINT 0x00EE0086u
#define SRCAND 0x008800C6u

#define OBJ_BRUSH 2
#define OBJ_DC 3
#define OBJ_PAL 5
#define OBJ_BITMAP 7
#define OBJ_MEMDC 10



#define CLR_INVALID 0xFFFFFFFFu
#define GDI_ERROR 0xFFFFFFFFu


// System colours (GetSysColor, GetSysColorBrush, and FillRect's COLOR_xxx + 1 brushes).
#define COLOR_SCROLLBAR 0
#define COLOR_BACKGROUND 1
#define COLOR_ACTIVECAPTION 2
#define COLOR_INACTIVECAPTION 3
#define COLOR_MENU 4
#define COLOR_WINDOW 5
#define COLOR_WINDOWFRAME 6
#define COLOR_MENUTEXT 7
#define COLOR_WINDOWTEXT 8
#define COLOR_CAPTIONTEXT 9
#define COLOR_ACTIVEBORDER 10
#define COLOR_INACTIVEBORDER 11
#define COLOR_APPWORKSPACE 12
#define COLOR_HIGHLIGHT 13
#define COLOR_HIGHLIGHTTEXT 14
#define COLOR_BTNFACE 15
#define COLOR_BTNSHADOW 16
#define COLOR_GRAYTEXT 17
#define COLOR_BTNTEXT 18
#define COLOR_INACTIVECAPTIONTEXT 19
#define COLOR_BTNHIGHLIGHT 20
#define COLOR_3DDKSHADOW 21
#define COLOR_3DLIGHT 22
#define COLOR_INFOTEXT 23
#define COLOR_INFOBK 24

// ---- Device contexts --------------------------------------------------------------------

// A memory DC holding the stock 1 × 1 default bitmap (8 bits, index 0 black) and the default
// palette. Its pixel format follows the bitmap selected into it. hdc may be null (the screen)
// or any live DC; a stale one gives null.
HDC CreateCompatibleDC(HDC hdc);
// Deletes a memory DC, or releases a DC made by the internal API (screen, window surface).
// What it held is let go; objects deleted while it held them are freed now.
BOOL DeleteDC(HDC hdc);

// Bitmaps, into memory DCs only. A bitmap is held by one DC at a time: selecting
// one that another DC holds fails. Returns the object replaced, or null on failure; also
// null when the object replaced was deleted while selected (it has no handle; it is freed
// now, and the new selection stands). Palettes are selected with SelectPalette.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ h);
// The bitmap or palette selected into hdc (OBJ_BITMAP, OBJ_PAL). An
// object that was deleted while selected has no handle any more: the result is then null.
HGDIOBJ GetCurrentObject(HDC hdc, UINT type);
// OBJ_BITMAP, OBJ_PAL, OBJ_BRUSH, OBJ_DC or OBJ_MEMDC; 0 for anything else.
DWORD GetObjectType(HGDIOBJ h);
// Bitmap: a BITMAP. Palette: a WORD, the number of entries. Anything else: 0.
// pv null: the number of bytes the object's description needs. cb too small: 0.
int GetObject(HGDIOBJ h, int cb, LPVOID pv);
// Deletes a bitmap, palette or brush. Stock objects are never deleted (TRUE, no effect).
// An object still selected into a DC loses its handle at once but lives until the DC
// lets go of it.
BOOL DeleteObject(HGDIOBJ h);

// ---- Bitmaps ----------------------------------------------------------------------------

// A DIB section with the header's width, height (positive: bottom-up; zero or negative is
// refused), depth (8, 24 or 32, BI_RGB only: palette images of fewer colours, and 16-bit
// ones, are refused) and colour table, for DIB_RGB_COLORS.
// The pixel block is zero-filled, owned by the section, height × stride bytes with
// stride = ((bits × width + 31) / 32) × 4, and limited to 256 MiB. *ppvBits receives it (null
// on failure). hdc may be null or any DC. hSection must be null (no file mappings).
HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* pbmi, UINT usage, void** ppvBits,
                         void* hSection, DWORD offset);

// ---- Block transfers --------------------------------------------------------------------

// Combines the cx × cy block at (x1, y1) of hdcSrc into hdc at (x, y) by the raster
// operation. Clipped to both surfaces and to hdc's clip; never reads or writes outside.
// Pixel values between 8-bit surfaces pass unchanged; an 8-bit source converts to other
// depths through its own colour table; rops combine the destination format's pixel values.
// Any raster operation other than SRCCOPY, SRCAND and SRCPAINT gives FALSE and draws nothing.
BOOL BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop);
// hbr is a system colour brush (GetSysColorBrush) or a system colour index + 1,
// (HBRUSH)(COLOR_WINDOW + 1).
int FillRect(HDC hdc, const RECT* lprc, HBRUSH hbr);

// ---- Palettes ---------------------------------------------------------------------------

// A logical palette of 1 to 256 entries (palVersion 0x300); null otherwise.
HPALETTE CreatePalette(const LOGPALETTE* plpal);
// A general-purpose 256-entry palette: the 20 static colours, a 6 × 6 × 6 colour cube
// and 20 greys. hdc may be null.
HPALETTE CreateHalftonePalette(HDC hdc);
// Selects the palette as foreground (FALSE) or background (TRUE) palette; returns the
// previous one (null as for SelectObject when that one was deleted while selected). Every
// DC starts with the stock default palette of the 20 static colours.
HPALETTE SelectPalette(HDC hdc, HPALETTE hpal, BOOL bForceBkgd);
// The number of entries mapped onto the device; GDI_ERROR for a bad DC. Our devices are
// true colour or hold their own colour tables, so realizing changes no pixels.
UINT RealizePalette(HDC hdc);
// The exact match with the lowest index, else the smallest squared RGB distance, lowest
// index on ties; CLR_INVALID for a bad palette. The top byte of crColor is ignored.
UINT GetNearestPaletteIndex(HPALETTE hpal, COLORREF crColor);
// Copies entries [iStart, iStart + cEntries) that exist; returns how many. pe null: the
// palette's entry count.
UINT GetPaletteEntries(HPALETTE hpal, UINT iStart, UINT cEntries, LPPALETTEENTRY pe);

// ---- Stock objects, brushes and system colours ------------------------------------------

// A fixed classic colour scheme; 0 for an unknown index.
DWORD GetSysColor(int nIndex);
// A stock brush of the system colour (never to be deleted); null for an unknown index.
HBRUSH GetSysColorBrush(int nIndex);

// ---- Rectangles -------------------------------------------------------------------------
// Left and top inclusive, right and bottom exclusive. Null pointers give FALSE.

BOOL IsRectEmpty(const RECT* lprc);
// Non-zero when the two share a non-empty area; *lprcDst is the intersection, or empty.
BOOL IntersectRect(LPRECT lprcDst, const RECT* lprcSrc1, const RECT* lprcSrc2);
// The smallest rectangle holding both; an empty operand is ignored. FALSE when both are.
BOOL UnionRect(LPRECT lprcDst, const RECT* lprcSrc1, const RECT* lprcSrc2);
BOOL PtInRect(const RECT* lprc, POINT pt);
