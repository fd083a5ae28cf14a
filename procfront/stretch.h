#pragma once
// The quick resampling engines: nearest-pixel stretch of any pixel format,
// the area average of a bilevel rectangle, fast linear resampling, the
// projections that keep thin strokes of reduced bilevel pages, linear
// resampling of bilevel sources and a row converter between bit depths.

#include <cstdint>
#include <span>

#include "foundation/definitions.h"
#include "foundation/pixel_records.h"
#include "platform/rtl/export.h"
#include "platform/rtl/types.h"

namespace varnexa {

class TVXBitmap;
class TVXQuantizer;

// The engines do nothing for nullptr, for Src and Dst being the same bitmap
// and for an image of width or height 0. A pixel format an engine does not
// serve raises EVXException. Destinations already have their target size.
// Progress is reported only when the percentage changes.

// Nearest-pixel copy of all of Src into all of Dst, which has its size and
// Src's pixel format (a vx8p source passes its palette on). Source rows are
// only read and destination rows only written while it runs (Access).
// Without a progress handler, images whose rows stay in place are copied in
// bands on the pack's thread pool.
VARNEXA_API void _VXBmpStretchEx(TVXBitmap* Src, TVXBitmap* Dst, const TVXProgressEvent& OnProgress, TObject* Sender);
// Area average of the inclusive rectangle of a vx1g Src into a vx24RGB Dst,
// as grey (255 per set bit). Spans reaching outside Src are held to it; an
// inverted rectangle does nothing.
VARNEXA_API void VXStretchRect(TVXBitmap* Src, int32_t x1, int32_t y1, int32_t x2, int32_t y2, TVXBitmap* Dst);
// vx24RGB to vx24RGB; only the inclusive DstRect of Dst is computed
// (nullptr or (0, 0, -1, -1): all of it), the rest of Dst stays as it was.
// Enlarging interpolates between neighbours, reducing averages the source
// pixels of each span. Equal sizes: Dst becomes a copy (Assign).
VARNEXA_API void VXResampleFastLinear(TVXBitmap* Src, TVXBitmap* Dst, TObject* Sender, const TVXProgressEvent& OnProgress,
                          const TRect* DstRect);
// The same for one-byte pixels (vx8g, alpha channels); equal sizes copy
// with AssignEx.
VARNEXA_API void VXResampleFastLinear8(TVXBitmap* Src, TVXBitmap* Dst, TObject* Sender, const TVXProgressEvent& OnProgress,
                           const TRect* DstRect);
// The same for vx16g, always the whole destination.
VARNEXA_API void VXResampleFastLinear16(TVXBitmap* Src, TVXBitmap* Dst, TObject* Sender, const TVXProgressEvent& OnProgress);
// Reduces a vx24RGB Src into Dst (made vx1g at its size) keeping thin dark
// strokes: a destination pixel is black when any pixel of its source region
// has all channels below 128 (with WhiteOnBlack: white when any has all
// above 128). The regions of the last column and row run to the source's
// last column and row, so every source pixel is looked at.
VARNEXA_API void VXResampleProject(TVXBitmap* Src, TVXBitmap* Dst, bool WhiteOnBlack, const TVXProgressEvent& OnProgress,
                       TObject* Sender);
// The same from a vx1g source: a clear bit (a set one with WhiteOnBlack)
// in the region decides.
VARNEXA_API void VXResampleProject1Bit(TVXBitmap* Src, TVXBitmap* Dst, bool WhiteOnBlack, const TVXProgressEvent& OnProgress,
                           TObject* Sender);
// A vx1g source into a vx24RGB grey destination by linear interpolation
// with 17-bit fixed-point weights. Equal sizes: Dst becomes a copy of Src
// (AssignEx, so vx1g); reducing both ways: VXStretchRect of all of Src.
VARNEXA_API void VXResample1BitLinear(TVXBitmap* Src, TVXBitmap* Dst, TObject* Sender, const TVXProgressEvent& OnProgress);
// Converts Width pixels of SrcBits into DstBits bits per pixel; returns the
// destination row's length in bytes (0, nothing written, for a pair it does
// not convert, for nullptr rows and for 24 to 4 or 8 bits without a
// Quantizer). Palette indices beyond Palette give black. 8 to 1 bit takes
// each byte's value as its bit (values above 1 set further bits).
VARNEXA_API int32_t VXConvertRowDepth(const void* SrcRow, void* DstRow, uint16_t SrcBits, uint16_t DstBits, uint16_t Width,
                          std::span<const TRGB> Palette, TVXQuantizer* Quantizer);

}  // namespace varnexa
