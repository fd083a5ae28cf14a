// The clone tool: the cursor tool whose stroke carries the image found at
// a fixed offset from the brush, and its source marker.

#include "viewer/clone_tool.h"

#include <algorithm>
#include <cstdint>

#include "bitmap/bitmap.h"
#include "layers/layer.h"
#include "platform/gui/canvas.h"
#include "platform/rtl/rtl_math.h"
#include "viewer/varnexa_view.h"
#include "viewer/view_overlays.h"

namespace varnexa {

namespace {

// Half the 32-bit range, so that the sum or difference of two clamped values still fits an
// int32_t, as when PaintRect subtracts the marker's edges.
int32_t cloneCoord(int64_t V) { return int32_t(std::clamp<int64_t>(V, INT32_MIN / 2, INT32_MAX / 2)); }

}  // namespace

TVXCloneToolInteraction::TVXCloneToolInteraction(TVarnexaView* Owner) : TVXCursorToolInteraction(Owner) {
  fBrushShape = vxcsCircle;
  fBrushSize = TPoint{50, 50};
  fFeathering = 2;
}

// Steps back to the source-selected state even when an offset was already fixed, so the next press
// works out a new offset from this point.
void TVXCloneToolInteraction::SetSourcePoint(TPoint Value) noexcept {
  fCloneSourcePt = Value;
  fCloneState = vxclSourceSelected;
}

// Skips both picking steps: the next press paints at once with this offset, and the stored source
// point plays no part in it.
void TVXCloneToolInteraction::SetSourceOffset(TPoint Value) noexcept {
  fCloneSourceOffset = Value;
  fCloneState = vxclDestSelected;
}

// Each press moves the tool at most one state on: the first stores the source and returns false,
// the second fixes the offset and paints, and later ones paint with the same offset.
bool TVXCloneToolInteraction::PressStroke(int32_t BmpX, int32_t BmpY, TRect& Rect) {
  Rect = TRect{};
  if (fCloneState == vxclUnselected) {
    // The first stroke only picks the source: nothing of its drag paints.
    CancelStroke();
    fCloneSourcePt = TPoint{BmpX, BmpY};
    fCloneState = vxclSourceSelected;
    invalidateMarker();
    return false;
  }
  if (fCloneState == vxclSourceSelected) {
    // Source minus destination: a source at (100, 80) and a press at (300, 200) give (-200, -120).
    // It must be set before the stroke opens, since FillOverlay and DabPainted read it.
    fCloneSourceOffset =
        TPoint{cloneCoord(int64_t{fCloneSourcePt.X} - BmpX), cloneCoord(int64_t{fCloneSourcePt.Y} - BmpY)};
    fCloneState = vxclDestSelected;
  }
  return StartStroke(BmpX, BmpY, Rect);
}

// Goes through the same states as a mouse press, so with no source picked the first call stores
// the point, paints nothing and returns false.
bool TVXCloneToolInteraction::StartCloning(int32_t BmpX, int32_t BmpY) {
  TRect rect;
  return PressStroke(BmpX, BmpY, rect);
}

bool TVXCloneToolInteraction::AddToCloning(int32_t BmpX, int32_t BmpY) {
  TRect rect;
  return AddToStroke(BmpX, BmpY, rect);
}

bool TVXCloneToolInteraction::EndCloning(bool DeselectAfter) {
  TVarnexaView* view = Owner();
  if (view == nullptr) return false;
  const std::shared_ptr<bool> alive = view->AliveToken();
  TRect rect;
  const bool changed = EndStroke(rect);
  // Ending the stroke may free the view and this tool with it; Cancel would then work on freed
  // members.
  if (!*alive) return changed;
  // This also forgets the source and the offset, so the next StartCloning picks a source again.
  if (DeselectAfter) Cancel();
  return changed;
}

// The overlay carries the image at the offset; where that lies beyond the
// image, the image under the overlay (DabPainted keeps such pixels out of
// the stroke).
void TVXCloneToolInteraction::FillOverlay(TVXBitmap& Overlay, TPoint Pos) {
  TVXBitmap* bitmap = StrokeBitmap();
  if (bitmap == nullptr) return;
  const int64_t bw = bitmap->Width(), bh = bitmap->Height();
  for (int32_t y = 0; y < Overlay.Height(); ++y) {
    auto* row = static_cast<TRGB*>(Overlay.GetScanLine(y));
    if (row == nullptr) continue;
    // Pos is the overlay's corner in bitmap pixels. With Pos (300, 200) and an offset of (-200,
    // -120), overlay pixel (5, 0) lies at (305, 200) and takes its colour from (105, 80).
    const int64_t by = int64_t{Pos.Y} + y, sy = by + fCloneSourceOffset.Y;
    for (int32_t x = 0; x < Overlay.Width(); ++x) {
      const int64_t bx = int64_t{Pos.X} + x, sx = bx + fCloneSourceOffset.X;
      if (sx >= 0 && sy >= 0 && sx < bw && sy < bh)
        row[x] = bitmap->GetPixels(int32_t(sx), int32_t(sy));
      else if (bx >= 0 && by >= 0 && bx < bw && by < bh)
        row[x] = bitmap->GetPixels(int32_t(bx), int32_t(by));
    }
  }
}

void TVXCloneToolInteraction::DabPainted(int32_t BmpX, int32_t BmpY, const TRect& Dab) {
  (void)BmpX, (void)BmpY;
  TVXBitmap* bitmap = StrokeBitmap();
  TVXBitmap* overlay = fCurrentOverlay.get();
  TVXBitmap* alpha = overlay != nullptr ? overlay->AlphaChannelOpt() : nullptr;
  if (bitmap == nullptr || alpha == nullptr) return;
  const int64_t bw = bitmap->Width(), bh = bitmap->Height();
  // Pixels whose source lies beyond the image have nothing to copy.
  for (int32_t y = Dab.Top; y < Dab.Bottom; ++y) {
    const int64_t sy = int64_t{y} + fCloneSourceOffset.Y;
    // Dab is in bitmap pixels and the alpha rows are in overlay pixels; whatever part of the dab
    // falls outside the overlay is skipped.
    const int32_t oy = y - fCurrentOverlayPos.Y;
    if (oy < 0 || oy >= alpha->Height()) continue;
    auto* row = static_cast<uint8_t*>(alpha->GetScanLine(oy));
    if (row == nullptr) continue;
    for (int32_t x = Dab.Left; x < Dab.Right; ++x) {
      const int64_t sx = int64_t{x} + fCloneSourceOffset.X;
      const int32_t ox = x - fCurrentOverlayPos.X;
      if (ox < 0 || ox >= alpha->Width()) continue;
      // An alpha of 0 drops the pixel from the stroke. With an X offset of -200, the pixel at X
      // 150 would copy from -50 and is cleared.
      if (sx < 0 || sy < 0 || sx >= bw || sy >= bh) row[ox] = 0;
    }
  }
}

// ---- the source marker ----------------------------------------------------------------------

bool TVXCloneToolInteraction::markerRect(TRect& Rect) {
  Rect = TRect{};
  TVarnexaView* view = Owner();
  if (view == nullptr || !Enabled() || !view->AutoCursors() || view->ZoneCursor() != vxcsDefault ||
      fCloneState == vxclUnselected)
    return false;
  TVXLayer* layer = view->CurrentLayer();
  if (layer == nullptr) return false;
  TPoint centre;
  if (fCloneState == vxclSourceSelected) {
    centre = TPoint{layer->ConvXBmp2Scr(fCloneSourcePt.X), layer->ConvYBmp2Scr(fCloneSourcePt.Y)};
  } else {
    // Without a mouse move there is no position to measure from, as after an offset set from code.
    if (!fMouseKnown) return false;
    // The offset is in bitmap pixels and the zoom in percent: -200 at a zoom of 50 puts the marker
    // 100 client pixels to the left of the mouse.
    centre = TPoint{cloneCoord(fMousePos.X + Round(double(fCloneSourceOffset.X) * view->ZoomX() / 100)),
                    cloneCoord(fMousePos.Y + Round(double(fCloneSourceOffset.Y) * view->ZoomY() / 100))};
  }
  if (centre.X < 0 || centre.Y < 0 || centre.X >= view->TControl::ClientWidth() ||
      centre.Y >= view->TControl::ClientHeight())
    return false;
  // Dividing by 200 gives half the brush in client pixels, and 2 more are added as a margin: a
  // brush of 50 at zoom 100 gives 27.
  const int64_t hx = Round(double(BrushWidth()) * view->ZoomX() / 200) + 2;
  const int64_t hy = Round(double(BrushHeight()) * view->ZoomY() / 200) + 2;
  // The extra pixel at the right and bottom makes the box an odd size, so PaintRect finds the same
  // centre again: a half size of 27 gives a width of 55, and 55 / 2 is 27.
  Rect = TRect{cloneCoord(centre.X - hx), cloneCoord(centre.Y - hy), cloneCoord(centre.X + hx + 1),
               cloneCoord(centre.Y + hy + 1)};
  return true;
}

void TVXCloneToolInteraction::invalidateMarker() {
  TVarnexaView* view = Owner();
  if (view == nullptr) return;
  // The place of the last painted marker is invalidated along with the new one; otherwise the old
  // outline would stay on the window.
  if (!fCloneLastSourceRect.IsEmpty()) view->AddToPendingInvalidateRect(fCloneLastSourceRect, false);
  TRect next;
  if (markerRect(next)) view->AddToPendingInvalidateRect(next, false);
  view->InvalidatePendingRect();
}

bool TVXCloneToolInteraction::MouseMoveExclusive(TShiftState Shift, int32_t X, int32_t Y, bool Captured) {
  // Stored before invalidateMarker, which works out the marker's new place from it.
  fMousePos = TPoint{X, Y};
  fMouseKnown = true;
  if (fCloneState == vxclDestSelected) invalidateMarker();
  return TVXCursorToolInteraction::MouseMoveExclusive(Shift, X, Y, Captured);
}

void TVXCloneToolInteraction::PaintRect(TCanvas* Canvas) {
  TVarnexaView* view = Owner();
  TRect box;
  if (Canvas == nullptr || view == nullptr || !markerRect(box)) return;
  // The centre of the box markerRect gives.
  const TPoint centre{box.Left + (box.Right - box.Left) / 2, box.Top + (box.Bottom - box.Top) / 2};
  ZoneCursorArea area;
  area.ClientWidth = view->TControl::ClientWidth();
  area.ClientHeight = view->TControl::ClientHeight();
  // The client area without the ruler strips on its four sides.
  area.ImageArea = TRect{view->RulerAreaLeft(), view->RulerAreaTop(), area.ClientWidth - view->RulerAreaRight(),
                         area.ClientHeight - view->RulerAreaBottom()};
  const int32_t sx = cloneCoord(Round(double(BrushWidth()) * view->ZoomX() / 100));
  const int32_t sy = cloneCoord(Round(double(BrushHeight()) * view->ZoomY() / 100));
  TRect drawn;
  PaintZoneCursor(Canvas, EffectiveShape(), centre, sx, sy, false, drawn, area);
  // The whole box is remembered, margin included, and only when something was drawn;
  // invalidateMarker uses it to erase this marker later.
  if (!drawn.IsEmpty()) fCloneLastSourceRect = box;
}

void TVXCloneToolInteraction::Cancel() {
  // Noted before the state is cleared, because it decides below whether there is a marker to
  // remove and a cancellation to report.
  const bool hadSource = fCloneState != vxclUnselected;
  CancelStroke();
  fCloneSourcePt = TPoint{0, 0};
  fCloneSourceOffset = TPoint{0, 0};
  fCloneState = vxclUnselected;
  if (!hadSource) return;
  if (TVarnexaView* view = Owner()) {
    view->SetUpdateBackBuffer();
    Refresh();
  }
  // Sent last, when source, offset and state are already cleared, so a handler finds the tool
  // unselected.
  DoInteractionNotify(vxiCloneCanceled, 0);
}

void TVXCloneToolInteraction::Reset() {
  // A tool with no stroke, overlay or source is left alone, which spares it a needless cancel.
  if (StrokeOpen() || fCurrentOverlay || fCloneState != vxclUnselected) Cancel();
}

}  // namespace varnexa
