#pragma once
// The drawing calls the pack makes on device contexts and drawing objects,
// with the names and argument order the pack's code uses. A device context is
// our own object: a memory context draws into the bitmap selected into it, the
// screen context (GetDC(nullptr)) only answers questions about the screen.
//
// Conventions kept from the calls' usual behaviour, because the pack's pixel
// arithmetic relies on them:
// - rectangles exclude their right and bottom edges; LineTo does not paint its
//   end point; a Rectangle drawn without a pen fills one pixel less on the
//   right and bottom;
// - everything is aliased unless a font asks for antialiased quality;
// - raster operations work on pixel values, so in a palette bitmap they
//   combine colour-table indices;
// - every call clips to the selected bitmap and the clip rectangle before
//   touching memory, and answers false/0/nullptr on a bad handle or argument.

#include <cstdint>
#include <string_view>

#include "platform/gui/colors.h"
#include "platform/gui/gdi_handles.h"
#include "platform/gui/gdi_types.h"
#include "platform/gui/handles.h"
#include "platform/rtl/export.h"
#include "platform/rtl/types.h"

namespace varnexa {

using COLORREF = uint32_t;

inline constexpr COLORREF RGB(uint8_t r, uint8_t g, uint8_t b) noexcept {
  return uint32_t(r) | (uint32_t(g) << 8) | (uint32_t(b) << 16);
}
inline constexpr uint8_t GetRValue(COLORREF c) noexcept { return uint8_t(c); }
inline constexpr uint8_t GetGValue(COLORREF c) noexcept { return uint8_t(c >> 8); }
inline constexpr uint8_t GetBValue(COLORREF c) noexcept { return uint8_t(c >> 16); }
// A colour naming an entry of the colour table of the target bitmap.
inline constexpr COLORREF PALETTEINDEX(uint16_t index) noexcept { return 0x01000000u | index; }
// A colour matched to the nearest entry of the target's colour table.
inline constexpr COLORREF PALETTERGB(uint8_t r, uint8_t g, uint8_t b) noexcept {
  return 0x02000000u | RGB(r, g, b);
}

// ---- device contexts -------------------------------------------------------

// A memory context with a 1 x 1 one-bit bitmap selected, as the calls expect:
// SelectObject of a bitmap returns that placeholder, which the caller selects
// back before DeleteDC. The argument is only checked, never used.
VARNEXA_API HDC CreateCompatibleDC(HDC dc);
VARNEXA_API bool DeleteDC(HDC dc);
// nullptr gives a context of the screen: it reports the screen's facts
// (GetDeviceCaps) and ignores drawing. A window gives a context over the
// window's back buffer (what its client area shows after its next paint),
// reporting the resolution of the window's screen; nullptr for a window that
// is gone or has an empty client area. The buffer outlives the window while
// a context holds it.
VARNEXA_API HDC GetDC(HWND window);
VARNEXA_API int32_t ReleaseDC(HWND window, HDC dc);
VARNEXA_API int32_t GetDeviceCaps(HDC dc, int32_t index);
// The context's state (selected objects, colours, modes, clip) on a stack.
VARNEXA_API int32_t SaveDC(HDC dc);
VARNEXA_API bool RestoreDC(HDC dc, int32_t savedDC);

// ---- objects ---------------------------------------------------------------

// Selects the object into the context and returns the one of the same kind
// it replaces; nullptr when either handle is bad. Regions are copied into the
// clip instead, as with SelectClipRgn. The typed forms only relabel the
// returned value (it may name an object freed by this deselection, so it is
// never looked at).
VARNEXA_API HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
inline HBITMAP SelectObject(HDC dc, HBITMAP object) {
  return reinterpret_cast<HBITMAP>(SelectObject(dc, static_cast<HGDIOBJ>(object)));
}
inline HFONT SelectObject(HDC dc, HFONT object) {
  return reinterpret_cast<HFONT>(SelectObject(dc, static_cast<HGDIOBJ>(object)));
}
inline HPEN SelectObject(HDC dc, HPEN object) {
  return reinterpret_cast<HPEN>(SelectObject(dc, static_cast<HGDIOBJ>(object)));
}
inline HBRUSH SelectObject(HDC dc, HBRUSH object) {
  return reinterpret_cast<HBRUSH>(SelectObject(dc, static_cast<HGDIOBJ>(object)));
}
// Frees the object. An object still selected into a context is freed when it
// is deselected; stock objects and objects owned by a graphic (a TBitmap's
// handle, a TFont's handle) are left alone and give false.
VARNEXA_API bool DeleteObject(HGDIOBJ object);
VARNEXA_API HGDIOBJ GetStockObject(int32_t index);
// Fills buffer with the BITMAP, LOGFONT, LOGPEN or LOGBRUSH of the object and
// returns the bytes written; 0 when the buffer is too small or the handle bad.
VARNEXA_API int32_t GetObject(HGDIOBJ object, int32_t bufferSize, void* buffer);

VARNEXA_API HPEN CreatePen(uint32_t style, int32_t width, COLORREF color);
VARNEXA_API HPEN CreatePenIndirect(const LOGPEN* pen);
VARNEXA_API HBRUSH CreateSolidBrush(COLORREF color);
VARNEXA_API HBRUSH CreateHatchBrush(uint32_t hatch, COLORREF color);
// The brush keeps a copy of the bitmap's pixels.
VARNEXA_API HBRUSH CreatePatternBrush(HBITMAP bitmap);
VARNEXA_API HBRUSH CreateBrushIndirect(const LOGBRUSH* brush);
VARNEXA_API HFONT CreateFontIndirect(const LOGFONT* font);

// Rectangular regions: what the pack clips with.
VARNEXA_API HRGN CreateRectRgn(int32_t left, int32_t top, int32_t right, int32_t bottom);
VARNEXA_API HRGN CreateRectRgnIndirect(const TRect* rect);
// Shaped regions: the ellipse inscribed in the rectangle, or the polygon of
// count points filled by the given rule. Fewer than three points, or a
// rectangle without area, give an empty region.
inline constexpr int32_t ALTERNATE = 1;
inline constexpr int32_t WINDING = 2;
VARNEXA_API HRGN CreateEllipticRgn(int32_t left, int32_t top, int32_t right, int32_t bottom);
VARNEXA_API HRGN CreatePolygonRgn(const TPoint* points, int32_t count, int32_t fillMode);
VARNEXA_API int32_t GetRgnBox(HRGN region, TRect* rect);
// Whether the pixel (x, y) lies in the region (its shape, for shaped ones).
VARNEXA_API bool PtInRegion(HRGN region, int32_t x, int32_t y);
// Region kinds returned by the clipping calls.
inline constexpr int32_t RGN_ERROR = 0;
inline constexpr int32_t NULLREGION = 1;
inline constexpr int32_t SIMPLEREGION = 2;
inline constexpr int32_t COMPLEXREGION = 3;
// nullptr removes the clip. Device contexts clip to rectangles: a shaped
// region clips to its box.
VARNEXA_API int32_t SelectClipRgn(HDC dc, HRGN region);
VARNEXA_API int32_t IntersectClipRect(HDC dc, int32_t left, int32_t top, int32_t right, int32_t bottom);
VARNEXA_API int32_t GetClipBox(HDC dc, TRect* rect);

// ---- bitmaps ---------------------------------------------------------------

// A device-independent bitmap whose pixels the caller reaches through *bits:
// bottom-up when biHeight > 0, top-down when it is negative; 1, 4, 8, 16, 24
// or 32 bits, BI_RGB or BI_BITFIELDS (16 bits: 5-5-5 or 5-6-5 masks). The
// pixels start zeroed. nullptr (and *bits = nullptr) on any bad field or a
// size beyond the bitmap limit. section and offset (file mappings) must be
// null and 0.
VARNEXA_API HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, uint32_t usage, void** bits,
                         void* section = nullptr, uint32_t offset = 0);
// A bitmap in the screen's format (24 bits here), zeroed.
VARNEXA_API HBITMAP CreateCompatibleBitmap(HDC dc, int32_t width, int32_t height);
// A bitmap of 1, 4, 8, 16, 24 or 32 bits, optionally filled from bits (rows
// top-down, each padded to 2 bytes as the call defines).
VARNEXA_API HBITMAP CreateBitmap(int32_t width, int32_t height, uint32_t planes, uint32_t bitCount,
                     const void* bits);
VARNEXA_API uint32_t SetDIBColorTable(HDC dc, uint32_t start, uint32_t count, const TRGBQuad* colors);
VARNEXA_API uint32_t GetDIBColorTable(HDC dc, uint32_t start, uint32_t count, TRGBQuad* colors);
// With bits null: fills info's header (and colour table) for the bitmap and
// returns its height. Otherwise copies lines [start, start + lines) counted
// from the bottom into bits in the format info asks for (1, 4, 8 with the
// bitmap's colour table; 16, 24 or 32 with any bitmap) and returns the lines
// copied.
VARNEXA_API int32_t GetDIBits(HDC dc, HBITMAP bitmap, uint32_t start, uint32_t lines, void* bits,
                  BITMAPINFO* info, uint32_t usage);

// ---- icons -----------------------------------------------------------------

// What an icon or cursor is made of. The mask is a one-bit bitmap, a set bit
// marking a pixel where the screen shows through (or is inverted where the
// colour is not black); without a colour bitmap the mask is twice as high,
// the AND half on top of the XOR half.
struct VARNEXA_API ICONINFO {
  bool fIcon = true;  // false: a cursor, whose hotspot counts
  uint32_t xHotspot = 0;
  uint32_t yHotspot = 0;
  HBITMAP hbmMask = nullptr;
  HBITMAP hbmColor = nullptr;
};

// An icon holding copies of the info's bitmaps (the caller keeps its own).
// nullptr when the mask is missing or not one bit deep, or the sizes of the
// two bitmaps do not agree.
VARNEXA_API HICON CreateIconIndirect(const ICONINFO* info);
// Fills info with the icon's flag, hotspot and new copies of its bitmaps,
// which the caller frees with DeleteObject. false for a bad handle.
VARNEXA_API bool GetIconInfo(HICON icon, ICONINFO* info);
// Frees the icon; DeleteObject refuses icons. false for a bad handle.
VARNEXA_API bool DestroyIcon(HICON icon);
// A new icon with copies of the icon's bitmaps; nullptr for a bad handle.
VARNEXA_API HICON CopyIcon(HICON icon);

// ---- transfers -------------------------------------------------------------

// src may be nullptr for BLACKNESS, WHITENESS, DSTINVERT and PATCOPY.
VARNEXA_API bool BitBlt(HDC dest, int32_t x, int32_t y, int32_t width, int32_t height, HDC src, int32_t xSrc,
            int32_t ySrc, uint32_t rop);
// Negative extents mirror: a target of x, width -w spans [x - w, x).
// COLORONCOLOR (and the two mono modes) take the
// nearest pixel; HALFTONE averages the source box of each target pixel.
VARNEXA_API bool StretchBlt(HDC dest, int32_t xDest, int32_t yDest, int32_t destWidth, int32_t destHeight,
                HDC src, int32_t xSrc, int32_t ySrc, int32_t srcWidth, int32_t srcHeight,
                uint32_t rop);
VARNEXA_API int32_t SetStretchBltMode(HDC dc, int32_t mode);
VARNEXA_API int32_t GetStretchBltMode(HDC dc);
// Draws a caller's DIB (header, colour table, pixel rows) into the context.
// As with the usual call, ySrc of a bottom-up DIB counts from its last row.
// The rows must hold RowLen x |biHeight| bytes. Returns the rows drawn.
VARNEXA_API int32_t StretchDIBits(HDC dc, int32_t xDest, int32_t yDest, int32_t destWidth, int32_t destHeight,
                      int32_t xSrc, int32_t ySrc, int32_t srcWidth, int32_t srcHeight,
                      const void* bits, const BITMAPINFO* info, uint32_t usage, uint32_t rop);
VARNEXA_API bool PatBlt(HDC dc, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t rop);

// ---- drawing ---------------------------------------------------------------

VARNEXA_API COLORREF SetTextColor(HDC dc, COLORREF color);
VARNEXA_API COLORREF GetTextColor(HDC dc);
VARNEXA_API COLORREF SetBkColor(HDC dc, COLORREF color);
VARNEXA_API COLORREF GetBkColor(HDC dc);
VARNEXA_API int32_t SetBkMode(HDC dc, int32_t mode);
VARNEXA_API int32_t GetBkMode(HDC dc);
VARNEXA_API int32_t SetROP2(HDC dc, int32_t mode);
VARNEXA_API int32_t GetROP2(HDC dc);
VARNEXA_API bool SetBrushOrgEx(HDC dc, int32_t x, int32_t y, TPoint* previous);

VARNEXA_API bool MoveToEx(HDC dc, int32_t x, int32_t y, TPoint* previous);
VARNEXA_API bool GetCurrentPositionEx(HDC dc, TPoint* position);
VARNEXA_API bool LineTo(HDC dc, int32_t x, int32_t y);
VARNEXA_API bool Rectangle(HDC dc, int32_t left, int32_t top, int32_t right, int32_t bottom);
VARNEXA_API bool Ellipse(HDC dc, int32_t left, int32_t top, int32_t right, int32_t bottom);
VARNEXA_API bool Polygon(HDC dc, const TPoint* points, int32_t count);
VARNEXA_API bool Polyline(HDC dc, const TPoint* points, int32_t count);
// Fills with the brush, ignoring the mix mode.
VARNEXA_API int32_t FillRect(HDC dc, const TRect* rect, HBRUSH brush);
// A one-pixel frame in the brush.
VARNEXA_API int32_t FrameRect(HDC dc, const TRect* rect, HBRUSH brush);
VARNEXA_API COLORREF SetPixel(HDC dc, int32_t x, int32_t y, COLORREF color);
// CLR_INVALID outside the bitmap or the clip.
VARNEXA_API COLORREF GetPixel(HDC dc, int32_t x, int32_t y);

// Text is UTF-8; count is in bytes, -1 for up to the terminating NUL. Fonts
// need the GUI application: the first text call creates it when the program
// has not (see TApplication::Initialize), so make that call on the main
// thread.
VARNEXA_API bool TextOut(HDC dc, int32_t x, int32_t y, const char* text, int32_t count);
VARNEXA_API bool TextOut(HDC dc, int32_t x, int32_t y, std::string_view text);
VARNEXA_API bool GetTextExtentPoint32(HDC dc, const char* text, int32_t count, TSize* size);
VARNEXA_API bool GetTextExtentPoint32(HDC dc, std::string_view text, TSize* size);
VARNEXA_API bool GetTextMetrics(HDC dc, TEXTMETRIC* metrics);

}  // namespace varnexa
