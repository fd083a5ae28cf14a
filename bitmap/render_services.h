#pragma once
// The resampling engines the bitmap's renderer uses when a zoom filter is
// asked for. They live in the processing module, which installs them when it
// starts; the bitmap never links to it. Without them the renderer draws the
// nearest pixels.

#include <cstdint>

#include "foundation/enumerations.h"
#include "platform/rtl/types.h"

namespace varnexa {

class TVXBitmap;

struct RenderServices {
  // All of Src into all of Dst (which has its size and, unless an engine
  // serves Src's format itself, becomes vx24RGB). SrcAlpha steers the colour
  // choice of the area engines only. DstRect (inclusive, nullptr: all of
  // Dst) limits the fast linear engine.
  void (*ResampleEx)(TVXBitmap* Src, TVXBitmap* Dst, TVXBitmap* SrcAlpha, TResampleFilter Filter,
                     const TRect* DstRect) = nullptr;
  // One-byte planes (vx8g, alpha channels) by Filter.
  void (*ResampleByFilter)(TVXBitmap* Src, TVXBitmap* Dst, TResampleFilter Filter, const TRect* DstRect) = nullptr;
  // A vx1g Src into a vx24RGB grey Dst, or a vx1g Dst for the projections.
  void (*Resample1BitEx)(TVXBitmap* Src, TVXBitmap* Dst, TResampleFilter Filter) = nullptr;
  // Area average of the inclusive rectangle of a vx1g Src into a vx24RGB Dst.
  void (*StretchRect)(TVXBitmap* Src, int32_t x1, int32_t y1, int32_t x2, int32_t y2, TVXBitmap* Dst) = nullptr;
  // Nearest pixels of all of Src into all of Dst, of Src's format.
  void (*BmpStretchEx)(TVXBitmap* Src, TVXBitmap* Dst) = nullptr;
};

// Replaces the installed engines; a default-constructed table removes them.
void installRenderServices(const RenderServices& Services) noexcept;
const RenderServices& renderServices() noexcept;

}  // namespace varnexa
