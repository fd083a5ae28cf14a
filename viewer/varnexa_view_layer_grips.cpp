// Which layer, layer point or grip lies under a client point, and the
// drawing of layer boxes, grips, point handles and the shade outside the
// current layer. All coordinates are client pixels.

#include <algorithm>
#include <cmath>
#include <vector>

#include "bitmap/bitmap.h"
#include "foundation/ui/vx_edit.h"
#include "layers/image_layer.h"
#include "layers/polyline_layer.h"
#include "platform/gui/canvas.h"
#include "platform/rtl/rtl_math.h"
#include "viewer/varnexa_view.h"
#include "viewer/varnexa_view_p.h"

namespace varnexa {

namespace {

// Answers what a client point hits and paints the matching marks, with both sides working from the
// same geometry. CalcLayerGripCoords computes ten rectangles for a layer: eight size grips, the
// rotation centre and the rotation grip. The Find and Dist methods test a point against them and
// the Draw methods paint them, so a change there moves both together. Line, polyline and angle
// layers also have point handles, which drawnPointsInClient places for hit testing and for
// drawing. The OnDrawLayerBox and OnDrawLayerGrip handlers, when set, replace the built-in
// drawing.
constexpr double kFarAway = 2147483647.0;

// s is half the side: a size of 5 gives a square 10 pixels wide.
TRect gripSquare(int32_t cx, int32_t cy, int32_t s) { return TRect{cx - s, cy - s, cx + s, cy + s}; }

bool inRect(const TRect& r, int32_t x, int32_t y) { return x >= r.Left && x <= r.Right && y >= r.Top && y <= r.Bottom; }

// Recognises the marker rectangle (-1, 0, -1, 0) that CalcLayerGripCoords stores when there is no
// rotation grip.
bool rotationGripPresent(const TRect& r) { return !(r.Left == -1 && r.Right == -1); }

bool isPointKind(const TVXLayer* l) {
  return l->Kind() == vxlkLine || l->Kind() == vxlkPolyline || l->Kind() == vxlkAngle;
}

// The corners of an image layer drawn rotated (top-left, top-right,
// bottom-right, bottom-left of the unrotated layer); false for others.
bool rotatedCorners(TVXLayer* Layer, std::array<TPoint, 4>& Corners) {
  auto* image = dynamic_cast<TVXImageLayer*>(Layer);
  if (!image || !Layer->ImageDrawingIsRotated()) return false;
  Corners = image->RotatedClientAreaPts;
  return true;
}

// A point layer's drawn points (layer pixels from its box's corner) in
// client pixels.
std::vector<TDPoint> drawnPointsInClient(TVXLayer* Layer, double ZoomX, double ZoomY) {
  const TDPointArrayRec& pts = Layer->DrawnPoints();
  // The count is limited to the array's size, so a larger count cannot read past its end.
  const int32_t n = std::min<int32_t>(Layer->DrawnPointCount(), int32_t(pts.Pts.size()));
  // The origin is where layer pixel 0 appears on screen, and zoom is a percentage: with an origin
  // of 100, a point at 30 and a zoom of 200, the client position is 160.
  const double x0 = Layer->ConvXBmp2Scr(0), y0 = Layer->ConvYBmp2Scr(0);
  std::vector<TDPoint> client;
  for (int32_t i = 0; i < n; ++i)
    client.push_back(TDPoint{x0 + pts.Pts[size_t(i)].X * ZoomX / 100, y0 + pts.Pts[size_t(i)].Y * ZoomY / 100});
  return client;
}

// Projects the point onto the line and limits the result to the segment. From (0, 0) to (10, 0),
// the point (13, 4) gives t = 1.3, limited to 1, and so a distance of 5. When both ends coincide,
// t stays 0 and the distance to that single point results.
double distanceToSegment(double px, double py, const TDPoint& a, const TDPoint& b) {
  const double dx = b.X - a.X, dy = b.Y - a.Y;
  const double len2 = dx * dx + dy * dy;
  double t = len2 > 0 ? ((px - a.X) * dx + (py - a.Y) * dy) / len2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(px - (a.X + t * dx), py - (a.Y + t * dy));
}

}  // namespace

// Searches from the top layer down, so the uppermost hit wins, and returns -1 when nothing is hit.
// Layers that are not selectable are passed over only if the caller asks for it and
// selectConstrains is on.
int32_t TVarnexaView::FindLayerAt(int32_t ScrX, int32_t ScrY, bool SelectablesOnly) {
  const bool alpha = fImpl->sel.options.Contains(vxsoSelectTranspLayers);
  for (int32_t i = LayersCount() - 1; i >= 0; --i) {
    TVXLayer* l = fImpl->layers.list[size_t(i)].get();
    if (SelectablesOnly && fImpl->layers.selectConstrains && !l->Selectable()) continue;
    if (!l->Visible()) continue;
    if (l->PointOverLayer(ScrX, ScrY, alpha, 2)) return i;
  }
  return -1;
}

void TVarnexaView::FindLayerPointAt(int32_t X, int32_t Y, int32_t LayerIndex, int32_t& FoundIndex,
                                    int32_t& LayerPoint, bool CheckIntraLines, int32_t& LayerPointBeforeLine,
                                    bool CheckInsideLayer) {
  // A hit is told by which outputs are set: a point sets FoundIndex and LayerPoint, a line sets
  // FoundIndex and LayerPointBeforeLine, and the inside sets FoundIndex alone. All three stay -1
  // when nothing is hit.
  FoundIndex = LayerPoint = LayerPointBeforeLine = -1;
  if (LayerIndex == -1) {
    for (int32_t i = LayersCount() - 1; i >= 0 && FoundIndex < 0; --i)
      FindLayerPointAt(X, Y, i, FoundIndex, LayerPoint, CheckIntraLines, LayerPointBeforeLine, CheckInsideLayer);
    return;
  }
  if (LayerIndex == -2) LayerIndex = fImpl->layers.current;
  TVXLayer* l = Layer(LayerIndex);
  if (!l || l->Locked() || !isPointKind(l) || l->DrawnPointCount() < 1 || !l->Visible()) return;
  // The same tolerance as the handle size in DrawLayerPoints, so the area that reacts is the
  // square that is seen. A grip size of 5 gives 15 / 4, rounded to 4.
  const int32_t t = MulDiv(fImpl->layers.gripStyle.Size, 3, 4);
  TRect box = l->ClientAreaBox();
  if (!(X >= box.Left - t && X <= box.Right + t && Y >= box.Top - t && Y <= box.Bottom + t)) return;
  // A turned polyline keeps its turn in its points from here on, so that
  // the points the user grabs are the ones stored.
  auto* polyline = dynamic_cast<TVXPolylineLayer*>(l);
  if (polyline) polyline->FixRotation();
  // Read after FixRotation, because that call can change the points.
  const std::vector<TDPoint> pts = drawnPointsInClient(l, fImpl->zoom.x, fImpl->zoom.y);
  const int32_t n = int32_t(pts.size());
  for (int32_t i = 0; i < n; ++i) {
    const TDPoint& p = pts[size_t(i)];
    if (p.X - t <= X && X <= p.X + t && p.Y - t <= Y && Y <= p.Y + t) {
      FoundIndex = LayerIndex;
      LayerPoint = i;
      return;
    }
  }
  if (CheckIntraLines) {
    // The reach grows with the line: a border width of 3 accepts distances below 4.5 pixels.
    const double limit = l->BorderWidth() + 1.5;
    for (int32_t i = 0; i + 1 < n; ++i) {
      if (distanceToSegment(X, Y, pts[size_t(i)], pts[size_t(i + 1)]) < limit) {
        FoundIndex = LayerIndex;
        LayerPointBeforeLine = i;
        return;
      }
    }
    // The closing line runs from the last point back to the first, so the point before it is n -
    // 1. With two points it would coincide with the line already tested.
    if (polyline && polyline->PolylineClosed() && n > 2 &&
        distanceToSegment(X, Y, pts[size_t(n - 1)], pts[0]) < limit) {
      FoundIndex = LayerIndex;
      LayerPointBeforeLine = n - 1;
      return;
    }
  }
  if (CheckInsideLayer && l->Visible() && l->PointOverLayer(X, Y, true, 0)) FoundIndex = LayerIndex;
}

// Fills the rectangles in a fixed order: corners from top left clockwise, then the middles of the
// left, right, top and bottom sides, then the rotation centre at 8 and the rotation grip at 9.
// gripAt and the drawing methods depend on this order.
void TVarnexaView::CalcLayerGripCoords(int32_t LayerIdx, std::array<TRect, 10>& coords) {
  auto& layers = fImpl->layers;
  TVXLayer* l = GetLayer(LayerIdx);
  const int32_t s = layers.gripStyle.Size;
  // The rotation centre is stored as a fraction of the original size: 0.5 of a width of 200 is
  // layer pixel 100, which is then converted to the screen.
  const int32_t rcx = l->ConvXBmp2Scr(int32_t(Round(l->OriginalWidth() * l->RotateCenterX())));
  const int32_t rcy = l->ConvYBmp2Scr(int32_t(Round(l->OriginalHeight() * l->RotateCenterY())));
  const double r = l->GetUIRotateValue(layers.alternativeRotation);
  // Screen y grows downwards, so a rotation of 0 gives 90 degrees and the direction (0, 1),
  // straight down; 90 gives (1, 0), to the right.
  const double a = -(r - 90) * M_PI / 180;
  const double vx = std::cos(a), vy = std::sin(a);
  TPoint anchor;
  std::array<TPoint, 4> c;
  if (rotatedCorners(l, c)) {
    const TPoint centres[8] = {c[0],
                               c[1],
                               c[2],
                               c[3],
                               {(c[0].X + c[3].X) / 2, (c[0].Y + c[3].Y) / 2},
                               {(c[1].X + c[2].X) / 2, (c[1].Y + c[2].Y) / 2},
                               {(c[0].X + c[1].X) / 2, (c[0].Y + c[1].Y) / 2},
                               {(c[2].X + c[3].X) / 2, (c[2].Y + c[3].Y) / 2}};
    for (int g = 0; g < 8; ++g) coords[size_t(g)] = gripSquare(centres[g].X, centres[g].Y, s);
    anchor = centres[7];
  } else {
    // A layer being edited in place shows its grips round the open editor.
    TRect b;
    TWinControl* editor = fImpl->activeEditor();
    if (LayerIdx == layers.editingLayer && editor && editor->Visible() && editor->Left() > 0) {
      b = TRect{editor->Left(), editor->Top(), editor->Left() + editor->Width(), editor->Top() + editor->Height()};
    } else {
      l->CalcClientAreaBox(false);
      b = l->ClientAreaBox();
    }
    const int32_t xm = (b.Left + b.Right) / 2, ym = (b.Top + b.Bottom) / 2;
    const TPoint centres[8] = {{b.Left, b.Top}, {b.Right, b.Top}, {b.Right, b.Bottom}, {b.Left, b.Bottom},
                               {b.Left, ym},    {b.Right, ym},    {xm, b.Top},         {xm, b.Bottom}};
    for (int g = 0; g < 8; ++g) coords[size_t(g)] = gripSquare(centres[g].X, centres[g].Y, s);
    // Where the ray from the box centre in the grip's direction leaves the box.
    const double cx = (b.Left + b.Right) / 2.0, cy = (b.Top + b.Bottom) / 2.0;
    const double hw = (b.Right - b.Left) / 2.0, hh = (b.Bottom - b.Top) / 2.0;
    double k = 0;
    // Each quotient is the distance along the ray to a vertical or a horizontal edge, and the
    // smaller one is reached first. In a box of 200 by 100 with the ray pointing down, kx is
    // infinite and ky is 50, so the anchor is the middle of the bottom edge.
    const double kx = std::abs(vx) > 1e-12 ? hw / std::abs(vx) : HUGE_VAL;
    const double ky = std::abs(vy) > 1e-12 ? hh / std::abs(vy) : HUGE_VAL;
    k = std::min(kx, ky);
    if (!std::isfinite(k)) k = 0;
    anchor = TPoint{int32_t(Round(cx + k * vx)), int32_t(Round(cy + k * vy))};
  }
  coords[8] = gripSquare(rcx, rcy, s);
  // Layers under 10 pixels in either direction get no rotation grip. Otherwise it sits six grip
  // sizes beyond the anchor, 30 pixels for a size of 5, and is twice as wide as the others.
  if (l->Width() >= 10 && l->Height() >= 10 && layers.options.Contains(loShowRotationGrip)) {
    const int32_t gx = anchor.X + int32_t(Trunc(6.0 * s * vx));
    const int32_t gy = anchor.Y + int32_t(Trunc(6.0 * s * vy));
    coords[9] = gripSquare(gx, gy, 2 * s);
  } else {
    coords[9] = TRect{-1, 0, -1, 0};
  }
}

namespace {

// The grip a point hits among a layer's ten rectangles, with the rules of
// the rotation centre and the rotation grip; Hit tells whether any
// rectangle contained the point (a filtered grip still ends a search).
TVXGrip gripAt(const std::array<TRect, 10>& coords, int32_t x, int32_t y, TVXMouseInteractLayers mi, bool& Hit) {
  Hit = false;
  // The first rectangle that contains the point decides, so where grips overlap on a small layer a
  // corner wins over a side, and both win over the rotation grips.
  for (int g = 0; g < 10; ++g) {
    // Without this test the marker rectangle would count as hit at the point (-1, 0), since inRect
    // includes the edges.
    if (g == 9 && !rotationGripPresent(coords[9])) continue;
    if (!inRect(coords[size_t(g)], x, y)) continue;
    Hit = true;
    const TVXGrip grip = TVXGrip(g + 1);
    // The rotation centre can be grabbed only while rotating is enabled and moving is not.
    if (grip == vxRotationCenter)
      return mi.Contains(mlRotateLayers) && !mi.Contains(mlMoveLayers) ? grip : vxNone;
    if (grip == vxRotate) return mi.Contains(mlRotateLayers) ? grip : vxNone;
    return grip;
  }
  return vxNone;
}

}  // namespace

TVXGrip TVarnexaView::FindGripOfCurrentLayer(int32_t x, int32_t y) {
  if (!CurrentLayer()) return vxNone;
  std::array<TRect, 10> coords;
  CalcLayerGripCoords(fImpl->layers.current, coords);
  bool hit = false;
  return gripAt(coords, x, y, fImpl->tools.mouseInteractLayers, hit);
}

TVXGrip TVarnexaView::FindGripOfAnySelLayer(int32_t x, int32_t y, int32_t& LayerIndex, bool InclPointLayers) {
  LayerIndex = -1;
  TVXGrip result = vxNone;
  TVXLayer* current = CurrentLayer();
  const bool currentEditsPoints = current && current->SupportsFeature(vxlfPointEditing);
  if (current && (InclPointLayers || !currentEditsPoints)) result = FindGripOfCurrentLayer(x, y);
  // The current layer has priority. Without multiple selection the search ends here, and
  // LayerIndex names the current layer even if no grip was hit.
  if (result != vxNone || !fImpl->layers.options.Contains(loAllowMultiSelect)) {
    LayerIndex = fImpl->layers.current;
    return result;
  }
  if (!InclPointLayers && currentEditsPoints) return vxNone;
  // Starts at 1, so the background's grips are not offered in this search.
  for (int32_t i = 1; i < LayersCount(); ++i) {
    TVXLayer* l = fImpl->layers.list[size_t(i)].get();
    if (l->Locked() || !l->Selected()) continue;
    std::array<TRect, 10> coords;
    CalcLayerGripCoords(i, coords);
    bool hit = false;
    const TVXGrip g = gripAt(coords, x, y, fImpl->tools.mouseInteractLayers, hit);
    // A grip that was hit but filtered out ends the search with vxNone and LayerIndex still -1, so
    // that a layer further up the list is not picked through it.
    if (!hit) continue;
    if (g != vxNone) LayerIndex = i;
    return g;
  }
  return vxNone;
}

// Reports at most 10000000 as the distance, which is also the value when no layer is current.
TVXGrip TVarnexaView::DistToGripOfCurrentLayer(int32_t x, int32_t y, double& Distance) {
  Distance = 10000000.0;
  if (!CurrentLayer()) return vxNone;
  TVXGrip grip = vxNone;
  const double d = DistToGripOfLayer(fImpl->layers.current, x, y, grip);
  if (d < Distance) Distance = d;
  return grip;
}

double TVarnexaView::DistToGripOfLayer(int32_t lyr, int32_t x, int32_t y, TVXGrip& Grip) {
  Grip = vxNone;
  if (lyr < 0) return kFarAway;
  std::array<TRect, 10> coords;
  CalcLayerGripCoords(lyr, coords);
  double best = kFarAway;
  // Measures to the centres of the eight size grips and leaves out both rotation grips. On a tie
  // the lower index stays, as only a smaller distance replaces it.
  for (int g = 0; g < 8; ++g) {
    const TRect& r = coords[size_t(g)];
    const double d = std::hypot(x - (r.Left + r.Right) / 2.0, y - (r.Top + r.Bottom) / 2.0);
    if (d < best) {
      best = d;
      Grip = TVXGrip(g + 1);
    }
  }
  return best;
}

// ---- drawing ------------------------------------------------------------------------

void TVarnexaView::SetLayersBoxStyle(TPenStyle PenStyle, TPenMode PenMode, int32_t PenWidth, TColor PenColor) {
  auto& layers = fImpl->layers;
  layers.boxPen->SetStyle(PenStyle);
  layers.boxPen->SetMode(PenMode);
  layers.boxPen->SetWidth(PenWidth);
  layers.boxPen->SetColor(PenColor);
}

namespace {

void paintGrip(TCanvas* C, const TVXGripStyle& Style, const TRect& R) {
  // Sets all the pen properties it needs, because the canvas may still carry the box pen, as it
  // does in DrawLayerRotationGrip.
  C->Pen()->SetStyle(psSolid);
  C->Pen()->SetWidth(1);
  C->Pen()->SetColor(Style.Color);
  C->Pen()->SetMode(pmCopy);
  C->Brush()->SetStyle(Style.BrushStyle);
  C->Brush()->SetColor(Style.FillColor);
  if (Style.Shape == vxgsBox)
    C->Rectangle(R);
  else
    C->Ellipse(R);
}

}  // namespace

void TVarnexaView::DrawLayerBox(TCanvas* ACanvas, int32_t idx) {
  // The handler is called before the canvas is checked, so it can receive a null canvas.
  if (OnDrawLayerBox) {
    OnDrawLayerBox(this, ACanvas, idx);
    return;
  }
  if (!ACanvas) return;
  TVXLayer* l = GetLayer(idx);
  ACanvas->Pen()->Assign(fImpl->layers.boxPen.get());
  ACanvas->Brush()->SetStyle(bsClear);
  std::array<TPoint, 4> c;
  if (rotatedCorners(l, c)) {
    ACanvas->Polygon(std::vector<TPoint>(c.begin(), c.end()));
    return;
  }
  l->CalcClientAreaBox(false);
  const TRect box = l->ClientAreaBox();
  if (l->IsMask() && idx > 0) {
    // A mask with the same box as its selected owner is not outlined, since the same rectangle
    // would be drawn twice.
    TVXLayer* owner = fImpl->layers.list[size_t(idx - 1)].get();
    owner->CalcClientAreaBox(false);
    if (owner->Selected() && owner->ClientAreaBox() == box) return;
  }
  ACanvas->Rectangle(box);
}

void TVarnexaView::DrawLayerPoints(TCanvas* ACanvas, int32_t idx) {
  TVXLayer* l = GetLayer(idx);
  if (!ACanvas || l->Locked() || !isPointKind(l) || l->DrawnPointCount() < 1) return;
  const int32_t t = MulDiv(fImpl->layers.gripStyle.Size, 3, 4);
  for (const TDPoint& p : drawnPointsInClient(l, fImpl->zoom.x, fImpl->zoom.y)) {
    const int32_t x = int32_t(Round(p.X)), y = int32_t(Round(p.Y));
    paintGrip(ACanvas, fImpl->layers.gripStyle, gripSquare(x, y, t));
  }
}

void TVarnexaView::DrawLayerGrips(TVXBitmap* ABitmap, int32_t idx) {
  std::array<TRect, 10> coords;
  CalcLayerGripCoords(idx, coords);
  if (OnDrawLayerGrip) {
    // The handler also receives index 8, the rotation centre, whereas the built-in drawing below
    // stops at 7 and leaves the centre to DrawLayerRotationCenter.
    for (int g = 0; g <= 8; ++g) OnDrawLayerGrip(this, ABitmap, idx, g, coords[size_t(g)]);
    return;
  }
  if (!ABitmap) return;
  for (int g = 0; g < 8; ++g) paintGrip(ABitmap->Canvas(), fImpl->layers.gripStyle, coords[size_t(g)]);
}

void TVarnexaView::DrawLayerRotationGrip(TVXBitmap* ABitmap, int32_t idx) {
  auto& layers = fImpl->layers;
  std::array<TRect, 10> coords;
  CalcLayerGripCoords(idx, coords);
  if (!rotationGripPresent(coords[9])) return;
  if (OnDrawLayerGrip) {
    OnDrawLayerGrip(this, ABitmap, idx, 9, coords[9]);
    return;
  }
  if (!ABitmap) return;
  TCanvas* c = ABitmap->Canvas();
  const int32_t s = layers.gripStyle.Size;
  const double r = GetLayer(idx)->GetUIRotateValue(layers.alternativeRotation);
  // Half a turn away from the angle in CalcLayerGripCoords, so the line runs from the grip back to
  // its anchor. At rotation 0 with a size of 5 it goes 30 pixels straight up.
  const double a = -(r - 270) * M_PI / 180;
  const int32_t cx = (coords[9].Left + coords[9].Right) / 2, cy = (coords[9].Top + coords[9].Bottom) / 2;
  c->Pen()->Assign(layers.boxPen.get());
  c->MoveTo(cx, cy);
  c->LineTo(cx + int32_t(Trunc(6.0 * s * std::cos(a))), cy + int32_t(Trunc(6.0 * s * std::sin(a))));
  // Painted after the line, so that the grip covers the line's start.
  paintGrip(c, layers.gripStyle, coords[9]);
}

void TVarnexaView::DrawLayerRotationCenter(TVXBitmap* ABitmap, int32_t idx) {
  if (!ABitmap) return;
  std::array<TRect, 10> coords;
  CalcLayerGripCoords(idx, coords);
  paintGrip(ABitmap->Canvas(), fImpl->layers.gripStyle, coords[8]);
}

void TVarnexaView::DrawLayerOuter(TVXBitmap* ABitmap, int32_t idx) {
  // The rows are addressed as three-byte TRGB pixels, so a bitmap in another format is left
  // untouched.
  if (!ABitmap || ABitmap->PixelFormat() != vx24RGB) return;
  TVXLayer* l = GetLayer(idx);
  l->CalcClientAreaBox(false);
  const TRect b = l->ClientAreaBox();
  for (int32_t y = 0; y < ABitmap->Height(); ++y) {
    auto* row = static_cast<TRGB*>(ABitmap->GetScanLine(y));
    for (int32_t x = 0; x < ABitmap->Width(); ++x) {
      if (x >= b.Left && x <= b.Right && y >= b.Top && y <= b.Bottom) continue;
      // Darkens the pixels whose coordinates are both even or both odd, which gives a
      // checkerboard: (0, 0) and (1, 1) turn grey, (1, 0) keeps its colour. The box and its edges
      // are not shaded.
      if ((x & 1) == (y & 1)) row[x] = TRGB{97, 97, 97};
    }
  }
}

}  // namespace varnexa
