#pragma once
// Records and enumerations every layer kind shares. Ordinals of the
// enumerations are stored in layer records and never move.

#include <cstdint>
#include <span>
#include <vector>

#include "foundation/definitions.h"
#include "foundation/enumerations.h"
#include "foundation/pixel_records.h"
#include "platform/rtl/export.h"
#include "platform/rtl/types.h"

namespace varnexa {

enum TVXLayerKind : uint8_t {
  vxlkImage, vxlkShape, vxlkLine, vxlkPolyline, vxlkText, vxlkAngle
};

enum TVXLayerGradient : uint8_t {
  grdHorizontal, grdVertical, grdHorzCentered, grdVertCentered, grdDiagonal1, grdDiagonal2, grdDiagCentered1,
  grdDiagCentered2, grdNone
};

enum TVXLayerFeatures : uint8_t {
  vxlfBorder, vxlfFill, vxlfGradient, vxlfRotation, vxlfMoveRotationCenter, vxlfTextEditing,
  vxlfPointEditing, vxlfShape, vxlfAspectRatio, vxlfFont
};

// The bases of the points of point-based kinds: 0..1000 across the layer
// box, client pixels, bitmap pixels.
enum TVXPointBase : uint8_t {
  vxpbRange, vxpbClientArea, vxpbBitmap
};

enum TVXTextAdjustment : uint8_t {
  vxtaSetAlignment, vxtaSetLayout, vxtaRemoveFormatting, vxtaSetFontSize, vxtaAdjustFontSize,
  vxtaToggleStyle, vxtaPromptForFont, vxtaPromptForColor, vxtaPromptForFontSize
};

// The destination and source rectangles of a layer's last paint.
struct VARNEXA_API TVXDrawingInfo {
  int32_t XDst = 0, YDst = 0, WidthDst = 0, HeightDst = 0;
  int32_t XSrc = 0, YSrc = 0, WidthSrc = 0, HeightSrc = 0;
  friend bool operator==(const TVXDrawingInfo&, const TVXDrawingInfo&) = default;
};

// A reusable array of double points. Setting a larger count than allocated
// reserves twice the count; callers refill the points after setting the
// count (points kept across a growth are not promised).
struct VARNEXA_API TDPointArrayRec {
  std::vector<TDPoint> Pts;
  int32_t PtCount = 0;
  int32_t AllocPtCount = 0;

  // Counts to zero, the block kept.
  void Clear() noexcept;
  // Releases the block, then clears.
  void Free() noexcept;
  void SetCount(int32_t N);
  void Fill(std::span<const TPoint> Points);
  void Fill(std::span<const TDPoint> Points);
  std::span<const TDPoint> Points() const noexcept {
    return {Pts.data(), static_cast<std::size_t>(PtCount)};
  }
};

}  // namespace varnexa
