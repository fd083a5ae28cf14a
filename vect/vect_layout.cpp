// TVarnexaVect's layout operations (alignment, rotation) and the measures
// of the viewer's polygon selection.

#include <algorithm>
#include <cmath>
#include <vector>

#include "bitmap/mask.h"
#include "foundation/colour_spaces.h"
#include "procfront/proc_component.h"
#include "vect/varnexa_vect.h"

namespace varnexa {

namespace {

// A polygon selection point with this x separates sub-polygons.
constexpr int32_t kLayoutPolyBreak = 1048575;

// std::nearbyint follows the current rounding mode, by default to the nearest with ties to even:
// 2.5 gives 2 and 3.5 gives 4.
int32_t layoutRoundHalfEven(double v) noexcept { return static_cast<int32_t>(std::nearbyint(v)); }

// The angle in degrees brought into [0, 360).
double layoutNormalAngle(double angle) {
  // Refused before the arithmetic: fmod turns an infinity into NaN, which would pass both
  // comparisons below and reach the coordinates through the sine and cosine.
  if (!std::isfinite(angle)) throw EVXException("Invalid angle");
  angle = std::fmod(angle, 360.0);
  // fmod keeps the sign of its first argument, so -90 arrives here as -90 and leaves as 270.
  if (angle < 0) angle += 360.0;
  // A tiny negative angle such as -1e-20 becomes exactly 360.0 when 360 is added, which would lie
  // outside the half-open range.
  return angle >= 360.0 ? 0.0 : angle;
}

// A turn about (cx, cy) with c the cosine and s the sine; the defaults leave a point where it is.
// With y growing downwards a positive angle turns counter-clockwise: at 90 degrees c is 0 and s is
// 1, so a point 10 to the right of the centre goes 10 above it.
struct LayoutRotation {
  double cx = 0, cy = 0, c = 1, s = 0;
  void apply(int32_t& x, int32_t& y) const noexcept {
    const double dx = x - cx;
    const double dy = y - cy;
    // Only the turned offset is rounded. The centres set by rotateOneObject come from integer
    // divisions, so the cast of cx loses nothing.
    const int32_t nx = static_cast<int32_t>(cx) + layoutRoundHalfEven(dx * c + dy * s);
    const int32_t ny = static_cast<int32_t>(cy) + layoutRoundHalfEven(-dx * s + dy * c);
    x = nx;
    y = ny;
  }
};

}  // namespace

// ---------------------------------------------------------------------------
// alignment

void TVarnexaVect::AlignObjects(TVXAlignLayers Alignment, bool bSelectedOnly) {
  // An empty selection ends the call even when bSelectedOnly is false and unselected objects would
  // be concerned.
  if (fSelObj.empty()) return;
  // Depends on the order of the enumerators: ilaAlignLeftEdges and those after it measure the
  // objects against one another, which takes at least two selected ones.
  const bool relative = Alignment >= ilaAlignLeftEdges;
  if (relative && fSelObj.size() < 2) return;
  // The concerned objects in drawing order.
  std::vector<int32_t> concerned;
  for (int32_t h : fObj)
    if (!bSelectedOnly || IsSelObject(h)) concerned.push_back(h);
  if (concerned.empty()) return;
  auto width = [&](int32_t h) { return GetObjWidth(h); };
  auto height = [&](int32_t h) { return GetObjHeight(h); };
  // Without an image both measures stay 0, and the image alignments then work against the origin.
  TVXBitmap* image = GetVXBitmap();
  const int32_t imageW = image != nullptr ? image->GetWidth() : 0;
  const int32_t imageH = image != nullptr ? image->GetHeight() : 0;

  int32_t t = 0;
  // Read only while the target is computed. The setters run in the second switch, so moving one
  // object cannot shift the target of the next.
  const TVXVObject& first = fObjHeap[static_cast<size_t>(concerned.front())];
  switch (Alignment) {
    case ilaAlignToLeft:
    case ilaAlignToTop:
      t = 0;
      break;
    case ilaAlignToRight:
      t = imageW;
      break;
    case ilaAlignToBottom:
      t = imageH;
      break;
    // The horizontal centre is the image's horizontal middle line, so t is a y coordinate here and
    // the tops are moved; the vertical centre below gives an x.
    case ilaAlignToHorizontalCenter:
      t = imageH / 2;
      break;
    case ilaAlignToVerticalCenter:
      t = imageW / 2;
      break;
    case ilaAlignLeftEdges:
      t = first.x1;
      for (int32_t h : concerned) t = std::min(t, fObjHeap[static_cast<size_t>(h)].x1);
      break;
    case ilaAlignRightEdges:
      // One past the largest x2, like the image width of ilaAlignToRight:
      // t - width then puts every right edge on the largest x2.
      t = first.x2;
      for (int32_t h : concerned) t = std::max(t, fObjHeap[static_cast<size_t>(h)].x2);
      ++t;
      break;
    case ilaAlignTopEdges:
      t = first.y1;
      for (int32_t h : concerned) t = std::min(t, fObjHeap[static_cast<size_t>(h)].y1);
      break;
    case ilaAlignBottomEdges:
      // As with the right edges, t ends one past the largest y2: with 59 it is 60, and an object
      // 20 high gets its top at 40.
      t = first.y2;
      for (int32_t h : concerned) t = std::max(t, fObjHeap[static_cast<size_t>(h)].y2);
      ++t;
      break;
    case ilaMatchWidth:
      for (int32_t h : concerned) t = std::max(t, width(h));
      break;
    case ilaMatchHeight:
      for (int32_t h : concerned) t = std::max(t, height(h));
      break;
    // The reference is the first concerned object in drawing order, not an average. With its top
    // at 10 and a height of 21, t is 10 + 10 = 20.
    case ilaAlignHorizontalCenters:
      t = first.y1 + height(concerned.front()) / 2;
      break;
    case ilaAlignVerticalCenters:
      t = first.x1 + width(concerned.front()) / 2;
      break;
    default:
      return;
  }

  for (int32_t h : concerned) {
    switch (Alignment) {
      case ilaAlignToLeft:
      case ilaAlignLeftEdges:
        SetObjLeft(h, t);
        break;
      case ilaAlignToRight:
      case ilaAlignRightEdges:
        // The width is taken from the object being moved, so objects of different widths end on
        // the same edge.
        SetObjLeft(h, t - width(h));
        break;
      case ilaAlignToTop:
      case ilaAlignTopEdges:
        SetObjTop(h, t);
        break;
      case ilaAlignToBottom:
      case ilaAlignBottomEdges:
        SetObjTop(h, t - height(h));
        break;
      case ilaAlignToHorizontalCenter:
      case ilaAlignHorizontalCenters:
        // Both halves are integer divisions: t = 50 and a height of 21 give a top of 40.
        SetObjTop(h, t - height(h) / 2);
        break;
      case ilaAlignToVerticalCenter:
      case ilaAlignVerticalCenters:
        SetObjLeft(h, t - width(h) / 2);
        break;
      case ilaMatchWidth:
        SetObjWidth(h, t);
        break;
      case ilaMatchHeight:
        SetObjHeight(h, t);
        break;
      default:
        break;
    }
  }
}

// ---------------------------------------------------------------------------
// rotation

void TVarnexaVect::rotateOneObject(int32_t hobj, double angle, TVXRotateCenter center) {
  TVXVObject* rec = GetObjRecord(hobj);
  if (rec == nullptr) return;
  LayoutRotation rot;
  if (center == vxrObject) {
    // The sum and the division are integer, so the centre is a whole pixel: 10 and 15 give 12.
    rot.cx = (rec->x1 + rec->x2) / 2;
    rot.cy = (rec->y1 + rec->y2) / 2;
  } else {
    TVXBitmap* image = GetVXBitmap();
    const int32_t w = image != nullptr ? image->GetWidth() : 0;
    const int32_t h = image != nullptr ? image->GetHeight() : 0;
    // These centres keep a quarter, half and three-quarter turn of the
    // image's objects where the turned image lies; any other angle turns
    // about the image's centre.
    switch (static_cast<int32_t>(std::trunc(angle))) {
      case 90:
        // For an image 100 wide and 60 high the centre is (50, 50). A quarter turn takes the
        // corner (100, 0) to (0, 0), the origin of the turned image, which is 60 wide and 100
        // high.
        rot.cx = w / 2;
        rot.cy = w / 2;
        break;
      case 270:
        // The same image turns about (30, 30) here, which takes its lower left corner (0, 60) to
        // (0, 0).
        rot.cx = h / 2;
        rot.cy = h / 2;
        break;
      default:
        rot.cx = w / 2;
        rot.cy = h / 2;
        break;
    }
  }
  const double radians = angle * M_PI / 180.0;
  rot.c = std::cos(radians);
  rot.s = std::sin(radians);
  rot.apply(rec->x1, rec->y1);
  rot.apply(rec->x2, rec->y2);
  // The turn can swap which corner is upper or left. These kinds get their corners put back in
  // order; the others, lines among them, keep which end is which.
  if (rec->Kind == vxkMEMO || rec->Kind == vxkBOX || rec->Kind == vxkEXTENDED || rec->Kind == vxkTEXT)
    VXOrderCorners(rec->x1, rec->y1, rec->x2, rec->y2);
  // Bounded by the count and by the vector's size, since the two are kept separately and may
  // differ.
  for (int32_t i = 0; i < rec->PolyPointsCount && i < static_cast<int32_t>(rec->PolyPoints.size()); ++i)
    rot.apply(rec->PolyPoints[static_cast<size_t>(i)].X, rec->PolyPoints[static_cast<size_t>(i)].Y);
  if (rec->Kind == vxkPOLYLINE) {
    // The base box relates the stored points to the object's rectangle, so it turns with both;
    // left behind, it would give the points another offset and scale.
    rot.apply(rec->PolyBaseX1, rec->PolyBaseY1);
    rot.apply(rec->PolyBaseX2, rec->PolyBaseY2);
  }
  for (TPoint& p : rec->AnglePoints) rot.apply(p.X, p.Y);
  if (rec->Kind == vxkBITMAP && rec->BitmapIdx >= 0 && rec->BitmapIdx < BitmapsCount()) {
    // The entry turns in place: objects sharing it turn their picture too.
    TVXBitmap* picture = fBitmaps[static_cast<size_t>(rec->BitmapIdx)].fBitmap.get();
    if (picture != nullptr && picture->GetWidth() > 0 && picture->GetHeight() > 0) {
      picture->AlphaChannel();
      // A local processor attached to this picture alone. Its automatic undo is off because it is
      // destroyed at the end of the block.
      TVarnexaProc proc(nullptr);
      proc.SetAutoUndo(false);
      proc.SetAttachedVXBitmap(picture);
      proc.Rotate(angle, vxrFast, static_cast<TColor>(-1));
    }
  }
  if (rec->Kind == vxkTEXT) {
    // lfEscapement counts tenths of a degree, so 45.5 degrees adds 455. It is added to what is
    // there, and successive turns accumulate.
    if (rec->LogFont) rec->LogFont->lfEscapement += static_cast<int32_t>(std::trunc(angle * 10.0));
    rec->MaintainTextAlignmentOnRotate = true;
  }
}

// A non-finite angle throws before an object is touched. Update runs once after the loop instead
// of once per object.
void TVarnexaVect::RotateObject(int32_t hobj, double angle, TVXRotateCenter center) {
  angle = layoutNormalAngle(angle);
  // The handle -9 stands for the whole selection.
  if (hobj == -9) {
    const std::vector<int32_t> sel = fSelObj;
    for (int32_t h : sel) rotateOneObject(h, angle, center);
  } else {
    rotateOneObject(hobj, angle, center);
  }
  Update();
}

void TVarnexaVect::RotateAllObjects(double angle, TVXRotateCenter center) {
  angle = layoutNormalAngle(angle);
  const std::vector<int32_t> all = fObj;
  for (int32_t h : all) rotateOneObject(h, angle, center);
  Update();
}

// ---------------------------------------------------------------------------
// measuring

double TVarnexaVect::polySelectionLength(double coefX, double coefY) {
  // Gives the summed outline length with coefX and coefY as the size of one pixel along each axis;
  // with both at 1.0 the result is in pixels.
  const int32_t count = PolySelCount();
  const TPoint* pts = PolySelPoints();
  if (pts == nullptr || count < 1) return 0.0;
  // Each axis is scaled before the root is taken, so pixels that are not square are measured
  // properly. Offsets of 3 and 4 at coefficients of 1 give 5.
  auto seg = [&](const TPoint& a, const TPoint& b) {
    const double dx = std::abs(b.X - a.X) * coefX;
    const double dy = std::abs(b.Y - a.Y) * coefY;
    return std::sqrt(dx * dx + dy * dy);
  };
  const bool drawing = PolySelecting();
  double len = 0.0;
  int32_t start = 0;  // first point of the current sub-polygon
  for (int32_t i = 0; i < count; ++i) {
    if (pts[i].X == kLayoutPolyBreak) {
      // The finished sub-polygon closes back to its first point.
      if (i - 1 > start) len += seg(pts[i - 1], pts[start]);
      start = i + 1;
      continue;
    }
    // The test against start leaves out the step from a separator to the first point after it.
    if (i > start) len += seg(pts[i - 1], pts[i]);
  }
  const int32_t last = count - 1;
  // When the list ends with a separator, the loop has already closed the last sub-polygon.
  if (pts[last].X != kLayoutPolyBreak) {
    // A selection of just two points is a plain line, and closing it would count its length twice.
    if (!drawing && count > 2 && last > start) len += seg(pts[last], pts[start]);
    // While it is drawn, the segment on to the mouse counts too.
    if (drawing && fMeasureTrack && fLastMouseKnown)
      len += seg(pts[last], TPoint{XScr2Bmp(fLastMousePos.X), YScr2Bmp(fLastMousePos.Y)});
  }
  return len;
}

double TVarnexaVect::GetSelectionLen() { return polySelectionLength(fCoefX, fCoefY); }

double TVarnexaVect::GetSelectionArea() {
  const int32_t count = PolySelCount();
  const TPoint* pts = PolySelPoints();
  // With fewer than three points there is no polygon to compute, so the area comes from counting
  // the set pixels of a one-bit selection mask.
  if (count < 3 || pts == nullptr) {
    TVXMask* mask = SelectionMask();
    if (mask == nullptr || mask->IsEmpty() || mask->BitsPerPixel() != 1) return 0.0;
    int64_t set = 0;
    // The mask's bounds are inclusive and are cut to its size before pixels are read.
    for (int32_t y = std::max(mask->Y1(), 0); y <= std::min(mask->Y2(), mask->Height() - 1); ++y)
      for (int32_t x = std::max(mask->X1(), 0); x <= std::min(mask->X2(), mask->Width() - 1); ++x)
        if (mask->GetPixel(x, y) != 0) ++set;
    return static_cast<double>(set) * fCoefX * fCoefY;
  }
  double total = 0.0;
  int32_t start = 0;
  // Shoelace formula over one sub-polygon, the last point joined back to the first. For (0,0),
  // (10,0), (10,10), (0,10) the terms are 0, 0, 200 and 0; half of 200 is the area 100.
  auto closeSub = [&](int32_t end) {  // points start..end-1
    double sum = 0.0;
    for (int32_t i = start; i < end; ++i) {
      const TPoint& a = pts[i];
      const TPoint& b = pts[i + 1 < end ? i + 1 : start];
      sum += static_cast<double>(a.Y + b.Y) * static_cast<double>(a.X - b.X);
    }
    // The absolute value is taken per sub-polygon, so the drawing direction does not matter and an
    // inner one adds to the total.
    total += std::fabs(sum) / 2.0;
  };
  for (int32_t i = 0; i < count; ++i) {
    if (pts[i].X == kLayoutPolyBreak) {
      closeSub(i);
      start = i + 1;
    }
  }
  // After a trailing separator start equals count, and nothing is left to close.
  if (start < count) closeSub(count);
  return total * fCoefX * fCoefY;
}

void TVarnexaVect::SetScaleFromPixels(int32_t px, double mm) {
  if (px <= 0 || !std::isfinite(mm) || mm <= 0.0 || fScale == 0.0) throw EVXException("Invalid scale");
  // Dividing fCoefX by fScale takes out the scale it already holds. With fCoefX 0.5, fScale 2, px
  // 100 and mm 50 this is 0.5 / 0.25 = 2.
  SetScaleFactor((mm / px) / (fCoefX / fScale));
}

void TVarnexaVect::SetScaleFromSelectionLen(double mm) {
  // Coefficients of 1.0 give the length in pixels whatever the present scale. A length that rounds
  // to 0 ends in the exception for an invalid scale.
  SetScaleFromPixels(layoutRoundHalfEven(polySelectionLength(1.0, 1.0)), mm);
}

TPoint TVarnexaVect::GetSelectionCentroid() { return CalcSelectionCentroid(); }

// ---------------------------------------------------------------------------
// visibility

bool TVarnexaVect::ObjIsVisible(int32_t hobj) {
  if (fAllObjectsHidden) return false;
  TVXVObject* rec = GetObjRecord(hobj);
  if (rec == nullptr || !rec->Style.Contains(vxvsVisible)) return false;
  // Copies, so that ordering the corners leaves the record as it is.
  int32_t x1 = rec->x1, y1 = rec->y1, x2 = rec->x2, y2 = rec->y2;
  VXOrderCorners(x1, y1, x2, y2);
  // The pen reaches half its width beyond the outline, zoomed with the
  // image when ZoomObjectsWidth is on.
  const double zoomedPen = fZoomObjectsWidth ? rec->PenWidth * Zoom() / 100.0 : rec->PenWidth;
  // The width counts as at least 1: pens of 0 and 1 reach 1 pixel, a pen of 5 reaches 3.
  const int32_t reach = static_cast<int32_t>(std::ceil(std::max(zoomedPen, 1.0) / 2.0));
  // Mapped as the painting maps it: through the object's layer when the
  // objects are anchored to layers.
  const ObjDrawMapping m{1, true};
  const int64_t sx1 = int64_t{objMapX(*rec, x1, m)} - reach;
  const int64_t sy1 = int64_t{objMapY(*rec, y1, m)} - reach;
  // x2 and y2 are inclusive, so the far side is where the following pixel begins; at a high zoom
  // the last pixel covers many on the screen.
  const int64_t sx2 = int64_t{objMapX(*rec, int64_t{x2} + 1, m)} + reach;
  const int64_t sy2 = int64_t{objMapY(*rec, int64_t{y2} + 1, m)} + reach;
  // A box that merely touches the client area's border, ending at 0 or starting at its width, does
  // not count as visible.
  return sx2 > 0 && sy2 > 0 && sx1 < GetClientWidth() && sy1 < GetClientHeight();
}

}  // namespace varnexa
