// The selection engine of TVarnexaView: shapes, outlines by points, content
// selections, finishing, moving and resizing, grips, queries and
// measurements.

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "bitmap/mask.h"
#include "foundation/colour_spaces.h"
#include "foundation/definitions.h"
#include "foundation/measure_units.h"
#include "foundation/polygon_geometry.h"
#include "foundation/small_conversions.h"
#include "foundation/word_ids.h"
#include "foundation/word_lookup.h"
#include "layers/layer.h"
#include "platform/rtl/rtl_math.h"
#include "processing/chroma_key.h"
#include "processing/region_growing.h"
#include "procfront/proc_component.h"
#include "viewer/varnexa_view.h"
#include "viewer/varnexa_view_p.h"

namespace varnexa {

namespace {

// Turns user input and image content into a selection held in two forms: a vector outline and a
// pixel mask with the image's size. Shape and point calls write the outline, and EndSelect
// rasterizes it into the mask. Colour, alpha and chroma-key calls write mask pixels directly and
// close with finishContentSelection. Outline points are stored in bitmap coordinates, so
// client-area input is converted first. Queries read the mask, or the outline while a drag is
// running. A caller that changes one form by hand must bring the other up to date itself, through
// EndSelect or SelectCustom.
constexpr double kTwoPi = 2 * std::numbers::pi;

int32_t roundInt(double v) { return static_cast<int32_t>(Round(v)); }

// Corner curves of a rounded rectangle take at most this many points each;
// the product of the two radii would otherwise size the outline.
constexpr int64_t kMaxCornerPoints = 65536;
// Points of one selection curve at most.
constexpr int32_t kMaxCurvePoints = 3600;
// The operation code of the processing step a chroma-key selection records:
// that of the chroma-key removal, whose caption it shows.
constexpr int32_t kOpSelectChromaKey = 78;

}  // namespace

// ---- coordinates and the image size ----------------------------------------------------

int32_t TVarnexaView::Impl::selImageWidth() {
  // The bitmap decides when it is valid, the current layer is the fallback, and 0 means there is
  // no image. Callers that clamp against the size must therefore cope with 0.
  if (owner->VXBitmapValid()) return image.bitmap->Width();
  TVXLayer* layer = owner->CurrentLayer();
  return layer ? layer->Width() : 0;
}

int32_t TVarnexaView::Impl::selImageHeight() {
  if (owner->VXBitmapValid()) return image.bitmap->Height();
  TVXLayer* layer = owner->CurrentLayer();
  return layer ? layer->Height() : 0;
}

// Converts only when the selection base is the client area; otherwise the input already is in
// bitmap coordinates and passes unchanged. Nothing is clamped here, so the result may lie outside
// the image.
TPoint TVarnexaView::Impl::selToBitmap(int32_t x, int32_t y) {
  if (sel.base != vxsbClientArea) return TPoint{x, y};
  return TPoint{owner->XScr2Bmp(x, true), owner->YScr2Bmp(y, true)};
}

void TVarnexaView::Impl::selRectToBitmap(int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2) {
  const TPoint a = selToBitmap(x1, y1), b = selToBitmap(x2, y2);
  x1 = a.X;
  y1 = a.Y;
  x2 = b.X;
  y2 = b.Y;
}

// The mask always has the image's size and the view's depth; a selection
// call made before the next Update sees it so too.
void TVarnexaView::Impl::fitMaskToImage() {
  TVXMask& m = *sel.mask;
  const int32_t W = selImageWidth(), H = selImageHeight();
  // Many calls come through here, so a mask that already fits is left untouched together with its
  // contents.
  if (m.Width() == W && m.Height() == H && m.BitsPerPixel() == sel.maskDepth) return;
  // A filled mask of the right depth is resized; an empty one, or one of another depth, gets new
  // bits.
  if (m.BitsPerPixel() == sel.maskDepth && !m.IsEmpty())
    m.Resize(W, H);
  else
    m.AllocateBits(W, H, sel.maskDepth);
}

// Opens the polygon that the next points go into. Subtract gives it intensity 0, so rasterizing it
// writes zeros over the mask, while Add and Replace use the current intensity. Replace also drops
// the old outline and mask first. Callers add their points afterwards and finish with EndSelect.
void TVarnexaView::Impl::startOutline(TVXSelOp Op) {
  fitMaskToImage();
  switch (Op) {
    case vxspAdd: sel.vectorized->BeginNewPolygon(sel.intensity); break;
    case vxspSubtract: sel.vectorized->BeginNewPolygon(0); break;
    default:
      sel.vectorized->Clear();
      sel.mask->Empty();
      sel.vectorized->BeginNewPolygon(sel.intensity);
      break;
  }
}

// Prepares the mask for direct pixel writes and returns the value to write: the current intensity,
// or 0 for Subtract.
int32_t TVarnexaView::Impl::startContentSelection(TVXSelOp Op) {
  fitMaskToImage();
  switch (Op) {
    case vxspReplace:
      sel.vectorized->Clear();
      sel.mask->Empty();
      return sel.intensity;
    case vxspSubtract:
      // The outline is burnt into the mask before it is cleared. If it stayed, a later EndSelect
      // would rasterize it again and bring back the pixels subtracted now.
      sel.vectorized->Rasterize(sel.mask.get());
      sel.vectorized->Clear();
      return 0;
    default: return sel.intensity;
  }
}

// Closes a selection written straight into the mask. The box is taken anew before emptiness is
// asked, so a search without a match leaves nothing selected. Unlike EndSelect it doesn't
// rasterize the outline.
void TVarnexaView::Impl::finishContentSelection() {
  sel.mask->SyncRect();
  sel.mask->SyncFull();
  sel.selected = !sel.mask->IsEmpty();
  showOutline();
  paint.updateBackBuffer = true;
  repaintSelection();
}

// Outline points mark edges between pixels, so the full width and height are allowed: in an image
// 100 wide, x = 100 is the right border. The max with 0 keeps the range valid for std::clamp.
void TVarnexaView::Impl::addClampedPoint(int32_t x, int32_t y) {
  sel.vectorized->AddPt(std::clamp(x, 0, std::max(selImageWidth(), 0)),
                        std::clamp(y, 0, std::max(selImageHeight(), 0)));
}

// Sets flags and leaves the repaint to the caller, usually through repaintSelection.
void TVarnexaView::Impl::showOutline() {
  sel.vectorized->Visible = true;
  sel.vectorized->NeedsRedraw = true;
}

// While painting is locked nothing is invalidated, so a method that locks has to ask for a repaint
// again after unlocking.
void TVarnexaView::Impl::repaintSelection() {
  if (paint.lockPaint == 0) owner->Invalidate();
}

// True while a shape is being drawn. During that time gripsExist offers no grips and selBoxSide
// reads the outline, because the mask doesn't have the new shape yet.
bool TVarnexaView::Impl::selectionInProgress() const noexcept {
  return sel.rectSelecting || sel.polySelecting || sel.lassoSelecting || sel.circSelecting;
}

// ---- shapes --------------------------------------------------------------------------

void TVarnexaView::Impl::buildRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2, TVXSelOp Op, bool KeepAspect,
                                        bool ShiftInside) {
  // A box without width or height returns before any state changes, so a plain click leaves the
  // existing selection alone.
  if (x1 == x2 || y1 == y2) return;
  owner->WaitForImageReady();
  // Everything below works in bitmap pixels, so the conversion must come before the ratio, the
  // shift and the clamps.
  selRectToBitmap(x1, y1, x2, y2);
  const int32_t W = selImageWidth(), H = selImageHeight();
  sel.selected = true;
  startOutline(Op);
  const double ratio = sel.aspectRatio;
  // A ratio of -1 with KeepAspect makes a square. The signed width is used, so from (10, 20) to x
  // = 50 gives y2 = 60, and a drag to the left turns the box upwards.
  if (KeepAspect && ratio == -1) {
    y2 = y1 + (x2 - x1);
  } else if (ratio > 0) {
    // A positive ratio is height divided by width and applies even without KeepAspect. With ratio
    // 0.5, x 10 to 110 and y1 = 20, y2 becomes 70.
    y2 = roundInt((x2 - x1) * ratio) + y1;
    // When that height leaves the image, x2 is solved back from the border row instead. With H =
    // 60 the example gives (59 - 20 + 5) / 0.5 = 88. The clamps below then deal with y2.
    if (y2 >= H)
      x2 = roundInt((H - 1 - y1 + x1 * ratio) / ratio);
    else if (y2 < 0)
      x2 = roundInt((x1 * ratio - y1) / ratio);
  }
  // Moves the box as a whole, so its size is kept. With W = 100, a box from 90 to 110 gets dx = 99
  // - 110 = -11 and lands on 79 to 99. A box larger than the image is cut by the clamps below.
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
  // The corners may arrive in any order; the clamps below differ for the low and the high side, so
  // sorting has to come first.
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  // The low corner names a pixel and stops at W - 1, while the high corner is an exclusive edge
  // and may reach W. The max with 0 keeps std::clamp valid for an image of size 0.
  x1 = std::clamp(x1, 0, std::max(W - 1, 0));
  y1 = std::clamp(y1, 0, std::max(H - 1, 0));
  x2 = std::clamp(x2, 0, std::max(W, 0));
  y2 = std::clamp(y2, 0, std::max(H, 0));
  TVXVectorizedSelection& vs = *sel.vectorized;
  vs.AddPt(x1, y1);
  vs.AddPt(x2, y1);
  vs.AddPt(x2, y2);
  vs.AddPt(x1, y2);
  showOutline();
  // With Add the outline may hold other polygons too, so the kind is set only if the outline as a
  // whole still counts as a rectangle.
  if (vs.IsRectangle()) vs.OutlineKind = 1;
  repaintSelection();
}

// The complete sequence for a rectangle: build the outline, then rasterize it through EndSelect.
// Empty boxes are refused here too, before the lock, so that LockPaint and NPUnlockPaint stay
// paired.
void TVarnexaView::Select(int32_t x1, int32_t y1, int32_t x2, int32_t y2, TVXSelOp Op) {
  if (x1 == x2 || y1 == y2) return;
  // In a navigator the repaint inside buildRectangle is held back; the last line repaints once
  // after the unlock.
  if (fImpl->links.isNavigator) LockPaint();
  fImpl->buildRectangle(x1, y1, x2, y2, Op, false, false);
  if (Op == vxspReplace) fImpl->sel.mask->Empty();
  EndSelect();
  if (fImpl->sel.options.Contains(vxsoMarkOuter) || fImpl->links.isNavigator) fImpl->paint.updateBackBuffer = true;
  if (fImpl->links.isNavigator) NPUnlockPaint();
  fImpl->repaintSelection();
}

// Walks the ellipse once and adds n points, each clamped, so a part beyond the image is flattened
// along the border. The loop stops before a full turn, because the last point would repeat the
// first.
void TVarnexaView::Impl::addEllipseOutline(int32_t cx, int32_t cy, int32_t rx, int32_t ry, int32_t n) {
  // Without a count, the circumference of the smaller radius decides, with at least 50 points:
  // radius 100 gives 628, radius 5 would give 31 and is raised to 50.
  if (n < 1) n = std::max(static_cast<int32_t>(Trunc(std::min(rx, ry) * kTwoPi)), 50);
  for (int32_t i = 0; i < n; ++i) {
    const double a = kTwoPi * i / n;
    addClampedPoint(roundInt(std::cos(a) * rx + cx), roundInt(std::sin(a) * ry + cy));
  }
}

void TVarnexaView::SelectEllipse(int32_t CenterX, int32_t CenterY, int32_t Width, int32_t Height, TVXSelOp Op) {
  auto& sel = fImpl->sel;
  if (sel.base == vxsbClientArea) {
    // The centre is a position and goes through selToBitmap; the sizes are lengths and are only
    // scaled by the zoom percentage. At 200 percent, a width of 80 becomes 40.
    const TPoint c = fImpl->selToBitmap(CenterX, CenterY);
    CenterX = c.X;
    CenterY = c.Y;
    Width = static_cast<int32_t>(Trunc(Width * 100.0 / fImpl->zoom.x));
    Height = static_cast<int32_t>(Trunc(Height * 100.0 / fImpl->zoom.y));
  }
  // Tested after the scaling, since a small size can truncate to nothing: width 1 at 400 percent
  // becomes 0. The return leaves the old selection as it was.
  if (Width <= 0 || Height <= 0) return;
  sel.selected = true;
  fImpl->startOutline(Op);
  // A quarter of the smaller radius' circumference is enough points, with at least three. For 200
  // by 100 the radius is 50, which gives 314 / 4 = 78. Being positive, n switches off the
  // automatic count of addEllipseOutline.
  const int32_t n =
      std::max(static_cast<int32_t>(Trunc(std::min(Width / 2, Height / 2) * kTwoPi)) / 4, int32_t{3});
  fImpl->addEllipseOutline(CenterX, CenterY, Width / 2, Height / 2, n);
  // Kind 2 marks an ellipse: ResizeSelectionByGrip then recomputes the curve from the box instead
  // of scaling points, and gripsExist asks for vxsoCircleSizeable.
  sel.vectorized->OutlineKind = 2;
  if (Op == vxspReplace) sel.mask->Empty();
  EndSelect();
  fImpl->paint.updateBackBuffer = true;
  fImpl->repaintSelection();
  fImpl->showOutline();
}

void TVarnexaView::SelectRoundRect(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom, int32_t RoundWidth,
                                   int32_t RoundHeight, TVXSelOp Op) {
  WaitForImageReady();
  fImpl->selRectToBitmap(Left, Top, Right, Bottom);
  // The radii are lengths like the sizes in SelectEllipse, so they are scaled by the zoom and not
  // shifted by a position.
  if (fImpl->sel.base == vxsbClientArea) {
    RoundWidth = static_cast<int32_t>(Trunc(RoundWidth * 100.0 / fImpl->zoom.x));
    RoundHeight = static_cast<int32_t>(Trunc(RoundHeight * 100.0 / fImpl->zoom.y));
  }
  fImpl->sel.selected = true;
  fImpl->startOutline(Op);
  const int32_t rw = RoundWidth, rh = RoundHeight;
  // The product is formed in 64 bits so that large radii can't overflow. Radii 20 and 10 give 200
  // points per corner, 300 and 300 are cut to 65536, and a zero radius still gives one point.
  const int32_t n = static_cast<int32_t>(std::clamp<int64_t>(int64_t{rw} * rh, 1, kMaxCornerPoints));
  std::vector<TPoint> curve(static_cast<size_t>(n));
  // Computes one corner into the shared buffer and adds it in either direction. Two of the corners
  // are described from the side towards the top or bottom edge, against the walking direction, and
  // are therefore added backwards.
  auto addCurve = [&](TPoint p0, TPoint c1, TPoint c2, TPoint p3, bool reverse) {
    VXBezierPoints(p0, c1, c2, p3, curve.data(), n);
    if (reverse)
      for (auto it = curve.rbegin(); it != curve.rend(); ++it) fImpl->addClampedPoint(it->X, it->Y);
    else
      for (const TPoint& p : curve) fImpl->addClampedPoint(p.X, p.Y);
  };
  const int32_t L = Left, T = Top, R = Right, B = Bottom;
  // The corners follow each other as top left, top right, bottom right, bottom left, so the
  // outline runs round once. The straight sides come from joining the end of one corner to the
  // start of the next; another order would make the outline cross itself.
  addCurve({L, T + rh}, {L, T}, {L + rw, T}, {L + rw, T}, false);
  addCurve({R, T + rh}, {R, T}, {R - rw, T}, {R - rw, T}, true);
  addCurve({R, B - rh}, {R, B}, {R - rw, B}, {R - rw, B}, false);
  addCurve({L, B - rh}, {L, B}, {L + rw, B}, {L + rw, B}, true);
  if (Op == vxspReplace) fImpl->sel.mask->Empty();
  EndSelect();
  fImpl->repaintSelection();
  fImpl->showOutline();
}

// ---- outlines by points -----------------------------------------------------------------

void TVarnexaView::AddSelPoint(int32_t x, int32_t y) {
  auto& sel = fImpl->sel;
  fImpl->fitMaskToImage();
  // The first point opens the polygon and fixes its intensity; later points join the polygon
  // opened last. The mask stays as it is until EndSelect.
  if (sel.vectorized->IsEmpty()) sel.vectorized->BeginNewPolygon(sel.intensity);
  const TPoint p = fImpl->selToBitmap(x, y);
  fImpl->addClampedPoint(p.X, p.Y);
  sel.selected = true;
  fImpl->showOutline();
  fImpl->paint.updateBackBuffer = true;
  fImpl->repaintSelection();
}

// Ends the current polygon, so points added next form a separate one. The break takes up an entry
// of its own in the point list.
void TVarnexaView::AddSelBreak() { fImpl->sel.vectorized->BeginNewPolygon(fImpl->sel.intensity); }

// Works on the outline alone: the mask and the selected flag stay as they were, even when the last
// point goes.
void TVarnexaView::DelLastSelPoint() {
  if (fImpl->sel.vectorized->IsEmpty()) return;
  fImpl->sel.vectorized->RemoveLastPoint();
  fImpl->paint.updateBackBuffer = true;
  fImpl->repaintSelection();
}

void TVarnexaView::AddSelCurve(int32_t EndX, int32_t EndY, double RadiusMult, int32_t PtCount) {
  TVXVectorizedSelection& vs = *fImpl->sel.vectorized;
  // The arc starts at the last point, so there must be one; after a break there is nothing to
  // continue from and the call does nothing.
  if (vs.IsEmpty() || vs.IsBreak(vs.Count() - 1)) return;
  const TPoint p1 = vs.Point(vs.Count() - 1);
  const TPoint p2 = fImpl->selToBitmap(EndX, EndY);
  double start = 0, sweep = 0, radius = 0;
  VXCurvedLineArcInt(p1, p2, start, RadiusMult, sweep, radius);
  // Written as a negated comparison so that a radius that is not a number fails as well.
  if (!(radius >= 1)) throw EVXException("Cannot generate selection curve");
  // The arc's centre lies opposite the start angle from the first point.
  const double r0 = start * std::numbers::pi / 180;
  // Image rows grow downwards while angles turn upwards, hence minus for x and plus for y. With
  // start 90, radius 10 and first point (50, 40), the centre is (50, 50), directly below the
  // point.
  const TPoint centre{roundInt(p1.X - radius * std::cos(r0)), roundInt(p1.Y + radius * std::sin(r0))};
  const int32_t count = std::clamp(PtCount, 1, kMaxCurvePoints);
  LockPaint();
  // Starts at 1 because the first point already is in the outline, and ends exactly at the full
  // sweep. Start 0, sweep 90 and four points give 22.5, 45, 67.5 and 90 degrees.
  for (int32_t i = 1; i <= count; ++i) {
    const TPoint p = VXPointOnEllipseAtAngle(centre, radius, radius, start + sweep * i / count);
    fImpl->addClampedPoint(p.X, p.Y);
  }
  NPUnlockPaint();
  fImpl->sel.selected = true;
  fImpl->showOutline();
  fImpl->repaintSelection();
}

TPoint TVarnexaView::GetPolySel(int32_t idx) const noexcept {
  // An index outside the list gives (0, 0), which can also be a real point, so callers should
  // compare with the count first.
  if (idx < 0 || idx >= fImpl->sel.vectorized->Count()) return TPoint{0, 0};
  return fImpl->sel.vectorized->Point(idx);
}

const TPoint* TVarnexaView::PolySelection(int32_t& Count) {
  // The count includes the break entries between polygons, so it can exceed the number of corners.
  Count = fImpl->sel.vectorized->Count();
  return fImpl->sel.vectorized->Points();
}

// Carries the outline into the mask, which the mask-based queries rely on; it belongs after the
// last point of a shape. If the mask ends up empty, for example after subtracting everything, the
// outline is dropped as well. A navigator keeps its outline and has no mask work done.
void TVarnexaView::EndSelect() {
  auto& sel = fImpl->sel;
  if (!fImpl->links.isNavigator) {
    // Rasterize draws into the mask as it is, so size and depth must be right before.
    fImpl->fitMaskToImage();
    sel.vectorized->Rasterize(sel.mask.get());
    // Subtracted polygons leave the box as it was; it is taken again.
    sel.mask->SyncRect();
    sel.mask->SyncFull();
    if (sel.mask->IsEmpty()) {
      sel.selected = false;
      sel.vectorized->Clear();
    }
  }
  // The mask's own outline waits until the selection stayed still a few
  // timer ticks; meanwhile the vector outline shows.
  sel.stable = sel.delayDisplay ? sel.delayAniTicks : 0;
  fImpl->paint.updateBackBuffer = true;
}

void TVarnexaView::EndPolySelectByDoubleClick(bool AddToSelection) {
  // The last point is taken off before rasterizing, so it doesn't shape the mask.
  DelLastSelPoint();
  const bool adding =
      AddToSelection || (fImpl->tools.enableShiftKey && fImpl->tools.shiftKeyLock.Contains(vxssShift_AddToSel));
  // Without adding, the mask may hold only what the outline draws next, so earlier pixels are
  // removed first.
  if (!adding) fImpl->sel.mask->Empty();
  EndSelect();
  fUpdateReason = vxurSelectionChanged;
  Update();
  // Reset after Update, so during it selBoxSide still answers from the outline as long as that has
  // points.
  fImpl->sel.polySelecting = false;
}

// ---- by content --------------------------------------------------------------------------

void TVarnexaView::SelectColors(TRGB StartColor, TRGB EndColor, TVXSelOp Op) {
  if (!VXBitmapValid()) return;
  // For Subtract this is 0, so the matching pixels are taken out of the mask by the same loop that
  // otherwise sets them.
  const int32_t value = fImpl->startContentSelection(Op);
  TVXBitmap* bmp = fImpl->image.bitmap;
  const int32_t w = bmp->Width(), h = bmp->Height();
  // Both ends are included and the channels are tested separately. A start channel above its end
  // channel therefore matches nothing.
  auto inside = [&](const TRGB& c) {
    return c.r >= StartColor.r && c.r <= EndColor.r && c.g >= StartColor.g && c.g <= EndColor.g &&
           c.b >= StartColor.b && c.b <= EndColor.b;
  };
  // Rows of a 24-bit image can be read as an array of TRGB; other formats have a different layout
  // and go pixel by pixel through GetPixels.
  const bool direct = bmp->GetPixelFormat() == vx24RGB;
  for (int32_t y = 0; y < h; ++y) {
    const TRGB* row = direct ? static_cast<const TRGB*>(bmp->GetScanLine(y)) : nullptr;
    for (int32_t x = 0; x < w; ++x)
      if (inside(direct ? row[x] : bmp->GetPixels(x, y))) fImpl->sel.mask->SetPixel(x, y, value);
  }
  fImpl->finishContentSelection();
}

void TVarnexaView::SelectColors(TRGB Color, TVXSelOp Op) {
  if (!VXBitmapValid()) return;
  if (Op == vxspReplace) fImpl->startContentSelection(Op);
  // Only Replace has passed through startContentSelection, which fits the mask; otherwise it has
  // to be done here before pixels are written.
  fImpl->fitMaskToImage();
  const int32_t w = fImpl->image.bitmap->Width(), h = fImpl->image.bitmap->Height();
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const TRGB c = fImpl->image.bitmap->GetPixels(x, y);
      if (c.r == Color.r && c.g == Color.g && c.b == Color.b) fImpl->sel.mask->SetPixel(x, y, fImpl->sel.intensity);
    }
  fImpl->finishContentSelection();
}

void TVarnexaView::SelectColors(int32_t ColorIndex, TVXSelOp Op) {
  auto& image = fImpl->image;
  // Compares palette indices and not colours, so it needs an 8-bit palette image. Two entries with
  // the same colour count as different.
  if (!VXBitmapValid() || image.bitmap->GetPixelFormat() != vx8p) return;
  if (Op == vxspReplace) fImpl->startContentSelection(Op);
  fImpl->fitMaskToImage();
  const int32_t w = image.bitmap->Width(), h = image.bitmap->Height();
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      if (image.bitmap->GetPixels_vx8(x, y) == ColorIndex) fImpl->sel.mask->SetPixel(x, y, fImpl->sel.intensity);
  fImpl->finishContentSelection();
}

void TVarnexaView::SelectNonAlpha(TVXSelOp Op) {
  auto& image = fImpl->image;
  if (!image.enableAlphaChannel || !VXBitmapValid()) return;
  if (Op == vxspReplace) fImpl->startContentSelection(Op);
  // The loop below copies the alpha value itself rather than the selection intensity, so alpha 128
  // writes 128 and a fully transparent pixel writes 0.
  fImpl->fitMaskToImage();
  const int32_t w = image.bitmap->Width(), h = image.bitmap->Height();
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) fImpl->sel.mask->SetPixel(x, y, image.bitmap->GetAlpha(x, y));
  fImpl->finishContentSelection();
}

void TVarnexaView::SelectChromaKey(TVXSelOp Op) {
  if (!fImpl->image.enableAlphaChannel || !VXBitmapValid()) return;
  // The mask is prepared before processing begins. If BeginImageProcessing refuses, the call still
  // reaches finishContentSelection, which brings the selected flag in line with the mask.
  const int32_t value = fImpl->startContentSelection(Op);
  TVarnexaProc& proc = *Proc();
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  TVXBitmap* procBitmap = nullptr;
  TVXMask* procMask = nullptr;
  static const TVXPixelFormatSet chromaAnyFormat;
  if (proc.BeginImageProcessing(chromaAnyFormat, x1, y1, x2, y2, VXGetMsgWord(VXMsg_REMOVECHROMAKEY), procBitmap,
                                procMask, kOpSelectChromaKey, false)) {
    // The core reads three-byte rows: an image of another format is keyed
    // on a converted copy, so selecting never changes its format.
    std::unique_ptr<TVXBitmap> rgbCopy;
    // Points to the image itself or to the copy; the copy is owned by rgbCopy and must live until
    // VXRemoveChromaKey has returned.
    TVXBitmap* keyed = procBitmap;
    if (procBitmap->PixelFormat() != vx24RGB) {
      rgbCopy = std::make_unique<TVXBitmap>(procBitmap->Width(), procBitmap->Height(), vx24RGB);
      rgbCopy->CopyAndConvertFormat(procBitmap);
      keyed = rgbCopy.get();
    }
    const TVXChromaKeyOptions& options = fImpl->sel.chromaKeyOptions;
    TRGB key{0, 0, 0};
    // clNone asks for a key colour guessed from the image; another value is taken as the key.
    if (options.KeyColor() == clNone) {
      double unused = 0;
      VXGuessChromaKeyColor(keyed, key, false, unused);
    } else {
      key = VXColorToRGB(options.KeyColor());
    }
    VXRemoveChromaKey(keyed, fImpl->sel.mask.get(), options.Saturation(), key, options.Tolerance(), 0, 0, false,
                      value, options.Mode() == vxcSubject, proc.OnProgress, &proc);
    // Belongs to a successful BeginImageProcessing, so it stays inside the branch and gets the
    // original bitmap, not the converted copy.
    proc.EndImageProcessing(procBitmap, procMask);
  }
  fImpl->finishContentSelection();
}

void TVarnexaView::SelectChromaKey(int32_t KeyPixelX, int32_t KeyPixelY, TVXSelOp Op) {
  if (!VXBitmapValid()) return;
  // A -1 in either coordinate asks for the guessed key. It is tested on the raw input, since the
  // conversion from client coordinates could change it.
  const bool automatic = KeyPixelX == -1 || KeyPixelY == -1;
  TVXBitmap* bmp = fImpl->image.bitmap;
  if (automatic) {
    // Nothing is read: the rule's range -1..width / -1..height holds.
    if (KeyPixelX < -1 || KeyPixelY < -1 || KeyPixelX > bmp->Width() || KeyPixelY > bmp->Height()) return;
  } else {
    const TPoint p = fImpl->selToBitmap(KeyPixelX, KeyPixelY);
    KeyPixelX = p.X;
    KeyPixelY = p.Y;
    // The pixel is read, so it must lie inside the image.
    if (KeyPixelX < 0 || KeyPixelY < 0 || KeyPixelX >= bmp->Width() || KeyPixelY >= bmp->Height()) return;
  }
  // The key is stored in the options and stays there, so later calls of SelectChromaKey without a
  // pixel use it too. Red and blue are swapped because TColor orders them the other way round from
  // the pixel.
  fImpl->sel.chromaKeyOptions.SetKeyColor(automatic ? clNone : VXSwapRedBlue(bmp->GetPixels(KeyPixelX, KeyPixelY)));
  SelectChromaKey(Op);
}

void TVarnexaView::SelectMagicWand(int32_t x, int32_t y, TVXSelOp Op) {
  WaitForImageReady();
  const TPoint p = fImpl->selToBitmap(x, y);
  if (!VXBitmapValid()) return;
  TVXBitmap* bmp = fImpl->image.bitmap;
  const int32_t w = bmp->Width(), h = bmp->Height();
  if (p.X < 0 || p.Y < 0 || p.X > w || p.Y > h) return;
  auto& sel = fImpl->sel;
  // The inclusive mode yields a polygon and takes the outline route through EndSelect; the other
  // modes write the mask directly.
  if (sel.magicWandMode == vxwInclusive) {
    std::vector<TPoint> polygon;
    VXMagicWandRegion(bmp, p.X, p.Y, sel.magicWandMaxFilter, sel.magicWandTolerance, sel.magicWandSize, polygon);
    // An empty polygon means nothing was found, and the earlier selection stays as it was.
    if (!polygon.empty()) {
      sel.selected = true;
      fImpl->startOutline(Op);
      for (const TPoint& q : polygon) fImpl->addClampedPoint(q.X, q.Y);
      if (Op == vxspReplace) sel.mask->Empty();
      EndSelect();
      fImpl->showOutline();
    }
  } else {
    const int32_t value = fImpl->startContentSelection(Op);
    // Global gathers similar colours over the whole image, whereas the flood fill spreads from the
    // given point.
    if (sel.magicWandMode == vxwGlobal)
      VXSelectSimilarColors(bmp, p.X, p.Y, sel.magicWandTolerance, sel.mask.get(), value, sel.magicWandSize);
    else
      VXFloodFillMask(bmp, p.X, p.Y, sel.magicWandMaxFilter, sel.magicWandTolerance, sel.mask.get(), value,
                      sel.magicWandSize);
    fImpl->finishContentSelection();
    // finishContentSelection has already requested the repaint, so the lines below serve the
    // outline route.
    return;
  }
  fImpl->paint.updateBackBuffer = true;
  fImpl->repaintSelection();
}

// Adopts a mask the caller has painted through SelectionMask: the box is taken again and the
// selected flag follows from it. The outline's points are not rebuilt.
void TVarnexaView::SelectCustom() {
  fImpl->sel.mask->SyncRect();
  fImpl->sel.selected = !fImpl->sel.mask->IsEmpty();
  fImpl->showOutline();
  fImpl->paint.updateBackBuffer = true;
  fImpl->repaintSelection();
}

// ---- editing ------------------------------------------------------------------------------

void TVarnexaView::Deselect() {
  auto& sel = fImpl->sel;
  if (!sel.mask) return;  // the view is going away
  if (sel.selected) {
    sel.selected = false;
    sel.vectorized->Visible = false;
  }
  // Both forms are cleared together; an outline left behind would return to the mask at the next
  // EndSelect.
  sel.vectorized->Clear();
  sel.mask->Empty();
  // Also ends a drag in progress; otherwise grips would stay disabled and the box queries would go
  // on looking at the outline.
  sel.polySelecting = sel.lassoSelecting = sel.rectSelecting = sel.circSelecting = sel.resizing = false;
  sel.rectMoving = false;
  sel.moving = -1;
  fImpl->paint.updateBackBuffer = true;
  fImpl->repaintSelection();
  RestoreCursor();
  fUpdateReason = vxurSelectionChanged;
  Update();
}

// With Sizing the offsets move the bottom right corner; without it they move the selection as a
// whole.
void TVarnexaView::MoveSelection(int32_t MoveX, int32_t MoveY, bool Sizing) {
  auto& sel = fImpl->sel;
  TVXVectorizedSelection& vs = *sel.vectorized;
  const bool cut = sel.options.Contains(vxsoCutBorders);
  if (Sizing) {
    if (vs.IsEmpty()) return;
    // The resized outline is rasterized anew by EndSelect, so pixels of the old size must go
    // first.
    sel.mask->Empty();
    const int32_t bx = vs.X2() + MoveX, by = vs.Y2() + MoveY;
    const TVXSelectionBase base = sel.base;
    // The corner is computed in bitmap coordinates. With a client-area base, ResizeSelectionByGrip
    // would convert it a second time, so the base is switched for the call and then restored.
    sel.base = vxsbBitmap;
    // The bottom-right grip adds its inclusive pixel itself.
    (void)ResizeSelectionByGrip(vxBottomRight, bx - 1, by - 1, false);
    sel.base = base;
    EndSelect();
    return;
  }
  // A rectangle can be redrawn exactly from its moved outline, so its mask is emptied. Other masks
  // may hold pixels no outline describes and are shifted as bits. The flag makes selBoxSide read
  // the outline meanwhile.
  sel.rectMoving = vs.IsRectangle();
  if (sel.rectMoving)
    sel.mask->Empty();
  else {
    // Copies, so that the outline below is moved by the offsets as requested.
    int32_t ox = MoveX, oy = MoveY;
    sel.mask->TranslateBitmap(ox, oy, cut);
  }
  if (MoveX != 0 || MoveY != 0) {
    vs.Move(MoveX, MoveY, fImpl->selImageWidth(), fImpl->selImageHeight(), cut);
    fImpl->repaintSelection();
  }
  // For a rectangle this is what fills the emptied mask again, at the new place.
  EndSelect();
  sel.rectMoving = false;
}

TVXGrip TVarnexaView::ResizeSelectionByGrip(TVXGrip Grip, int32_t x, int32_t y, bool KeepAspect) {
  auto& sel = fImpl->sel;
  TVXVectorizedSelection& vs = *sel.vectorized;
  if (vs.IsEmpty()) return Grip;
  TPoint p = fImpl->selToBitmap(x, y);
  const bool movesRight = Grip == vxRightSide || Grip == vxBottomRight || Grip == vxTopRight;
  const bool movesBottom = Grip == vxBottomSide || Grip == vxBottomRight || Grip == vxBottomLeft;
  const bool movesLeft = Grip == vxLeftSide || Grip == vxTopLeft || Grip == vxBottomLeft;
  const bool movesTop = Grip == vxTopSide || Grip == vxTopLeft || Grip == vxTopRight;
  // The pointer names a pixel that should be included, while the right and bottom edges are
  // exclusive: dragging to x = 59 puts the edge at 60.
  if (movesRight) ++p.X;
  if (movesBottom) ++p.Y;
  // The old box is kept because free outlines are scaled from it further down.
  const int32_t ox1 = vs.X1(), oy1 = vs.Y1(), ox2 = vs.X2(), oy2 = vs.Y2();
  double ratio = 0;
  // A set ratio wins; otherwise the present box supplies height divided by width. A flat box has
  // no usable ratio, so the grip is returned unchanged.
  if (KeepAspect) {
    if (sel.aspectRatio > 0)
      ratio = sel.aspectRatio;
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
  // With ratio -1 the absolute sizes act as a minimum, and the moving edge gives way. For absWidth
  // 40 and a left edge at 10, dragging the right edge to 30 yields 50.
  if (sel.aspectRatio == -1 && sel.absWidth >= 1 && sel.absHeight >= 1) {
    if (std::abs(x2 - x1) < sel.absWidth) {
      if (movesLeft) x1 = x2 - sel.absWidth;
      if (movesRight) x2 = x1 + sel.absWidth;
    }
    if (std::abs(y2 - y1) < sel.absHeight) {
      if (movesTop) y1 = y2 - sel.absHeight;
      if (movesBottom) y2 = y1 + sel.absHeight;
    }
  }
  // Indexed by the grip's value, so the entries must keep the order of TVXGrip. After an edge
  // crosses its opposite, the pointer holds the mirrored grip.
  static constexpr TVXGrip flippedX[] = {vxNone,      vxTopRight,  vxTopLeft,  vxBottomLeft, vxBottomRight,
                                         vxRightSide, vxLeftSide,  vxTopSide,  vxBottomSide, vxRotationCenter,
                                         vxRotate};
  static constexpr TVXGrip flippedY[] = {vxNone,     vxBottomLeft, vxBottomRight, vxTopRight, vxTopLeft,
                                         vxLeftSide, vxRightSide,  vxBottomSide,  vxTopSide,  vxRotationCenter,
                                         vxRotate};
  // Crossing on both axes applies both tables in turn: top left becomes top right, then bottom
  // right.
  if (flipX) Grip = flippedX[Grip];
  if (flipY) Grip = flippedY[Grip];
  if (KeepAspect && ratio > 0) {
    // Anchored at the edge that stays: the other axis follows the ratio.
    if (movesTop || movesBottom) {
      // A top or bottom grip alone lets the width follow the height, extending to the right of x1.
      if (!movesLeft && !movesRight) x2 = x1 + roundInt(std::abs(y2 - y1) / ratio);
    }
    if (movesLeft || movesRight) {
      // Corner and side grips take the width as leading. With ratio 0.5 and a width of 200, the
      // height becomes 100, measured from the bottom edge for top grips and from the top edge
      // otherwise.
      const int32_t hgt = roundInt(std::abs(x2 - x1) * ratio);
      if (movesTop)
        y1 = y2 - hgt;
      else
        y2 = y1 + hgt;
    }
  }
  const int32_t W = fImpl->selImageWidth(), H = fImpl->selImageHeight();
  // Clamping comes after the ratio, so at the image border the box stays inside at the cost of its
  // proportions.
  x1 = std::clamp(x1, 0, W);
  x2 = std::clamp(x2, 0, W);
  y1 = std::clamp(y1, 0, H);
  y2 = std::clamp(y2, 0, H);
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  const int32_t kind = vs.OutlineKind;
  // Read before Clear below removes it: the rebuilt polygon keeps the intensity it was made with,
  // even if the current setting has changed since.
  const int32_t intensity = vs.Intensities().empty() ? sel.intensity : vs.Intensities().front();
  // Rectangles and ellipses are rebuilt from the new box, so repeated resizing doesn't pile up
  // rounding in their points.
  if (vs.IsRectangle() || kind == 2) {
    vs.Clear();
    vs.BeginNewPolygon(intensity);
    if (kind == 2) {
      // Halves are whole numbers: a box from 10 to 61 gives centre 35 and radius 25, spanning 10
      // to 60. The 0 asks for the automatic point count.
      fImpl->addEllipseOutline((x1 + x2) / 2, (y1 + y2) / 2, (x2 - x1) / 2, (y2 - y1) / 2, 0);
      vs.OutlineKind = 2;
    } else {
      vs.AddPt(x1, y1);
      vs.AddPt(x2, y1);
      vs.AddPt(x2, y2);
      vs.AddPt(x1, y2);
      vs.OutlineKind = 1;
    }
  } else {
    // Other outlines are stretched relative to the old box: going from width 100 to 200 moves a
    // point 30 from the left edge to 60. A box without extent uses factor 1 and so avoids a
    // division by zero.
    const double sx = ox2 > ox1 ? double(x2 - x1) / (ox2 - ox1) : 1.0;
    const double sy = oy2 > oy1 ? double(y2 - y1) / (oy2 - oy1) : 1.0;
    for (int32_t i = 0; i < vs.Count(); ++i) {
      // Break entries separate polygons and are no coordinates; scaling them would join or distort
      // the polygons.
      if (vs.IsBreak(i)) continue;
      const TPoint q = vs.Point(i);
      vs.SetPoint(i, TPoint{std::clamp(x1 + roundInt((q.X - ox1) * sx), 0, W),
                            std::clamp(y1 + roundInt((q.Y - oy1) * sy), 0, H)});
    }
    // Records the box that was asked for, from which the next resize measures its factors.
    vs.SetBox(x1, y1, x2, y2);
  }
  // The mask has not changed here. Callers follow with EndSelect, as MoveSelection does, once the
  // new size should count.
  fImpl->showOutline();
  fImpl->repaintSelection();
  return Grip;
}

// ---- grips and hit tests ----------------------------------------------------------------

TRect TVarnexaView::Impl::selectionClientBox() {
  // The outline is stored in bitmap coordinates whatever the selection base is, so the conversion
  // to the screen is unconditional.
  const TVXVectorizedSelection& vs = *sel.vectorized;
  return TRect{owner->XBmp2Scr(vs.X1(), true), owner->YBmp2Scr(vs.Y1(), true), owner->XBmp2Scr(vs.X2(), true),
               owner->YBmp2Scr(vs.Y2(), true)};
}

bool TVarnexaView::Impl::gripsExist() {
  const TVXVectorizedSelection& vs = *sel.vectorized;
  if (!vs.Visible || !vs.Sizeable || vs.IsEmpty() || selectionInProgress()) return false;
  // With these two tools a click picks a point in the image, so grips would get in its way.
  if (tools.mouseInteractGeneral.Contains(miSelectMagicWand) || tools.mouseInteractGeneral.Contains(miSelectChromaKey))
    return false;
  // A rectangle needs no more than Sizeable; ellipses and free polygons each need their own option
  // in addition.
  if (vs.IsRectangle()) return true;
  if (vs.OutlineKind == 2) return sel.options.Contains(vxsoCircleSizeable);
  return sel.options.Contains(vxsoPolygonSizeable);
}

TVXGrip TVarnexaView::GetGripAt(int32_t x, int32_t y) {
  if (!fImpl->gripsExist()) return vxNone;
  const TRect r = fImpl->selectionClientBox();
  const int32_t g = fImpl->sel.gripStyle.Size;
  if (fImpl->sel.vectorized->IsRectangle()) {
    // The order matches the first four grip values, so index plus one is the grip. Corners are
    // tested before sides, because a point near a corner would satisfy a side as well.
    const TPoint corners[4] = {{r.Left, r.Top}, {r.Right, r.Top}, {r.Right, r.Bottom}, {r.Left, r.Bottom}};
    for (int32_t i = 0; i < 4; ++i)
      if (std::abs(x - corners[i].X) <= g && std::abs(y - corners[i].Y) <= g) return static_cast<TVXGrip>(i + 1);
  }
  // A side counts within two pixels of its line, and only along the length of the box. Outlines
  // that are no rectangle have these grips alone.
  const bool withinY = y >= r.Top && y <= r.Bottom, withinX = x >= r.Left && x <= r.Right;
  if (withinY && std::abs(x - r.Left) < 3) return vxLeftSide;
  if (withinY && std::abs(x - r.Right) < 3) return vxRightSide;
  if (withinX && std::abs(y - r.Top) < 3) return vxTopSide;
  if (withinX && std::abs(y - r.Bottom) < 3) return vxBottomSide;
  return vxNone;
}

TVXGrip TVarnexaView::SelectionGripHit(int32_t x, int32_t y, TShiftState Shift) {
  // Shift means adding to the selection, so a press on a grip has to start a new shape instead of
  // a resize.
  if (Shift.Contains(ssShift) || fImpl->tools.shiftKeyLock.Contains(vxssShift_AddToSel)) return vxNone;
  return GetGripAt(x, y);
}

int32_t TVarnexaView::SelectionMoveHit(int32_t x, int32_t y, TShiftState Shift) {
  auto& sel = fImpl->sel;
  // Shift and Ctrl, held or locked, stand for adding and subtracting, so they rule out a move, as
  // does a rectangle, polygon or ellipse being drawn. The result is 0 for a hit and -1 for none.
  if (Shift.Contains(ssShift) || Shift.Contains(ssCtrl) || fImpl->tools.shiftKeyLock.Contains(vxssShift_AddToSel) ||
      fImpl->tools.shiftKeyLock.Contains(vxssCtrl_SubFromSel) || sel.mask->IsEmpty() || sel.rectSelecting ||
      sel.polySelecting || sel.circSelecting)
    return -1;
  // The mouse position is in client coordinates whatever the selection base is, so selToBitmap
  // isn't used.
  const TPoint p{XScr2Bmp(x, true), YScr2Bmp(y, true)};
  return sel.mask->IsPointInside(p.X, p.Y) && sel.options.Contains(vxsoMoveable) ? 0 : -1;
}

// ---- queries ------------------------------------------------------------------------------

int32_t TVarnexaView::Impl::selBoxSide(int32_t Side) {
  // While a shape is drawn, resized or moved, the mask lags behind and the outline answers. Side
  // must be 0 to 3 for X1, Y1, X2, Y2, and without a selection the result is 0.
  const bool outline = (selectionInProgress() || sel.resizing || sel.rectMoving) && !sel.vectorized->IsEmpty();
  const TVXVectorizedSelection& vs = *sel.vectorized;
  const TVXMask& m = *sel.mask;
  if (!outline && m.IsEmpty()) return 0;
  const int32_t v[4] = {outline ? vs.X1() : m.X1(), outline ? vs.Y1() : m.Y1(), outline ? vs.X2() : m.X2(),
                        outline ? vs.Y2() : m.Y2()};
  return v[Side];
}

int32_t TVarnexaView::SelX1() { return fImpl->selBoxSide(0); }
int32_t TVarnexaView::SelY1() { return fImpl->selBoxSide(1); }
int32_t TVarnexaView::SelX2() { return fImpl->selBoxSide(2); }
int32_t TVarnexaView::SelY2() { return fImpl->selBoxSide(3); }

TVXRectangle TVarnexaView::SelectedRect() {
  if (fImpl->sel.selected) {
    const int32_t x1 = SelX1(), y1 = SelY1();
    // The mask's box includes its last pixel, hence the plus one: columns 10 to 59 give a width of
    // 50.
    return TVXRectangle{x1, y1, SelX2() - x1 + 1, SelY2() - y1 + 1};
  }
  // Without a selection the whole image stands in, so callers can work on the result either way;
  // with no valid bitmap it is an empty rectangle.
  if (VXBitmapValid()) return TVXRectangle{0, 0, fImpl->image.bitmap->Width(), fImpl->image.bitmap->Height()};
  return TVXRectangle{};
}

TPoint TVarnexaView::CalcSelectionCentroid() {
  const TVXVectorizedSelection& vs = *fImpl->sel.vectorized;
  TVXMask& m = *fImpl->sel.mask;
  // A one-bit mask without a real outline is averaged pixel by pixel; otherwise the centre comes
  // from the polygon formula below.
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
  // Counts the points up to the first break, so the formula covers the first polygon.
  int32_t count = 0;
  while (count < vs.Count() && !vs.IsBreak(count)) ++count;
  double a = 0, cx = 0, cy = 0;
  for (int32_t j = 0; j < count; ++j) {
    // Pairs a point with its predecessor; the first is paired with the last, which closes the
    // polygon.
    const TPoint p = vs.Point(j), q = vs.Point(j == 0 ? count - 1 : j - 1);
    const double cross = double(p.X) * q.Y - double(q.X) * p.Y;
    a += cross;
    cx += (double(p.X) + q.X) * cross;
    cy += (double(p.Y) + q.Y) * cross;
  }
  // Fewer than three points, or points on one line, enclose no area and would divide by zero.
  if (a == 0) return TPoint{0, 0};
  // The sum a is twice the signed area, so the usual divisor of six areas becomes 3 * a. For a
  // square of side 10 at the origin, a = -200 and cx = -3000, giving 5. The sign cancels, so the
  // direction of the outline doesn't matter.
  return TPoint{roundInt(cx / (3 * a)), roundInt(cy / (3 * a))};
}

double TVarnexaView::CalcSelectionLen(TVXUnits Units) {
  double sx = 1, sy = 1;
  VXGetUnitsScale(Units, sx, sy, DpiX(), DpiY());
  const TVXVectorizedSelection& vs = *fImpl->sel.vectorized;
  // The axes are scaled before the distance is taken, because horizontal and vertical resolution
  // may differ.
  auto seg = [&](TPoint a, TPoint b) { return std::hypot(std::abs(b.X - a.X) * sx, std::abs(b.Y - a.Y) * sy); };
  double len = 0;
  int32_t polyStart = 0;
  for (int32_t i = 1; i < vs.Count(); ++i) {
    if (vs.IsBreak(i)) continue;
    // The first point after a break starts a new polygon; no length is counted across the gap.
    if (vs.IsBreak(i - 1)) {
      polyStart = i;
      continue;
    }
    len += seg(vs.Point(i - 1), vs.Point(i));
  }
  int32_t last = vs.Count() - 1;
  while (last >= 0 && vs.IsBreak(last)) --last;
  // The closing side is left out while the polygon is still being drawn. A finished square of side
  // 10 has 30 from its stored sides and 10 from this line.
  if (!fImpl->sel.polySelecting && vs.Count() > 2 && last > polyStart) len += seg(vs.Point(last), vs.Point(polyStart));
  return len;
}

// Counts mask pixels, so a partly selected pixel counts in full and an outline not yet passed to
// EndSelect isn't included. With 300 pixels at a scale of 0.5 on both axes the result is 75.
double TVarnexaView::CalcSelectionArea(TVXUnits Units) {
  double sx = 1, sy = 1;
  VXGetUnitsScale(Units, sx, sy, DpiX(), DpiY());
  TVXMask& m = *fImpl->sel.mask;
  if (m.IsEmpty()) return 0;
  int64_t n = 0;
  for (int32_t y = std::max(m.Y1(), 0); y <= std::min(m.Y2(), m.Height() - 1); ++y)
    for (int32_t x = std::max(m.X1(), 0); x <= std::min(m.X2(), m.Width() - 1); ++x)
      if (m.GetPixel(x, y) != 0) ++n;
  return double(n) * sx * sy;
}

// ---- settings -----------------------------------------------------------------------------

void TVarnexaView::SetSelectionOptions(TVXSelectionOptions Value) {
  auto& sel = fImpl->sel;
  sel.options = Value;
  // The outline object keeps its own copies of these options, and gripsExist reads Sizeable from
  // there, so both places have to change together.
  sel.vectorized->Animated = Value.Contains(vxsoAnimated);
  sel.vectorized->Sizeable = Value.Contains(vxsoSizeable);
  sel.vectorized->ShowCenter = Value.Contains(vxsoShowCenter);
  fUpdateReason = vxurSelectionChanged;
  Update();
}

void TVarnexaView::SetVisibleSelection(bool Value) {
  // Changes the display flag; the mask, the outline and the selected state remain.
  fImpl->sel.visible = Value;
  fImpl->repaintSelection();
  fUpdateReason = vxurSelectionChanged;
  Update();
}

void TVarnexaView::SetSelColor1(TColor Value) noexcept {
  // Stored in the settings and in the outline object, and both must agree. Nothing is repainted
  // here.
  fImpl->sel.color1 = Value;
  fImpl->sel.vectorized->Color1 = Value;
}

void TVarnexaView::SetSelColor2(TColor Value) noexcept {
  fImpl->sel.color2 = Value;
  fImpl->sel.vectorized->Color2 = Value;
}

void TVarnexaView::SetForceALTkey(bool Value) noexcept {
  if (Value)
    fImpl->tools.shiftKeyLock.Include(vxssAlt_MaintainAR);
  else
    fImpl->tools.shiftKeyLock.Exclude(vxssAlt_MaintainAR);
}

// ---- simple properties --------------------------------------------------------------

bool TVarnexaView::HasSelection() {
  return fImpl->sel.selected;
}

// Hands out the view's own mask, which the view keeps owning. After painting into it, call
// SelectCustom so that the box and the selected flag follow.
TVXMask* TVarnexaView::SelectionMask() {
  return fImpl->sel.mask.get();
}

TVXSelectionBase TVarnexaView::SelectionBase() {
  return fImpl->sel.base;
}

void TVarnexaView::SetSelectionBase(TVXSelectionBase Value) noexcept {
  // Both fields take the new value, whereas the temporary switch in MoveSelection changes base and
  // leaves baseSaved alone.
  fImpl->sel.base = fImpl->sel.baseSaved = Value;
}

bool TVarnexaView::Selected() const noexcept {
  return fImpl->sel.selected;
}

const TPoint* TVarnexaView::PolySelPoints() const noexcept {
  return fImpl->sel.vectorized->Points();
}

int32_t TVarnexaView::PolySelCount() const noexcept {
  return fImpl->sel.vectorized->Count();
}

TVXSelectionOptions TVarnexaView::SelectionOptions() const noexcept {
  return fImpl->sel.options;
}

bool TVarnexaView::VisibleSelection() const noexcept {
  return fImpl->sel.visible;
}

// Without the delay the selection counts as stable at once, whatever the counter holds.
bool TVarnexaView::GetSelStable() const noexcept { return !fImpl->sel.delayDisplay || fImpl->sel.stable == 0; }

void TVarnexaView::SetSelStable(bool Value) {
  auto& sel = fImpl->sel;
  if (Value || !sel.delayDisplay) {
    sel.stable = 0;
    return;
  }
  // Restarts the countdown and makes sure the timer for it is running.
  sel.stable = sel.delayAniTicks;
  fImpl->ensureOutlineTimer();
}

bool TVarnexaView::DelayDisplaySelection() const noexcept {
  return fImpl->sel.delayDisplay;
}

void TVarnexaView::SetDelayDisplaySelection(bool Value) noexcept {
  fImpl->sel.delayDisplay = Value;
}

TColor TVarnexaView::SelColor1() const noexcept {
  return fImpl->sel.color1;
}

TColor TVarnexaView::SelColor2() const noexcept {
  return fImpl->sel.color2;
}

int32_t TVarnexaView::SelectionAbsWidth() const noexcept {
  return fImpl->sel.absWidth;
}

void TVarnexaView::SetSelectionAbsWidth(int32_t Value) noexcept {
  // Takes part in resizing when the aspect ratio is -1 and both absolute sizes are at least 1.
  fImpl->sel.absWidth = Value;
}

int32_t TVarnexaView::SelectionAbsHeight() const noexcept {
  return fImpl->sel.absHeight;
}

void TVarnexaView::SetSelectionAbsHeight(int32_t Value) noexcept {
  fImpl->sel.absHeight = Value;
}

int32_t TVarnexaView::SelectionGridWidth() const noexcept {
  return fImpl->sel.gridWidth;
}

void TVarnexaView::SetSelectionGridWidth(int32_t Value) noexcept {
  fImpl->sel.gridWidth = Value;
}

int32_t TVarnexaView::SelectionGridHeight() const noexcept {
  return fImpl->sel.gridHeight;
}

void TVarnexaView::SetSelectionGridHeight(int32_t Value) noexcept {
  fImpl->sel.gridHeight = Value;
}

int32_t TVarnexaView::SelectionGridSize() const noexcept {
  // Reports the larger of the two, so with different width and height the smaller one can't be
  // seen here. The setter makes them equal.
  return std::max(fImpl->sel.gridWidth, fImpl->sel.gridHeight);
}

void TVarnexaView::SetSelectionGridSize(int32_t Value) noexcept {
  fImpl->sel.gridWidth = fImpl->sel.gridHeight = Value;
}

int32_t TVarnexaView::MagicWandSize() const noexcept {
  return fImpl->sel.magicWandSize;
}

void TVarnexaView::SetMagicWandSize(int32_t Value) noexcept {
  // Like the other magic wand settings, this is read by the next SelectMagicWand; an existing
  // selection isn't recomputed.
  fImpl->sel.magicWandSize = Value;
}

int32_t TVarnexaView::MagicWandTolerance() const noexcept {
  return fImpl->sel.magicWandTolerance;
}

void TVarnexaView::SetMagicWandTolerance(int32_t Value) noexcept {
  fImpl->sel.magicWandTolerance = Value;
}

TVXMagicWandMode TVarnexaView::MagicWandMode() const noexcept {
  return fImpl->sel.magicWandMode;
}

void TVarnexaView::SetMagicWandMode(TVXMagicWandMode Value) noexcept {
  fImpl->sel.magicWandMode = Value;
}

bool TVarnexaView::MagicWandMaxFilter() const noexcept {
  return fImpl->sel.magicWandMaxFilter;
}

void TVarnexaView::SetMagicWandMaxFilter(bool Value) noexcept {
  fImpl->sel.magicWandMaxFilter = Value;
}

// Gives access to the live options, which the next SelectChromaKey reads. Picking a key by pixel
// overwrites the key colour in them.
TVXChromaKeyOptions* TVarnexaView::ChromaKeyOptions() noexcept {
  return &fImpl->sel.chromaKeyOptions;
}

// The view owns this object. Edits to its points reach the mask at the next EndSelect.
TVXVectorizedSelection* TVarnexaView::VectorizedSelection() noexcept {
  return fImpl->sel.vectorized.get();
}

bool TVarnexaView::PolySelecting() const noexcept {
  return fImpl->sel.polySelecting;
}

void TVarnexaView::SetPolySelecting(bool Value) noexcept {
  // Sets the flag alone, but it hides the grips, makes the box queries prefer the outline and
  // leaves the closing side out of CalcSelectionLen.
  fImpl->sel.polySelecting = Value;
}

int32_t TVarnexaView::AniCounter() const noexcept {
  return fImpl->sel.aniCounter;
}

int32_t TVarnexaView::SavedSelectionsCount() const noexcept {
  return static_cast<int32_t>(fImpl->sel.saved.size());
}

void TVarnexaView::SetSelectionGripStyle(const TVXGripStyle& GripStyle) noexcept {
  // Size also sets the reach of the corner grips in GetGripAt, not just their look.
  fImpl->sel.gripStyle = GripStyle;
}

TVXGripStyle TVarnexaView::GetSelectionGripStyle() const noexcept {
  return fImpl->sel.gripStyle;
}

bool TVarnexaView::ExtendedGrips() const noexcept {
  return fImpl->sel.extendedGrips;
}

int32_t TVarnexaView::SelectionMaskDepth() const noexcept {
  return fImpl->sel.maskDepth;
}

int32_t TVarnexaView::SelectionIntensity() const noexcept {
  // The value written for Add and Replace outlines; Subtract writes 0 instead.
  return fImpl->sel.intensity;
}

double TVarnexaView::SelectionAspectRatio() const noexcept {
  // Positive values are height divided by width; -1 means a square in buildRectangle and minimum
  // sizes in ResizeSelectionByGrip.
  return fImpl->sel.aspectRatio;
}

int32_t TVarnexaView::SelectionMarkOuterAlpha() const noexcept {
  return fImpl->sel.markOuterAlpha;
}

TColor TVarnexaView::SelectionMarkOuterColor() const noexcept {
  return fImpl->sel.markOuterColor;
}

bool TVarnexaView::SelectionMarkOuterLiveUpdate() const noexcept {
  return fImpl->sel.markOuterLive;
}
}  // namespace varnexa
