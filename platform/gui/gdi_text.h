#pragma once
// Text placement and glyph measuring on device contexts, beside the calls of
// gdi.h: where TextOut's point lies on the text, and the inked box of one
// glyph.

#include <cstdint>

#include "platform/gui/gdi_handles.h"
#include "platform/rtl/export.h"
#include "platform/rtl/types.h"

namespace varnexa {

inline constexpr uint32_t GDI_ERROR = 0xFFFFFFFFu;

// TA_LEFT, TA_CENTER or TA_RIGHT combined with TA_TOP, TA_BASELINE or
// TA_BOTTOM; the point is turned with the text. GDI_ERROR for a bad context.
inline constexpr uint32_t TA_LEFT = 0;
inline constexpr uint32_t TA_RIGHT = 2;
inline constexpr uint32_t TA_CENTER = 6;
inline constexpr uint32_t TA_TOP = 0;
inline constexpr uint32_t TA_BOTTOM = 8;
inline constexpr uint32_t TA_BASELINE = 24;
VARNEXA_API uint32_t SetTextAlign(HDC dc, uint32_t align);
VARNEXA_API uint32_t GetTextAlign(HDC dc);

// The black box of one glyph (its inked part) and the advance.
struct VARNEXA_API GLYPHMETRICS {
  uint32_t gmBlackBoxX = 0;
  uint32_t gmBlackBoxY = 0;
  TPoint gmptGlyphOrigin;
  int16_t gmCellIncX = 0;
  int16_t gmCellIncY = 0;
};
struct MAT2;

// Only GGO_METRICS: the glyph of the character ch (a code point) in the
// selected font, unturned (matrix may be null or the identity). Returns 0
// with the metrics filled, GDI_ERROR for a bad context, character or
// format. Buffers are never written.
inline constexpr uint32_t GGO_METRICS = 0;
VARNEXA_API uint32_t GetGlyphOutline(HDC dc, uint32_t ch, uint32_t format, GLYPHMETRICS* metrics,
                                     uint32_t bufferSize, void* buffer, const MAT2* matrix);

}  // namespace varnexa
