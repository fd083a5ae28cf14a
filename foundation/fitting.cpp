/*
 * Computes how rectangles and sizes fit into boxes, and handles aspect ratios, zoom steps, angles
 * and small interpolation and centring tasks. VXFitRectInArea does the work for VXFitRectInRect,
 * VXFitRectInAreaXYWH and VXFittedSize, while VXFitSize and VXFitSizeClipped do their own
 * arithmetic. No state is kept between calls; results are returned or written to reference
 * parameters, some of which are input as well. Rectangle edges are worked out in 64 bits and pass
 * through saturate, so extreme coordinates stop at the 32-bit limits instead of wrapping.
 */
#include "foundation/fitting.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/rtl/rtl_math.h"

namespace varnexa {

namespace {

// The clamp runs in 64 bits, before the cast, which would otherwise drop the high bits and could
// flip the sign.
int32_t saturate(int64_t value) noexcept {
  return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

// Trunc to 32 bits, saturating (Trunc itself saturates at 64 bits).
int32_t trunc32(double value) noexcept { return saturate(Trunc(value)); }

// Steps of the zoom ladder below 150 percent, and 150 itself.
constexpr int32_t kZoomSteps[] = {1, 5, 10, 25, 33, 50, 75, 100, 150};
// Zooms beyond this are absurd; capping them keeps the step arithmetic in
// range.
constexpr double kMaxZoom = 1e15;

// Scale of the side that limits the fit, with the overflow share applied.
// Limit and Src are the limiting side of box and source, Other and OtherSrc the
// other side.
double fitScale(int32_t Limit, int32_t Src, int32_t Other, int32_t OtherSrc, int32_t Overflow) {
  // Without overflow the limiting side fills its box side exactly: 400 over 1000 gives 0.4.
  double z = static_cast<double>(Limit) / Src;
  if (Overflow > 0) {
    // The part of the source side that must stay inside the box. With Src 1000, Limit 400 and
    // Overflow 20, visible is 800 and z2 is 0.5, so the side becomes 500 long and 100 of it, 20
    // percent, lies outside.
    const double visible = (100.0 - Overflow) * Src / 100.0;
    // At 100 percent visible is 0 and cannot be divided by, so a large fixed scale stands in and
    // the next line normally cuts it down. That line keeps the other side from overflowing: with
    // OtherSrc 300 and Other 140, 0.5 would give 150, so the scale drops to 140 / 300.
    double z2 = Overflow == 100 ? 1000.0 : Limit / visible;
    if (static_cast<int64_t>(Other) < Round(OtherSrc * z2)) z2 = static_cast<double>(Other) / OtherSrc;
    z = z2;
  }
  return z;
}

}  // namespace

// ---- Fitting ------------------------------------------------------------------

TRect VXFitRectInArea(int32_t SrcWidth, int32_t SrcHeight, int32_t BoxWidth, int32_t BoxHeight, int32_t BoxX,
                      int32_t BoxY, bool Enlarge, bool Shrink, bool CenterH, bool CenterV, int32_t Overflow,
                      bool Fill) {
  // An empty rectangle at the box origin, so that its width and height are 0
  // wherever the box lies.
  if (SrcWidth <= 0 || SrcHeight <= 0 || BoxWidth <= 0 || BoxHeight <= 0) return {BoxX, BoxY, BoxX, BoxY};
  // Keeps the visible share in fitScale between 0 and 100 percent.
  Overflow = std::clamp(Overflow, 0, 100);

  // True when the width is the side that limits the fit. A 400x100 source in a 200x200 box
  // compares 2 with 0.5, is wide and becomes 200x50. Fill turns the choice round, so the height
  // decides and the result, 800x200, covers the box.
  bool wide = static_cast<double>(SrcWidth) / BoxWidth > static_cast<double>(SrcHeight) / BoxHeight;
  if (Fill) wide = !wide;

  enum { keep, byWidth, byHeight } mode = keep;
  if (wide) {
    // A side longer than the box needs Shrink, and one that is shorter or equal needs Enlarge.
    // Without the matching permission the mode stays keep and the source size is used, even where
    // it exceeds the box.
    if (SrcWidth > BoxWidth ? Shrink : Enlarge) mode = byWidth;
  } else {
    if (SrcHeight > BoxHeight ? Shrink : Enlarge) mode = byHeight;
  }

  int64_t w = SrcWidth;
  int64_t h = SrcHeight;
  if (mode == byWidth) {
    const double z = fitScale(BoxWidth, SrcWidth, BoxHeight, SrcHeight, Overflow);
    h = Round(SrcHeight * z);
    w = Round(SrcWidth * z);
  } else if (mode == byHeight) {
    const double z = fitScale(BoxHeight, SrcHeight, BoxWidth, SrcWidth, Overflow);
    w = Round(SrcWidth * z);
    h = Round(SrcHeight * z);
  }

  int64_t left = BoxX;
  int64_t top = BoxY;
  // A result larger than the box gives a negative offset, so it sticks out on both sides. The
  // difference is truncated toward zero: box 5 and width 10 give -2.5, hence -2.
  if (CenterH) left += Trunc(BoxWidth / 2.0 - static_cast<double>(w) / 2.0);
  if (CenterV) top += Trunc(BoxHeight / 2.0 - static_cast<double>(h) / 2.0);
  return {saturate(left), saturate(top), saturate(left + w), saturate(top + h)};
}

TRect VXFitRectInRect(int32_t SrcWidth, int32_t SrcHeight, const TRect& Box, bool Enlarge, bool Shrink, bool CenterH,
                      bool CenterV, int32_t Overflow, bool Fill) {
  // The subtraction is done in 64 bits because two 32-bit edges can lie further apart than 32 bits
  // hold. An inverted box gives a negative side, which VXFitRectInArea answers with an empty
  // rectangle at Left, Top.
  const int32_t boxWidth = saturate(static_cast<int64_t>(Box.Right) - Box.Left);
  const int32_t boxHeight = saturate(static_cast<int64_t>(Box.Bottom) - Box.Top);
  return VXFitRectInArea(SrcWidth, SrcHeight, boxWidth, boxHeight, Box.Left, Box.Top, Enlarge, Shrink, CenterH,
                         CenterV, Overflow, Fill);
}

// X, Y, Width and Height carry the box in and the fitted rectangle out, so the caller's box is
// overwritten. An empty source or box keeps X and Y and sets both sizes to 0.
void VXFitRectInAreaXYWH(int32_t SrcWidth, int32_t SrcHeight, int32_t& X, int32_t& Y, int32_t& Width,
                         int32_t& Height, bool Enlarge, bool Shrink, bool CenterH, bool CenterV, int32_t Overflow,
                         bool Fill) {
  const TRect r =
      VXFitRectInArea(SrcWidth, SrcHeight, Width, Height, X, Y, Enlarge, Shrink, CenterH, CenterV, Overflow, Fill);
  X = r.Left;
  Y = r.Top;
  Width = saturate(static_cast<int64_t>(r.Right) - r.Left);
  Height = saturate(static_cast<int64_t>(r.Bottom) - r.Top);
}

void VXFitSize(int32_t Width, int32_t Height, int32_t MaxWidth, int32_t MaxHeight, int32_t& OutWidth,
               int32_t& OutHeight) {
  // The outputs are left untouched here, so the caller must have set them beforehand if a side can
  // be 0.
  if (Width == 0 || Height == 0) return;
  const double s = std::min(static_cast<double>(MaxWidth) / Width, static_cast<double>(MaxHeight) / Height);
  // Sizes are cut rather than rounded, and at least 1 so that a thin image does not vanish: 1000x3
  // into 100x100 has scale 0.1 and gives 100x1. There is no switch for enlarging; a small source
  // grows to the box.
  OutWidth = std::max<int32_t>(1, static_cast<int32_t>(std::trunc(Width * s)));
  OutHeight = std::max<int32_t>(1, static_cast<int32_t>(std::trunc(Height * s)));
}

// FullW and FullH receive the scaled size of the whole source, OutW and OutH the part of it that
// fits the box. All four are 0 when any input side is 0.
void VXFitSizeClipped(int32_t W, int32_t H, int32_t BoxW, int32_t BoxH, int32_t& OutW, int32_t& OutH,
                      int32_t Clip, int32_t& FullW, int32_t& FullH) {
  OutW = OutH = FullW = FullH = 0;
  if (W == 0 || H == 0 || BoxW == 0 || BoxH == 0) return;
  Clip = std::min(Clip, 100);
  const bool byWidth = double(W) / BoxW > double(H) / BoxH;
  const double side = byWidth ? W : H, box = byWidth ? BoxW : BoxH;
  const double other = byWidth ? H : W, otherBox = byWidth ? BoxH : BoxW;
  const auto roundSide = [](double v) {
    // Limited before the cast, because converting a double outside the 32-bit range is undefined.
    return static_cast<int32_t>(std::clamp(std::nearbyint(v), -2147483648.0, 2147483647.0));
  };
  // Without clipping the whole source fits, so the full and the visible size are the same.
  if (Clip <= 0) {
    const double factor = box / side;
    FullW = OutW = roundSide(W * factor);
    FullH = OutH = roundSide(H * factor);
    return;
  }
  // For 1000x300 in 400x400 with Clip 20 the factor is 400 / 800 = 0.5, so the full size is
  // 500x150 and the visible one 400x150. Clip 100 starts from 1000; the other side then exceeds
  // its box, the factor falls to 400 / 300, and the result is 1333x400 with 400x400 visible.
  double factor = Clip == 100 ? 1000.0 : box / ((100 - Clip) * side / 100.0);
  if (roundSide(other * factor) > otherBox) factor = otherBox / other;
  FullW = roundSide(W * factor);
  FullH = roundSide(H * factor);
  OutW = std::min(BoxW, FullW);
  OutH = std::min(BoxH, FullH);
}

// Shrinking is permitted in every case, enlarging by choice. The box lies at 0, 0 without
// centring, so the differences of the edges are the size and cannot overflow.
TSize VXFittedSize(int32_t SrcWidth, int32_t SrcHeight, int32_t BoxWidth, int32_t BoxHeight, bool Enlarge, bool Fill) {
  const TRect r = VXFitRectInArea(SrcWidth, SrcHeight, BoxWidth, BoxHeight, 0, 0, Enlarge, true, false, false, 0, Fill);
  return {r.Right - r.Left, r.Bottom - r.Top};
}

// ---- Aspect ---------------------------------------------------------------------

TRect VXAspectCropRect(const TRect& Source, int32_t MaxWidth, int32_t MaxHeight, int32_t TargetWidth,
                       int32_t TargetHeight, bool Inside) {
  // Changes one side of Source to reach the target proportions, keeping its centre where the
  // limits allow. With Inside a side is cut; otherwise a side grows and may pass the image edges.
  // For 0, 0, 400, 300 and target 1:1, Inside gives 50, 0, 350, 300, and without it the result is
  // 0, -50, 400, 350.
  const int64_t x0 = std::max(0, Source.Left);
  const int64_t y0 = std::max(0, Source.Top);
  // The sides are measured from the edges as given, not from the clamped origin: Left -10 and
  // Right 90 become origin 0 and width 100.
  const int64_t w = std::min<int64_t>(MaxWidth, static_cast<int64_t>(Source.Right) - Source.Left);
  const int64_t h = std::min<int64_t>(MaxHeight, static_cast<int64_t>(Source.Bottom) - Source.Top);
  if (TargetWidth <= 0 || TargetHeight <= 0)
    return {saturate(x0), saturate(y0), saturate(x0 + w), saturate(y0 + h)};

  const double tw = TargetWidth;
  const double th = TargetHeight;
  // True when the height is kept and the width recalculated. The comparison is reversed between
  // the two modes because one must shorten a side and the other lengthen it.
  const bool c = Inside ? (w / tw > h / th) : (w / tw < h / th);

  int64_t x, y, W, H;
  if (c) {
    H = h;
    y = y0;
    W = Round(h * tw / th);
    x = x0 - (W - w) / 2;
    if (Inside) {
      x = std::max<int64_t>(x, 0);
      if (W > MaxWidth) {
        W = MaxWidth;
        H = Round(W * th / tw);
        y = y0 - (H - h) / 2;
      }
    }
  } else {
    W = w;
    x = x0;
    H = Round(w * th / tw);
    y = y0 - (H - h) / 2;
    if (Inside) {
      y = std::max<int64_t>(y, 0);
      if (H > MaxHeight) {
        H = MaxHeight;
        W = Round(H * tw / th);
        x = x0 - (W - w) / 2;
      }
    }
  }
  if (Inside) {
    // Source may reach past the right or bottom limit, so the result is moved back without
    // changing its size. With Left 50, Right 150 and MaxWidth 120, an uncut width of 100 moves to
    // start at 20.
    if (x + W > MaxWidth) x = MaxWidth - W;
    if (y + H > MaxHeight) y = MaxHeight - H;
  }
  return {saturate(x), saturate(y), saturate(x + W), saturate(y + H)};
}

double VXPerspectiveCoefficients(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                                 double y4, double cx, double cy) {
  // Returns the ratio of side 3-4 to side 1-4 of the rectangle whose image has these four corners,
  // so corner 4 must be the neighbour of both 1 and 3. The formulas below need coordinates
  // relative to cx, cy, the point where the viewing axis meets the image.
  x1 -= cx;
  x2 -= cx;
  x3 -= cx;
  x4 -= cx;
  y1 -= cy;
  y2 -= cy;
  y3 -= cy;
  y4 -= cy;

  // Vanishing-point coefficients of the two pairs of opposite sides; exactly 1
  // when a pair is parallel in the image. A zero denominator (three corners
  // on a line) gives a non-finite k, and the side ratio below is used.
  const double k1 = ((y4 - y2) * x1 - (x4 - x2) * y1 + x4 * y2 - y4 * x2) /
                    ((y3 - y2) * x1 - (x3 - x2) * y1 + x3 * y2 - y3 * x2);
  const double k2 = ((y4 - y2) * x3 - (x4 - x2) * y3 + x4 * y2 - y4 * x2) /
                    ((y1 - y2) * x3 - (x1 - x2) * y3 + x1 * y2 - y1 * x2);

  // A coefficient of exactly 1 would make the denominator of f zero, so parallel sides go to the
  // fallback. The rectangle 0,0 200,0 200,100 0,100 about centre 0,0 gives k1 = 1 and from there
  // the ratio 200 / 100 = 2.
  if (std::isfinite(k1) && std::isfinite(k2) && k1 != 1 && k2 != 1) {
    // Squared focal length; r is the squared ratio. Either may come out
    // non-finite or r non-positive for a quadrilateral no rectangle projects
    // to; the side ratio stands in then.
    const double f = -((k2 * y1 - y4) * (k1 * y3 - y4) + (k2 * x1 - x4) * (k1 * x3 - x4)) / ((k2 - 1) * (k1 - 1));
    const double r = ((k1 - 1) * (k1 - 1) + (k1 * y3 - y4) * (k1 * y3 - y4) / f +
                      (k1 * x3 - x4) * (k1 * x3 - x4) / f) /
                     ((k2 - 1) * (k2 - 1) + (k2 * y1 - y4) * (k2 * y1 - y4) / f +
                      (k2 * x1 - x4) * (k2 * x1 - x4) / f);
    if (r > 0 && std::isfinite(r)) {
      const double ratio = std::sqrt(r);
      if (ratio > 0 && std::isfinite(ratio)) return ratio;
    }
  }

  // Fallback: the ratio of the two sides as measured in the image, ignoring perspective. If either
  // side has no length, 1.0 is returned.
  const double ratio = std::sqrt(((y3 - y4) * (y3 - y4) + (x3 - x4) * (x3 - x4)) /
                                 ((y1 - y4) * (y1 - y4) + (x1 - x4) * (x1 - x4)));
  return ratio > 0 && std::isfinite(ratio) ? ratio : 1.0;
}

// ---- Zoom -------------------------------------------------------------------------

double VXNextZoom(bool ZoomIn, double Current, double SnapZoom) {
  // Zooms are in percent. A current zoom that is not a finite number restarts at 100, before any
  // comparison or Trunc sees it.
  if (!std::isfinite(Current)) return 100;
  const double z = Current;
  double result = 100;
  if (ZoomIn) {
    // The ladder ends at 150, so a higher step is found for any zoom below that; 100 leads to 150.
    if (z < 150) {
      for (const int32_t step : kZoomSteps)
        if (step > z) {
          result = step;
          break;
        }
    } else if (z < 500) {
      // Trunc yields an integer, so the division drops the remainder: 250 gives 2 * 100 + 100 =
      // 300. From 500 on the same is done in steps of 250, so 500 leads to 750.
      result = static_cast<double>(Trunc(z) / 100 * 100 + 100);
    } else {
      result = static_cast<double>(Trunc(std::min(z, kMaxZoom)) / 250 * 250 + 250);
    }
  } else {
    if (z <= 200) {
      // The last step below z wins, as the ladder ascends: 200 gives 150. At 1 or less no step is
      // lower and the result stays 1.
      result = 1;
      for (const int32_t step : kZoomSteps)
        if (step < z) result = step;
    } else if (z <= 500) {
      // Subtracting 1 makes an exact multiple go down a full step: 300 becomes 299, then 200.
      // Without it, 300 would return itself and zooming out would stall.
      result = static_cast<double>(Trunc(z - 1) / 100 * 100);
    } else {
      result = static_cast<double>(Trunc(std::min(z, kMaxZoom) - 1) / 250 * 250);
    }
  }

  // Stops at SnapZoom when the step would jump over it: from 100 to 150 with SnapZoom 120 the
  // result is 120. A snap zoom within the same whole percent as the current one counts as already
  // reached, so the next step can leave it. Zero or a negative value turns snapping off.
  if (SnapZoom > 0 && SnapZoom != z && Trunc(SnapZoom) != Trunc(z)) {
    const double a = static_cast<double>(Trunc(result));
    const double b = static_cast<double>(Trunc(z));
    if (SnapZoom > std::min(a, b) && SnapZoom < std::max(a, b)) result = SnapZoom;
  }
  return result;
}

// ---- Angles -----------------------------------------------------------------------
// The loops of whole turns are done by fmod, which is exact: subtracting 360
// from a finite double beyond 180 in magnitude is exact too, so the results
// are those of the loops, reached in one step for any magnitude.

void VXNormalizeAngle360(double& Angle) {
  // Brings Angle into the range from 0 up to but not including 360. fmod keeps the sign of its
  // first operand, so -450 first becomes -90 and then 270.
  if (!std::isfinite(Angle)) {
    Angle = 0;
    return;
  }
  if (Angle >= 360) Angle = std::fmod(Angle, 360.0);
  if (Angle < 0) {
    Angle = std::fmod(Angle, 360.0) + 0.0;  // + 0.0 turns -0 into 0
    if (Angle < 0) Angle += 360;
    // A tiny negative angle plus 360 rounds to 360 itself.
    if (Angle >= 360) Angle = 0;
  }
}

void VXNormalizeAngle360Int(int32_t& Angle) {
  // The remainder takes the sign of Angle, so a negative one needs a turn added: -450 gives -90,
  // then 270.
  Angle %= 360;
  if (Angle < 0) Angle += 360;
}

// Leaves anything from -180 to 180 as it is, both ends included, so -180 and 180 stay distinct.
// Beyond that 190 becomes -170, 540 becomes 180 and -540 becomes -180.
void VXNormalizeAngle180(double& Angle) {
  if (!std::isfinite(Angle)) {
    Angle = 0;
    return;
  }
  if (Angle > 180) {
    Angle = std::fmod(Angle, 360.0);
    if (Angle > 180) Angle -= 360;
  } else if (Angle < -180) {
    Angle = std::fmod(Angle, 360.0) + 0.0;
    if (Angle < -180) Angle += 360;
  }
}

// Has the same range and ends as the floating-point form: 270 becomes -90. The remainder is taken
// first, so one correction by 360 is enough for any value.
void VXNormalizeAngle180Int(int32_t& Angle) {
  if (Angle > 180) {
    Angle %= 360;
    if (Angle > 180) Angle -= 360;
  } else if (Angle < -180) {
    Angle %= 360;
    if (Angle < -180) Angle += 360;
  }
}

double VXNegateAngle(double Angle) {
  double result = -Angle;
  // Since both ends of the range are kept, 180 negates to -180 and back again. A non-finite angle
  // ends up as 0.
  VXNormalizeAngle180(result);
  return result;
}

// Removes whole turns but keeps the direction: 450 gives 90 and -450 gives -90. Whole turns differ
// by sign, as 360 gives 0 but -360 gives -360.
double VXWrapAngleTurns(double Angle) {
  if (!std::isfinite(Angle)) return 0;
  double result = Angle - 360.0 * std::floor(Angle / 360.0);
  if (Angle < 0) result -= 360;
  return result;
}

// ---- Others -----------------------------------------------------------------------

int32_t VXBilinearInterpolate(double x, double y, int32_t a, int32_t b, int32_t c, int32_t d) {
  // Position within a grid cell, from 0 up. Negative coordinates are measured from the lower grid
  // line, so -0.25 gives 0.75, not 0.25; non-finite ones count as 0.
  const auto fraction = [](double v) {
    if (!std::isfinite(v)) return 0.0;
    double f = v - std::trunc(v);
    if (f < 0) f += 1;
    return f;
  };
  const double fx = fraction(x);
  const double fy = fraction(y);
  // a and b are the left and right values of the upper row, c and d those of the lower. With x
  // 2.25, y 0.5 and values 0, 100, 100, 200 the rows give 25 and 125, and the result is 75. The
  // final value is cut toward zero, not rounded.
  const double top = (1 - fx) * a + fx * b;
  const double bottom = (1 - fx) * c + fx * d;
  return trunc32((1 - fy) * top + fy * bottom);
}

void VXCenterRectOn(int32_t Left1, int32_t Top1, int32_t Right1, int32_t Bottom1, int32_t& Left2, int32_t& Top2,
                    int32_t& Right2, int32_t& Bottom2) {
  // Right and bottom edges belong to the rectangle, hence the + 1 here and the - 1 when the edges
  // are rebuilt. Centring 0..49 on 0..99 gives widths 50 and 100, left 25 and right 74. The second
  // rectangle moves and keeps its size; the first is just the reference.
  const int64_t w1 = static_cast<int64_t>(Right1) - Left1 + 1;
  const int64_t h1 = static_cast<int64_t>(Bottom1) - Top1 + 1;
  const int64_t w2 = static_cast<int64_t>(Right2) - Left2 + 1;
  const int64_t h2 = static_cast<int64_t>(Bottom2) - Top2 + 1;
  const int64_t left = Left1 + (w1 - w2) / 2;
  const int64_t top = Top1 + (h1 - h2) / 2;
  Left2 = saturate(left);
  Top2 = saturate(top);
  Right2 = saturate(left + w2 - 1);
  Bottom2 = saturate(top + h2 - 1);
}

}  // namespace varnexa
