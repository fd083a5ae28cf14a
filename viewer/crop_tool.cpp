// The crop tool: hit tests, the drags of the frame, its drawing on the
// back buffer, and the cut through the view's processing component.

#include "viewer/crop_tool.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <span>
#include <typeinfo>
#include <vector>

#include "bitmap/canvas.h"
#include "foundation/definitions.h"
#include "foundation/image_limits.h"
#include "foundation/point_rotation.h"
#include "foundation/polygon_geometry.h"
#include "foundation/word_lookup.h"
#include "layers/layer.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/canvas.h"
#include "platform/gui/cursors.h"
#include "platform/gui/graphics.h"
#include "platform/gui/keyboard.h"
#include "platform/rtl/rtl_math.h"
#include "platform/rtl/string_format.h"
#include "viewer/varnexa_view.h"

namespace varnexa {

namespace {

using CropFramePolygon = TVXCropToolInteraction::TCropPolygon;

// Grips 3..10 of the state list, in state order, as the view names them.
constexpr TVXGrip kCropGripOfState[8] = {vxTopLeft,     vxTopSide,    vxTopRight,    vxRightSide,
                                         vxBottomRight, vxBottomSide, vxBottomLeft, vxLeftSide};
// The sizing cursor's turn per grip before the frame's own rotation.
constexpr double kCropGripCursorAngle[8] = {-45, 0, 45, 90, -45, 0, 45, 90};
// Client coordinates handed to the drawing calls stay where the raster
// engine still computes exactly; anything beyond is off the window anyway.
constexpr double kCropDrawLimit = double(1 << 24);
// The undo operation code of a crop (as the processing component's own).
constexpr int32_t kCropToolUndoOperation = 38;

bool isCropSizingState(TVXCropToolInteractionState State) {
  return State >= vxctisTOP_LEFT_SIZE && State <= vxctisLEFT_SIZE;
}

int32_t cropToInt(double V) {
  if (!(V == V)) return 0;
  return static_cast<int32_t>(Round(std::clamp(V, -1e9, 1e9)));
}

// The area centroid of the frame; the mean of its corners while it has no
// area (a frame of no width or height), where the area formula divides by 0.
TDPoint cropCentroid(const CropFramePolygon& P) {
  double area = 0, cx = 0, cy = 0;
  for (size_t i = 0; i < P.size(); ++i) {
    const TDPoint& a = P[i];
    const TDPoint& b = P[(i + 1) % P.size()];
    const double cross = a.X * b.Y - b.X * a.Y;
    area += cross;
    cx += (a.X + b.X) * cross;
    cy += (a.Y + b.Y) * cross;
  }
  if (std::abs(area) > 1e-9) return TDPoint{cx / (3 * area), cy / (3 * area)};
  TDPoint mean;
  for (const TDPoint& p : P) {
    mean.X += p.X / 4;
    mean.Y += p.Y / 4;
  }
  return mean;
}

CropFramePolygon cropTurned(const CropFramePolygon& P, double Angle, const TDPoint& Centre) {
  CropFramePolygon r = P;
  if (Angle != 0) VXRotateDPoints(std::span<TDPoint>(r), Angle, Centre.X, Centre.Y);
  return r;
}

TDPoint cropMiddle(const TDPoint& A, const TDPoint& B) { return TDPoint{(A.X + B.X) / 2, (A.Y + B.Y) / 2}; }

double cropAngleOf(double Dx, double Dy) { return std::atan2(Dy, Dx) * 180 / std::numbers::pi; }

TPoint cropDrawPoint(const TDPoint& P) {
  return TPoint{cropToInt(std::clamp(P.X, -kCropDrawLimit, kCropDrawLimit)),
                cropToInt(std::clamp(P.Y, -kCropDrawLimit, kCropDrawLimit))};
}

// A double arrow through the middle of a 32 x 32 cursor, black with a white
// rim, turned Angle degrees clockwise from upright.
std::unique_ptr<TBitmap> drawCropSizingCursor(double Angle) {
  constexpr int32_t kSide = 32;
  auto image = std::make_unique<TBitmap>();
  image->SetPixelFormat(pf32bit);
  image->SetSize(kSide, kSide);
  const double a = Angle * std::numbers::pi / 180;
  const double ux = std::sin(a), uy = -std::cos(a);  // along the arrow
  const double c = 15.5;
  for (int32_t y = 0; y < kSide; ++y) {
    auto* row = static_cast<uint32_t*>(image->ScanLine(y));
    for (int32_t x = 0; x < kSide; ++x) {
      const double dx = x + 0.5 - c, dy = y + 0.5 - c;
      const double along = dx * ux + dy * uy;
      const double across = std::abs(-dx * uy + dy * ux);
      const double reach = std::abs(along);
      // The shaft, and a head widening from each tip.
      double half = reach <= 13 ? 1.0 : -1;
      if (reach > 7 && reach <= 13) half = std::max(half, (13 - reach) * 0.8);
      uint32_t word = 0;
      if (across <= half) word = 0xFF000000u;
      else if (across <= half + 1.2 && reach <= 14.2) word = 0xFFFFFFFFu;
      row[x] = word;
    }
  }
  return image;
}

}  // namespace

TVXCropToolInteraction::TVXCropToolInteraction(TVarnexaView* Owner) : TVXUserInteraction(Owner) {
  fCancelOnModeChange = true;
}

int32_t TVXCropToolInteraction::GripSize() const noexcept {
  if (fGripSize >= 1) return fGripSize;
  return Owner() != nullptr ? 2 * Owner()->GetSelectionGripStyle().Size : 10;
}

// ---- conversions -------------------------------------------------------------------

TDPoint TVXCropToolInteraction::clientToBitmap(const TDPoint& P) {
  TVarnexaView* view = Owner();
  return TDPoint{double(view->XScr2Bmp(cropToInt(P.X), true)), double(view->YScr2Bmp(cropToInt(P.Y), true))};
}

TDPoint TVXCropToolInteraction::bitmapToClient(const TDPoint& P) {
  TVarnexaView* view = Owner();
  return TDPoint{double(view->XBmp2Scr(cropToInt(P.X), true)), double(view->YBmp2Scr(cropToInt(P.Y), true))};
}

void TVXCropToolInteraction::clientFromBitmap() {
  for (size_t i = 0; i < 4; ++i) fScreenPolygon[i] = bitmapToClient(fBitmapPolygon[i]);
}

void TVXCropToolInteraction::bitmapFromClient() {
  for (size_t i = 0; i < 4; ++i) fBitmapPolygon[i] = clientToBitmap(fScreenPolygon[i]);
}

TRect TVXCropToolInteraction::imageClientRect() {
  TVarnexaView* view = Owner();
  TVXLayer* layer = view->CurrentLayer();
  const int32_t w = layer ? std::max(layer->OriginalWidth(), 1) : 1;
  const int32_t h = layer ? std::max(layer->OriginalHeight(), 1) : 1;
  TRect r{view->XBmp2Scr(0, true), view->YBmp2Scr(0, true), view->XBmp2Scr(w, true) - 1,
          view->YBmp2Scr(h, true) - 1};
  r.Right = std::max(r.Right, r.Left);
  r.Bottom = std::max(r.Bottom, r.Top);
  return r;
}

TVXCropToolInteraction::TCropPolygon TVXCropToolInteraction::RotatedBitmapPolygon() {
  TCropPolygon r;
  for (size_t i = 0; i < 4; ++i) r[i] = clientToBitmap(fRotatedPolygon[i]);
  return r;
}

// ---- frame bookkeeping -----------------------------------------------------------------

void TVXCropToolInteraction::updateRotatedAndGrips() {
  fRotatedPolygon = cropTurned(fScreenPolygon, fRotation, cropCentroid(fScreenPolygon));
  const TCropPolygon& p = fRotatedPolygon;
  const TDPoint centres[8] = {p[0], cropMiddle(p[0], p[1]), p[1], cropMiddle(p[1], p[2]),
                              p[2], cropMiddle(p[2], p[3]), p[3], cropMiddle(p[3], p[0])};
  const int32_t half = std::max(GripSize() / 2, 1);
  auto gripAround = [half](const TDPoint& c) {
    const TPoint m = cropDrawPoint(c);
    return TRect{m.X - half, m.Y - half, m.X + half, m.Y + half};
  };
  for (size_t i = 0; i < 8; ++i) fGripRects[i] = gripAround(centres[i]);
  // The rotation grip hangs five grip sizes below the bottom edge's grip
  // (while creating, below the lower of the top and bottom grips), turned
  // with the frame.
  TDPoint base = centres[5];
  if (fState == vxctisCREATING && centres[1].Y > base.Y) base = centres[1];
  const double a = (fRotation - 90) * std::numbers::pi / 180;
  const double dist = 5.0 * GripSize();
  fGripRects[8] = gripAround(TDPoint{base.X + dist * std::cos(a), base.Y - dist * std::sin(a)});
}

void TVXCropToolInteraction::normalizeClient() {
  double minX = fScreenPolygon[0].X, maxX = minX, minY = fScreenPolygon[0].Y, maxY = minY;
  for (const TDPoint& p : fScreenPolygon) {
    minX = std::min(minX, p.X);
    maxX = std::max(maxX, p.X);
    minY = std::min(minY, p.Y);
    maxY = std::max(maxY, p.Y);
  }
  fScreenPolygon = TCropPolygon{{{minX, minY}, {maxX, minY}, {maxX, maxY}, {minX, maxY}}};
}

void TVXCropToolInteraction::dropFrame() {
  fState = vxctisUNSELECTED;
  fRotation = 0;
  fSelectionValid = false;
  // The poll no longer asks for a fresh back buffer, yet the one there still
  // holds the frame.
  if (Owner() != nullptr) Owner()->SetUpdateBackBuffer();
  Refresh();
  RestoreToolCursor();
}

void TVXCropToolInteraction::SetBitmapPolygon(const TRect& Rect) {
  const double l = Rect.Left, t = Rect.Top, r = Rect.Right, b = Rect.Bottom;
  fBitmapPolygon = TCropPolygon{{{l, t}, {r, t}, {r, b}, {l, b}}};
  fState = vxctisSELECTED;
  fSelectionValid = true;
  if (Owner() != nullptr && Owner()->CurrentLayer() != nullptr) {
    clientFromBitmap();
    updateRotatedAndGrips();
  }
}

void TVXCropToolInteraction::SetRotation(double Value) {
  if (!std::isfinite(Value)) return;
  fRotation = Value;
  updateRotatedAndGrips();
  Refresh();
}

void TVXCropToolInteraction::SetSelected(bool Value) {
  if (!Value && fState == vxctisSELECTED) Cancel();
}

void TVXCropToolInteraction::SetMode(TVXCropToolInteractionMode Value) {
  if (Value == fMode) return;
  if (fMode == vxctmPERSPECTIVE && Value == vxctmRECTANGLE && fState != vxctisUNSELECTED) {
    double minX = fBitmapPolygon[0].X, maxX = minX, minY = fBitmapPolygon[0].Y, maxY = minY;
    for (const TDPoint& p : fBitmapPolygon) {
      minX = std::min(minX, p.X);
      maxX = std::max(maxX, p.X);
      minY = std::min(minY, p.Y);
      maxY = std::max(maxY, p.Y);
    }
    fMode = Value;
    SetBitmapPolygon(TRect{cropToInt(minX), cropToInt(minY), cropToInt(maxX), cropToInt(maxY)});
    return;
  }
  fMode = Value;
}

// ---- hit test and cursors --------------------------------------------------------------

TVXCropToolInteractionState TVXCropToolInteraction::hitTest(int32_t X, int32_t Y) const {
  if (fState == vxctisUNSELECTED) return vxctisUNSELECTED;
  auto inside = [X, Y](const TRect& r) { return X >= r.Left && X <= r.Right && Y >= r.Top && Y <= r.Bottom; };
  for (int32_t i = 0; i < 8; ++i)
    if (inside(fGripRects[size_t(i)]))
      return fOptions.Contains(vxcoAllowResizing) ? TVXCropToolInteractionState(vxctisTOP_LEFT_SIZE + i)
                                                  : vxctisUNSELECTED;
  if (VXPointInDPolygon(std::span<const TDPoint>(fRotatedPolygon), X, Y))
    return fOptions.Contains(vxcoAllowMoving) ? vxctisMOVING : vxctisUNSELECTED;
  if (fOptions.Contains(vxcoAllowRotating) && (!fOptions.Contains(vxcoRotationGrip) || inside(fGripRects[8])))
    return vxctisROTATE;
  return vxctisUNSELECTED;
}

void TVXCropToolInteraction::showHoverCursor(int32_t X, int32_t Y) {
  const TVXCropToolInteractionState hit = hitTest(X, Y);
  if (isCropSizingState(hit)) {
    const double angle = kCropGripCursorAngle[hit - vxctisTOP_LEFT_SIZE] - fRotation;
    if (angle != fSizingCursorAngle) {
      RegisterCursor(
          kVXCropSizingCursor, [angle] { return drawCropSizingCursor(angle); }, 15, 15);
      fSizingCursorAngle = angle;
    }
    SetToolCursor(kVXCropSizingCursor);
  } else if (hit == vxctisROTATE) {
    const TDPoint c = cropMiddle(fRotatedPolygon[0], fRotatedPolygon[2]);
    const bool left = X < c.X, above = Y < c.Y;
    // "ROT4", "ROT1", "ROT2", "ROT3" of the viewer's cursors.
    SetToolCursor(left ? (above ? 1814 : 1811) : (above ? 1812 : 1813));
  } else if (hit == vxctisMOVING) {
    SetToolCursor(1790);  // "MOVE"
  } else {
    RestoreToolCursor();
  }
}

// ---- mouse -------------------------------------------------------------------------------

bool TVXCropToolInteraction::MouseDownExclusive(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  (void)Shift;
  TVarnexaView* view = Owner();
  if (Button != mbLeft || view == nullptr) return false;
  TVXLayer* layer = view->CurrentLayer();
  if (layer == nullptr || layer->Kind() != vxlkImage)
    throw EVXException("Cropping only supported for image layers");
  // A selected frame follows zoom and scroll from its bitmap corners.
  if (fState == vxctisSELECTED) {
    clientFromBitmap();
    updateRotatedAndGrips();
  }
  fMouseDownCoords = TPoint{X, Y};
  fMouseDownScreenPolygon = fScreenPolygon;
  fMouseDownRotatedPolygon = fRotatedPolygon;
  fMouseDownBitmapPolygon = fBitmapPolygon;
  fMouseDownRotation = fRotation;
  const TVXCropToolInteractionState hit = hitTest(X, Y);
  if (fLockAspectRatio > 0) fAspectRatio = fLockAspectRatio;
  if (fOptions.Contains(vxcoRotationGrip) && hit == vxctisUNSELECTED && fState != vxctisUNSELECTED) dropFrame();
  if (fState == vxctisUNSELECTED) {
    fState = vxctisCREATING;
    fSelectionValid = false;
    TDPoint p{double(X), double(Y)};
    if (fOptions.Contains(vxcoLimitToBounds)) {
      const TRect r = imageClientRect();
      p = TDPoint{std::clamp(p.X, double(r.Left), double(r.Right)), std::clamp(p.Y, double(r.Top), double(r.Bottom))};
    }
    fScreenPolygon = TCropPolygon{{p, p, p, p}};
    bitmapFromClient();
    updateRotatedAndGrips();
    fMouseDownScreenPolygon = fScreenPolygon;
    fMouseDownRotatedPolygon = fRotatedPolygon;
    fMouseDownBitmapPolygon = fBitmapPolygon;
    if (fLockAspectRatio <= 0 && layer->OriginalHeight() > 0)
      fAspectRatio = double(layer->OriginalWidth()) / layer->OriginalHeight();
  } else if (hit != vxctisUNSELECTED) {
    fState = hit;
  }
  return true;
}

bool TVXCropToolInteraction::MouseMoveExclusive(TShiftState Shift, int32_t X, int32_t Y, bool Captured) {
  if (fState == vxctisUNSELECTED || Owner() == nullptr) return false;
  if (!Captured) {
    showHoverCursor(X, Y);
    return true;
  }
  if (fState == vxctisCREATING || isCropSizingState(fState))
    dragFrame(Shift, X, Y);
  else if (fState == vxctisMOVING)
    dragMoving(X, Y);
  else if (fState == vxctisROTATE)
    dragRotating(Shift, X, Y);
  // Nothing of this tool is touched after the drag's notification: its
  // handler may have freed the view.
  return true;
}

namespace {

// The extent of a free quadrilateral along one axis.
double cropQuadExtent(const CropFramePolygon& Q, bool AlongX) {
  double lo = AlongX ? Q[0].X : Q[0].Y, hi = lo;
  for (const TDPoint& p : Q) {
    lo = std::min(lo, AlongX ? p.X : p.Y);
    hi = std::max(hi, AlongX ? p.X : p.Y);
  }
  return hi - lo;
}

// Moves the corners in Moving (a bit per corner) along one axis so that
// the quadrilateral's extent there becomes Size, measured from the
// farthest of the other corners (the anchor) towards the moving ones.
void setCropQuadExtent(CropFramePolygon& Q, uint8_t Moving, bool AlongX, double Size) {
  double movingAt = 0, anchorLo = 0, anchorHi = 0;
  int32_t moving = 0, anchors = 0;
  for (size_t i = 0; i < Q.size(); ++i) {
    const double v = AlongX ? Q[i].X : Q[i].Y;
    if (Moving & (1u << i)) {
      movingAt += v;
      ++moving;
    } else {
      anchorLo = anchors == 0 ? v : std::min(anchorLo, v);
      anchorHi = anchors == 0 ? v : std::max(anchorHi, v);
      ++anchors;
    }
  }
  if (moving == 0 || anchors == 0) return;
  movingAt /= moving;
  // Moving corners below the anchors' middle grow the low side.
  const bool low = movingAt < (anchorLo + anchorHi) / 2;
  const double target = low ? anchorHi - Size : anchorLo + Size;
  const double shift = target - movingAt;
  for (size_t i = 0; i < Q.size(); ++i)
    if (Moving & (1u << i)) (AlongX ? Q[i].X : Q[i].Y) += shift;
}

}  // namespace

// The size locks and the aspect on a free quadrilateral: they hold for its
// bounding extents, the dragged corner (or the two of a side) giving way.
void TVXCropToolInteraction::applyQuadLocks(TCropPolygon& Q, int32_t Grip, bool KeepAspect) {
  TVarnexaView* view = Owner();
  TVXLayer* layer = view ? view->CurrentLayer() : nullptr;
  if (layer == nullptr || Grip < 0) return;
  static constexpr uint8_t kSideMoving[4] = {0b0011, 0b0110, 0b1100, 0b1001};
  const bool sideGrip = Grip % 2 == 1;
  const uint8_t moving = sideGrip ? kSideMoving[Grip / 2] : uint8_t(1u << (Grip / 2));
  // Top and bottom sides move vertically, left and right horizontally.
  const bool horizMoves = !sideGrip || Grip / 2 == 1 || Grip / 2 == 3;
  const bool vertMoves = !sideGrip || Grip / 2 == 0 || Grip / 2 == 2;
  if (fLockAspectRatio <= 0 || fOptions.Contains(vxcoSizeLocksAreMinimums)) {
    const bool minimums = fOptions.Contains(vxcoSizeLocksAreMinimums);
    if (fLockWidth > 0 && horizMoves) {
      const double size = fLockWidth * view->ZoomX() / 100 * layer->WidthD() / std::max(layer->OriginalWidth(), 1);
      if (!minimums || cropQuadExtent(Q, true) < size) setCropQuadExtent(Q, moving, true, size);
    }
    if (fLockHeight > 0 && vertMoves) {
      const double size =
          fLockHeight * view->ZoomY() / 100 * layer->HeightD() / std::max(layer->OriginalHeight(), 1);
      if (!minimums || cropQuadExtent(Q, false) < size) setCropQuadExtent(Q, moving, false, size);
    }
  }
  if (!KeepAspect || fAspectRatio <= 0 || (sideGrip && !fOptions.Contains(vxcoSideGripsRespectLocks))) return;
  const double w = cropQuadExtent(Q, true), h = cropQuadExtent(Q, false);
  if (sideGrip && horizMoves) {
    // The bottom edge gives way to the new width.
    setCropQuadExtent(Q, 0b1100, false, w / fAspectRatio);
  } else if (sideGrip) {
    // The right edge gives way to the new height.
    setCropQuadExtent(Q, 0b0110, true, h * fAspectRatio);
  } else if (w < h * fAspectRatio) {
    setCropQuadExtent(Q, moving, true, h * fAspectRatio);
  } else {
    setCropQuadExtent(Q, moving, false, w / fAspectRatio);
  }
}

// Creating and the eight grips. The rectangle is edited in the frame's own
// upright coordinates (the client polygon taken at the press, which the
// frame's turn about the press centroid maps onto the screen), so that the
// anchor side stays where it is on the screen whatever the rotation.
void TVXCropToolInteraction::dragFrame(TShiftState Shift, int32_t X, int32_t Y) {
  TVarnexaView* view = Owner();
  TVXLayer* layer = view->CurrentLayer();
  if (layer == nullptr) return;
  const bool creating = fState == vxctisCREATING;
  const bool keepAspect = (fMode == vxctmRECTANGLE && fLockAspectRatio > 0) || Shift.Contains(ssAlt) ||
                          view->ShiftKeyLock().Contains(vxssAlt_MaintainAR);
  const bool limit = fOptions.Contains(vxcoLimitToBounds);
  const TRect bounds = imageClientRect();
  TDPoint mouse{double(X), double(Y)};
  if (creating) {
    fSelectionValid = true;
    if (limit)
      mouse = TDPoint{std::clamp(mouse.X, double(bounds.Left), double(bounds.Right)),
                      std::clamp(mouse.Y, double(bounds.Top), double(bounds.Bottom))};
  }
  const int32_t grip = creating ? -1 : fState - vxctisTOP_LEFT_SIZE;
  const TDPoint pressCentre = cropCentroid(fMouseDownScreenPolygon);
  const double dx = double(X) - fMouseDownCoords.X, dy = double(Y) - fMouseDownCoords.Y;

  if (fMode == vxctmPERSPECTIVE && !creating) {
    // A free quadrilateral: a corner follows the mouse alone, a side moves
    // along the normal of its edge as shown at the press.
    TCropPolygon q = fMouseDownRotatedPolygon;
    if (grip % 2 == 0) {
      const size_t corner = size_t(grip / 2);
      q[corner].X += dx;
      q[corner].Y += dy;
    } else {
      static constexpr size_t kSideCorners[4][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}};
      const size_t a = kSideCorners[grip / 2][0], b = kSideCorners[grip / 2][1];
      const double ex = q[b].X - q[a].X, ey = q[b].Y - q[a].Y;
      const double len = std::hypot(ex, ey);
      if (len > 0) {
        const double nx = -ey / len, ny = ex / len;
        const double d = dx * nx + dy * ny;
        q[a].X += d * nx;
        q[a].Y += d * ny;
        q[b].X += d * nx;
        q[b].Y += d * ny;
      }
    }
    applyQuadLocks(q, grip, keepAspect);
    fScreenPolygon = cropTurned(q, -fRotation, cropCentroid(q));
  } else {
    // Upright coordinates: x0/y0 the left/top edge, x1/y1 the right/bottom.
    double x0 = fMouseDownScreenPolygon[0].X, y0 = fMouseDownScreenPolygon[0].Y;
    double x1 = fMouseDownScreenPolygon[2].X, y1 = fMouseDownScreenPolygon[2].Y;
    bool moveLeft = false, moveRight = false, moveTop = false, moveBottom = false;
    if (creating) {
      x1 = mouse.X;
      y1 = mouse.Y;
      moveRight = moveBottom = true;
    } else {
      TDPoint m{double(X), double(Y)}, p{double(fMouseDownCoords.X), double(fMouseDownCoords.Y)};
      VXRotateDPoint(m.X, m.Y, -fRotation, pressCentre.X, pressCentre.Y);
      VXRotateDPoint(p.X, p.Y, -fRotation, pressCentre.X, pressCentre.Y);
      const double ldx = m.X - p.X, ldy = m.Y - p.Y;
      const TVXCropToolInteractionState s = fState;
      moveLeft = s == vxctisTOP_LEFT_SIZE || s == vxctisLEFT_SIZE || s == vxctisBOTTOM_LEFT_SIZE;
      moveRight = s == vxctisTOP_RIGHT_SIZE || s == vxctisRIGHT_SIZE || s == vxctisBOTTOM_RIGHT_SIZE;
      moveTop = s == vxctisTOP_LEFT_SIZE || s == vxctisTOP_SIZE || s == vxctisTOP_RIGHT_SIZE;
      moveBottom = s == vxctisBOTTOM_LEFT_SIZE || s == vxctisBOTTOM_SIZE || s == vxctisBOTTOM_RIGHT_SIZE;
      if (moveLeft) x0 += ldx;
      if (moveRight) x1 += ldx;
      if (moveTop) y0 += ldy;
      if (moveBottom) y1 += ldy;
    }
    // Sets the moving side of one axis so that the extent is Size, away from
    // the anchor in the direction it lies now.
    auto setExtent = [](double& Anchor, double& Moving, double Size, bool MovingIsLow) {
      double dir = Moving - Anchor;
      if (dir == 0) dir = MovingIsLow ? -1 : 1;
      Moving = Anchor + (dir < 0 ? -Size : Size);
    };
    const bool sideGrip = !creating && grip % 2 == 1;
    const bool horizMoves = moveLeft || moveRight, vertMoves = moveTop || moveBottom;
    // Size locks, in client pixels through the zoom and the layer's stretch.
    if (fLockAspectRatio <= 0 || fOptions.Contains(vxcoSizeLocksAreMinimums)) {
      const bool minimums = fOptions.Contains(vxcoSizeLocksAreMinimums);
      if (fLockWidth > 0 && horizMoves) {
        const double ow = std::max(layer->OriginalWidth(), 1);
        const double size = fLockWidth * view->ZoomX() / 100 * layer->WidthD() / ow;
        if (!minimums || std::abs(x1 - x0) < size) {
          if (moveLeft)
            setExtent(x1, x0, size, true);
          else
            setExtent(x0, x1, size, false);
        }
      }
      if (fLockHeight > 0 && vertMoves) {
        const double oh = std::max(layer->OriginalHeight(), 1);
        const double size = fLockHeight * view->ZoomY() / 100 * layer->HeightD() / oh;
        if (!minimums || std::abs(y1 - y0) < size) {
          if (moveTop)
            setExtent(y1, y0, size, true);
          else
            setExtent(y0, y1, size, false);
        }
      }
    }
    if (keepAspect && fAspectRatio > 0 && (!sideGrip || fOptions.Contains(vxcoSideGripsRespectLocks))) {
      const double w = std::abs(x1 - x0), h = std::abs(y1 - y0);
      if (sideGrip && horizMoves) {
        setExtent(y0, y1, w / fAspectRatio, false);
      } else if (sideGrip) {
        setExtent(x0, x1, h * fAspectRatio, false);
      } else if (w < h * fAspectRatio) {
        if (moveLeft)
          setExtent(x1, x0, h * fAspectRatio, true);
        else
          setExtent(x0, x1, h * fAspectRatio, false);
      } else if (moveTop) {
        setExtent(y1, y0, w / fAspectRatio, true);
      } else {
        setExtent(y0, y1, w / fAspectRatio, false);
      }
    }
    TCropPolygon upright{{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}};
    if (creating || fRotation == 0) {
      fScreenPolygon = upright;
    } else {
      // The frame turned about the press centroid, kept as the client
      // polygon about its own centroid: the same shape moved.
      const TDPoint c = cropCentroid(upright);
      TDPoint shown = c;
      VXRotateDPoint(shown.X, shown.Y, fRotation, pressCentre.X, pressCentre.Y);
      for (TDPoint& p : upright) {
        p.X += shown.X - c.X;
        p.Y += shown.Y - c.Y;
      }
      fScreenPolygon = upright;
    }
  }
  if (limit)
    for (TDPoint& p : fScreenPolygon) {
      p.X = std::clamp(p.X, double(bounds.Left), double(bounds.Right));
      p.Y = std::clamp(p.Y, double(bounds.Top), double(bounds.Bottom));
    }
  bitmapFromClient();
  updateRotatedAndGrips();
  Refresh();
  if (creating)
    DoInteractionNotify(vxiCropCreating, 0);
  else
    DoInteractionNotify(vxiCropSizing, kCropGripOfState[grip]);
}

void TVXCropToolInteraction::dragMoving(int32_t X, int32_t Y) {
  TVarnexaView* view = Owner();
  TVXLayer* layer = view->CurrentLayer();
  if (layer == nullptr) return;
  double dx = double(view->XScr2Bmp(X, true)) - view->XScr2Bmp(fMouseDownCoords.X, true);
  double dy = double(view->YScr2Bmp(Y, true)) - view->YScr2Bmp(fMouseDownCoords.Y, true);
  if (fOptions.Contains(vxcoLimitToBounds)) {
    const TCropPolygon turned =
        cropTurned(fMouseDownBitmapPolygon, fMouseDownRotation, cropCentroid(fMouseDownBitmapPolygon));
    double minX = turned[0].X, maxX = minX, minY = turned[0].Y, maxY = minY;
    for (const TDPoint& p : turned) {
      minX = std::min(minX, p.X);
      maxX = std::max(maxX, p.X);
      minY = std::min(minY, p.Y);
      maxY = std::max(maxY, p.Y);
    }
    const double lastX = layer->OriginalWidth() - 1.0, lastY = layer->OriginalHeight() - 1.0;
    // A frame larger than the image keeps its left or top edge inside.
    dx = std::max(std::min(dx, lastX - maxX), -minX);
    dy = std::max(std::min(dy, lastY - maxY), -minY);
  }
  for (size_t i = 0; i < 4; ++i)
    fBitmapPolygon[i] = TDPoint{fMouseDownBitmapPolygon[i].X + dx, fMouseDownBitmapPolygon[i].Y + dy};
  clientFromBitmap();
  updateRotatedAndGrips();
  Refresh();
  DoInteractionNotify(vxiCropMoving, 0);
}

void TVXCropToolInteraction::dragRotating(TShiftState Shift, int32_t X, int32_t Y) {
  TVarnexaView* view = Owner();
  const TDPoint c = cropCentroid(fMouseDownRotatedPolygon);
  double delta = -(cropAngleOf(X - c.X, Y - c.Y) -
                   cropAngleOf(fMouseDownCoords.X - c.X, fMouseDownCoords.Y - c.Y));
  if (Shift.Contains(ssShift) || view->ShiftKeyLock().Contains(vxssShift_RotateLock))
    delta = double(Round(delta / 15)) * 15;
  const double rotation = fMouseDownRotation + delta;
  if (rotation == fRotation) return;
  fRotation = rotation;
  updateRotatedAndGrips();
  Refresh();
  DoInteractionNotify(vxiCropRotating, int32_t(Round(fRotation)));
}

void TVXCropToolInteraction::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  (void)Button, (void)Shift, (void)X, (void)Y;
  if (fState == vxctisUNSELECTED || Owner() == nullptr) return;
  // A click that never dragged leaves no frame.
  if (fState == vxctisCREATING && !fSelectionValid) {
    dropFrame();
    return;
  }
  if (Owner()->CurrentLayer() == nullptr) return;
  if (fMode == vxctmRECTANGLE || (fState == vxctisCREATING && !fOptions.Contains(vxcoAllowPerspectiveWraps))) {
    normalizeClient();
    bitmapFromClient();
  }
  if (fMode == vxctmRECTANGLE) {
    const double h = fBitmapPolygon[2].Y - fBitmapPolygon[0].Y + 1;
    if (h != 0) fAspectRatio = (fBitmapPolygon[2].X - fBitmapPolygon[0].X + 1) / h;
  }
  fState = vxctisSELECTED;
  updateRotatedAndGrips();
  Refresh();
}

void TVXCropToolInteraction::VirtualKey(uint32_t VKey, uint32_t KeyData, bool KeyDown) {
  (void)KeyData;
  if (!KeyDown || Owner() == nullptr || !Owner()->KeyboardShortcuts()) return;
  if (VKey == uint32_t(VK_RETURN))
    (void)Enact();
  else if (VKey == uint32_t(VK_ESCAPE))
    Cancel();
}

// ---- enact, cancel, reset -------------------------------------------------------------

bool TVXCropToolInteraction::Enact() {
  TVarnexaView* view = Owner();
  // A press that has not dragged yet holds no frame.
  if (fState == vxctisUNSELECTED || (fState == vxctisCREATING && !fSelectionValid) || view == nullptr) return false;
  TVXLayer* layer = view->CurrentLayer();
  if (layer == nullptr || layer->Kind() != vxlkImage) return false;
  // The processing component's image change reaches application handlers,
  // which may free the view and this tool with it.
  const std::shared_ptr<bool> alive = view->AliveToken();
  const int32_t count = view->LayersCount();
  const int32_t current = view->LayersCurrent();
  const bool lockUpdates = count > 1;
  const TCropPolygon bitmapPolygon = fBitmapPolygon;
  const TCropPolygon quadrilateral = RotatedBitmapPolygon();
  const double ow = std::max(layer->OriginalWidth(), 1), oh = std::max(layer->OriginalHeight(), 1);
  const double sx = layer->WidthD() / ow, sy = layer->HeightD() / oh;
  // A stretched layer keeps its stretch; one shown at its bitmap's size
  // goes on following its bitmap.
  const bool stretched = layer->WidthD() != ow || layer->HeightD() != oh;
  // Ordered: in the middle of a drag (Enter before the release) corner 2
  // may still lie left of or above corner 0.
  const int32_t x0 = cropToInt(bitmapPolygon[0].X), y0 = cropToInt(bitmapPolygon[0].Y);
  const int32_t x2 = cropToInt(bitmapPolygon[2].X), y2 = cropToInt(bitmapPolygon[2].Y);
  const TRect rect{std::min(x0, x2), std::min(y0, y2), std::max(x0, x2), std::max(y0, y2)};
  // The cut makes an image of the frame's size, by way of one of its turned
  // bounds: a frame dragged far past the image at a small zoom would ask for
  // gigabytes. Refused before anything changes.
  double minX = quadrilateral[0].X, maxX = minX, minY = quadrilateral[0].Y, maxY = minY;
  for (const TDPoint& p : quadrilateral) {
    minX = std::min(minX, p.X);
    maxX = std::max(maxX, p.X);
    minY = std::min(minY, p.Y);
    maxY = std::max(maxY, p.Y);
  }
  const double frameWidth = double(rect.Right) - rect.Left + 1, frameHeight = double(rect.Bottom) - rect.Top + 1;
  const double limit = double(kMaxImagePixels);
  if (frameWidth * frameHeight > limit || (maxX - minX + 1) * (maxY - minY + 1) > limit)
    throw EVXException(Format("The crop frame of %d x %d pixels is too large",
                              {static_cast<int64_t>(frameWidth), static_cast<int64_t>(frameHeight)}));
  const double newWidth = (double(rect.Right) - rect.Left + 1) * sx;
  const double newHeight = (double(rect.Bottom) - rect.Top + 1) * sy;
  if (lockUpdates) view->LockUpdate();
  fOwnChanges = true;
  // With several layers the cut also moves layers: one undo step of the
  // whole stack brings both back (the image step alone left the layers
  // moved), and the cut itself records none.
  TVarnexaProc* proc = view->Proc();
  const bool stackUndo = view->LayersCount() > 1 && proc->AutoUndo();
  if (stackUndo) {
    proc->SaveUndo(VXGetMsgWord(VXMSG_CropImage), vxuObjectsAndLayers, true, kCropToolUndoOperation);
    if (!*alive) return true;
    proc->SetAutoUndo(false);
  }
  // The cut first: when it fails (a frame too large to allocate) the layers
  // are left where they were.
  try {
    if (fMode == vxctmRECTANGLE)
      proc->Crop(rect, fRotation, fAntialiasMode);
    else
      proc->Crop(std::span<const TDPoint>(quadrilateral));
  } catch (...) {
    if (*alive) {
      if (stackUndo) proc->SetAutoUndo(true);
      fOwnChanges = false;
      if (lockUpdates) view->UnlockUpdate();
    }
    throw;
  }
  if (!*alive) return true;
  if (stackUndo) proc->SetAutoUndo(true);
  if (view->IndexOfLayer(layer) >= 0) {
    if (current != 0) {
      layer->SetPosXD(layer->PosXD() + rect.Left * sx);
      layer->SetPosYD(layer->PosYD() + rect.Top * sy);
    } else {
      for (int32_t i = 1; i < view->LayersCount(); ++i) {
        TVXLayer* other = view->Layer(i);
        other->SetPosXD(other->PosXD() - rect.Left * sx);
        other->SetPosYD(other->PosYD() - rect.Top * sy);
      }
      layer->SetPosXD(0);
      layer->SetPosYD(0);
    }
    if (stretched && newWidth > 0 && newHeight > 0) {
      layer->SetWidthD(newWidth);
      layer->SetHeightD(newHeight);
    }
  }
  fOwnChanges = false;
  if (lockUpdates) view->UnlockUpdate();
  dropFrame();
  DoInteractionNotify(vxiCropEnacted, 0);
  return true;
}

void TVXCropToolInteraction::Cancel() {
  if (fState == vxctisUNSELECTED) return;
  dropFrame();
  DoInteractionNotify(vxiCropCanceled, 0);
}

void TVXCropToolInteraction::Reset() {
  if (fState != vxctisUNSELECTED) Cancel();
}

// ---- painting ------------------------------------------------------------------------------

void TVXCropToolInteraction::PaintBackBuffer(TVXBitmap* BackBuffer) {
  TVarnexaView* view = Owner();
  if (BackBuffer == nullptr || view == nullptr || fState == vxctisUNSELECTED) return;
  if (fState == vxctisCREATING && !fSelectionValid) return;
  if (view->CurrentLayer() == nullptr) return;
  if (fState == vxctisSELECTED) clientFromBitmap();
  updateRotatedAndGrips();
  TCanvas* canvas = BackBuffer->Canvas();
  if (canvas == nullptr) return;
  std::vector<TPoint> outline;
  for (const TDPoint& p : fRotatedPolygon) outline.push_back(cropDrawPoint(p));
  canvas->Brush()->SetStyle(bsClear);
  canvas->Pen()->SetMode(pmCopy);
  canvas->Pen()->SetWidth(1);
  canvas->Pen()->SetStyle(psSolid);
  canvas->Pen()->SetColor(view->SelColor1());
  canvas->Polygon(outline);
  canvas->Pen()->SetStyle(psDash);
  canvas->Pen()->SetColor(view->SelColor2());
  canvas->Polygon(outline);
  canvas->Pen()->SetStyle(psSolid);
  const TCropPolygon& p = fRotatedPolygon;
  auto along = [](const TDPoint& a, const TDPoint& b, double t) {
    return TDPoint{a.X + (b.X - a.X) * t, a.Y + (b.Y - a.Y) * t};
  };
  auto line = [canvas](const TDPoint& a, const TDPoint& b) {
    const TPoint s = cropDrawPoint(a), e = cropDrawPoint(b);
    canvas->MoveTo(s.X, s.Y);
    canvas->LineTo(e.X, e.Y);
  };
  if (fDrawGuides)
    for (const double t : {1.0 / 3, 2.0 / 3}) {
      line(along(p[0], p[1], t), along(p[3], p[2], t));
      line(along(p[0], p[3], t), along(p[1], p[2], t));
    }
  const bool rotationGrip = fOptions.Contains(vxcoAllowRotating) && fOptions.Contains(vxcoRotationGrip);
  if (rotationGrip) {
    TDPoint base = cropMiddle(p[2], p[3]);
    const TDPoint top = cropMiddle(p[0], p[1]);
    if (fState == vxctisCREATING && top.Y > base.Y) base = top;
    const TRect& g = fGripRects[8];
    line(base, TDPoint{(g.Left + g.Right) / 2.0, (g.Top + g.Bottom) / 2.0});
  }
  if (!fOptions.Contains(vxcoAllowResizing) && !rotationGrip) return;
  TVXCanvas vxCanvas(canvas, true, true);
  const TVXGripStyle style = view->GetSelectionGripStyle();
  if (fOptions.Contains(vxcoAllowResizing))
    for (size_t i = 0; i < 8; ++i) VXDrawGrip(&vxCanvas, fGripRects[i], style);
  if (rotationGrip) VXDrawGrip(&vxCanvas, fGripRects[8], style);
}

}  // namespace varnexa
