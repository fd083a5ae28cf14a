// Catalogue shapes on drawing canvases and platform canvases, the simple
// frame figures, and the owner-drawn picker items.

#include "bitmap/shape_drawing.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "bitmap/shape_catalogue.h"
#include "foundation/colour_spaces.h"
#include "foundation/fitting.h"
#include "foundation/text_measure.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/canvas.h"
#include "platform/gui/gdi.h"
#include "platform/gui/graphics.h"
#include "platform/gui/image_list.h"
#include "platform/rtl/rtl_math.h"

namespace varnexa {

namespace {

// Puts the canvas's smoothing back however the drawing ends.
class SmoothingScope {
public:
  // The current mode is read into saved_ before the body sets the new one; swapped round, the
  // destructor would put back the mode just set.
  SmoothingScope(TVXCanvas& canvas, TVXCanvasSmoothingMode mode) : canvas_(canvas), saved_(canvas.SmoothingMode()) {
    canvas_.SetSmoothingMode(mode);
  }
  // Runs also while an exception unwinds, for instance when the outline cannot be made, so a throw
  // leaving it would end the program.
  ~SmoothingScope() {
    try {
      canvas_.SetSmoothingMode(saved_);
    } catch (...) {
      // A canvas that refuses its own earlier mode has nothing better to go back to.
    }
  }
  // A copy would restore the mode a second time, at a moment of its own.
  SmoothingScope(const SmoothingScope&) = delete;
  SmoothingScope& operator=(const SmoothingScope&) = delete;

private:
  TVXCanvas& canvas_;
  TVXCanvasSmoothingMode saved_;
};

// Callers add up coordinates in 64 bits and saturate here, so a sum past INT32_MAX stays at that
// limit instead of wrapping to the far side.
int32_t shapeDrawingClampInt(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

}  // namespace

// Works in two steps: the shape is generated once on a 1000 by 1000 grid, then scaled into the
// fitted box less the border. The box arrives by value, so the fitting stays hidden from callers;
// BorderWidth is a reference, and they choose their pen by what comes back.
std::vector<TPoint> detail::shapeDrawingOutline(TVXShape Shape, int32_t X, int32_t Y, int32_t Width, int32_t Height,
                                                int32_t RatioMode, TColor BorderColor, int32_t& BorderWidth,
                                                int32_t Angle, int32_t ShapeModifier) {
  VXAdjustShapeRect(X, Y, Width, Height, Angle, RatioMode, Shape);
  std::vector<TPoint> pts(kVXMaxShapePoints);
  int32_t count = 0;
  // The grid is square, so the ratio of the final box has to be passed separately for round
  // details to stay round after scaling. It is taken after the fitting above; a height of 0 falls
  // back to 1.0 to avoid the division.
  const double aspect = Height != 0 ? double(Width) / double(Height) : 1.0;
  VXGetShapePoints(pts, count, Shape, 0, 0, 1000, 1000, Angle, false, ShapeModifier, aspect);
  pts.resize(size_t(count));
  // Must come before the scaling, or an undrawn border would still shrink the shape.
  if (BorderColor == clNone) BorderWidth = 0;
  // A border wider than the box gives a span of 0, which collapses the outline instead of
  // mirroring it.
  const int64_t sx = std::max<int64_t>(0, int64_t(Width) - BorderWidth);
  const int64_t sy = std::max<int64_t>(0, int64_t(Height) - BorderWidth);
  // Shifts the outline by half the border so that the stroke stays within the box. With X 10,
  // Width 100 and BorderWidth 4, the span is 96 and grid point 500 lands on 48 + 2 + 10 = 60.
  const int64_t half = BorderWidth / 2;
  for (TPoint& p : pts)
    p = TPoint{shapeDrawingClampInt(Round(p.X / 1000.0 * double(sx)) + half + X), shapeDrawingClampInt(Round(p.Y / 1000.0 * double(sy)) + half + Y)};
  return pts;
}

void VXDrawShape(TVXCanvas& Canvas, TVXShape Shape, int32_t X, int32_t Y, int32_t Width, int32_t Height,
                 int32_t RatioMode, TColor BorderColor, int32_t BorderWidth, TColor FillColor, TColor FillColor2,
                 TVXGDIPlusGradient GradientDir, bool AntiAlias, int32_t Angle, int32_t ShapeModifier) {
  SmoothingScope smoothing(Canvas, AntiAlias ? vxsmAntialias : vxsmBestPerformance);
  // Comes before the pen is set up because it zeroes BorderWidth when BorderColor is clNone, and
  // the test below relies on that.
  const std::vector<TPoint> pts =
      detail::shapeDrawingOutline(Shape, X, Y, Width, Height, RatioMode, BorderColor, BorderWidth, Angle, ShapeModifier);
  TVXPen& pen = *Canvas.Pen();
  // A colour no caller uses, so that the next assignment is always a change.
  pen.SetColor(TColor(0x01010101));
  if (BorderWidth > 0) {
    pen.SetStyle(psSolid);
    pen.SetWidth(float(BorderWidth));
    pen.SetColor(BorderColor);
  } else {
    pen.SetStyle(psClear);
  }
  pen.SetMode(pmCopy);
  pen.SetLineJoin(vxljRound);
  TVXBrush& brush = *Canvas.Brush();
  if (FillColor == clNone) {
    brush.SetStyle(bsClear);
  } else {
    brush.SetColor(FillColor);
    brush.SetStyle(bsSolid);
  }
  // The gradient is cleared explicitly, since the brush belongs to the canvas and may still hold
  // one from earlier drawing.
  if (GradientDir == gpgNone || FillColor2 == clNone) {
    brush.SetGradient(gpgNone, 0, 0);
  } else {
    // Width and Height are those of the caller's box, not of the box fitted to the shape's ratio.
    brush.SetGradient(GradientDir, Width, Height);
    brush.SetBackTransparency(255);
    brush.SetBackColor(FillColor2);
  }
  Canvas.Polygon(pts);
}

void VXDrawShapeGDI(TCanvas* Canvas, TVXShape Shape, int32_t X, int32_t Y, int32_t Width, int32_t Height,
                    int32_t RatioMode, TColor BorderColor, int32_t BorderWidth, TColor FillColor, int32_t Angle,
                    int32_t ShapeModifier) {
  if (!Canvas) return;
  const std::vector<TPoint> pts =
      detail::shapeDrawingOutline(Shape, X, Y, Width, Height, RatioMode, BorderColor, BorderWidth, Angle, ShapeModifier);
  TPen* pen = Canvas->Pen();
  if (BorderWidth > 0) {
    pen->SetStyle(psSolid);
    pen->SetWidth(BorderWidth);
    pen->SetColor(BorderColor);
  } else {
    pen->SetStyle(psClear);
  }
  pen->SetMode(pmCopy);
  TBrush* brush = Canvas->Brush();
  if (FillColor == clNone) {
    brush->SetStyle(bsClear);
  } else {
    brush->SetColor(FillColor);
    brush->SetStyle(bsSolid);
  }
  Canvas->Polygon(pts);
}

void VXDrawBasicShape(TVXCanvas& Canvas, int32_t X, int32_t Y, int32_t Width, int32_t Height, TColor BorderColor,
                      int32_t BorderWidth, double BorderOpacity, TColor FillColor, TColor FillColor2,
                      TVXGDIPlusGradient GradientDir, double FillOpacity, TVXShape Shape, int32_t RoundSize,
                      bool AntiAlias) {
  // Two equal colours count as a plain fill, and a missing one rules the gradient out.
  const bool gradient =
      GradientDir != gpgNone && FillColor != FillColor2 && FillColor != clNone && FillColor2 != clNone;
  // Smoothing is applied to plain fills alone; a gradient is drawn in the fast mode even when
  // AntiAlias is set.
  SmoothingScope smoothing(Canvas, AntiAlias && !gradient ? vxsmAntialias : vxsmBestPerformance);
  if (Width == 1 || Height == 1) Shape = vxsRectangle;
  if (BorderColor == clNone) BorderWidth = 0;
  TVXPen& pen = *Canvas.Pen();
  pen.SetStyle(BorderColor == clNone || BorderWidth < 1 ? psClear : psSolid);
  pen.SetColor(BorderColor);
  pen.SetWidth(float(BorderWidth));
  pen.SetTransparency(VXOpacityToAlpha(BorderOpacity));
  TVXBrush& brush = *Canvas.Brush();
  brush.SetStyle(FillColor == clNone ? bsClear : bsSolid);
  brush.SetColor(FillColor);
  brush.SetTransparency(VXOpacityToAlpha(FillOpacity));
  // Moves the box in by half the border and shrinks it by the whole. X 10, Width 100 and
  // BorderWidth 4 give 12 and 96, so the figure ends at 108 and half the stroke reaches back to
  // 110.
  X = shapeDrawingClampInt(int64_t(X) + BorderWidth / 2);
  Y = shapeDrawingClampInt(int64_t(Y) + BorderWidth / 2);
  Width = shapeDrawingClampInt(int64_t(Width) - BorderWidth);
  Height = shapeDrawingClampInt(int64_t(Height) - BorderWidth);
  if (!gradient) {
    brush.SetGradient(gpgNone, 0, 0);
  } else {
    brush.SetGradient(GradientDir, Width, Height);
    brush.SetBackTransparency(VXOpacityToAlpha(FillOpacity));
    brush.SetBackColor(FillColor2);
  }
  // A border that uses up the box leaves nothing to draw, yet the pen and brush have already been
  // changed by then.
  if (Width <= 0 || Height <= 0) return;
  // The far edge lies at least 2 beyond the near one, so a remaining width of 1 still yields a
  // figure with some extent.
  const int32_t x2 = shapeDrawingClampInt(int64_t(X) + std::max(Width, 2));
  const int32_t y2 = shapeDrawingClampInt(int64_t(Y) + std::max(Height, 2));
  switch (Shape) {
    case vxsEllipse: Canvas.Ellipse(X, Y, x2, y2); break;
    case vxsRoundRect: Canvas.RoundRect(X, Y, x2, y2, RoundSize, RoundSize); break;
    default: Canvas.Rectangle(X, Y, x2, y2); break;
  }
}

detail::ShapeFigure detail::shapeRegionFigure(TVXShape Shape, int32_t X, int32_t Y, int32_t Width, int32_t Height,
                                              int32_t RatioMode, int32_t Angle) {
  // The region of a shape turned by A comes from the outline turned by 360 - A.
  int32_t angle = int32_t(std::clamp<int64_t>(360 - int64_t(Angle), INT32_MIN, INT32_MAX));
  // Turning by 90 becomes 270, still a multiple of 90, so a rectangle remains a plain box below;
  // turning by 30 becomes 330 and takes the polygon path.
  VXNormalizeAngle360Int(angle);
  // Uses the converted angle, so that the fitted box and the outline made from it agree.
  VXAdjustShapeRect(X, Y, Width, Height, angle, RatioMode, Shape);
  ShapeFigure figure;
  // Right and bottom are one past the last pixel, as the region calls expect.
  figure.box = TRect{X, Y, shapeDrawingClampInt(int64_t(X) + Width), shapeDrawingClampInt(int64_t(Y) + Height)};
  if (Shape == vxsEllipse) {
    figure.kind = ShapeFigure::ellipse;
  } else if (Shape == vxsRectangle && angle % 90 == 0) {
    figure.kind = ShapeFigure::rectangle;
  } else {
    figure.kind = ShapeFigure::polygon;
    figure.outline.resize(kVXMaxShapePoints);
    int32_t count = 0;
    // The outline is made directly in its final box, so 1.0 suffices for the ratio, unlike the
    // grid in shapeDrawingOutline.
    VXGetShapePoints(figure.outline, count, Shape, X, Y, Width, Height, angle, true, 0, 1.0);
    figure.outline.resize(size_t(std::clamp<int32_t>(count, 0, kVXMaxShapePoints)));
  }
  return figure;
}

HRGN VXCreateShapeRegion(TVXShape Shape, int32_t X, int32_t Y, int32_t Width, int32_t Height, int32_t RatioMode,
                         int32_t Angle) {
  const detail::ShapeFigure figure = detail::shapeRegionFigure(Shape, X, Y, Width, Height, RatioMode, Angle);
  const TRect& box = figure.box;
  switch (figure.kind) {
    case detail::ShapeFigure::ellipse: return CreateEllipticRgn(box.Left, box.Top, box.Right, box.Bottom);
    case detail::ShapeFigure::rectangle: return CreateRectRgn(box.Left, box.Top, box.Right, box.Bottom);
    default: return CreatePolygonRgn(figure.outline.data(), int32_t(figure.outline.size()), WINDING);
  }
}

HRGN VXCreateShapeRegion(TVXShape Shape, const TRect& Rect, int32_t RatioMode, int32_t Angle) {
  // The differences are taken in 64 bits, because corners far apart can exceed the 32-bit range.
  return VXCreateShapeRegion(Shape, Rect.Left, Rect.Top, shapeDrawingClampInt(int64_t(Rect.Right) - Rect.Left),
                             shapeDrawingClampInt(int64_t(Rect.Bottom) - Rect.Top), RatioMode, Angle);
}

// ---- picker items -------------------------------------------------------------------

void VXDrawShapeListItem(TCanvas* Canvas, const TRect& Rect, bool Enabled, TVXShape Shape, TColor Color,
                         bool ShowText) {
  if (!Canvas) return;
  const std::string name = VXShapeName(Shape);
  const int32_t w = Rect.Right - Rect.Left, h = Rect.Bottom - Rect.Top;
  // Leaves 3 pixels on each side of the square. An item 120 by 20 gives 14: the shape spans 3 to
  // 17 and the name starts at 22.
  const int32_t size = std::min(w - 6, h - 6);
  Canvas->FillRect(Rect);
  if (!Enabled) {
    Canvas->Font()->SetColor(clGrayText);
    Color = clGrayText;
  }
  // The name goes out before the shape, because VXDrawShapeGDI changes the brush, which also
  // paints the text background.
  if (ShowText) Canvas->TextOut(Rect.Left + size + 8, Rect.Top + (h - Canvas->TextHeight(name)) / 2, name);
  // An item of 6 pixels or less in either direction has no room for the shape. Border width 0
  // selects the clear pen, so the black passed with it does not show.
  if (size > 0)
    VXDrawShapeGDI(Canvas, Shape, Rect.Left + 3, Rect.Top + (h - size) / 2, size, size, 2, TColor(0), 0, Color, 0, 0);
}

namespace {

// The disabled look of an image: grey, halfway to white.
void greyOut(TBitmap& bmp) {
  // Fixes three bytes per pixel, which the stepping below depends on.
  bmp.SetPixelFormat(pf24bit);
  for (int32_t y = 0; y < bmp.Height(); ++y) {
    auto* row = static_cast<uint8_t*>(bmp.ScanLine(y));
    for (int32_t x = 0; x < bmp.Width(); ++x) {
      uint8_t* p = row + int64_t(x) * 3;
      // The weights for blue, green and red add up to 1000, so grey stays within 0 to 255. Pure
      // red gives 76, then (76 + 255) / 2 = 165; black becomes 127 and white stays 255.
      const int32_t grey = (p[0] * 114 + p[1] * 587 + p[2] * 299) / 1000;
      const auto v = uint8_t((grey + 255) / 2);
      p[0] = p[1] = p[2] = v;
    }
  }
}

}  // namespace

void VXDrawImageListItem(TCanvas* Canvas, const TRect& Rect, bool Enabled, const std::string& Text,
                         TCustomImageList* Images, int16_t ImageIndex) {
  if (!Canvas) return;
  Canvas->FillRect(Rect);
  if (!Enabled) Canvas->Font()->SetColor(clGrayText);
  const int32_t h = Rect.Bottom - Rect.Top;
  if (Images && ImageIndex >= 0) {
    // The image starts at 2, so the text follows it after a gap of 3: with images 16 wide it
    // begins at 21, and an item 200 wide leaves it 175.
    const int32_t offset = Images->Width() + 5;
    std::string shown;
    VXShortenTextToWidth(Text, 0, Canvas, Rect.Right - Rect.Left - offset - 4, shown);
    Canvas->TextOut(Rect.Left + offset, Rect.Top + (h - Canvas->TextHeight(shown)) / 2, shown);
    // Kept across fetching and drawing the image, so the caller gets its brush colour back.
    const TColor brushColor = Canvas->Brush()->Color();
    TBitmap image;
    // If the image cannot be fetched, the text already stands at its indented place and the item
    // simply lacks a picture.
    if (Images->GetBitmap(ImageIndex, &image)) {
      if (!Enabled) greyOut(image);
      Canvas->Draw(Rect.Left + 2, Rect.Top + (h - Images->Height()) / 2, &image);
    }
    Canvas->Brush()->SetColor(brushColor);
  } else {
    Canvas->TextOut(Rect.Left + 4, Rect.Top + (h - Canvas->TextHeight(Text)) / 2, Text);
  }
}

void VXTileGraphic(TCanvas* Canvas, int32_t Width, int32_t Height, TGraphic* Graphic) {
  // A graphic without width or height must stop here, since a step of 0 would keep the loops below
  // from ending.
  if (!Canvas || !Graphic || Graphic->Width() <= 0 || Graphic->Height() <= 0) return;
  const int64_t gw = Graphic->Width(), gh = Graphic->Height();
  // The 64-bit counters can step past a Width or Height near INT32_MAX without overflow. Tiles at
  // the far edges are not cut: a width of 100 with tiles of 40 draws at 0, 40 and 80, reaching
  // 120.
  for (int64_t y = 0; y < Height; y += gh)
    for (int64_t x = 0; x < Width; x += gw) Canvas->Draw(int32_t(x), int32_t(y), Graphic);
}

}  // namespace varnexa
