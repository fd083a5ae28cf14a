#include "viewer/view_overlays.h"

namespace varnexa {

void PaintZoneCursor(TCanvas* Canvas, TVXCursorShape Shape, TPoint CenterPt, int32_t SizeX, int32_t SizeY,
                     bool DrawCrossHair, TRect& Rect, const ZoneCursorArea& Area) {
  Rect = TRect{};
}

void PaintPixelGrid(TCanvas* Canvas, const PixelGridParams& P) {}

void PaintGuideLines(TCanvas* Canvas, int32_t ExtentX, int32_t ExtentY, int32_t OffsetX, int32_t OffsetY,
                     int32_t ClientWidth, int32_t ClientHeight) {}

void PaintRulerGuides(TCanvas* Canvas, const RulerGuideAxis& Horizontal, const RulerGuideAxis& Vertical) {}

void ApplySoftCrop(TVXBitmap* Dest, TVXSoftCropMode Mode, int32_t SoftCropValue, const TRect& Inside) {}

}  // namespace varnexa
