/*
 * Draws a viewer's overlays: the zone cursor, grids and ruler guides go through a canvas, while
 * the soft-crop shading is written straight into bitmap rows. The three line-drawing painters
 * first build a GridPenModes, which loads the pen they share, and leave that pen changed on the
 * canvas; the zone cursor puts back the pen mode and brush style it found. Positions are worked
 * out in 64-bit integers or doubles and brought into the 32-bit range before drawing, so extreme
 * zooms cannot wrap round. With an inverting pen a pixel drawn twice gets its old colour back,
 * which is why repeated lines matter here.
 */
#include "viewer/view_overlays.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "bitmap/bitmap.h"
#include "bitmap/canvas.h"
#include "foundation/vxsettings.h"
#include "platform/gui/canvas.h"
#include "platform/gui/gdi.h"
#include "platform/rtl/rtl_math.h"

namespace varnexa {

namespace {

// Saturates instead of wrapping: 3000000000 becomes 2147483647, so a far-off coordinate stays on
// its own side of the view.
int32_t toCoord(int64_t v) noexcept {
  return int32_t(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// The canvas pen set from the global grid pen, and the mode of the major
// lines. Without a grid pen (after the module's shut-down) the grids use the
// inverting pen the start-up makes.
struct GridPenModes {
  TPenMode own;
  TPenMode alternate;
  int32_t majorStep;

  // Building the object already changes the canvas pen, so it must come before the first line is
  // drawn. The mode is read back after Assign because the grid pen brings its own.
  explicit GridPenModes(TCanvas* Canvas) {
    const TVXVarnexaGlobalSettings* settings = VXGetGlobalSettings();
    TPen* pen = Canvas->Pen();
    if (TPen* grid = settings->GridPen()) {
      pen->Assign(grid);
    } else {
      // No colour is set, as pmNot inverts what is on the canvas and ignores the pen's colour.
      pen->SetMode(pmNot);
      pen->SetStyle(psSolid);
      pen->SetWidth(1);
    }
    own = pen->Mode();
    alternate = own == pmCopy ? pmNotCopy : pmCopy;
    majorStep = settings->GridMajorStep;
  }

  // Call it before each line: the mode stays on the pen, so a line after a major one has to set
  // its own mode again. With a step of 5, indexes 0, 5 and 10 are major; a step of 1 or less
  // leaves the pen alone and also avoids a division by zero.
  void apply(TCanvas* Canvas, int64_t Index) const {
    if (majorStep > 1) Canvas->Pen()->SetMode(Index % majorStep == 0 ? alternate : own);
  }
};

void line(TCanvas* Canvas, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) {
  Canvas->MoveTo(X1, Y1);
  Canvas->LineTo(X2, Y2);
}

// Round(a * b / c) kept inside the 32-bit range; c is not 0.
int64_t roundedRatio(double a, double b, double c) noexcept {
  // Working in double keeps the product from overflowing, and the clamp comes before Round so that
  // the result fits. For example, 3 * 100 / 4 gives 75.
  const double v = a * b / c;
  if (!std::isfinite(v)) return 0;
  return Round(std::clamp(v, -2147483648.0, 2147483647.0));
}

}  // namespace

void PaintZoneCursor(TCanvas* Canvas, TVXCursorShape Shape, TPoint CenterPt, int32_t SizeX, int32_t SizeY,
                     bool DrawCrossHair, TRect& Rect, const ZoneCursorArea& Area) {
  // Cleared before the early returns, so the caller never keeps a rectangle from an earlier call.
  Rect = TRect{};
  if (Canvas == nullptr || Shape == vxcsDefault) return;
  const int32_t x = CenterPt.X, y = CenterPt.Y;
  if (x < 0 || x >= Area.ClientWidth || y < 0 || y >= Area.ClientHeight) return;

  const TPenMode oldMode = Canvas->Pen()->Mode();
  const TBrushStyle oldBrush = Canvas->Brush()->Style();
  Canvas->Pen()->SetMode(pmNot);
  Canvas->Brush()->SetStyle(bsClear);
  HDC dc = Canvas->Handle();
  IntersectClipRect(dc, Area.ImageArea.Left, Area.ImageArea.Top, Area.ImageArea.Right, Area.ImageArea.Bottom);

  const int64_t hx = SizeX / 2, hy = SizeY / 2;
  // The near edges are one pixel further in because right and bottom are excluded. With x = 100
  // and SizeX = 20 the box runs from 91 to 110, covering 91..109, which is symmetrical about 100.
  const TRect box{toCoord(x - hx + 1), toCoord(y - hy + 1), toCoord(x + hx), toCoord(y + hy)};
  if (SizeX >= 6 && SizeY >= 6) {
    switch (Shape) {
      case vxcsCircle:
        Canvas->Ellipse(box);
        break;
      case vxcsRectangle:
        Canvas->Rectangle(box);
        break;
      case vxcsRoundRect: {
        const int32_t corner = std::min(box.Width(), box.Height()) / 3;
        TVXCanvas canvas(Canvas, false, false);
        canvas.RoundRect(box.Left, box.Top, box.Right, box.Bottom, corner, corner);
        break;
      }
      default:
        break;
    }
    Rect = box;
  }
  if (DrawCrossHair) {
    int64_t arm = 13;
    // Keeps the cross 4 pixels short of the shape's half size: size 24 gives an arm of 8, and from
    // size 34 on the full 13 fits again.
    if (std::min(SizeX, SizeY) >= 24) arm = std::min<int64_t>(std::min(hx, hy) - 4, 13);
    // The extra 1 makes up for LineTo leaving out its end point, so both arms are equally long.
    line(Canvas, toCoord(x - arm), y, toCoord(x + arm + 1), y);
    line(Canvas, x, toCoord(y - arm), x, toCoord(y + arm + 1));
    const TRect cross{toCoord(x - arm), toCoord(y - arm), toCoord(x + arm + 1), toCoord(y + arm + 1)};
    // When a shape was drawn too, the result is the rectangle enclosing both. It is not cut to
    // ImageArea, although the drawing is.
    if (Rect.IsEmpty())
      Rect = cross;
    else
      Rect = TRect{std::min(Rect.Left, cross.Left), std::min(Rect.Top, cross.Top), std::max(Rect.Right, cross.Right),
                   std::max(Rect.Bottom, cross.Bottom)};
  }

  // Clipping has to end here, or later drawing on the same canvas would stay confined to the image
  // area.
  SelectClipRgn(dc, nullptr);
  if (Area.CloneTool)
    Rect = TRect{toCoord(int64_t(Rect.Left) - 12), toCoord(int64_t(Rect.Top) - 12), toCoord(int64_t(Rect.Right) + 12),
                 toCoord(int64_t(Rect.Bottom) + 12)};
  Canvas->Pen()->SetMode(oldMode);
  Canvas->Brush()->SetStyle(oldBrush);
}

void PaintPixelGrid(TCanvas* Canvas, const PixelGridParams& P) {
  if (Canvas == nullptr || P.SrcWidth <= 0 || P.SrcHeight <= 0) return;
  const GridPenModes modes(Canvas);
  // Lines outside the clip would be clipped anyway: a large zoomed layer
  // only draws the visible ones.
  const TRect clip = Canvas->ClipRect();
  const int32_t top = P.DestY, bottom = toCoord(int64_t(P.DestY) + P.DestHeight);
  const int32_t left = P.DestX, right = toCoord(int64_t(P.DestX) + P.DestWidth);
  for (int64_t i = 0; i <= P.SrcWidth; ++i) {
    // Each edge is computed from its index rather than by adding up a rounded step, so errors do
    // not accumulate. With DestX = 10, DestWidth = 100 and SrcWidth = 4 the lines fall at 10, 35,
    // 60, 85 and 110; the loop includes SrcWidth to get the closing edge.
    const int64_t x = P.DestX + roundedRatio(double(i), P.DestWidth, P.SrcWidth);
    if (x < clip.Left || x >= clip.Right) continue;
    modes.apply(Canvas, i);
    line(Canvas, int32_t(x), top, int32_t(x), bottom);
  }
  for (int64_t j = 0; j <= P.SrcHeight; ++j) {
    const int64_t y = P.DestY + roundedRatio(double(j), P.DestHeight, P.SrcHeight);
    if (y < clip.Top || y >= clip.Bottom) continue;
    modes.apply(Canvas, j);
    line(Canvas, left, int32_t(y), right, int32_t(y));
  }

  if (P.HighlightedPixel.X >= 0 && P.HighlightedPixel.Y >= 0 && P.Bmp2Scr) {
    const TPoint a = P.Bmp2Scr(P.HighlightedPixel.X, P.HighlightedPixel.Y);
    // The next pixel's corner serves as the frame's far corner, so the frame follows the zoom.
    const TPoint b = P.Bmp2Scr(toCoord(int64_t(P.HighlightedPixel.X) + 1), toCoord(int64_t(P.HighlightedPixel.Y) + 1));
    TPen* pen = Canvas->Pen();
    // The frame comes after the grid because it overwrites the pen's mode, style, width and
    // colour.
    pen->SetMode(pmCopy);
    pen->SetStyle(psSolid);
    pen->SetWidth(2);
    pen->SetColor(P.HighlightedPixelColor);
    Canvas->Brush()->SetStyle(bsClear);
    TVXCanvas canvas(Canvas, false, false);
    canvas.RoundRect(a.X, a.Y, b.X, b.Y, 5, 5);
  }
}

void PaintGuideLines(TCanvas* Canvas, int32_t ExtentX, int32_t ExtentY, int32_t OffsetX, int32_t OffsetY,
                     int32_t ClientWidth, int32_t ClientHeight) {
  if (Canvas == nullptr || ExtentX <= 0 || ExtentY <= 0 || ClientWidth <= 0 || ClientHeight <= 0) return;
  const int32_t n = VXGetGlobalSettings()->GuidelineCount;
  const GridPenModes modes(Canvas);
  const int64_t m = std::max<int64_t>(
      {roundedRatio(n, ExtentX, ClientWidth), roundedRatio(n, ExtentY, ClientHeight), 1});
  // A client at least as wide as high scales the count by the image's aspect ratio. With a count
  // of 3, an 800 x 400 extent and an 800 x 600 client, m is 3 and v becomes 6, while h below is 2.
  int64_t v = ClientHeight > ClientWidth ? m : roundedRatio(double(ExtentX), double(m), ExtentY);
  // More lines than pixel columns would only draw columns twice, which an
  // inverting pen undoes.
  v = std::clamp<int64_t>(v, 0, ExtentX);
  const int32_t bottom = toCoord(int64_t(OffsetY) + ExtentY), right = toCoord(int64_t(OffsetX) + ExtentX);
  for (int64_t i = 1; i <= v; ++i) {
    // Dividing by v + 1 cuts the extent into equal strips and puts no guide on the image's own
    // border: two lines over 300 pixels fall at 100 and 200.
    const int32_t x = toCoord(OffsetX + roundedRatio(double(i), ExtentX, double(v + 1)));
    modes.apply(Canvas, i);
    line(Canvas, x, OffsetY, x, bottom);
  }
  const int64_t h = std::clamp<int64_t>(roundedRatio(n, ExtentY, ClientHeight), 1, ExtentY);
  for (int64_t j = 1; j <= h; ++j) {
    const int32_t y = toCoord(OffsetY + roundedRatio(double(j), ExtentY, double(h + 1)));
    modes.apply(Canvas, j);
    line(Canvas, OffsetX, y, right, y);
  }
}

namespace {

// The lines of one ruler: at each label position along Axis, across the
// other axis's client extent without its ruler areas.
void rulerGuideLines(TCanvas* Canvas, const RulerGuideAxis& Axis, const RulerGuideAxis& Across, bool Vertical) {
  const double dpu = Axis.DotPerUnit;
  double f = Axis.LabelFrequency;
  // The negated comparisons also reject NaN, which a plain "<= 0" test would let through.
  if (!(dpu > 0) || !(f > 0) || !std::isfinite(dpu) || !std::isfinite(f) || !std::isfinite(Axis.ViewPos)) return;
  if (Axis.MinLabelSpacing > 0) {
    // Doubling reaches any spacing of an int32 within a few dozen steps.
    while (std::isfinite(f) && std::max<double>(1, Round(std::min(dpu * f, 4294967296.0))) < Axis.MinLabelSpacing)
      f *= 2;
    if (!std::isfinite(f)) return;
  }
  const double origin = Axis.ViewPos;
  // The extra index makes up for the part of a step lost when the first label lies before the
  // view's edge.
  const double lastIndex = std::trunc(Axis.ClientExtent / dpu / f) + 1;
  if (!(lastIndex >= 0) || lastIndex > std::numeric_limits<int32_t>::max()) return;
  // Starts on a multiple of f, so labels stay tied to ruler values while the view scrolls: origin
  // 25 with f = 10 starts at 20.
  const double first = origin - Frac(origin / f) * f;
  const int32_t spanFrom = Across.NearRulerArea;
  const int32_t spanTo = toCoord(int64_t(Across.ClientExtent) - Across.FarRulerArea);
  int64_t previous = std::numeric_limits<int64_t>::min();
  for (int64_t k = 0; k <= int64_t(lastIndex); ++k) {
    const double value = first + double(k) * f;
    const double offset = (value - origin) * dpu;
    if (!std::isfinite(offset)) break;
    int64_t pos = Axis.NearRulerArea + Round(std::clamp(offset, -2147483648.0, 2147483647.0));
    // Mirrors the position, measuring the offset from the far ruler area. With extent 500, near
    // area 20, far area 10 and offset 100, pos goes from 120 to 390.
    if (Axis.Inverted) pos = int64_t(Axis.ClientExtent) - pos - Axis.FarRulerArea + Axis.NearRulerArea;
    // Drops labels that fall in the near ruler area or exactly on its edge, such as a first label
    // before the origin.
    if (pos <= Axis.NearRulerArea) continue;
    if (!(value >= 0 && value <= Axis.BitmapExtent) && !Axis.DisplayNegativeValues) continue;
    // Labels closer than a pixel land on one line: draw it once.
    if (pos == previous) continue;
    previous = pos;
    const int32_t p = toCoord(pos);
    if (Vertical)
      line(Canvas, p, spanFrom, p, spanTo);
    else
      line(Canvas, spanFrom, p, spanTo, p);
  }
}

}  // namespace

void PaintRulerGuides(TCanvas* Canvas, const RulerGuideAxis& Horizontal, const RulerGuideAxis& Vertical) {
  if (Canvas == nullptr) return;
  // The ruler guides take the grid pen without alternating its mode.
  (void)GridPenModes(Canvas);
  // The first axis gives the label positions, the second only the span of the lines.
  rulerGuideLines(Canvas, Vertical, Horizontal, false);
  rulerGuideLines(Canvas, Horizontal, Vertical, true);
}

void ApplySoftCrop(TVXBitmap* Dest, TVXSoftCropMode Mode, int32_t SoftCropValue, const TRect& Inside) {
  if (Dest == nullptr || (Mode != vxsfGrid && Mode != vxsfAdd) || Dest->IsEmpty() ||
      Dest->PixelFormat() != vx24RGB)
    return;
  const int64_t width = Dest->Width(), height = Dest->Height();
  // The grid counts the column x + width and the row y + height as inside,
  // the addition as outside.
  const int64_t extra = Mode == vxsfGrid ? 1 : 0;
  const int64_t left = Inside.Left, top = Inside.Top;
  // Right and Bottom are a width and a height here. For Left = 10 and a width of 20 the grid
  // resumes at column 31, the addition at column 30.
  const int64_t right = left + Inside.Right + extra, bottom = top + Inside.Bottom + extra;
  // Rows of an inverted rectangle are shaded in one pass; the two side passes would overlap and
  // add SoftCropValue twice.
  const bool emptyInside = right <= left || bottom <= top;
  auto shade = [&](uint8_t* row, int64_t y, int64_t from, int64_t to) {
    // Clamping to the row lets the inside rectangle lie partly or wholly off the bitmap without
    // writing outside the pixels.
    from = std::max<int64_t>(from, 0);
    to = std::min(to, width);
    for (int64_t x = from; x < to; ++x) {
      uint8_t* p = row + x * 3;
      if (Mode == vxsfGrid) {
        if (((x + y) & 1) == 0) p[0] = p[1] = p[2] = 128;
      } else {
        for (int c = 0; c < 3; ++c) p[c] = uint8_t(std::clamp<int64_t>(int64_t(p[c]) + SoftCropValue, 0, 255));
      }
    }
  };
  for (int64_t y = 0; y < height; ++y) {
    auto* row = static_cast<uint8_t*>(Dest->ScanLine(int32_t(y)));
    if (row == nullptr) continue;
    if (emptyInside || y < top || y >= bottom) {
      shade(row, y, 0, width);
    } else {
      shade(row, y, 0, left);
      shade(row, y, right, width);
    }
  }
}

}  // namespace varnexa
