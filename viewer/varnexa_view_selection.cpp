// The selection engine of TVarnexaView: shapes, outlines by points, content
// selections, finishing, moving and resizing, grips, queries and
// measurements.

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "foundation/definitions.h"
#include "foundation/measure_units.h"
#include "foundation/polygon_geometry.h"
#include "foundation/small_conversions.h"
#include "layers/layer.h"
#include "platform/rtl/rtl_math.h"
#include "viewer/varnexa_view.h"

namespace varnexa {

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;

int32_t roundInt(double v) { return static_cast<int32_t>(Round(v)); }

// Corner curves of a rounded rectangle take at most this many points each;
// the product of the two radii would otherwise size the outline.
constexpr int64_t kMaxCornerPoints = 65536;
// Points of one selection curve at most.
constexpr int32_t kMaxCurvePoints = 3600;

}  // namespace

// ---- coordinates and the image size ----------------------------------------------------

int32_t TVarnexaView::selImageWidth() {
  if (VXBitmapValid()) return fVXBitmap->Width();
  TVXLayer* layer = CurrentLayer();
  return layer ? layer->Width() : 0;
}

int32_t TVarnexaView::selImageHeight() {
  if (VXBitmapValid()) return fVXBitmap->Height();
  TVXLayer* layer = CurrentLayer();
  return layer ? layer->Height() : 0;
}

TPoint TVarnexaView::selToBitmap(int32_t x, int32_t y) {
  if (fSelectionBase != vxsbClientArea) return TPoint{x, y};
  return TPoint{XScr2Bmp(x, true), YScr2Bmp(y, true)};
}

void TVarnexaView::selRectToBitmap(int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2) {
  const TPoint a = selToBitmap(x1, y1), b = selToBitmap(x2, y2);
  x1 = a.X;
  y1 = a.Y;
  x2 = b.X;
  y2 = b.Y;
}

// The mask always has the image's size and the view's depth; a selection
// call made before the next Update sees it so too.
void TVarnexaView::fitMaskToImage() {
  TVXMask& m = *fSelectionMask;
  const int32_t W = selImageWidth(), H = selImageHeight();
  if (m.Width() == W && m.Height() == H && m.BitsPerPixel() == fSelectionMaskDepth) return;
  if (m.BitsPerPixel() == fSelectionMaskDepth && !m.IsEmpty())
    m.Resize(W, H);
  else
    m.AllocateBits(W, H, fSelectionMaskDepth);
}

void TVarnexaView::startOutline(TVXSelOp Op) {
  fitMaskToImage();
  switch (Op) {
    case vxspAdd: fVectorizedSelection->BeginNewPolygon(fSelectionIntensity); break;
    case vxspSubtract: fVectorizedSelection->BeginNewPolygon(0); break;
    default:
      fVectorizedSelection->Clear();
      fSelectionMask->Empty();
      fVectorizedSelection->BeginNewPolygon(fSelectionIntensity);
      break;
  }
}

int32_t TVarnexaView::startContentSelection(TVXSelOp Op) {
  fitMaskToImage();
  switch (Op) {
    case vxspReplace:
      fVectorizedSelection->Clear();
      fSelectionMask->Empty();
      return fSelectionIntensity;
    case vxspSubtract:
      fVectorizedSelection->Rasterize(fSelectionMask.get());
      fVectorizedSelection->Clear();
      return 0;
    default: return fSelectionIntensity;
  }
}

void TVarnexaView::finishContentSelection() {
  fSelectionMask->SyncRect();
  fSelectionMask->SyncFull();
  fSelected = !fSelectionMask->IsEmpty();
  showOutline();
  fUpdateBackBuffer = true;
  repaintSelection();
}

void TVarnexaView::addClampedPoint(int32_t x, int32_t y) {
  fVectorizedSelection->AddPt(std::clamp(x, 0, std::max(selImageWidth(), 0)),
                              std::clamp(y, 0, std::max(selImageHeight(), 0)));
}

void TVarnexaView::showOutline() {
  fVectorizedSelection->Visible = true;
  fVectorizedSelection->NeedsRedraw = true;
}

void TVarnexaView::repaintSelection() {
  if (fLockPaint == 0) Invalidate();
}

bool TVarnexaView::selectionInProgress() const noexcept {
  return fRectSelecting || fPolySelecting || fLassoSelecting || fCircSelecting;
}

// ---- shapes --------------------------------------------------------------------------

void TVarnexaView::buildRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2, TVXSelOp Op, bool KeepAspect,
                                  bool ShiftInside) {
  if (x1 == x2 || y1 == y2) return;
  WaitForImageReady();
  selRectToBitmap(x1, y1, x2, y2);
  const int32_t W = selImageWidth(), H = selImageHeight();
  fSelected = true;
  startOutline(Op);
  const double ratio = fSelectionAspectRatio;
  if (KeepAspect && ratio == -1) {
    y2 = y1 + (x2 - x1);
  } else if (ratio > 0) {
    y2 = roundInt((x2 - x1) * ratio) + y1;
    if (y2 >= H)
      x2 = roundInt((H - 1 - y1 + x1 * ratio) / ratio);
    else if (y2 < 0)
      x2 = roundInt((x1 * ratio - y1) / ratio);
  }
  if (ShiftInside) {
    const int32_t lo = std::min(x1, x2), hi = std::max(x1, x2);
    const int32_t dx = lo < 0 ? -lo : (hi > W - 1 ? W - 1 - hi : 0);
    const int32_t top = std::min(y1, y2), bottom = std::max(y1, y2);
    const int32_t dy = top < 0 ? -top : (bottom > H - 1 ? H - 1 - bottom : 0);
    x1 += dx;
    x2 += dx;
    y1 += dy;
    y2 += dy;
  }
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  x1 = std::clamp(x1, 0, std::max(W - 1, 0));
  y1 = std::clamp(y1, 0, std::max(H - 1, 0));
  x2 = std::clamp(x2, 0, std::max(W, 0));
  y2 = std::clamp(y2, 0, std::max(H, 0));
  TVXVectorizedSelection& vs = *fVectorizedSelection;
  vs.AddPt(x1, y1);
  vs.AddPt(x2, y1);
  vs.AddPt(x2, y2);
  vs.AddPt(x1, y2);
  showOutline();
  if (vs.IsRectangle()) vs.OutlineKind = 1;
  repaintSelection();
}

void TVarnexaView::Select(int32_t x1, int32_t y1, int32_t x2, int32_t y2, TVXSelOp Op) {
  if (x1 == x2 || y1 == y2) return;
  if (fIsNavigator) LockPaint();
  buildRectangle(x1, y1, x2, y2, Op, false, false);
  if (Op == vxspReplace) fSelectionMask->Empty();
  EndSelect();
  if (fSelectionOptions.Contains(vxsoMarkOuter) || fIsNavigator) fUpdateBackBuffer = true;
  if (fIsNavigator) NPUnlockPaint();
  repaintSelection();
}

void TVarnexaView::addEllipseOutline(int32_t cx, int32_t cy, int32_t rx, int32_t ry, int32_t n) {
  if (n < 1) n = std::max(static_cast<int32_t>(Trunc(std::min(rx, ry) * kTwoPi)), 50);
  for (int32_t i = 0; i < n; ++i) {
    const double a = kTwoPi * i / n;
    addClampedPoint(roundInt(std::cos(a) * rx + cx), roundInt(std::sin(a) * ry + cy));
  }
}

void TVarnexaView::SelectEllipse(int32_t CenterX, int32_t CenterY, int32_t Width, int32_t Height, TVXSelOp Op) {
  if (fSelectionBase == vxsbClientArea) {
    const TPoint c = selToBitmap(CenterX, CenterY);
    CenterX = c.X;
    CenterY = c.Y;
    Width = static_cast<int32_t>(Trunc(Width * 100.0 / fZoomX));
    Height = static_cast<int32_t>(Trunc(Height * 100.0 / fZoomY));
  }
  if (Width <= 0 || Height <= 0) return;
  fSelected = true;
  startOutline(Op);
  const int32_t n =
      std::max(static_cast<int32_t>(Trunc(std::min(Width / 2, Height / 2) * kTwoPi)) / 4, int32_t{3});
  addEllipseOutline(CenterX, CenterY, Width / 2, Height / 2, n);
  fVectorizedSelection->OutlineKind = 2;
  if (Op == vxspReplace) fSelectionMask->Empty();
  EndSelect();
  fUpdateBackBuffer = true;
  repaintSelection();
  showOutline();
}

void TVarnexaView::SelectRoundRect(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom, int32_t RoundWidth,
                                   int32_t RoundHeight, TVXSelOp Op) {
  WaitForImageReady();
  selRectToBitmap(Left, Top, Right, Bottom);
  if (fSelectionBase == vxsbClientArea) {
    RoundWidth = static_cast<int32_t>(Trunc(RoundWidth * 100.0 / fZoomX));
    RoundHeight = static_cast<int32_t>(Trunc(RoundHeight * 100.0 / fZoomY));
  }
  fSelected = true;
  startOutline(Op);
  const int32_t rw = RoundWidth, rh = RoundHeight;
  const int32_t n = static_cast<int32_t>(std::clamp<int64_t>(int64_t{rw} * rh, 1, kMaxCornerPoints));
  std::vector<TPoint> curve(static_cast<size_t>(n));
  auto addCurve = [&](TPoint p0, TPoint c1, TPoint c2, TPoint p3, bool reverse) {
    VXBezierPoints(p0, c1, c2, p3, curve.data(), n);
    if (reverse)
      for (auto it = curve.rbegin(); it != curve.rend(); ++it) addClampedPoint(it->X, it->Y);
    else
      for (const TPoint& p : curve) addClampedPoint(p.X, p.Y);
  };
  const int32_t L = Left, T = Top, R = Right, B = Bottom;
  addCurve({L, T + rh}, {L, T}, {L + rw, T}, {L + rw, T}, false);
  addCurve({R, T + rh}, {R, T}, {R - rw, T}, {R - rw, T}, true);
  addCurve({R, B - rh}, {R, B}, {R - rw, B}, {R - rw, B}, false);
  addCurve({L, B - rh}, {L, B}, {L + rw, B}, {L + rw, B}, true);
  if (Op == vxspReplace) fSelectionMask->Empty();
  EndSelect();
  repaintSelection();
  showOutline();
}

// ---- outlines by points -----------------------------------------------------------------

void TVarnexaView::AddSelPoint(int32_t x, int32_t y) {
  fitMaskToImage();
  if (fVectorizedSelection->IsEmpty()) fVectorizedSelection->BeginNewPolygon(fSelectionIntensity);
  const TPoint p = selToBitmap(x, y);
  addClampedPoint(p.X, p.Y);
  fSelected = true;
  showOutline();
  fUpdateBackBuffer = true;
  repaintSelection();
}

void TVarnexaView::AddSelBreak() { fVectorizedSelection->BeginNewPolygon(fSelectionIntensity); }

void TVarnexaView::DelLastSelPoint() {
  if (fVectorizedSelection->IsEmpty()) return;
  fVectorizedSelection->RemoveLastPoint();
  fUpdateBackBuffer = true;
  repaintSelection();
}

void TVarnexaView::AddSelCurve(int32_t EndX, int32_t EndY, double RadiusMult, int32_t PtCount) {
  TVXVectorizedSelection& vs = *fVectorizedSelection;
  if (vs.IsEmpty() || vs.IsBreak(vs.Count() - 1)) return;
  const TPoint p1 = vs.Point(vs.Count() - 1);
  const TPoint p2 = selToBitmap(EndX, EndY);
  double start = 0, sweep = 0, radius = 0;
  VXCurvedLineArcInt(p1, p2, start, RadiusMult, sweep, radius);
  if (!(radius >= 1)) throw EVXException("Cannot generate selection curve");
  // The arc's centre lies opposite the start angle from the first point.
  const double r0 = start * std::numbers::pi / 180;
  const TPoint centre{roundInt(p1.X - radius * std::cos(r0)), roundInt(p1.Y + radius * std::sin(r0))};
  const int32_t count = std::clamp(PtCount, 1, kMaxCurvePoints);
  LockPaint();
  for (int32_t i = 1; i <= count; ++i) {
    const TPoint p = VXPointOnEllipseAtAngle(centre, radius, radius, start + sweep * i / count);
    addClampedPoint(p.X, p.Y);
  }
  NPUnlockPaint();
  fSelected = true;
  showOutline();
  repaintSelection();
}

TPoint TVarnexaView::GetPolySel(int32_t idx) const noexcept {
  if (idx < 0 || idx >= fVectorizedSelection->Count()) return TPoint{0, 0};
  return fVectorizedSelection->Point(idx);
}

const TPoint* TVarnexaView::PolySelection(int32_t& Count) {
  Count = fVectorizedSelection->Count();
  return fVectorizedSelection->Points();
}

void TVarnexaView::EndSelect() {
  if (!fIsNavigator) {
    fitMaskToImage();
    fVectorizedSelection->Rasterize(fSelectionMask.get());
    // Subtracted polygons leave the box as it was; it is taken again.
    fSelectionMask->SyncRect();
    fSelectionMask->SyncFull();
    if (fSelectionMask->IsEmpty()) {
      fSelected = false;
      fVectorizedSelection->Clear();
    }
  }
  // The mask's own outline waits until the selection stayed still a few
  // timer ticks; meanwhile the vector outline shows.
  fSelStable = fDelayDisplaySelection ? fDelayAniSelTicks : 0;
  fUpdateBackBuffer = true;
}

void TVarnexaView::EndPolySelectByDoubleClick(bool AddToSelection) {
  DelLastSelPoint();
  const bool adding = AddToSelection || (fEnableShiftKey && fShiftKeyLock.Contains(vxssShift_AddToSel));
  if (!adding) fSelectionMask->Empty();
  EndSelect();
  fUpdateReason = vxurSelectionChanged;
  Update();
  fPolySelecting = false;
}

// ---- by content --------------------------------------------------------------------------

void TVarnexaView::SelectColors(TRGB StartColor, TRGB EndColor, TVXSelOp Op) {
  if (!VXBitmapValid()) return;
  const int32_t value = startContentSelection(Op);
  TVXBitmap* bmp = fVXBitmap;
  const int32_t w = bmp->Width(), h = bmp->Height();
  auto inside = [&](const TRGB& c) {
    return c.r >= StartColor.r && c.r <= EndColor.r && c.g >= StartColor.g && c.g <= EndColor.g &&
           c.b >= StartColor.b && c.b <= EndColor.b;
  };
  const bool direct = bmp->GetPixelFormat() == vx24RGB;
  for (int32_t y = 0; y < h; ++y) {
    const TRGB* row = direct ? static_cast<const TRGB*>(bmp->GetScanLine(y)) : nullptr;
    for (int32_t x = 0; x < w; ++x)
      if (inside(direct ? row[x] : bmp->GetPixels(x, y))) fSelectionMask->SetPixel(x, y, value);
  }
  finishContentSelection();
}

void TVarnexaView::SelectColors(TRGB Color, TVXSelOp Op) {
  if (!VXBitmapValid()) return;
  if (Op == vxspReplace) startContentSelection(Op);
  fitMaskToImage();
  const int32_t w = fVXBitmap->Width(), h = fVXBitmap->Height();
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const TRGB c = fVXBitmap->GetPixels(x, y);
      if (c.r == Color.r && c.g == Color.g && c.b == Color.b) fSelectionMask->SetPixel(x, y, fSelectionIntensity);
    }
  finishContentSelection();
}

void TVarnexaView::SelectColors(int32_t ColorIndex, TVXSelOp Op) {
  if (!VXBitmapValid() || fVXBitmap->GetPixelFormat() != vx8p) return;
  if (Op == vxspReplace) startContentSelection(Op);
  fitMaskToImage();
  const int32_t w = fVXBitmap->Width(), h = fVXBitmap->Height();
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      if (fVXBitmap->GetPixels_vx8(x, y) == ColorIndex) fSelectionMask->SetPixel(x, y, fSelectionIntensity);
  finishContentSelection();
}

void TVarnexaView::SelectNonAlpha(TVXSelOp Op) {
  if (!fEnableAlphaChannel || !VXBitmapValid()) return;
  if (Op == vxspReplace) startContentSelection(Op);
  fitMaskToImage();
  const int32_t w = fVXBitmap->Width(), h = fVXBitmap->Height();
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) fSelectionMask->SetPixel(x, y, fVXBitmap->GetAlpha(x, y));
  finishContentSelection();
}

void TVarnexaView::SelectCustom() {
  fSelectionMask->SyncRect();
  fSelected = !fSelectionMask->IsEmpty();
  showOutline();
  fUpdateBackBuffer = true;
  repaintSelection();
}

// ---- editing ------------------------------------------------------------------------------

void TVarnexaView::Deselect() {
  if (!fSelectionMask) return;  // the view is going away
  if (fSelected) {
    fSelected = false;
    fVectorizedSelection->Visible = false;
  }
  fVectorizedSelection->Clear();
  fSelectionMask->Empty();
  fPolySelecting = fLassoSelecting = fRectSelecting = fCircSelecting = fSelectResizing = false;
  fRectMoving = false;
  fSelectMoving = -1;
  fUpdateBackBuffer = true;
  repaintSelection();
  RestoreCursor();
  fUpdateReason = vxurSelectionChanged;
  Update();
}

void TVarnexaView::MoveSelection(int32_t MoveX, int32_t MoveY, bool Sizing) {
  TVXVectorizedSelection& vs = *fVectorizedSelection;
  const bool cut = fSelectionOptions.Contains(vxsoCutBorders);
  if (Sizing) {
    if (vs.IsEmpty()) return;
    fSelectionMask->Empty();
    const int32_t bx = vs.X2() + MoveX, by = vs.Y2() + MoveY;
    const TVXSelectionBase base = fSelectionBase;
    fSelectionBase = vxsbBitmap;
    // The bottom-right grip adds its inclusive pixel itself.
    (void)ResizeSelectionByGrip(vxBottomRight, bx - 1, by - 1, false);
    fSelectionBase = base;
    EndSelect();
    return;
  }
  fRectMoving = vs.IsRectangle();
  if (fRectMoving)
    fSelectionMask->Empty();
  else {
    int32_t ox = MoveX, oy = MoveY;
    fSelectionMask->TranslateBitmap(ox, oy, cut);
  }
  if (MoveX != 0 || MoveY != 0) {
    vs.Move(MoveX, MoveY, selImageWidth(), selImageHeight(), cut);
    repaintSelection();
  }
  EndSelect();
  fRectMoving = false;
}

TVXGrip TVarnexaView::ResizeSelectionByGrip(TVXGrip Grip, int32_t x, int32_t y, bool KeepAspect) {
  TVXVectorizedSelection& vs = *fVectorizedSelection;
  if (vs.IsEmpty()) return Grip;
  TPoint p = selToBitmap(x, y);
  const bool movesRight = Grip == vxRightSide || Grip == vxBottomRight || Grip == vxTopRight;
  const bool movesBottom = Grip == vxBottomSide || Grip == vxBottomRight || Grip == vxBottomLeft;
  const bool movesLeft = Grip == vxLeftSide || Grip == vxTopLeft || Grip == vxBottomLeft;
  const bool movesTop = Grip == vxTopSide || Grip == vxTopLeft || Grip == vxTopRight;
  if (movesRight) ++p.X;
  if (movesBottom) ++p.Y;
  const int32_t ox1 = vs.X1(), oy1 = vs.Y1(), ox2 = vs.X2(), oy2 = vs.Y2();
  double ratio = 0;
  if (KeepAspect) {
    if (fSelectionAspectRatio > 0)
      ratio = fSelectionAspectRatio;
    else if (oy2 == oy1)
      return Grip;
    else
      ratio = double(oy2 - oy1) / std::max(ox2 - ox1, 1);
  }
  int32_t x1 = ox1, y1 = oy1, x2 = ox2, y2 = oy2;
  bool flipX = false, flipY = false;
  // One moving edge per axis: it stops one pixel short of the opposite
  // edge, and past it the two change roles.
  auto moveEdge = [](int32_t& moving, int32_t fixed, int32_t target, bool low, bool& flipped) {
    if (target == fixed)
      moving = low ? fixed - 1 : fixed + 1;
    else {
      moving = target;
      flipped = low ? target > fixed : target < fixed;
    }
  };
  if (movesLeft) moveEdge(x1, x2, p.X, true, flipX);
  if (movesRight) moveEdge(x2, x1, p.X, false, flipX);
  if (movesTop) moveEdge(y1, y2, p.Y, true, flipY);
  if (movesBottom) moveEdge(y2, y1, p.Y, false, flipY);
  if (fSelectionAspectRatio == -1 && fSelectionAbsWidth >= 1 && fSelectionAbsHeight >= 1) {
    if (std::abs(x2 - x1) < fSelectionAbsWidth) {
      if (movesLeft) x1 = x2 - fSelectionAbsWidth;
      if (movesRight) x2 = x1 + fSelectionAbsWidth;
    }
    if (std::abs(y2 - y1) < fSelectionAbsHeight) {
      if (movesTop) y1 = y2 - fSelectionAbsHeight;
      if (movesBottom) y2 = y1 + fSelectionAbsHeight;
    }
  }
  static constexpr TVXGrip flippedX[] = {vxNone,      vxTopRight,  vxTopLeft,  vxBottomLeft, vxBottomRight,
                                         vxRightSide, vxLeftSide,  vxTopSide,  vxBottomSide, vxRotationCenter,
                                         vxRotate};
  static constexpr TVXGrip flippedY[] = {vxNone,     vxBottomLeft, vxBottomRight, vxTopRight, vxTopLeft,
                                         vxLeftSide, vxRightSide,  vxBottomSide,  vxTopSide,  vxRotationCenter,
                                         vxRotate};
  if (flipX) Grip = flippedX[Grip];
  if (flipY) Grip = flippedY[Grip];
  if (KeepAspect && ratio > 0) {
    // Anchored at the edge that stays: the other axis follows the ratio.
    if (movesTop || movesBottom) {
      if (!movesLeft && !movesRight) x2 = x1 + roundInt(std::abs(y2 - y1) / ratio);
    }
    if (movesLeft || movesRight) {
      const int32_t hgt = roundInt(std::abs(x2 - x1) * ratio);
      if (movesTop)
        y1 = y2 - hgt;
      else
        y2 = y1 + hgt;
    }
  }
  const int32_t W = selImageWidth(), H = selImageHeight();
  x1 = std::clamp(x1, 0, W);
  x2 = std::clamp(x2, 0, W);
  y1 = std::clamp(y1, 0, H);
  y2 = std::clamp(y2, 0, H);
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  const int32_t kind = vs.OutlineKind;
  const int32_t intensity = vs.Intensities().empty() ? fSelectionIntensity : vs.Intensities().front();
  if (vs.IsRectangle() || kind == 2) {
    vs.Clear();
    vs.BeginNewPolygon(intensity);
    if (kind == 2) {
      addEllipseOutline((x1 + x2) / 2, (y1 + y2) / 2, (x2 - x1) / 2, (y2 - y1) / 2, 0);
      vs.OutlineKind = 2;
    } else {
      vs.AddPt(x1, y1);
      vs.AddPt(x2, y1);
      vs.AddPt(x2, y2);
      vs.AddPt(x1, y2);
      vs.OutlineKind = 1;
    }
  } else {
    const double sx = ox2 > ox1 ? double(x2 - x1) / (ox2 - ox1) : 1.0;
    const double sy = oy2 > oy1 ? double(y2 - y1) / (oy2 - oy1) : 1.0;
    for (int32_t i = 0; i < vs.Count(); ++i) {
      if (vs.IsBreak(i)) continue;
      const TPoint q = vs.Point(i);
      vs.SetPoint(i, TPoint{std::clamp(x1 + roundInt((q.X - ox1) * sx), 0, W),
                            std::clamp(y1 + roundInt((q.Y - oy1) * sy), 0, H)});
    }
    vs.SetBox(x1, y1, x2, y2);
  }
  showOutline();
  repaintSelection();
  return Grip;
}

// ---- grips and hit tests ----------------------------------------------------------------

TRect TVarnexaView::selectionClientBox() {
  const TVXVectorizedSelection& vs = *fVectorizedSelection;
  return TRect{XBmp2Scr(vs.X1(), true), YBmp2Scr(vs.Y1(), true), XBmp2Scr(vs.X2(), true),
               YBmp2Scr(vs.Y2(), true)};
}

bool TVarnexaView::gripsExist() {
  const TVXVectorizedSelection& vs = *fVectorizedSelection;
  if (!vs.Visible || !vs.Sizeable || vs.IsEmpty() || selectionInProgress()) return false;
  if (fMouseInteractGeneral.Contains(miSelectMagicWand) || fMouseInteractGeneral.Contains(miSelectChromaKey))
    return false;
  if (vs.IsRectangle()) return true;
  if (vs.OutlineKind == 2) return fSelectionOptions.Contains(vxsoCircleSizeable);
  return fSelectionOptions.Contains(vxsoPolygonSizeable);
}

TVXGrip TVarnexaView::GetGripAt(int32_t x, int32_t y) {
  if (!gripsExist()) return vxNone;
  const TRect r = selectionClientBox();
  const int32_t g = fGripStyle.Size;
  if (fVectorizedSelection->IsRectangle()) {
    const TPoint corners[4] = {{r.Left, r.Top}, {r.Right, r.Top}, {r.Right, r.Bottom}, {r.Left, r.Bottom}};
    for (int32_t i = 0; i < 4; ++i)
      if (std::abs(x - corners[i].X) <= g && std::abs(y - corners[i].Y) <= g) return static_cast<TVXGrip>(i + 1);
  }
  const bool withinY = y >= r.Top && y <= r.Bottom, withinX = x >= r.Left && x <= r.Right;
  if (withinY && std::abs(x - r.Left) < 3) return vxLeftSide;
  if (withinY && std::abs(x - r.Right) < 3) return vxRightSide;
  if (withinX && std::abs(y - r.Top) < 3) return vxTopSide;
  if (withinX && std::abs(y - r.Bottom) < 3) return vxBottomSide;
  return vxNone;
}

TVXGrip TVarnexaView::SelectionGripHit(int32_t x, int32_t y, TShiftState Shift) {
  if (Shift.Contains(ssShift) || fShiftKeyLock.Contains(vxssShift_AddToSel)) return vxNone;
  return GetGripAt(x, y);
}

int32_t TVarnexaView::SelectionMoveHit(int32_t x, int32_t y, TShiftState Shift) {
  if (Shift.Contains(ssShift) || Shift.Contains(ssCtrl) || fShiftKeyLock.Contains(vxssShift_AddToSel) ||
      fShiftKeyLock.Contains(vxssCtrl_SubFromSel) || fSelectionMask->IsEmpty() || fRectSelecting ||
      fPolySelecting || fCircSelecting)
    return -1;
  const TPoint p{XScr2Bmp(x, true), YScr2Bmp(y, true)};
  return fSelectionMask->IsPointInside(p.X, p.Y) && fSelectionOptions.Contains(vxsoMoveable) ? 0 : -1;
}

// ---- queries ------------------------------------------------------------------------------

int32_t TVarnexaView::selBoxSide(int32_t Side) {
  const bool outline = (selectionInProgress() || fSelectResizing || fRectMoving) && !fVectorizedSelection->IsEmpty();
  const TVXVectorizedSelection& vs = *fVectorizedSelection;
  const TVXMask& m = *fSelectionMask;
  if (!outline && m.IsEmpty()) return 0;
  const int32_t v[4] = {outline ? vs.X1() : m.X1(), outline ? vs.Y1() : m.Y1(), outline ? vs.X2() : m.X2(),
                        outline ? vs.Y2() : m.Y2()};
  return v[Side];
}

int32_t TVarnexaView::SelX1() { return selBoxSide(0); }
int32_t TVarnexaView::SelY1() { return selBoxSide(1); }
int32_t TVarnexaView::SelX2() { return selBoxSide(2); }
int32_t TVarnexaView::SelY2() { return selBoxSide(3); }

TVXRectangle TVarnexaView::SelectedRect() {
  if (fSelected) {
    const int32_t x1 = SelX1(), y1 = SelY1();
    return TVXRectangle{x1, y1, SelX2() - x1 + 1, SelY2() - y1 + 1};
  }
  if (VXBitmapValid()) return TVXRectangle{0, 0, fVXBitmap->Width(), fVXBitmap->Height()};
  return TVXRectangle{};
}

TPoint TVarnexaView::CalcSelectionCentroid() {
  const TVXVectorizedSelection& vs = *fVectorizedSelection;
  TVXMask& m = *fSelectionMask;
  if (vs.Count() < 3 && !m.IsEmpty() && m.BitsPerPixel() == 1) {
    int64_t sx = 0, sy = 0, n = 0;
    for (int32_t y = m.Y1(); y <= m.Y2(); ++y)
      for (int32_t x = m.X1(); x <= m.X2(); ++x)
        if (m.GetPixel(x, y) != 0) {
          sx += x;
          sy += y;
          ++n;
        }
    if (n == 0) return TPoint{0, 0};
    return TPoint{roundInt(double(sx) / n), roundInt(double(sy) / n)};
  }
  int32_t count = 0;
  while (count < vs.Count() && !vs.IsBreak(count)) ++count;
  double a = 0, cx = 0, cy = 0;
  for (int32_t j = 0; j < count; ++j) {
    const TPoint p = vs.Point(j), q = vs.Point(j == 0 ? count - 1 : j - 1);
    const double cross = double(p.X) * q.Y - double(q.X) * p.Y;
    a += cross;
    cx += (double(p.X) + q.X) * cross;
    cy += (double(p.Y) + q.Y) * cross;
  }
  if (a == 0) return TPoint{0, 0};
  return TPoint{roundInt(cx / (3 * a)), roundInt(cy / (3 * a))};
}

double TVarnexaView::CalcSelectionLen(TVXUnits Units) {
  double sx = 1, sy = 1;
  VXGetUnitsScale(Units, sx, sy, DpiX(), DpiY());
  const TVXVectorizedSelection& vs = *fVectorizedSelection;
  auto seg = [&](TPoint a, TPoint b) { return std::hypot(std::abs(b.X - a.X) * sx, std::abs(b.Y - a.Y) * sy); };
  double len = 0;
  int32_t polyStart = 0;
  for (int32_t i = 1; i < vs.Count(); ++i) {
    if (vs.IsBreak(i)) continue;
    if (vs.IsBreak(i - 1)) {
      polyStart = i;
      continue;
    }
    len += seg(vs.Point(i - 1), vs.Point(i));
  }
  int32_t last = vs.Count() - 1;
  while (last >= 0 && vs.IsBreak(last)) --last;
  if (!fPolySelecting && vs.Count() > 2 && last > polyStart) len += seg(vs.Point(last), vs.Point(polyStart));
  return len;
}

double TVarnexaView::CalcSelectionArea(TVXUnits Units) {
  double sx = 1, sy = 1;
  VXGetUnitsScale(Units, sx, sy, DpiX(), DpiY());
  TVXMask& m = *fSelectionMask;
  if (m.IsEmpty()) return 0;
  int64_t n = 0;
  for (int32_t y = std::max(m.Y1(), 0); y <= std::min(m.Y2(), m.Height() - 1); ++y)
    for (int32_t x = std::max(m.X1(), 0); x <= std::min(m.X2(), m.Width() - 1); ++x)
      if (m.GetPixel(x, y) != 0) ++n;
  return double(n) * sx * sy;
}

// ---- settings -----------------------------------------------------------------------------

void TVarnexaView::SetSelectionOptions(TVXSelectionOptions Value) {
  fSelectionOptions = Value;
  fVectorizedSelection->Animated = Value.Contains(vxsoAnimated);
  fVectorizedSelection->Sizeable = Value.Contains(vxsoSizeable);
  fVectorizedSelection->ShowCenter = Value.Contains(vxsoShowCenter);
  fUpdateReason = vxurSelectionChanged;
  Update();
}

void TVarnexaView::SetVisibleSelection(bool Value) {
  fVisibleSelection = Value;
  repaintSelection();
  fUpdateReason = vxurSelectionChanged;
  Update();
}

void TVarnexaView::SetSelColor1(TColor Value) noexcept {
  fSelColor1 = Value;
  fVectorizedSelection->Color1 = Value;
}

void TVarnexaView::SetSelColor2(TColor Value) noexcept {
  fSelColor2 = Value;
  fVectorizedSelection->Color2 = Value;
}

void TVarnexaView::SetForceALTkey(bool Value) noexcept {
  if (Value)
    fShiftKeyLock.Include(vxssAlt_MaintainAR);
  else
    fShiftKeyLock.Exclude(vxssAlt_MaintainAR);
}

}  // namespace varnexa
