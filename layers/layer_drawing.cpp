/*
 * Draws the figures a layer can hold (shapes, polygons, angles, text boxes and lines with end
 * shapes and labels) and measures them with the same geometry. The Purpose argument decides
 * whether a pass draws, records the outline for hit-testing or works out a content size. Frames
 * that are not basic shapes come from an outline generator, are cached by the caller and go
 * through the polygon routine. A line's label goes through the text routine, first to be sized and
 * then to be placed. The generator is the one piece of state kept between calls, under a mutex;
 * results return through reference parameters.
 */
#include "layers/layer_drawing.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <numbers>
#include <utility>
#include <vector>

#include "bitmap/canvas.h"
#include "bitmap/shape_catalogue.h"
#include "foundation/colour_spaces.h"
#include "foundation/fitting.h"
#include "foundation/measure_units.h"
#include "foundation/number_texts.h"
#include "foundation/plane_geometry.h"
#include "foundation/point_rotation.h"
#include "foundation/vxsettings.h"
#include "foundation/word_lookup.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/canvas.h"
#include "platform/gui/graphics.h"
#include "platform/rtl/rtl_math.h"
#include "platform/rtl/string_format.h"
#include "platform/rtl/string_utils.h"

namespace varnexa {

namespace {

// The cast does not clamp, so the value has to lie within int32. ceilI bounds its own argument,
// and the text routine does so in reachOf.
int32_t roundI(double v) noexcept { return int32_t(Round(v)); }
int32_t truncI(double v) noexcept { return int32_t(Trunc(v)); }
// Rounded up and saturated: a shape's far edge may lie past the coordinates' range.
int32_t ceilI(double v) noexcept { return int32_t(std::clamp(std::ceil(v), -2147483648.0, 2147483647.0)); }

// All other purposes run the same calculations without leaving the figure on the canvas.
bool drawingPurpose(uint8_t purpose) noexcept { return purpose == kLayerDrawView || purpose == kLayerDrawCopy; }

// The outline that hit-testing uses is left alone by copies at other sizes.
bool recordsOutline(uint8_t purpose, double scaleX, double scaleY) noexcept {
  // A copy at scale 1 has the same outline as the view, so it may record too.
  return purpose != kLayerDrawCopy || (scaleX == 1 && scaleY == 1);
}

TVXCanvasSmoothingMode smoothingFor(bool antiAlias) noexcept {
  return antiAlias ? vxsmAntialias : vxsmBestPerformance;
}

// Line and label drawing: the shape and text smoothing of the layer.
void setLineQuality(TVXCanvas& canvas, bool antiAlias, bool textAntiAlias) {
  canvas.SetSmoothingMode(smoothingFor(antiAlias));
  canvas.SetTextRendering(textAntiAlias ? vxtrTextRenderingHintAntiAlias : vxtrTextRenderingHintSingleBitPerPixel);
}

// A line's pen at the drawing scale: none for width 0, else at least 1.
double linePenWidth(int32_t lineWidth, double scaleX, double scaleY) noexcept {
  // The two scales are averaged: width 3 at scales 2 and 1 gives 4.5. The lower limit keeps thin
  // lines visible when reduced, so width 1 at a quarter size stays 1.
  return lineWidth > 0 ? std::max(1.0, lineWidth * (scaleX + scaleY) / 2) : 0.0;
}

// A border in clNone has no width; a positive width scales with s and stays
// at least one pixel.
int32_t scaledBorder(TColor color, int32_t width, double s) noexcept {
  // Width 4 at scale 0.1 would round to 0 and is kept at 1, while a missing colour gives 0
  // whatever the width.
  if (color == clNone || width <= 0) return 0;
  return std::max(1, roundI(width * s));
}

// The gradient rule every filled figure follows.
void applyFill(TVXBrush& brush, TColor fill, TColor fill2, TVXLayerGradient gradient, double fillOpacity,
               int32_t width, int32_t height) {
  if (fill == clNone) {
    brush.SetStyle(bsClear);
    // The gradient is reset as well, so one left by an earlier figure on the same canvas cannot
    // show up here.
    brush.SetGradient(gpgNone, 0, 0);
    return;
  }
  brush.SetColor(fill);
  brush.SetStyle(bsSolid);
  brush.SetTransparency(VXOpacityToAlpha(fillOpacity));
  // A gradient needs two different colours that are both set; otherwise the fill is plain.
  if (gradient != grdNone && fill != fill2 && fill2 != clNone) {
    // The canvas's gradient values run one ahead of the layer's, so both enumerations have to keep
    // the same order.
    brush.SetGradient(TVXGDIPlusGradient(int(gradient) + 1), width, height);
    brush.SetBackColor(fill2);
    brush.SetBackTransparency(VXOpacityToAlpha(fillOpacity));
  } else {
    brush.SetGradient(gpgNone, 0, 0);
  }
}

// Puts the canvas's smoothing mode and text hint back on every way out.
class CanvasStateScope {
 public:
  // Must be created before the first change of mode, since it remembers the state it finds. Pen,
  // brush and font are not covered and keep what the drawing set.
  explicit CanvasStateScope(TVXCanvas& canvas)
      : canvas_(canvas), smoothing_(canvas.SmoothingMode()), text_(canvas.TextRendering()) {}
  ~CanvasStateScope() {
    // An exception leaving a destructor during unwinding would end the program, so it is
    // swallowed.
    try {
      if (canvas_.SmoothingMode() != smoothing_) canvas_.SetSmoothingMode(smoothing_);
      if (canvas_.TextRendering() != text_) canvas_.SetTextRendering(text_);
    } catch (...) {
      // A canvas that cannot take its own previous state back leaves nothing
      // better to restore.
    }
  }
  CanvasStateScope(const CanvasStateScope&) = delete;
  CanvasStateScope& operator=(const CanvasStateScope&) = delete;

 private:
  TVXCanvas& canvas_;
  TVXCanvasSmoothingMode smoothing_;
  TVXTextRenderingHintMode text_;
};

// An ellipse, a rounded rectangle, or a rectangle for every other shape.
void drawBasicShape(TVXCanvas& canvas, int32_t x, int32_t y, int32_t w, int32_t h, TColor borderColor,
                    int32_t borderWidth, double opacity, TColor fill, TColor fill2, TVXLayerGradient gradient,
                    double fillOpacity, TVXShape shape, int32_t corner, bool antiAlias) {
  CanvasStateScope state(canvas);
  canvas.SetSmoothingMode(smoothingFor(antiAlias));
  TVXPen& pen = *canvas.Pen();
  // Without a visible border the pen is cleared, so that the fill alone is drawn and no hairline
  // from an earlier pen remains.
  if (borderColor == clNone || borderWidth <= 0) {
    pen.SetStyle(psClear);
  } else {
    pen.SetStyle(psSolid);
    pen.SetColor(borderColor);
    pen.SetWidth(float(borderWidth));
  }
  pen.SetMode(pmCopy);
  pen.SetTransparency(VXOpacityToAlpha(opacity));
  // The figure's size is passed on because a gradient is stretched over it.
  applyFill(*canvas.Brush(), fill, fill2, gradient, fillOpacity, w, h);
  switch (shape) {
    case vxsEllipse: canvas.Ellipse(x, y, x + w, y + h); break;
    case vxsRoundRect: canvas.RoundRect(x, y, x + w, y + h, corner, corner); break;
    default: canvas.Rectangle(x, y, x + w, y + h); break;
  }
}

// Just X carries the mark: a value at or below kLayerUnsetPoint means that the point has not been
// placed yet.
bool unsetPoint(const TPoint& p) noexcept { return p.X <= kLayerUnsetPoint; }

// Bounds that grow to take in points.
struct GrowingBounds {
  // The edges start inverted, so the first point sets all four and empty() is true until then.
  // 64-bit values leave room for adding text sizes and radii to points near the int32 limits.
  int64_t left = 2147483647;
  int64_t top = 2147483647;
  int64_t right = -2147483647;
  int64_t bottom = -2147483647;
  void add(int64_t x, int64_t y) noexcept {
    left = std::min(left, x);
    top = std::min(top, y);
    right = std::max(right, x);
    bottom = std::max(bottom, y);
  }
  bool empty() const noexcept { return right < left || bottom < top; }
};

}  // namespace

void VXDrawLayerShape(TVXCanvas& Canvas, int32_t X, int32_t Y, int32_t Width, int32_t Height, TColor BorderColor,
                      int32_t BorderWidth, double Opacity, TColor FillColor, TColor FillColor2,
                      TVXLayerGradient FillGradient, double FillOpacity, double ScaleX, double ScaleY, TVXShape Shape,
                      bool AntiAlias) {
  // The smaller scale sets border and corner size, so an uneven enlargement does not thicken them
  // beyond the narrower direction.
  const double s = VXDMin(ScaleX, ScaleY);
  int32_t width = BorderWidth;
  if (BorderColor != clNone && BorderWidth > 0) width = std::max(1, roundI(BorderWidth * s));
  // A pixel of the layer's own size covers ScaleX x ScaleY pixels here, so
  // its outline's first and last columns (and rows) lie (scale - 1) / 2 in
  // from the box's edges: drawn on the edges themselves, an enlarged outline
  // would put its right and bottom border in the last column and row only,
  // and a 2:1 reduction of a smoothed copy would drop them.
  const double insetX = ScaleX > 1 ? (ScaleX - 1) / 2 : 0, insetY = ScaleY > 1 ? (ScaleY - 1) / 2 : 0;
  // Up to scale 1 no inset is needed, and the canvas is used without a shift.
  if (insetX == 0 && insetY == 0) {
    drawBasicShape(Canvas, X, Y, Width, Height, BorderColor, width, Opacity, FillColor, FillColor2, FillGradient,
                   FillOpacity, Shape, roundI(20 * s), AntiAlias);
    return;
  }
  // At scale 2 the inset is 0.5: a box 200 wide is drawn 199 wide and shifted by half a pixel,
  // from 0.5 to 199.5. The canvas takes whole coordinates here, so the half pixel has to come from
  // the translation, which is undone afterwards.
  Canvas.Translate(insetX, insetY);
  drawBasicShape(Canvas, X, Y, std::max(1, Width - roundI(2 * insetX)), std::max(1, Height - roundI(2 * insetY)),
                 BorderColor, width, Opacity, FillColor, FillColor2, FillGradient, FillOpacity, Shape, roundI(20 * s),
                 AntiAlias);
  Canvas.Translate(-insetX, -insetY);
}

void VXDrawLayerPolygon(TVXCanvas& Canvas, int32_t X, int32_t Y, int32_t Width, int32_t Height, double ScaleX,
                        double ScaleY, const TDPointArrayRec& Points, bool Closed, TDPointArrayRec& DrawnPoints,
                        TColor BorderColor, int32_t BorderWidth, double Opacity, TColor FillColor, TColor FillColor2,
                        TVXLayerGradient FillGradient, double FillOpacity, bool AntiAlias, int32_t Angle, double A,
                        uint8_t Purpose) {
  // The box's last column and row.
  Width -= 1;
  Height -= 1;
  // Reverses the direction of turning and brings the result into 0 to 359: 90 becomes 270, and -30
  // becomes 30. The 64-bit step avoids overflow at extreme angles.
  const int32_t angle = int32_t(((360 - int64_t(Angle)) % 360 + 360) % 360);
  const int32_t b = scaledBorder(BorderColor, BorderWidth, VXDMin(ScaleX, ScaleY));

  // Quarter turns without a kept ratio are flips and exchanges of the
  // normalised coordinates, so the outline fills the box exactly.
  const bool quarter = A == 0;
  // For Angle 90 the value is 270: u is flipped and then exchanged with v, so the top left point
  // (0, 0) becomes (0, 1), the bottom left corner.
  const bool flipX = quarter && (angle == 180 || angle == 270);
  const bool flipY = quarter && (angle == 90 || angle == 180);
  const bool swapXY = quarter && (angle == 90 || angle == 270);

  // Remembers the box as given, because the fit to the ratio changes X, Y, Width and Height, and
  // the last fit needs the original.
  const int32_t x0 = X, y0 = Y;
  const int32_t w0 = std::max(0, Width - b), h0 = std::max(0, Height - b);
  if (A != 0) VXFitRectInAreaXYWH(roundI(1000 * A), 1000, X, Y, Width, Height, true, true, true, true, 0, false);
  const double wi = std::max(0, Width - b), hi = std::max(0, Height - b);

  // Works on a copy, since the caller's points may be a cached outline that has to serve later
  // passes.
  std::vector<TDPoint> pts(Points.Points().begin(), Points.Points().end());
  const int32_t n = int32_t(pts.size());
  if (n > 0) {
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    VXDPointsBounds(pts, n, minX, minY, maxX, maxY);
    // A span below 1 is taken as 1, which avoids dividing by zero for a straight upright or level
    // line; its points then all get 0 on that axis.
    const double spanX = std::max(1.0, maxX - minX), spanY = std::max(1.0, maxY - minY);
    // Half the border, rounded up, moves the points inward so that the stroke stays within the
    // box: borders of 3 and 4 both give 2.
    const double h = double((b + 1) / 2);
    for (TDPoint& p : pts) {
      double u = (p.X - minX) / spanX, v = (p.Y - minY) / spanY;
      if (flipX) u = 1 - u;
      if (flipY) v = 1 - v;
      p = swapXY ? TDPoint{X + h + wi * v, Y + h + hi * u} : TDPoint{X + h + wi * u, Y + h + hi * v};
    }
    // Any other angle is a true rotation about the box's middle. The turned points can stick out,
    // so they are fitted back into the box.
    if (angle % 90 != 0 || A != 0) {
      VXRotateDPoints(pts, -angle, double(Round(b / 2.0 + X + Width / 2.0)), double(Round(b / 2.0 + Y + Height / 2.0)));
      VXFitDPointsToRect(pts, n, double(Round(b / 2.0 + X)), double(Round(b / 2.0 + Y)), double(Round(X + wi)),
                         double(Round(Y + hi)), A != 0);
    }
    // After the turn inside the fitted box, the figure is enlarged to the original box as far as
    // the ratio allows.
    if (A != 0)
      VXFitDPointsToRect(pts, n, double(Round(b / 2.0 + x0)), double(Round(b / 2.0 + y0)), double(x0 + w0),
                         double(y0 + h0), true);
  }

  if (drawingPurpose(Purpose) && n > 0) {
    CanvasStateScope state(Canvas);
    Canvas.SetSmoothingMode(smoothingFor(AntiAlias));
    TVXPen& pen = *Canvas.Pen();
    pen.SetColor(TColor(0x01010101));
    if (b > 0) {
      pen.SetStyle(psSolid);
      pen.SetWidth(float(b));
      pen.SetColor(BorderColor);
    } else {
      pen.SetStyle(psClear);
    }
    pen.SetMode(pmCopy);
    // Round joins keep sharp corners from growing long spikes past the box.
    pen.SetLineJoin(vxljRound);
    pen.SetTransparency(VXOpacityToAlpha(Opacity));
    applyFill(*Canvas.Brush(), FillColor, FillColor2, FillGradient, FillOpacity, Width, Height);
    if (Closed)
      Canvas.PolygonD(pts);
    else
      Canvas.PolylineD(pts);
  }

  // Dividing by the scale stores layer pixels, so hit-testing does not depend on the size of this
  // drawing. The count is set even when it is 0, which clears an outdated outline.
  if (recordsOutline(Purpose, ScaleX, ScaleY)) {
    DrawnPoints.SetCount(n);
    for (int32_t i = 0; i < n; ++i)
      DrawnPoints.Pts[size_t(i)] = TDPoint{pts[size_t(i)].X / ScaleX, pts[size_t(i)].Y / ScaleY};
  }
}

void VXDrawLineEndShape(TVXCanvas& Canvas, int32_t FromX, int32_t FromY, int32_t X, int32_t Y,
                        TVXLineEndShape Shape, int32_t Size, double ScaleX, double ScaleY, TVXEndShapeDrawInfo& Info) {
  const double s = VXDMin(ScaleX, ScaleY);
  // The size follows the smaller scale, like borders do; below 2 pixels nothing is drawn.
  const int32_t z = roundI(s * Size);
  const double half = z / 2.0;
  // Set before the early returns, so a caller that loops over the points finds none from an
  // earlier call.
  Info.PointCount = 0;
  if (z < 2) return;
  Info.Shape = Shape;
  const double theta = VXCalcLineAngle(FromX, FromY, X, Y);
  // Unit vectors on the screen: back toward (FromX, FromY), across to its left.
  const double bx = -std::cos(theta), by = std::sin(theta);
  const double ax = -by, ay = bx;
  auto at = [&](double back, double across) {
    return TPoint{roundI(X + bx * back + ax * across), roundI(Y + by * back + ay * across)};
  };

  std::vector<TPoint> pts;
  switch (Shape) {
    case vxesNone: return;
    case vxesArrow:
      // The tip is the end point itself, unrounded by at(). With z 10 the barbs lie 10 back and 3
      // to either side.
      pts = {at(z, 0.3 * z), at(z, -0.3 * z), TPoint{X, Y}};
      Canvas.Polygon(pts);
      break;
    case vxesCircle:
      // The ellipse is widened to whole pixels outward, while the recorded box is rounded to the
      // nearest ones.
      Canvas.Ellipse(truncI(X - half), truncI(Y - half), ceilI(X + half), ceilI(Y + half));
      pts = {TPoint{roundI(X - half), roundI(Y - half)}, TPoint{roundI(X + half), roundI(Y + half)}};
      break;
    case vxesDiamond:
      // The across corners are cut toward zero.
      pts = {at(-half, 0), TPoint{truncI(X + ax * half), truncI(Y + ay * half)}, at(half, 0),
             TPoint{truncI(X - ax * half), truncI(Y - ay * half)}};
      Canvas.Polygon(pts);
      break;
    case vxesArrow2: {
      // The order of the points matters: the tip is in the middle, so the open polyline draws two
      // barbs and no base.
      pts = {at(z, 0.4 * z), TPoint{X, Y}, at(z, -0.4 * z)};
      Canvas.Polyline(pts);
      break;
    }
    case vxesReverseArrow:
      // The base sits at the line's end and the tip points back along the line.
      pts = {at(0, 0.3 * z), at(0, -0.3 * z), at(z, 0)};
      Canvas.Polygon(pts);
      break;
    case vxesBar: {
      const TPoint p1 = at(0, half), p2 = at(0, -half);
      Canvas.DrawLine(p1.X, p1.Y, p2.X, p2.Y);
      pts = {p1, p2};
      break;
    }
    case vxesDot: {
      // The integer division makes the dot a third of the size across: z 12 gives radius 2, and
      // below 6 the radius is 0.
      const int32_t r = z / 6;
      TVXBrush& brush = *Canvas.Brush();
      const TColor savedColor = brush.Color();
      const TBrushStyle savedStyle = brush.Style();
      // The dot is filled in the line's colour rather than the shape fill, so the brush is
      // borrowed and put back for the next end shape.
      brush.SetColor(Canvas.Pen()->Color());
      brush.SetStyle(bsSolid);
      Canvas.Ellipse(X - r, Y - r, X + r, Y + r);
      brush.SetColor(savedColor);
      brush.SetStyle(savedStyle);
      pts = {TPoint{X - r, Y - r}, TPoint{X + r, Y + r}};
      break;
    }
  }
  // The points are stored in layer pixels with the scale divided out. Circle and dot store two
  // corners of their box, the bar its two ends, and the others their corners, up to four for a
  // diamond.
  Info.PointCount = int32_t(pts.size());
  for (size_t i = 0; i < pts.size(); ++i)
    Info.Points[i] = TPoint{roundI(pts[i].X / ScaleX), roundI(pts[i].Y / ScaleY)};
}

void VXDrawLayerAngle(TVXCanvas& Canvas, std::span<const TPoint> Points, double ScaleX, double ScaleY,
                      TColor LineColor, int32_t LineWidth, TVXAngleMode AngleMode, const std::string& LabelText,
                      int32_t LabelDecimalPlaces, TFont* LabelFont, bool AntiAlias, bool TextAntiAlias,
                      TPoint& TextDrawPos, TDPointArrayRec& DrawnPoints, uint8_t Purpose, TRect& OccupiedRect) {
  // Cleared before the early return, so an angle without a first point reports an empty area.
  OccupiedRect = TRect{0, 0, 0, 0};
  if (Points.empty() || unsetPoint(Points[0])) return;
  // Counts the leading points that are set, so an angle still being placed is drawn as far as it
  // goes, with arc and label added once there are three.
  size_t count = 0;
  while (count < std::min<size_t>(Points.size(), 3) && !unsetPoint(Points[count])) ++count;

  const bool drawing = drawingPurpose(Purpose);
  CanvasStateScope state(Canvas);
  if (drawing) setLineQuality(Canvas, AntiAlias, TextAntiAlias);
  const double pw = linePenWidth(LineWidth, ScaleX, ScaleY);

  if (recordsOutline(Purpose, ScaleX, ScaleY)) {
    DrawnPoints.SetCount(int32_t(count));
    for (size_t i = 0; i < count; ++i)
      DrawnPoints.Pts[i] = TDPoint{Points[i].X / ScaleX, Points[i].Y / ScaleY};
  }

  GrowingBounds bounds;
  TVXPen& pen = *Canvas.Pen();
  pen.SetStyle(psSolid);
  pen.SetWidth(float(pw));
  pen.SetColor(LineColor);
  pen.SetMode(pmCopy);
  // The two arms are an open path; a cleared brush keeps the arc below from being filled.
  Canvas.Brush()->SetStyle(bsClear);
  for (size_t i = 0; i < count; ++i) {
    if (drawing) {
      if (i == 0)
        Canvas.MoveTo(Points[i].X, Points[i].Y);
      else
        Canvas.LineTo(Points[i].X, Points[i].Y);
    }
    bounds.add(Points[i].X, Points[i].Y);
  }

  if (count == 3) {
    const TPoint &p0 = Points[0], &p1 = Points[1], &p2 = Points[2];
    const double a = VXRadToDeg(VXCalcVertexAngle(p0, p1, p2));
    // Decides which side of the vertex is shown: in small-only mode 200 degrees is shown as 160,
    // in large-only mode 100 as 260.
    const bool otherSide = AngleMode == vxaInverted || (AngleMode == vxaSmallOnly && a >= 180) ||
                           (AngleMode == vxaLargeOnly && a < 180);
    // Passes that do not draw format a fixed number, so the measured label does not change its
    // size while the angle is dragged.
    const double v = !drawing ? 888.888888 : (otherSide ? 360 - a : a);
    // The arc's radius is a quarter of the shorter arm: arms of 100 and 60 give 15.
    const int32_t r = std::min(truncI(VXCalcDistance(p1.X, p1.Y, p2.X, p2.Y)) / 4,
                               truncI(VXCalcDistance(p1.X, p1.Y, p0.X, p0.Y)) / 4);
    if (drawing) {
      // Exchanging start and end makes the arc run around the other side, matching the value in
      // the label.
      if (otherSide)
        Canvas.Arc(p1.X - r, p1.Y - r, p1.X + r, p1.Y + r, p2.X, p2.Y, p0.X, p0.Y);
      else
        Canvas.Arc(p1.X - r, p1.Y - r, p1.X + r, p1.Y + r, p0.X, p0.Y, p2.X, p2.Y);
    }
    // The whole circle is counted, even though the arc covers part of it, which may make the area
    // larger than needed but never too small for the arc.
    bounds.add(int64_t(p1.X) - r, int64_t(p1.Y) - r);
    bounds.add(int64_t(p1.X) + r, int64_t(p1.Y) + r);

    if (!LabelText.empty()) {
      // LabelText is a format string that receives the number already turned into text, so it
      // takes a string specifier.
      const std::string text = Format(LabelText, {VXFloatToStrDecimals(LabelDecimalPlaces, true, v)});
      if (Purpose == kLayerDrawMeasure) TextDrawPos = p1;
      TFont& font = *Canvas.Font();
      if (LabelFont) font.Assign(LabelFont);
      const double s = VXDMin(ScaleX, ScaleY);
      const int32_t baseHeight = LabelFont ? LabelFont->Height() : font.Height();
      // Scaled from the label font's own height, not from the canvas font's last value, so
      // repeated drawing does not multiply the scale.
      font.SetHeight(roundI(s * baseHeight));
      TSize size = Canvas.MeasureText(text, 0);
      const int64_t bw = bounds.right - bounds.left, bh = bounds.bottom - bounds.top;
      // Shrinks only a label that exceeds the figure in both directions. A figure of 100 x 50 with
      // a text of 200 x 80 gives the factor min(0.5, 0.625) = 0.5.
      if (size.cx > std::max<int64_t>(r, bw) && size.cy > std::max<int64_t>(r, bh)) {
        const double f = std::min(double(bw) / size.cx, double(bh) / size.cy);
        // Negative font heights mean character height instead of cell height in Windows, so the
        // sign is forced whichever form the font used.
        font.SetHeight(-std::abs(roundI(f * font.Height())));
        size = Canvas.MeasureText(text, 0);
      }
      // A height rounded down to 0 would select a default size, so the label is left out instead.
      if (font.Height() != 0) {
        // The label sits a third of its height below the vertex, which may lie at the edge of the coordinate range.
        const int64_t ty = int64_t(p1.Y) + size.cy / 3;
        if (drawing) {
          Canvas.Brush()->SetStyle(bsSolid);
          Canvas.Brush()->SetColor(font.Color());
          Canvas.DrawText(text, p1.X, int32_t(std::clamp<int64_t>(ty, INT32_MIN, INT32_MAX)), 0);
        }
        bounds.add(p1.X, ty);
        bounds.add(int64_t(p1.X) + size.cx, ty + size.cy);
      }
    }
  }

  if (bounds.empty()) return;
  // Adds half the line width, rounded up, and one pixel for smoothing: width 5 at scale 1 gives 4.
  const int64_t gx = 1 + int64_t(std::ceil(LineWidth * ScaleX / 2));
  const int64_t gy = 1 + int64_t(std::ceil(LineWidth * ScaleY / 2));
  auto clamp32 = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
  OccupiedRect = TRect{clamp32(bounds.left - gx), clamp32(bounds.top - gy), clamp32(bounds.right + gx),
                       clamp32(bounds.bottom + gy)};
}

namespace {

std::mutex& outlineLock() {
  static std::mutex lock;
  return lock;
}

// The shape catalogue's generator until another is installed.
detail::LayerShapeOutline& outlineSlot() {
  // Reached through a reference without locking here, so each caller has to hold outlineLock while
  // it reads or changes the slot.
  static detail::LayerShapeOutline slot = detail::catalogueShapeOutline;
  return slot;
}

// The frame outline of Shape in a 1000 x 1000 box: the rectangle and the
// ellipse directly, every other shape through the installed generator.
// Empty when no outline can be had.
std::vector<TDPoint> frameOutline(TVXShape shape, double aspect) {
  std::vector<TDPoint> out;
  // The box size is arbitrary, because VXDrawLayerPolygon normalises the points to their own
  // bounds.
  if (shape == vxsRectangle) return {{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}};
  if (shape == vxsEllipse) {
    constexpr int32_t n = 360;
    for (int32_t i = 0; i < n; ++i) {
      // One point per degree; with y downward, i = 90 is the bottom point (500, 1000).
      const double t = 2 * std::numbers::pi * i / n;
      out.push_back(TDPoint{500 + 500 * std::cos(t), 500 + 500 * std::sin(t)});
    }
    return out;
  }
  detail::LayerShapeOutline generator;
  {
    // The generator is copied under the lock and called after it is released, so a slow one does
    // not hold up other threads and one that uses the install functions cannot deadlock.
    const std::lock_guard<std::mutex> guard(outlineLock());
    generator = outlineSlot();
  }
  if (!generator) return out;
  std::vector<TPoint> pts(1000);
  // The reported count is limited to the buffer, so a negative or oversized answer cannot lead to
  // reading outside it.
  const int32_t n = std::clamp(generator(pts, shape, 0, 0, 1000, 1000, 0, aspect), 0, int32_t(pts.size()));
  for (int32_t i = 0; i < n; ++i) out.push_back(TDPoint{double(pts[size_t(i)].X), double(pts[size_t(i)].Y)});
  return out;
}

// Drops the last UTF-8 character of s.
void dropLastChar(std::string& s) {
  // Needed because size() - 1 would wrap for an empty text.
  if (s.empty()) return;
  // Steps back over continuation bytes to the lead byte, so a two-byte letter is removed whole and
  // the text stays valid UTF-8.
  size_t i = s.size() - 1;
  while (i > 0 && (uint8_t(s[i]) & 0xC0) == 0x80) --i;
  s.erase(i);
}

// The length of the chord through the middle of a w x h area along angleDeg.
int32_t chordLength(int32_t w, int32_t h, double angleDeg) {
  const double r = VXDegToRad(angleDeg);
  const double c = std::fabs(std::cos(r)), sn = std::fabs(std::sin(r));
  // The shorter of the two crossings counts, and a direction parallel to a side is skipped. A 100
  // x 50 area gives 100 at 0 degrees, 50 at 90 and 50 / 0.7071, cut to 70, at 45. Sine and cosine
  // are never both near zero, so one limit applies.
  double len = 1e300;
  if (c > 1e-12) len = std::min(len, w / c);
  if (sn > 1e-12) len = std::min(len, h / sn);
  return truncI(len);
}

}  // namespace

// Returns a copy taken under the lock, which stays usable after another generator is installed.
detail::LayerShapeOutline detail::currentLayerShapeOutline() {
  const std::lock_guard<std::mutex> guard(outlineLock());
  return outlineSlot();
}

// Hands back the former generator so that the caller can restore it later. Installing an empty one
// leaves just the rectangle and the ellipse with an outline. Outlines already cached by layers are
// not renewed.
detail::LayerShapeOutline detail::installLayerShapeOutline(LayerShapeOutline Generator) {
  const std::lock_guard<std::mutex> guard(outlineLock());
  return std::exchange(outlineSlot(), std::move(Generator));
}

namespace {

// The frame and fill of a text box: the basic shapes directly, any other
// shape, a turned frame or a kept ratio through the cached outline.
void drawTextFrame(TVXCanvas& canvas, int32_t left, int32_t top, int32_t right, int32_t bottom, double scaleX,
                   double scaleY, TColor borderColor, int32_t borderWidth, double borderOpacity, TColor fill,
                   TColor fill2, TVXLayerGradient gradient, double fillOpacity, bool antiAlias, TVXShape shape,
                   int32_t rotate, double a, TDPointArrayRec& cachedShapePoints, TDPointArrayRec& drawnPoints,
                   uint8_t purpose) {
  const bool basic = shape == vxsEllipse || shape == vxsRectangle || shape == vxsRoundRect;
  // A half turn leaves these symmetric shapes unchanged, so they take the direct way. In that case
  // drawnPoints is not written.
  if (basic && rotate % 180 == 0 && a == 0) {
    VXDrawLayerShape(canvas, left, top, right - left, bottom - top, borderColor, borderWidth, borderOpacity, fill,
                     fill2, gradient, fillOpacity, scaleX, scaleY, shape, antiAlias);
    return;
  }
  // An existing outline is used without checking its shape or ratio, so the layer has to empty it
  // when either changes, as InvalidateCache does.
  if (cachedShapePoints.PtCount == 0) {
    // A frame without height would divide by zero and is treated as square.
    const double aspect = bottom != top ? double(right - left) / double(bottom - top) : 1.0;
    const std::vector<TDPoint> pts = frameOutline(shape, aspect);
    cachedShapePoints.Fill(std::span<const TDPoint>(pts));
  }
  // The polygon routine takes one off width and height to reach the last column and row, so one is
  // added here. Without an outline no frame is drawn at all.
  if (cachedShapePoints.PtCount > 0)
    VXDrawLayerPolygon(canvas, left, top, right - left + 1, bottom - top + 1, scaleX, scaleY, cachedShapePoints, true,
                       drawnPoints, borderColor, borderWidth, borderOpacity, fill, fill2, gradient, fillOpacity,
                       antiAlias, rotate, a, purpose);
}

}  // namespace

namespace {

// The size a framed text asks for: its extent to (Right, Bottom) plus the
// room a shape other than a rectangle needs around it (the size of a "W"),
// plus the margins when there is a frame or a fill.
TPoint framedContentSize(TVXCanvas& Canvas, TVXShape BorderShape, bool Framed, int32_t Right, int32_t Bottom,
                         double HorzMargin, double VertMargin, double ScaleX, double ScaleY) {
  // Summed in doubles: a box at the limits of the coordinates saturates rather than wraps.
  double ew = 0, eh = 0;
  // The rounded rectangle is spared the extra room as well, since its corners leave the text area
  // nearly whole.
  if (BorderShape != vxsRectangle && BorderShape != vxsRoundRect) {
    const TSize wSize = Canvas.MeasureText("W", 0);
    ew = wSize.cx;
    eh = wSize.cy;
  }
  // Right and Bottom are last coordinates, hence the added 1. A right edge of 99 with a margin of
  // 0.05 at scale 1 asks for 100 + 2 * 0.05 * 100 = 110.
  if (Framed) {
    ew += std::clamp(double(Round(2 * HorzMargin * (Right + 1.0 + ew) * ScaleX)), -4294967296.0, 4294967296.0);
    eh += std::clamp(double(Round(2 * VertMargin * (Bottom + 1.0 + eh) * ScaleY)), -4294967296.0, 4294967296.0);
  }
  auto clamp32 = [](double v) { return int32_t(std::clamp(v, -2147483648.0, 2147483647.0)); };
  return TPoint{clamp32(Right + 1.0 + ew), clamp32(Bottom + 1.0 + eh)};
}

}  // namespace

void VXDrawLayerText(TVXCanvas& Canvas, int32_t Left, int32_t Top, int32_t Right, int32_t Bottom, double ScaleX,
                     double ScaleY, const std::string& Text, TFont* Font, TVXAlignment Alignment, TVXLayout Layout,
                     int32_t Angle, TVXTextOverflow TextOverflow, uint8_t ShrinkAnchor, bool WordWrap,
                     int32_t MaxTextWidth, TColor BorderColor, int32_t BorderWidth, double BorderOpacity,
                     TColor FillColor, TColor FillColor2, TVXLayerGradient FillGradient, double FillOpacity,
                     double HorzMargin, double VertMargin, double TextOffsetX, double TextOffsetY, bool AutoSize,
                     bool AntiAlias, TVXShape BorderShape, int32_t BorderRotate, double A, TRect& TextRect,
                     TDPointArrayRec& CachedShapePoints, TDPointArrayRec& DrawnPoints, TRect& OccupiedRect,
                     uint8_t Purpose, TPoint& ContentSize) {
  (void)AutoSize;  // the text box follows the content through the size-to-content purpose
  // A box far outside any bitmap (a label of a line out at the limits of the
  // coordinates) is pulled in to where sums of its corners and extents stay
  // in range; the part that can be seen is the same.
  constexpr int32_t kReach = 1 << 29;
  for (int32_t* corner : {&Left, &Top, &Right, &Bottom}) *corner = std::clamp(*corner, -kReach, kReach);
  CanvasStateScope state(Canvas);
  Canvas.SetTextRendering(AntiAlias ? vxtrTextRenderingHintAntiAlias : vxtrTextRenderingHintSingleBitPerPixel);
  const bool drawing = drawingPurpose(Purpose);
  // In this pass the box grows from Left and Top to suit the text, so wrapping, overflow handling
  // and margins taken from the box are left out.
  const bool sizing = Purpose == kLayerDrawSizeToContent;
  const double s = VXDMin(ScaleX, ScaleY);
  const bool hasFrame = BorderColor != clNone && BorderWidth > 0;
  const bool hasFill = FillColor != clNone;
  // Border and margins stay within the same reach as the box.
  auto reachOf = [&](double v) { return roundI(std::clamp(v, -double(kReach), double(kReach))); };
  // The inset is the border plus a gap of 3, both scaled: width 2 at scale 1 gives 5.
  const int32_t bp = hasFrame ? reachOf(s * (double(BorderWidth) + 3)) : 0;
  // Two pixels on each side keep slanted letters off the edge; a centred drawing does not need
  // them, as it has room on both sides.
  const int32_t sp = (drawing && Alignment == vxjCenter) ? 0 : roundI(2 * s);

  const int32_t angle = int32_t((int64_t(Angle) % 360 + 360) % 360);
  TFont& font = *Canvas.Font();
  // With no font given, the canvas's current font is used and its height is scaled in place.
  if (Font) font.Assign(Font);
  font.SetHeight(roundI(s * font.Height()));

  // The text area, fitted to the ratio A when the text sits in its middle.
  int32_t tx = Left, ty = Top, tw = Right - Left, th = Bottom - Top;
  if (A != 0 && Alignment == vxjCenter && Layout == vxlCenter) {
    VXFitRectInAreaXYWH(roundI(1000 * A), 1000, tx, ty, tw, th, true, true, true, true, 0, false);
    if (BorderRotate != 0) {
      // For a turned frame the corners are rotated, fitted into the box and rotated back. What
      // remains is the upright area that belongs to the largest turned frame fitting the box.
      std::array<TPoint, 4> c{TPoint{tx, ty}, TPoint{tx + tw, ty}, TPoint{tx + tw, ty + th}, TPoint{tx, ty + th}};
      VXRotatePoints(c, 4, BorderRotate, tx + tw / 2, ty + th / 2);
      VXFitPointsToRect(c, 4, Left, Top, Right, Bottom, true);
      VXRotatePoints(c, 4, -BorderRotate, (Right - Left) / 2 + Left, (Bottom - Top) / 2 + Top);
      // After turning back, corner 0 is the top left, 1 the top right and 3 the bottom left, so
      // their differences give the size of the area.
      tx = c[0].X;
      ty = c[1].Y;
      tw = c[1].X - c[0].X;
      th = c[3].Y - c[1].Y;
    }
  }

  int32_t hm = 0, vm = 0;
  if (!sizing && (hasFrame || hasFill)) {
    // Margins are fractions of the area: 0.05 of a 200 wide area is 10.
    hm = reachOf(tw * HorzMargin);
    vm = reachOf(th * VertMargin);
  }

  // Measuring. A wrapped text is measured in the area's own width.
  std::string text = Text;
  TSize size{0, 0};
  if (!WordWrap || sizing) {
    // The large rectangle keeps the measurement from being limited by the area, so the natural
    // size results.
    size = Canvas.MeasureText(text, TRect{tx, ty, 10000, 10000}, -angle);
  } else {
    size = Canvas.MeasureText(text, TRect{tx, ty, tx + tw - 1, ty + th - 1}, -angle);
    // A zero size here is taken to mean that the text did not fit the area's height. It is
    // measured again with free height, and Bottom is moved so that the frame holds the text.
    if (size.cx == 0 && size.cy == 0) {
      size = Canvas.MeasureText(text, TRect{tx, ty, tx + tw - 1, 10000}, -angle);
      Bottom = Top + size.cy;
    }
  }
  int32_t w = size.cx, h = size.cy;
  int32_t nw = 2 * sp + w;
  // The text's angle relative to the turned frame, which is what counts when it is measured
  // against the frame's width.
  const double fitAngle = -(double(angle) - BorderRotate);
  // Updates w, h and nw together, since the overflow tests and the placement rely on all three
  // describing the same text and font.
  auto remeasure = [&](const std::string& t) {
    const TSize m = Canvas.MeasureText(t, TRect{tx, ty, 10000, 10000}, fitAngle);
    w = m.cx;
    h = m.cy;
    nw = 2 * sp + w;
  };

  if (!WordWrap && !sizing) {
    int32_t maxWidth = MaxTextWidth;
    // Without a limit from the caller, a level text may use the area's width and a slanted one the
    // length of the line through the area's middle.
    if (maxWidth < 1) maxWidth = angle % 180 == 0 ? tw : chordLength(tw, th, double(angle) - BorderRotate);
    // A 200 wide area with an inset of 5 and a margin of 10 leaves 180 for the text.
    maxWidth -= 2 * bp + hm;
    switch (TextOverflow) {
      case vxoTruncate:
        if (nw > maxWidth) {
          // Takes one character off per round and measures with the dots included, so the final
          // text fits together with them. If not even one character fits, the text ends up empty
          // and nothing is drawn.
          do {
            dropLastChar(text);
            text = TrimRight(text);
            remeasure(text + "...");
          } while (!text.empty() && nw > maxWidth);
          if (!text.empty()) text = TrimRight(text) + "...";
        }
        break;
      case vxoShrink: {
        // Keeps the height before shrinking, because the shift for the anchor is the height that
        // was lost.
        const int32_t h0 = h;
        if (nw > maxWidth || h > th) {
          // The largest height below the current one, down to 7 pixels, at
          // which the text fits, found by halving (each measure of a huge
          // font is slow); when even 7 does not fit the text is dropped. A text many times too
          // large (an absurd font height) first bounds the search close to
          // the height that fits.
          const int32_t height = font.Height();
          // The sign tells cell height from character height, so the search runs on the size alone
          // and puts the sign back.
          const int32_t sign = height > 0 ? 1 : -1;
          // Begins one below the current height, which has just been found too large.
          int64_t hi = std::abs(int64_t(height)) - 1;
          const double fx = nw > 0 ? double(maxWidth) / nw : 1.0, fy = h > 0 ? double(th) / h : 1.0;
          const double f = std::min(fx, fy);
          if (f < 0.5) {
            // The estimate is raised by a quarter because text does not shrink evenly: height 4000
            // with a factor of 0.05 gives 250, so the search starts at 251 instead of 3999.
            const double estimate = std::abs(double(height)) * std::max(0.0, f) * 1.25;
            hi = std::min<int64_t>(hi, std::max<int64_t>(7, int64_t(std::ceil(estimate)) + 1));
          }
          // Testing a height also leaves it set in the font, along with its measurements, so the
          // last call decides what is drawn.
          const auto fitsAt = [&](int64_t a) {
            font.SetHeight(int32_t(sign * a));
            remeasure(text);
            return !(nw > maxWidth || h > th);
          };
          if (hi < 7) {
            text.clear();
          } else {
            // Heights from 7 up to hi; when none fits, the last one
            // measured is 7 and the text is dropped.
            int64_t lo = 7, top = hi, best = 0;
            // Relies on a larger font never measuring smaller. From 7 to 20 with 10 as the largest
            // that fits, it tries 13, 9, 11 and 10.
            while (lo <= top) {
              const int64_t mid = lo + (top - lo) / 2;
              if (fitsAt(mid)) {
                best = mid;
                lo = mid + 1;
              } else {
                top = mid - 1;
              }
            }
            // The last height tried may have been one that did not fit, so the best one is set and
            // measured again.
            if (best > 0)
              fitsAt(best);
            else
              text.clear();
          }
        }
        if (drawing) {
          // Moves the box's corner by the lost height, at right angles to the text. A centred text
          // follows by half: from 40 to 30 each edge draws in by 5, and the shift of 10 moves the
          // text by 5, so the edge next to the line stays where it was.
          const double d = h0 - h, r = VXDegToRad(angle);
          const int32_t dx = truncI(std::sin(r) * d), dy = truncI(std::cos(r) * d);
          if (ShrinkAnchor == 1) {
            Left += dx;
            Top += dy;
          } else if (ShrinkAnchor == 2) {
            Left -= dx;
            Top -= dy;
          }
        }
        break;
      }
      case vxoHide:
        // Hidden means emptied: the frame is still drawn, just without its text.
        if (nw > maxWidth || h > th) text.clear();
        break;
    }
  }

  // Placement.
  const double a = VXDegToRad(-double(angle));
  const double ca = std::fabs(std::cos(a)), sa = std::fabs(std::sin(a));
  int32_t right = Right, bottom = Bottom;
  if (sizing) {
    hm = reachOf(nw * HorzMargin);
    vm = reachOf(h * VertMargin);
    // Wide borders and margins (as a record may hold) saturate rather than wrap.
    auto clampedTrunc = [&](double v) { return int32_t(std::clamp(std::trunc(v), -double(kReach), double(kReach))); };
    // Enough for the turned text plus border and margins. Text of 100 x 20 at angle 0 with an
    // inset of 5 and margins of 5 and 1 ends at Left + 125 and Top + 32.
    right = clampedTrunc(Left + ca * nw + sa * h + 3.0 * bp + 2.0 * hm);
    bottom = clampedTrunc(Top + sa * nw + ca * h + 2.0 * bp + 2.0 * vm);
  }
  // The upright box around the turned text: 100 x 20 at 90 degrees takes up 20 x 100.
  const double inkW = ca * nw + sa * h, inkH = sa * nw + ca * h;
  int32_t textX = Left, textY = Top;
  switch (Alignment) {
    case vxjLeft: textX = Left + bp + hm; break;
    case vxjRight: textX = Left + truncI((right - Left) - inkW) - bp - hm; break;
    // Border and margins are equal on both sides and cancel out when centred. A text wider than
    // the box gives a negative value and sticks out evenly.
    default: textX = Left + truncI((right - Left) - inkW) / 2; break;
  }
  switch (Layout) {
    case vxlTop: textY = Top + bp + vm; break;
    case vxlBottom: textY = Top + truncI((bottom - Top) - inkH) - bp - vm; break;
    default: textY = Top + truncI((bottom - Top) - inkH) / 2; break;
  }

  if (sizing)
    ContentSize = framedContentSize(Canvas, BorderShape, hasFrame || hasFill, right, bottom, HorzMargin, VertMargin,
                                    ScaleX, ScaleY);
  // Returned in layer pixels, so it does not depend on the scale of this drawing.
  TextRect = TRect{roundI(textX / ScaleX), roundI(textY / ScaleY), roundI(right / ScaleX), roundI(bottom / ScaleY)};

  if (drawing && (hasFrame || hasFill))
    drawTextFrame(Canvas, Left, Top, Right, Bottom, ScaleX, ScaleY, BorderColor, BorderWidth, BorderOpacity, FillColor,
                  FillColor2, FillGradient, FillOpacity, AntiAlias, BorderShape, BorderRotate, A, CachedShapePoints,
                  DrawnPoints, Purpose);

  // A level text gets one more text height below, so that its last line is not cut off at the box;
  // a turned one keeps the box's edge.
  const int32_t textBottom = angle == 0 ? bottom + h : bottom;
  if (drawing && !text.empty()) {
    // The text is drawn with the brush, so the brush has to take the font's colour. This comes
    // after the frame, which sets the brush to its own fill.
    Canvas.Brush()->SetStyle(bsSolid);
    Canvas.Brush()->SetColor(font.Color());
    // The offsets are fractions of the box: 0.1 of 200 moves the text by 20. They are applied to
    // the drawing and not to TextRect.
    const int32_t ox = roundI((Right - Left) * TextOffsetX), oy = roundI((Bottom - Top) * TextOffsetY);
    Canvas.DrawText(text, TRect{textX + ox, textY + oy, right + ox, textBottom + oy}, -double(angle));
  }

  // The frame includes its last column and row, hence the added 1. A rectangle of -1 values says
  // that nothing was drawn, which VXDrawLayerLine tests for.
  if (hasFrame || hasFill)
    OccupiedRect = TRect{Left, Top, Right + 1, Bottom + 1};
  else if (!text.empty())
    OccupiedRect = TRect{textX, textY, right, textBottom};
  else
    OccupiedRect = TRect{-1, -1, -1, -1};
}

void VXDrawLayerRichTextFrame(TVXCanvas& Canvas, int32_t Left, int32_t Top, int32_t Right, int32_t Bottom,
                              double ScaleX, double ScaleY, IVXLayerRichTextEditor* Editor, bool PaintEditor,
                              TVXAlignment Alignment, TVXLayout Layout, bool WordWrap, TColor BorderColor,
                              int32_t BorderWidth, double BorderOpacity, TColor FillColor, TColor FillColor2,
                              TVXLayerGradient FillGradient, double FillOpacity, double HorzMargin, double VertMargin,
                              bool AutoSize, bool AntiAlias, TVXShape BorderShape, double A, TRect& TextRect,
                              TDPointArrayRec& CachedShapePoints, TDPointArrayRec& DrawnPoints, uint8_t Purpose,
                              TPoint& ContentSize) {
  (void)WordWrap;  // the editor lays its text out by its own setting
  // Follows the steps of VXDrawLayerText, with the size supplied by the editor and without turning
  // or overflow handling.
  CanvasStateScope state(Canvas);
  const bool drawing = drawingPurpose(Purpose);
  const bool sizing = Purpose == kLayerDrawSizeToContent;
  const double s = VXDMin(ScaleX, ScaleY);
  const bool hasFrame = BorderColor != clNone && BorderWidth > 0;
  const bool hasFill = FillColor != clNone;
  const int32_t bp = hasFrame ? roundI(s * (BorderWidth + 3)) : 0;
  const int32_t sp = (drawing && Alignment == vxjCenter) ? 0 : roundI(2 * s);

  int32_t tx = Left, ty = Top, tw = Right - Left, th = Bottom - Top;
  if (A != 0 && Alignment == vxjCenter && Layout == vxlCenter)
    VXFitRectInAreaXYWH(roundI(1000 * A), 1000, tx, ty, tw, th, true, true, true, true, 0, false);

  int32_t hm = 0, vm = 0;
  if (!sizing && (hasFrame || hasFill)) {
    hm = roundI(tw * HorzMargin * ScaleX);
    vm = roundI(th * VertMargin * ScaleY);
  }

  // The content's size from the editor: natural when sizing, else laid out
  // in the area's width (in layer pixels) less the frame and margin.
  int32_t w = 0, h = 0;
  // Without an editor the content size stays 0, so the frame is still drawn and sized by its
  // border.
  if (Editor) {
    if (AutoSize || sizing) {
      w = Editor->TextWidth();
      h = Editor->TextHeight(0);
    } else {
      // A left-aligned text gets the whole area, since its position does not depend on its width;
      // the other alignments need the real width to be placed.
      w = Alignment == vxjLeft ? tw : roundI(Editor->TextWidth() * ScaleX);
      const int32_t layoutWidth = std::max(1, roundI(tw / ScaleX) - 2 * bp - hm);
      h = roundI(Editor->TextHeight(layoutWidth) * ScaleY);
    }
  }
  const int32_t nw = 2 * sp + w;

  int32_t right = Right, bottom = Bottom;
  if (sizing) {
    hm = roundI(nw * HorzMargin);
    vm = roundI(h * VertMargin);
    // The same sum as in the text routine for angle 0, so both kinds of box grow alike around
    // equal content.
    right = Left + nw + 3 * bp + 2 * hm;
    bottom = Top + h + 2 * bp + 2 * vm;
  }
  int32_t textX = Left, textY = Top;
  switch (Alignment) {
    case vxjLeft: textX = Left + bp + hm; break;
    case vxjRight: textX = Left + (right - Left - nw) - bp - hm; break;
    default: textX = Left + (right - Left - nw) / 2; break;
  }
  switch (Layout) {
    case vxlTop: textY = Top + bp + vm; break;
    case vxlBottom: textY = Top + (bottom - Top - h) - bp - vm; break;
    default: textY = Top + (bottom - Top - h) / 2; break;
  }

  if (sizing)
    ContentSize = framedContentSize(Canvas, BorderShape, hasFrame || hasFill, right, bottom, HorzMargin, VertMargin,
                                    ScaleX, ScaleY);
  // Kept in canvas pixels, unlike in VXDrawLayerText, because the editor is given the scale along
  // with it. The added height leaves room for the lowest lines.
  TextRect = TRect{textX, textY, right, bottom + h};

  if (drawing && (hasFrame || hasFill))
    drawTextFrame(Canvas, Left, Top, Right, Bottom, ScaleX, ScaleY, BorderColor, BorderWidth, BorderOpacity, FillColor,
                  FillColor2, FillGradient, FillOpacity, AntiAlias, BorderShape, 0, A, CachedShapePoints, DrawnPoints,
                  Purpose);
  // Comes after the frame so that its fill does not cover the text.
  if (PaintEditor && Editor) Editor->PaintTo(Canvas, TextRect, ScaleX, ScaleY);
}

void VXDrawLayerLine(TVXCanvas& Canvas, int32_t X, int32_t Y, int32_t AreaWidth, int32_t AreaHeight,
                     std::span<const TPoint> Points, double ScaleX, double ScaleY, TColor LineColor,
                     int32_t LineWidth, TVXLineEndShape StartShape, TVXLineEndShape EndShape, int32_t ShapeSize,
                     TColor ShapeFillColor, double Curve, TVXLineLabelPos LabelPosition, const std::string& LabelText,
                     TVXAlignment LabelAlignment, TFont* LabelFont, TVXTextOverflow TextOverflow, TVXShape LabelShape,
                     TColor BorderColor, int32_t BorderWidth, double BorderOpacity, TColor FillColor,
                     TColor FillColor2, TVXLayerGradient FillGradient, double FillOpacity, double LabelHorzMargin,
                     double LabelVertMargin, bool AntiAlias, bool TextAntiAlias, bool IsRuler, TVXUnits RulerUnits,
                     double DpiX, double DpiY, TRect& LabelDrawRect, TPoint& TextDrawPos,
                     TVXEndShapeDrawInfo& StartShapeInfo, TVXEndShapeDrawInfo& EndShapeInfo,
                     TDPointArrayRec& DrawnPoints, TDPointArrayRec& CachedShapePoints, uint8_t Purpose,
                     TRect& OccupiedRect) {
  OccupiedRect = TRect{0, 0, 0, 0};
  // Both ends are needed; a line whose first point is not set leaves all outputs except
  // OccupiedRect unchanged.
  if (Points.size() < 2 || unsetPoint(Points[0])) return;
  const TPoint p0 = Points[0], p1 = Points[1];
  (void)X;
  (void)Y;

  GrowingBounds bounds;
  const bool drawing = drawingPurpose(Purpose);
  CanvasStateScope state(Canvas);
  if (drawing) setLineQuality(Canvas, AntiAlias, TextAntiAlias);
  const double pw = linePenWidth(LineWidth, ScaleX, ScaleY);

  if (recordsOutline(Purpose, ScaleX, ScaleY)) {
    // The points arrive in layer pixels, so they are recorded as they are, without dividing by the
    // scale.
    const std::array<TDPoint, 2> pts{TDPoint{double(p0.X), double(p0.Y)}, TDPoint{double(p1.X), double(p1.Y)}};
    DrawnPoints.Fill(std::span<const TDPoint>(pts));
  }
  bounds.add(p0.X, p0.Y);
  bounds.add(p1.X, p1.Y);
  const double angleDeg = VXRadToDeg(VXCalcLineAngle(p0.X, p0.Y, p1.X, p1.Y));

  // A ruler's label box is sized on a fixed sample length, so that it keeps
  // its size while the line is dragged.
  std::string labelText = LabelText;
  if (IsRuler) {
    labelText = Purpose == kLayerDrawSizeToContent
                    ? VXLineLengthText(TDPoint{double(p0.X), double(p0.Y)}, TDPoint{double(p1.X), double(p1.Y)},
                                       RulerUnits, DpiX, DpiY)
                    : VXLineLengthText(TDPoint{0, 0}, TDPoint{1000, 1000}, RulerUnits, DpiX, DpiY);
  }

  // A hidden or empty label skips the measuring and leaves the end shapes alone.
  const bool hasLabel = !labelText.empty() && LabelPosition != vxlpHide;
  const bool alongLine = hasLabel && (LabelPosition == vxlpAbove || LabelPosition == vxlpBelow ||
                                      LabelPosition == vxlpAutoAbove || LabelPosition == vxlpAutoBelow);
  TVXLineLabelPos position = LabelPosition;
  // True for a line that runs to the right. For one running left the text would stand on its head,
  // so the automatic positions exchange above and below, and the text is turned by 180 degrees
  // further down.
  const bool upperHalf = angleDeg <= 90 || angleDeg > 270;
  if (LabelPosition == vxlpAutoAbove) position = upperHalf ? vxlpAbove : vxlpBelow;
  if (LabelPosition == vxlpAutoBelow) position = upperHalf ? vxlpBelow : vxlpAbove;

  int32_t la = 0;
  if (alongLine) {
    // A label along the line takes the line's angle and gives up border and fill, which would
    // otherwise cover the line.
    la = roundI(angleDeg);
    BorderWidth = 0;
    FillColor = clNone;
    LabelAlignment = vxjCenter;
  }

  LabelDrawRect = TRect{0, 0, 0, 0};
  TextDrawPos = TPoint{0, 0};
  // Reset for lines whose end shapes are skipped, so that nothing from the last drawing stays
  // behind.
  StartShapeInfo.Shape = vxesNone;
  EndShapeInfo.Shape = vxesNone;
  // A label placed over the end of the line gets white where no fill is set, so the line does not
  // run through its text.
  if (!alongLine && FillColor == clNone) FillColor = TColor(0xFFFFFF);
  if (ShapeFillColor == clNone) ShapeFillColor = TColor(0xFFFFFF);

  // The label's size in layer pixels, measured at its angle and upright.
  TRect scratchRect{};
  // Receives the outline of the label's frame, which would otherwise overwrite the line's own
  // DrawnPoints.
  TDPointArrayRec scratchOutline;
  double s1w = 0, s1h = 0, s2h = 0;
  // Uses the size-to-content purpose, so nothing is painted. Dividing by the scale gives layer
  // pixels, the unit in which the label is placed.
  auto measureLabel = [&](int32_t angle, double& w, double& h) {
    TRect occupied{};
    TPoint content{};
    VXDrawLayerText(Canvas, 0, 0, AreaWidth, AreaHeight, ScaleX, ScaleY, labelText, LabelFont, LabelAlignment,
                    vxlCenter, angle, TextOverflow, 0, false, 0, BorderColor, BorderWidth, BorderOpacity, FillColor,
                    FillColor2, FillGradient, FillOpacity, LabelHorzMargin, LabelVertMargin, 0, 0, true, AntiAlias,
                    LabelShape, 0, 0, scratchRect, CachedShapePoints, scratchOutline, occupied,
                    kLayerDrawSizeToContent, content);
    w = content.X / ScaleX;
    h = content.Y / ScaleY;
  };
  if (hasLabel) {
    measureLabel(la, s1w, s1h);
    s2h = s1h;
    // The distance from the line depends on the height of upright text, and at a slant the first
    // measurement gives the height of the turned box.
    if (la % 180 != 0) {
      double w2 = 0;
      measureLabel(0, w2, s2h);
    }
    // The label takes the place of the shape at its end of the line.
    if (LabelPosition == vxlpAtStart) StartShape = vxesNone;
    if (LabelPosition == vxlpAtEnd) EndShape = vxesNone;
  }

  bool left = angleDeg >= 90 && angleDeg < 270, up = angleDeg < 180;
  // The start is the second point and the end the first, so the side flips. For a line running
  // right, a label at the start goes to its right end and one at the end to its left.
  if (LabelPosition == vxlpAtEnd) {
    left = !left;
    up = !up;
  }

  const double sx0 = p0.X * ScaleX, sy0 = p0.Y * ScaleY, sx1 = p1.X * ScaleX, sy1 = p1.Y * ScaleY;
  TVXPen& pen = *Canvas.Pen();
  TVXBrush& brush = *Canvas.Brush();
  if (drawing) {
    brush.SetTransparency(255);
    pen.SetTransparency(255);
    pen.SetColor(TColor(0x01010101));
    if (pw > 0 && LineColor != clNone) {
      pen.SetStyle(psSolid);
      pen.SetWidth(float(pw));
      pen.SetColor(LineColor);
    } else {
      pen.SetStyle(psClear);
    }
    pen.SetMode(pmCopy);
    brush.SetStyle(bsClear);
  }
  const int32_t quality = VXGetGlobalSettings()->LayerCurveQuality;
  if (Curve != 0) {
    if (drawing) {
      pen.SetLineJoin(vxljRound);
      Canvas.DrawCurvedLine(sx0, sy0, sx1, sy1, Curve, quality);
    } else {
      // Begins inverted, so if the call widens nothing, the test below leaves the bounds alone.
      // This pass works in unscaled layer pixels.
      TRect limits{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
      Canvas.DrawCurvedLine(p0.X, p0.Y, p1.X, p1.Y, Curve, quality, true, limits);
      if (limits.Left <= limits.Right) {
        bounds.add(limits.Left, limits.Top);
        bounds.add(limits.Right, limits.Bottom);
      }
    }
  } else if (drawing) {
    Canvas.DrawLine(roundI(sx0), roundI(sy0), roundI(sx1), roundI(sy1));
  }

  // The end shapes: the start shape at the second point, the end shape at the
  // first. The passes that draw nothing place them on a scratch canvas.
  {
    std::unique_ptr<TBitmap> scratchBitmap;
    std::unique_ptr<TVXCanvas> scratchCanvas;
    TVXCanvas* target = &Canvas;
    // End shapes record their points while they are drawn, so passes that must not paint let them
    // draw on a one pixel bitmap instead.
    if (!drawing) {
      scratchBitmap = std::make_unique<TBitmap>();
      scratchBitmap->SetSize(1, 1);
      scratchCanvas = std::make_unique<TVXCanvas>(scratchBitmap->Canvas(), false, true);
      target = scratchCanvas.get();
    }
    // The line was drawn with a cleared brush; the end shapes need a solid one.
    target->Brush()->SetStyle(bsSolid);
    target->Brush()->SetColor(ShapeFillColor);
    // A shape is drawn at the second position passed, pointing away from the first, so exchanging
    // the points puts the other one at the far end.
    VXDrawLineEndShape(*target, roundI(sx0), roundI(sy0), roundI(sx1), roundI(sy1), StartShape, ShapeSize, ScaleX,
                       ScaleY, StartShapeInfo);
    VXDrawLineEndShape(*target, roundI(sx1), roundI(sy1), roundI(sx0), roundI(sy0), EndShape, ShapeSize, ScaleX,
                       ScaleY, EndShapeInfo);
    for (const TVXEndShapeDrawInfo* info : {&StartShapeInfo, &EndShapeInfo})
      for (int32_t i = 0; i < info->PointCount; ++i) bounds.add(info->Points[size_t(i)].X, info->Points[size_t(i)].Y);
  }

  if (hasLabel) {
    // The sample has served for the box; the text shown is the real length.
    if (IsRuler)
      labelText = VXLineLengthText(TDPoint{double(p0.X), double(p0.Y)}, TDPoint{double(p1.X), double(p1.Y)},
                                   RulerUnits, DpiX, DpiY);
    double x = 0, y = 0;
    int32_t maxTextWidth = 0;
    uint8_t anchor = 0;
    if (alongLine) {
      // Centres the label's box between the ends: from 10 to 110 with a width of 40 it starts at
      // 10 + (100 - 40) / 2 = 40.
      x = std::min(p0.X, p1.X) + double(Round((std::abs(double(p0.X) - p1.X) - s1w) / 2));
      y = std::min(p0.Y, p1.Y) + double(Round((std::abs(double(p0.Y) - p1.Y) - s1h) / 2));
      // Half the upright height plus the pen width, measured at right angles to the line, lifts
      // the text clear of it; the sign picks the side.
      double d = double(Round(s2h / 2 + pw));
      if (position == vxlpBelow) d = -d;
      const double r = VXDegToRad(-double(la));
      x += Trunc(std::sin(r) * d);
      y -= Trunc(std::cos(r) * d);
      // The text may take up nine tenths of the drawn length, which leaves the end shapes some
      // room.
      maxTextWidth = truncI(0.9 * VXCalcDistanceD(sx0, sy0, sx1, sy1));
      // Tells the text routine which way to move shrunken text so that it stays close to the line:
      // 1 for above, 2 for below.
      anchor = (LabelPosition == vxlpAbove || LabelPosition == vxlpAutoAbove) ? 1 : 2;
    } else {
      // Half of the label lies on either side of the end point it belongs to.
      x = left ? std::min(p0.X, p1.X) - Trunc(s1w / 2) : std::max(p0.X, p1.X) - std::ceil(s1w / 2);
      y = up ? std::min(p0.Y, p1.Y) - Trunc(s1h / 2) : std::max(p0.Y, p1.Y) - std::ceil(s1h / 2);
    }
    const TRect r{truncI(x), truncI(y), roundI(x + s1w), roundI(y + s1h)};
    // Turns text that would stand on its head: 180 becomes 0. Done after the offset, which was
    // worked out for the line's own angle.
    if ((LabelPosition == vxlpAutoAbove || LabelPosition == vxlpAutoBelow) && la >= 91 && la <= 270) la -= 180;

    TRect textRect{};
    TRect occupied{};
    TPoint content{};
    VXDrawLayerText(Canvas, truncI(x * ScaleX), truncI(y * ScaleY), truncI(r.Right * ScaleX),
                    truncI(r.Bottom * ScaleY), ScaleX, ScaleY, labelText, LabelFont, LabelAlignment, vxlCenter, la,
                    TextOverflow, anchor, false, maxTextWidth, BorderColor, BorderWidth, BorderOpacity, FillColor,
                    FillColor2, FillGradient, FillOpacity, LabelHorzMargin, LabelVertMargin, 0, 0, true, AntiAlias,
                    LabelShape, 0, 0, textRect, CachedShapePoints, scratchOutline, occupied, Purpose, content);
    // Along a line the text's own rectangle is reported, otherwise the label box, both in layer
    // pixels.
    LabelDrawRect = alongLine ? textRect : r;
    TextDrawPos = TPoint{textRect.Left, textRect.Top};
    if (occupied.Left != -1 || occupied.Top != -1 || occupied.Right != -1 || occupied.Bottom != -1) {
      bounds.add(occupied.Left, occupied.Top);
      bounds.add(occupied.Right, occupied.Bottom);
    }
  }

  // An arrow's corners reach further out than the line's half width: width 5 allows 8 with an
  // arrow and 2.5 without.
  const double m = (StartShape == vxesArrow || EndShape == vxesArrow) ? LineWidth * 1.6 : LineWidth / 2.0;
  const int64_t gx = 1 + int64_t(std::ceil(m * ScaleX)), gy = 1 + int64_t(std::ceil(m * ScaleY));
  auto clamp32 = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
  OccupiedRect = TRect{clamp32(bounds.left - gx), clamp32(bounds.top - gy), clamp32(bounds.right + gx),
                       clamp32(bounds.bottom + gy)};
}

void VXDrawEndShapeItem(TCanvas* Canvas, const TRect& Rect, bool Enabled, TVXLineEndShape Shape, TColor PenColor,
                        TColor BrushColor, bool ShowText, bool IsStart) {
  if (!Canvas) return;
  // The sample is at most twice as long as the item is high: an item of 100 x 20 gives min(40, 90)
  // = 40.
  const int32_t lw = std::min(2 * (Rect.Bottom - Rect.Top), Rect.Right - Rect.Left - 10);
  int32_t x1 = Rect.Left + 6;
  int32_t x2 = ShowText ? x1 + lw - 10 : Rect.Right - 6;
  const int32_t yc = Rect.Top + (Rect.Bottom - Rect.Top) / 2;
  const bool roundish = Shape == vxesCircle || Shape == vxesDiamond;
  if (IsStart) {
    // Circle and diamond are centred on the end of the line, so it stops a quarter of lw short to
    // keep them inside the item. With lw 40 the shape is 18 across and reaches 9 past the end,
    // within the 10 set aside.
    if (roundish) x2 -= lw / 4;
  } else {
    // The shape is drawn at x2, so exchanging the ends puts it on the left for an end shape.
    std::swap(x1, x2);
    if (roundish) x2 += lw / 4;
  }
  // Uses the brush the canvas comes with, so this has to precede the change of brush colour below.
  Canvas->FillRect(Rect);
  if (!Enabled) {
    Canvas->Font()->SetColor(clGrayText);
    BrushColor = clGrayText;
  }
  if (ShowText) {
    std::string name;
    switch (Shape) {
      case vxesNone: name = VXGetMsgWord(VXMsg_None); break;
      case vxesArrow: name = VXGetMsgWord(VXMsg_Arrow); break;
      case vxesCircle: name = VXGetMsgWord(VXMsg_Circle); break;
      case vxesDiamond: name = VXGetMsgWord(VXMsg_Diamond); break;
      case vxesArrow2: name = VXGetMsgWord(VXMsg_Arrow) + " 2"; break;
      case vxesReverseArrow: name = VXGetMsgWord(VXMsg_ReverseArrow); break;
      case vxesBar: name = VXGetMsgWord(VXMsg_Bar); break;
      case vxesDot: name = VXGetMsgWord(VXMsg_Dot); break;
    }
    // The name starts 8 pixels after the end of the sample line and is centred in the item's
    // height.
    Canvas->TextOut(Rect.Left + 6 + lw - 10 + 8, Rect.Top + (Rect.Bottom - Rect.Top - Canvas->TextHeight(name)) / 2,
                    name);
  }
  Canvas->Pen()->SetColor(PenColor);
  Canvas->Brush()->SetColor(BrushColor);
  Canvas->Brush()->SetStyle(bsSolid);
  TVXCanvas canvas(Canvas, false, true);
  canvas.DrawLine(x1, yc, x2, yc);
  TVXEndShapeDrawInfo info;
  // The item is drawn at scale 1, and the recorded points are not needed.
  VXDrawLineEndShape(canvas, x1, yc, x2, yc, Shape, lw / 2 - 2, 1, 1, info);
}

double VXLineLengthInUnits(const TDPoint& P1, const TDPoint& P2, TVXUnits Units, double DpiX, double DpiY) {
  double ux = 1, uy = 1;
  // The scale is fetched per axis because the resolutions may differ, so it has to be applied
  // before the root: 300 x 200 pixels at 0.01 and 0.02 give 3 and 4, a length of 5.
  VXGetUnitsScale(Units, ux, uy, DpiX, DpiY);
  const double dx = std::fabs(P2.X - P1.X) * ux, dy = std::fabs(P2.Y - P1.Y) * uy;
  return std::sqrt(dx * dx + dy * dy);
}

namespace {

std::string unitName(TVXUnits Units) {
  const TVXMeasureUnits& names = VXGetGlobalSettings()->MeasureUnits;
  // A unit past the end of the list gives an empty name instead of a read outside it, so the text
  // is then a number followed by a space.
  return size_t(Units) < names.size() ? names[size_t(Units)] : std::string();
}

std::string measureText(double value, TVXUnits Units) {
  return VXFloatToStrDecimals(VXGetGlobalSettings()->MeasureDecimalPlaces, true, value) + " " + unitName(Units);
}

}  // namespace

std::string VXLineLengthText(const TDPoint& P1, const TDPoint& P2, TVXUnits Units, double DpiX, double DpiY) {
  return measureText(VXLineLengthInUnits(P1, P2, Units, DpiX, DpiY), Units);
}

double VXRectAreaInUnits(const TRect& R, TVXUnits Units, bool IsEllipse, double DpiX, double DpiY, double ZoomX,
                         double ZoomY) {
  double ux = 1, uy = 1;
  VXGetUnitsScale(Units, ux, uy, DpiX, DpiY);
  // The zoom is a factor here, with 1 for no zoom, and must not be 0. Subtracting as doubles
  // avoids overflow, and the absolute value accepts rectangles with exchanged edges.
  const double w = std::fabs(double(R.Right) - R.Left) * ux / ZoomX;
  const double h = std::fabs(double(R.Bottom) - R.Top) * uy / ZoomY;
  // The ellipse that fills the box has half axes w / 2 and h / 2: 10 x 4 gives 5 * 2 * pi, about
  // 31.4, against 40 for the rectangle.
  return IsEllipse ? (w / 2) * (h / 2) * std::numbers::pi : w * h;
}

std::string VXRectAreaText(const TRect& R, TVXUnits Units, bool IsEllipse, double DpiX, double DpiY, double ZoomX,
                           double ZoomY) {
  // The raised 2 follows the unit's name, turning the length unit into one of area.
  return measureText(VXRectAreaInUnits(R, Units, IsEllipse, DpiX, DpiY, ZoomX, ZoomY), Units) + "\u00B2";
}

}  // namespace varnexa
