// TVarnexaVect's polygon tools: polylines traced from the image and from
// the selection, a picture object cut out of the selection, reducing and
// smoothing a polyline's points; and the measures of a polyline (length,
// area, centroid) and of an object's diagonal.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <vector>

#include "bitmap/bitmap.h"
#include "bitmap/mask.h"
#include "layers/polygon_smoothing.h"
#include "processing/contours.h"
#include "processing/region_growing.h"
#include "vect/varnexa_vect.h"

namespace varnexa {

namespace {

// The rectangle of a polyline without points.
constexpr int32_t kPolyToolsEmptyLow = 1000000;
constexpr int32_t kPolyToolsEmptyHigh = -1000000;

// The tolerance steps of the polyline reduction, in pixels.
constexpr double kPolyToolsSimplifyStep = 0.1;
// The tolerance grows by single steps for at most this many passes (up to
// 10000 pixels) and while the passes have visited fewer points than the
// budget; beyond, it doubles each pass, so that a polyline spread over a
// huge range, or a long one, still ends in a bounded number of passes.
constexpr int32_t kPolyToolsSimplifyStepPasses = 100'000;
constexpr int64_t kPolyToolsSimplifyBudget = 50'000'000;

// The stored points of a record that are in use.
std::span<const TPoint> polyToolsStored(const TVXVObject& Obj) {
  const size_t n = std::min(Obj.PolyPoints.size(), static_cast<size_t>(std::max(Obj.PolyPointsCount, 0)));
  return std::span<const TPoint>(Obj.PolyPoints.data(), n);
}

// The stored points mapped into the object's rectangle, unrounded: the base
// box scaled onto the rectangle, a base span of 0 keeping scale 1.
std::vector<TDPoint> polyToolsBitmapPoints(const TVXVObject& Obj) {
  const double bw = double(Obj.PolyBaseX2) - Obj.PolyBaseX1;
  const double bh = double(Obj.PolyBaseY2) - Obj.PolyBaseY1;
  const double sx = bw != 0 ? (double(Obj.x2) - Obj.x1) / bw : 1.0;
  const double sy = bh != 0 ? (double(Obj.y2) - Obj.y1) / bh : 1.0;
  std::vector<TDPoint> out;
  const std::span<const TPoint> stored = polyToolsStored(Obj);
  out.reserve(stored.size());
  for (const TPoint& p : stored)
    out.push_back(TDPoint{Obj.x1 + (double(p.X) - Obj.PolyBaseX1) * sx, Obj.y1 + (double(p.Y) - Obj.PolyBaseY1) * sy});
  return out;
}

// Appends P unless it repeats the last point, as the polyline's own point
// list does.
void polyToolsAppend(std::vector<TPoint>& Points, const TPoint& P) {
  if (!Points.empty() && Points.back().X == P.X && Points.back().Y == P.Y) return;
  Points.push_back(P);
}

// The integer part of V held to the 32-bit range.
int32_t polyToolsTrunc(double V) {
  if (!(V == V)) return 0;
  const double t = std::trunc(V);
  if (t <= double(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  if (t >= double(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(t);
}

// The step code from A to B for the jagged-edge smoothing.
int32_t polyToolsStepCode(const TPoint& A, const TPoint& B) {
  if (A.X == B.X) return A.Y < B.Y ? 2 : -2;
  return A.Y < B.Y ? 1 : -1;
}

// Rec when it is a polyline, else nullptr.
TVXVObject* polyToolsPolyline(TVXVObject* Rec) { return Rec != nullptr && Rec->Kind == vxkPOLYLINE ? Rec : nullptr; }

}  // namespace

// ---------------------------------------------------------------------------
// polylines and pictures made from the image and the selection

int32_t TVarnexaVect::CreatePolygonFromEdge(int32_t x, int32_t y, bool maxfilter, int32_t tolerance) {
  // The region is grown on the current layer's image: the point in its
  // pixels.
  const int32_t bx = XScr2Bmp(x, true);
  const int32_t by = YScr2Bmp(y, true);
  TVXBitmap* image = CurrentImageBitmap();
  if (image == nullptr) return -1;
  std::vector<TPoint> outline;
  VXMagicWandRegion(image, bx, by, maxfilter, tolerance, 1, outline);
  if (outline.empty()) return -1;
  // The change notification of a new object may free the viewer.
  const std::shared_ptr<bool> alive = AliveToken();
  const int32_t hobj = AddNewObject(false);
  if (!*alive) return hobj;
  SetObjKind(hobj, vxkPOLYLINE);
  SetObjPolylinePoints(hobj, outline);
  // The ring is closed explicitly.
  AddPolyLinePoint(hobj, outline.front().X, outline.front().Y);
  Update();
  return hobj;
}

int32_t TVarnexaVect::CreatePolygonsFromSelection() {
  if (!Selected()) return 0;
  TVXMask* mask = SelectionMask();
  if (mask == nullptr || mask->IsEmpty()) return 0;
  const std::vector<TPoint> list = VXTraceContour(mask, mask->X1(), mask->Y1(), mask->X2(), mask->Y2(), 4);
  // Each separator opens a contour; the contours are gathered first so that
  // only those of 3 points or more become objects (a polyline of fewer
  // would be removed again at once).
  std::vector<std::vector<TPoint>> contours;
  for (const TPoint& p : list) {
    if (p.X == kContourSeparator) {
      if (!contours.empty() && contours.back().size() < 3) contours.pop_back();
      contours.emplace_back();
    } else if (!contours.empty()) {
      polyToolsAppend(contours.back(), p);
    }
  }
  if (!contours.empty() && contours.back().size() < 3) contours.pop_back();
  int32_t made = 0;
  const std::shared_ptr<bool> alive = AliveToken();
  for (const std::vector<TPoint>& c : contours) {
    const int32_t hobj = AddNewObject(false);
    if (!*alive) return made + 1;
    SetObjKind(hobj, vxkPOLYLINE);
    // Cleared to the empty bounds, then filled point by point.
    SetObjPolylinePoints(hobj, c);
    ++made;
  }
  return made;
}

int32_t TVarnexaVect::CreateImageFromSelectedArea(int32_t feather, bool smooth) {
  TVXMask* mask = SelectionMask();
  if (!Selected() || mask == nullptr || mask->IsEmpty()) return -1;
  auto picture = std::make_unique<TVXBitmap>();
  CopySelectionToBitmap(picture.get(), feather == 0 && !smooth);
  if (picture->Width() <= 0 || picture->Height() <= 0) return -1;
  const int32_t sx1 = SelX1(), sy1 = SelY1(), sx2 = SelX2(), sy2 = SelY2();
  // Every pixel outside the mask becomes transparent; the channel is made
  // even when all of the box is selected, so that its edges can be feathered.
  (void)picture->AlphaChannel();
  for (int32_t y = 0; y < picture->Height(); ++y)
    for (int32_t x = 0; x < picture->Width(); ++x)
      if (!mask->IsPointInside(int32_t(int64_t{sx1} + x), int32_t(int64_t{sy1} + y))) picture->SetAlpha(x, y, 0);
  if (feather > 0 || smooth) picture->FeatherAlphaEdges(feather, false);
  const std::shared_ptr<bool> alive = AliveToken();
  const int32_t hobj = AddNewObject(false);
  if (!*alive) return hobj;
  SetObjKind(hobj, vxkBITMAP);
  SetObjBitmap(hobj, picture.get());
  SetObjRect(hobj, TRect{sx1, sy1, sx2, sy2}, false);
  return hobj;
}

// ---------------------------------------------------------------------------
// reducing and smoothing a polyline

void TVarnexaVect::SimplifyPolygon(int32_t hobj, int32_t MaxPoints) {
  TVXVObject* rec = polyToolsPolyline(GetObjRecord(hobj));
  if (rec != nullptr) {
    std::vector<TPoint> points;
    const int32_t n = static_cast<int32_t>(polyToolsStored(*rec).size());
    points.reserve(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) polyToolsAppend(points, GetObjPolylinePoints(hobj, i));
    // The passes run on a copy, each on what the one before left (stored
    // as the polyline stores it: a repeated point dropped); the polyline
    // takes the last result. The first and last point always survive a
    // pass, so fewer than 3 points end the passes whatever MaxPoints asks.
    double tolerance = kPolyToolsSimplifyStep;
    int64_t visited = 0;
    int32_t passes = 0;
    std::vector<TPoint> reduced;
    for (;;) {
      VXSimplifyPolygon(points, reduced, tolerance);
      visited += static_cast<int64_t>(points.size());
      ++passes;
      points.clear();
      for (const TPoint& p : reduced) polyToolsAppend(points, p);
      if (static_cast<int64_t>(points.size()) <= MaxPoints || points.size() < 3) break;
      const bool stepping = passes < kPolyToolsSimplifyStepPasses && visited < kPolyToolsSimplifyBudget;
      tolerance = stepping ? tolerance + kPolyToolsSimplifyStep : tolerance * 2;
    }
    SetObjPolylinePoints(hobj, points);
  }
  Update();
}

bool TVarnexaVect::RemovePolygonJaggedEdges(int32_t hobj) {
  TVXVObject* rec = polyToolsPolyline(GetObjRecord(hobj));
  bool replaced = false;
  if (rec != nullptr) {
    const int32_t n = static_cast<int32_t>(polyToolsStored(*rec).size());
    std::vector<JaggedStep> steps(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
      const TPoint p = GetObjPolylinePoints(hobj, i);
      steps[static_cast<size_t>(i)].x = p.X;
      steps[static_cast<size_t>(i)].y = p.Y;
    }
    for (int32_t i = 0; i < n; ++i) {
      const JaggedStep& a = steps[static_cast<size_t>(i)];
      const JaggedStep& b = steps[static_cast<size_t>(i + 1 < n ? i + 1 : 0)];
      steps[static_cast<size_t>(i)].code = polyToolsStepCode(TPoint{a.x, a.y}, TPoint{b.x, b.y});
    }
    std::vector<TPoint> out(static_cast<size_t>(n));
    JaggedStepChain chain;
    chain.Steps = steps;
    const int32_t m = n > 0 ? VXSmoothJaggedEdges(chain, true, true, out) : 0;
    if (m > 2) {
      out.resize(static_cast<size_t>(m));
      // From 1/32 pixel, toward zero.
      for (TPoint& p : out) p = TPoint{p.X / 32, p.Y / 32};
      SetObjPolylinePoints(hobj, out);
      replaced = true;
    }
  }
  Update();
  return replaced;
}

void TVarnexaVect::RecomputePolylineBounds(int32_t hobj) {
  TVXVObject* rec = polyToolsPolyline(GetObjRecord(hobj));
  if (rec == nullptr) return;
  int32_t x1 = kPolyToolsEmptyLow, y1 = kPolyToolsEmptyLow, x2 = kPolyToolsEmptyHigh, y2 = kPolyToolsEmptyHigh;
  const int32_t n = static_cast<int32_t>(polyToolsStored(*rec).size());
  for (int32_t i = 0; i < n; ++i) {
    const TPoint p = GetObjPolylinePoints(hobj, i);
    x1 = std::min(x1, p.X);
    y1 = std::min(y1, p.Y);
    x2 = std::max(x2, p.X);
    y2 = std::max(y2, p.Y);
  }
  int32_t bx1 = kPolyToolsEmptyLow, by1 = kPolyToolsEmptyLow, bx2 = kPolyToolsEmptyHigh, by2 = kPolyToolsEmptyHigh;
  for (const TPoint& p : polyToolsStored(*rec)) {
    bx1 = std::min(bx1, p.X);
    by1 = std::min(by1, p.Y);
    bx2 = std::max(bx2, p.X);
    by2 = std::max(by2, p.Y);
  }
  rec->x1 = x1;
  rec->y1 = y1;
  rec->x2 = x2;
  rec->y2 = y2;
  rec->PolyBaseX1 = bx1;
  rec->PolyBaseY1 = by1;
  rec->PolyBaseX2 = bx2;
  rec->PolyBaseY2 = by2;
}

// ---------------------------------------------------------------------------
// measures

double TVarnexaVect::GetPolylineLen(int32_t hobj) {
  const TVXVObject* rec = polyToolsPolyline(GetObjRecord(hobj));
  if (rec == nullptr) return 0.0;
  const std::vector<TDPoint> pts = polyToolsBitmapPoints(*rec);
  double len = 0.0;
  for (size_t i = 1; i < pts.size(); ++i) {
    const double dx = std::fabs(pts[i].X - pts[i - 1].X) * fCoefX;
    const double dy = std::fabs(pts[i].Y - pts[i - 1].Y) * fCoefY;
    len += std::sqrt(dx * dx + dy * dy);
  }
  return len;
}

double TVarnexaVect::GetPolylineArea(int32_t hobj) {
  const TVXVObject* rec = polyToolsPolyline(GetObjRecord(hobj));
  if (rec == nullptr) return 0.0;
  const std::vector<TDPoint> pts = polyToolsBitmapPoints(*rec);
  if (pts.empty()) return 0.0;
  const double c = fCoefX * fCoefY;
  double sum = 0.0;
  for (size_t i = 0; i < pts.size(); ++i) {
    const TDPoint& p = pts[i];
    const TDPoint& q = pts[i + 1 < pts.size() ? i + 1 : 0];
    sum += (p.X - q.X) * c * (p.Y + q.Y);
  }
  return std::fabs(sum / 2.0);
}

double TVarnexaVect::GetObjDiagLen(int32_t hobj) {
  const TVXVObject* rec = GetObjRecord(hobj);
  if (rec == nullptr) return 0.0;
  // Both end pixels counted whichever way the corners lie (a line keeps its
  // end points, so x2 may be left of x1).
  const double w = (std::fabs(double(int64_t{rec->x2} - rec->x1)) + 1.0) * fCoefX;
  const double h = (std::fabs(double(int64_t{rec->y2} - rec->y1)) + 1.0) * fCoefY;
  return std::sqrt(w * w + h * h);
}

TPoint TVarnexaVect::GetPolylineCentroid(int32_t hobj) {
  const TVXVObject* rec = polyToolsPolyline(GetObjRecord(hobj));
  if (rec == nullptr) return TPoint{0, 0};
  const std::vector<TDPoint> pts = polyToolsBitmapPoints(*rec);
  double a = 0.0, cx = 0.0, cy = 0.0;
  for (size_t i = 0; i < pts.size(); ++i) {
    const TDPoint& pi = pts[i];
    const TDPoint& pj = pts[i == 0 ? pts.size() - 1 : i - 1];
    const double cross = pj.X * pi.Y - pi.X * pj.Y;
    a += cross;
    cx += (pi.X + pj.X) * cross;
    cy += (pi.Y + pj.Y) * cross;
  }
  if (a == 0.0) return TPoint{0, 0};
  return TPoint{polyToolsTrunc(cx / (3.0 * a)), polyToolsTrunc(cy / (3.0 * a))};
}

}  // namespace varnexa
