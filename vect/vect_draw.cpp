// The drawing of the vector objects: the mapping of their coordinates, the
// drawing of each kind (DrawObject), the compositing pass (DrawObjects) with
// its work bitmap, and the drawing onto bitmaps and back onto the image.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <numbers>
#include <vector>

#include "bitmap/bitmap.h"
#include "bitmap/canvas.h"
#include "foundation/colour_spaces.h"
#include "foundation/pixel_records.h"
#include "foundation/vxsettings.h"
#include "layers/layer.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/colors.h"
#include "processing/alpha_shadows.h"
#include "vect/varnexa_vect.h"
#include "vect/vect_draw_p.h"
#include "viewer/varnexa_view.h"

namespace varnexa {

namespace {

// Paints vector objects onto a bitmap, with the view's zoom and scroll or in plain image
// coordinates. DrawObjects takes each handle and either calls DrawObject straight on the target or
// composites through fCacheBitmap: a colour pass, an alpha pass, then a blend of the touched box.
// DrawObject maps the corners, paints by kind and leaves the reached box in plim and the pen width
// in pwidth, which compositing reads afterwards. Handlers may free the viewer on the way, so the
// alive token is tested after drawing calls and before members are used again.
constexpr int32_t kVDrawAllObjects = -3;
constexpr int32_t kVDrawSelectedObjects = -9;
// The largest side, in pixels, a picture is stretched to.
constexpr int64_t kVDrawMaxPictureSide = int64_t{1} << 24;

// Limits to half the 32-bit range, so 3000000000 becomes 1073741823. The spare half lets later
// code add one, or subtract one mapped coordinate from another, without overflowing.
int32_t vdrawClampInt(int64_t V) noexcept {
  return static_cast<int32_t>(
      std::clamp<int64_t>(V, std::numeric_limits<int32_t>::min() / 2, std::numeric_limits<int32_t>::max() / 2));
}

// Cuts towards zero: 2.9 gives 2 and -2.9 gives -2. Infinities and NaN give 0, and the value is
// limited before the cast because converting a double outside the 64-bit range is undefined.
int32_t vdrawTrunc(double V) noexcept {
  if (!std::isfinite(V)) return 0;
  return vdrawClampInt(static_cast<int64_t>(std::clamp(V, -4e18, 4e18)));
}

// An inside-out box stands for "nothing drawn yet". Left lies far right of Right, so the first
// point that grows the box sets its edges.
void vdrawResetPlim(TRect& plim) noexcept { plim = TRect{2000000000, 2000000000, -2000000000, -2000000000}; }

// Tells the inside-out state of vdrawResetPlim from a real box. A box of a single point has equal
// edges and does not count as empty.
bool vdrawPlimEmpty(const TRect& plim) noexcept { return plim.Left > plim.Right || plim.Top > plim.Bottom; }

// An arrow head at P, the other end of the line at Q.
struct VDrawArrowArgs {
  TPoint P;
  TPoint Q;
  TVXVArrowShape Shape;
  int32_t Width;
  int32_t Height;
};

// Builds a triangle from the direction P to Q. With P (0,0), Q (100,0), width 10 and height 20,
// the apex lies at (20,0) and the half widths are 5 up and down. vxsInArrow puts the base at P and
// the tip at (20,0); the other shapes put the base at x 20 and the tip at P. The corners are added
// to plim, since a head can reach outside the line's own box.
void vdrawArrow(TVXCanvas* Canvas, VDrawArrowArgs A, TRect& plim) {
  if (A.Shape == vxsNone) return;
  double c = 0.0;
  // Vertical lines get their angle directly. When both ends coincide the second value applies, so
  // the head still has a definite direction, upwards on screen.
  if (A.P.X == A.Q.X)
    c = A.Q.Y > A.P.Y ? std::numbers::pi / 2 : 3 * std::numbers::pi / 2;
  else
    c = std::atan2(double(A.Q.Y) - A.P.Y, double(A.Q.X) - A.P.X);
  const double h = A.Height;
  const double w2 = A.Width / 2.0;
  const TPoint apex{A.P.X + vdrawTrunc(h * std::cos(c)), A.P.Y + vdrawTrunc(h * std::sin(c))};
  const double b = c + std::numbers::pi / 2;
  const TPoint o1{vdrawTrunc(w2 * std::cos(b)), vdrawTrunc(w2 * std::sin(b))};
  const TPoint o2{vdrawTrunc(w2 * std::cos(b + std::numbers::pi)), vdrawTrunc(w2 * std::sin(b + std::numbers::pi))};
  std::vector<TPoint> pts;
  if (A.Shape == vxsInArrow)
    pts = {TPoint{A.P.X + o1.X, A.P.Y + o1.Y}, TPoint{A.P.X + o2.X, A.P.Y + o2.Y}, apex};
  else
    pts = {TPoint{apex.X + o1.X, apex.Y + o1.Y}, TPoint{apex.X + o2.X, apex.Y + o2.Y}, A.P};
  // Without a canvas the head is not painted, yet its corners still count towards the box.
  if (Canvas != nullptr) Canvas->Polygon(pts);
  for (const TPoint& p : pts) vectdetail::growDrawnBox(plim, p.X, p.Y);
}

// The region of Source under Rect (inclusive, inside Source) as a 24-bit
// bitmap.
std::unique_ptr<TVXBitmap> vdrawRegion24(TVXBitmap* Source, const TRect& Rect) {
  // The region is a separate bitmap, so converting its format leaves Source as it was.
  auto region = std::make_unique<TVXBitmap>(Source, Rect);
  if (region->PixelFormat() != vx24RGB) (void)region->SetPixelFormat(vx24RGB);
  return region;
}

// Blends the rectangle Src of the work bitmap (with its alpha) into the
// rectangle Dst of Target.
void vdrawBlendWork(TVXBitmap* Work, TVXBitmap* Target, const TRect& Src, const TRect& Dst, TResampleFilter Filter,
                    TVXRenderOperation Operation, bool MergeIntoAlpha) {
  // Both rectangles include their last pixel, hence the added 1: 4 to 11 is 8 pixels wide. An
  // empty source or destination ends the call here.
  const int32_t sw = Src.Right - Src.Left + 1, sh = Src.Bottom - Src.Top + 1;
  const int32_t dw = Dst.Right - Dst.Left + 1, dh = Dst.Bottom - Dst.Top + 1;
  if (sw < 1 || sh < 1 || dw < 1 || dh < 1) return;
  // Merging into the target's alpha comes first because it applies whatever the pixel format is.
  // Without it the target's colours are blended alone, and formats other than 24-bit go through a
  // region opened at Dst, so the drawing position there is 0,0.
  if (MergeIntoAlpha && Target->HasAlphaChannel()) {
    Target->MergeWithAlpha(Work, Dst.Left, Dst.Top, dw, dh, 255, Filter, Operation, sw != dw || sh != dh, Src.Left,
                           Src.Top, 1.0);
  } else if (Target->PixelFormat() != vx24RGB) {
    std::unique_ptr<TVXBitmap> region = Target->CreateROIBitmap(Dst, vx24RGB, false);
    Work->RenderToTVXBitmapEx(region.get(), 0, 0, dw, dh, Src.Left, Src.Top, sw, sh, true, 255, Filter, Operation,
                              1.0);
  } else {
    Work->RenderToTVXBitmapEx(Target, Dst.Left, Dst.Top, dw, dh, Src.Left, Src.Top, sw, sh, true, 255, Filter,
                              Operation, 1.0);
  }
}

// A palette-relative grey of Level, the colour of the coverage pass.
TColor vdrawCoverageGrey(int32_t Level) noexcept {
  // The three channels are equal, so an 8-bit grey bitmap receives exactly the level: 128 gives
  // 0x02808080. Levels outside 0 to 255 are clamped so that they cannot spill into the
  // neighbouring channel.
  const auto v = static_cast<uint32_t>(std::clamp(Level, 0, 255));
  return static_cast<TColor>(0x02000000u | v | (v << 8) | (v << 16));
}

// Every alpha value of 7 or less becomes 0: what antialiasing leaves at the
// far edge of a shape is dropped.
void vdrawDropFaintAlpha(TVXBitmap* Alpha, const TRect& Box) {
  // The box may extend beyond the bitmap, as it is cut to the valid rows and columns here. One
  // byte is read per pixel, so Alpha has to be an 8-bit bitmap.
  for (int32_t y = std::max(Box.Top, 0); y <= std::min(Box.Bottom, Alpha->Height() - 1); ++y) {
    auto* row = static_cast<uint8_t*>(Alpha->GetScanLine(y));
    for (int32_t x = std::max(Box.Left, 0); x <= std::min(Box.Right, Alpha->Width() - 1); ++x)
      if (row[x] <= 7) row[x] = 0;
  }
}

}  // namespace

// ---- mapping ---------------------------------------------------------------------

int32_t TVarnexaVect::objMapX(const TVXVObject& Obj, int64_t X, const ObjDrawMapping& M) {
  // A quarter of the 32-bit range is the limit before the view conversion, which takes 32-bit
  // values and may enlarge them. The factor is then applied in 64 bits and the product clamped
  // again.
  int64_t v = std::clamp<int64_t>(X, std::numeric_limits<int32_t>::min() / 4, std::numeric_limits<int32_t>::max() / 4);
  if (M.ViewMapping) {
    // An object anchored to an existing layer follows that layer's position and scale; with a
    // layer index out of range it falls back to the view's own conversion.
    TVXLayer* layer = fObjAnchorToLayers && Obj.Layer >= 0 && Obj.Layer < LayersCount() ? Layer(Obj.Layer) : nullptr;
    v = layer != nullptr ? layer->ConvXBmp2Scr(static_cast<int32_t>(v)) : XBmp2Scr(static_cast<int32_t>(v));
  }
  return vdrawClampInt(v * M.Factor);
}

int32_t TVarnexaVect::objMapY(const TVXVObject& Obj, int64_t Y, const ObjDrawMapping& M) {
  // The vertical twin of objMapX. The limits and the choice of layer have to stay the same in
  // both, or the two axes would drift apart.
  int64_t v = std::clamp<int64_t>(Y, std::numeric_limits<int32_t>::min() / 4, std::numeric_limits<int32_t>::max() / 4);
  if (M.ViewMapping) {
    TVXLayer* layer = fObjAnchorToLayers && Obj.Layer >= 0 && Obj.Layer < LayersCount() ? Layer(Obj.Layer) : nullptr;
    v = layer != nullptr ? layer->ConvYBmp2Scr(static_cast<int32_t>(v)) : YBmp2Scr(static_cast<int32_t>(v));
  }
  return vdrawClampInt(v * M.Factor);
}

int32_t TVarnexaVect::objUnmapX(const TVXVObject& Obj, int32_t X, const ObjDrawMapping& M) {
  // Undoes the steps of objMapX in reverse order, factor first and view second. The division drops
  // remainders, so with factor 2 both 20 and 21 return to 10. A factor below 1 is treated as 1,
  // which also rules out division by zero.
  const int32_t v = X / std::max(M.Factor, 1);
  if (!M.ViewMapping) return v;
  TVXLayer* layer = fObjAnchorToLayers && Obj.Layer >= 0 && Obj.Layer < LayersCount() ? Layer(Obj.Layer) : nullptr;
  return layer != nullptr ? layer->ConvXScr2Bmp(v) : XScr2Bmp(v);
}

int32_t TVarnexaVect::objUnmapY(const TVXVObject& Obj, int32_t Y, const ObjDrawMapping& M) {
  // Same order as objUnmapX: the factor is removed before the layer or the view is asked.
  const int32_t v = Y / std::max(M.Factor, 1);
  if (!M.ViewMapping) return v;
  TVXLayer* layer = fObjAnchorToLayers && Obj.Layer >= 0 && Obj.Layer < LayersCount() ? Layer(Obj.Layer) : nullptr;
  return layer != nullptr ? layer->ConvYScr2Bmp(v) : YScr2Bmp(v);
}

// Gives the scale for sizes, such as fonts and arrow heads, to match the mapping of positions. The
// view's zoom is a percentage, so 150 with factor 2 becomes 3.0; without view mapping the factor
// alone counts.
void TVarnexaVect::objDrawZoom(const ObjDrawMapping& M, double& ZoomX, double& ZoomY) {
  ZoomX = M.ViewMapping ? this->ZoomX() / 100.0 : 1.0;
  ZoomY = M.ViewMapping ? this->ZoomY() / 100.0 : 1.0;
  if (M.Factor > 1) {
    ZoomX *= M.Factor;
    ZoomY *= M.Factor;
  }
}

// Returns null for an index out of range, a free slot or an empty picture, so callers have one
// test to make. The bitmap stays owned by fBitmaps.
TVXBitmap* TVarnexaVect::objectPicture(const TVXVObject& Obj) const {
  if (Obj.BitmapIdx < 0 || Obj.BitmapIdx >= static_cast<int32_t>(fBitmaps.size())) return nullptr;
  TVXBitmap* picture = fBitmaps[static_cast<size_t>(Obj.BitmapIdx)].fBitmap.get();
  return picture != nullptr && !picture->IsEmpty() ? picture : nullptr;
}

// Predicts the box that DrawObject will need, in the same mapped coordinates. For kinds whose text
// can reach past their corners, the drawing routine itself runs on a canvas that paints nothing
// and reports its extent. The result is joined with the corners and so never becomes smaller than
// them.
TRect TVarnexaVect::measureObjectBox(TVXVObject& Obj, const ObjDrawMapping& M) {
  const int32_t X1 = objMapX(Obj, Obj.x1, M), Y1 = objMapY(Obj, Obj.y1, M);
  const int32_t X2 = objMapX(Obj, Obj.x2, M), Y2 = objMapY(Obj, Obj.y2, M);
  TRect box{std::min(X1, X2), std::min(Y1, Y2), std::max(X1, X2), std::max(Y1, Y2)};
  const TVXVObjectKind kind = Obj.Kind;
  if (kind != vxkTEXT && kind != vxkMEMO && kind != vxkRULER && kind != vxkANGLE && kind != vxkLINELABEL) return box;
  TVXEmptyCanvas canvas;
  TRect measured;
  vdrawResetPlim(measured);
  switch (kind) {
    case vxkTEXT:
    case vxkMEMO: {
      // Measured at the drawing's own scale, so that the box holds what is
      // drawn.
      double zoomX = 1.0, zoomY = 1.0;
      objDrawZoom(M, zoomX, zoomY);
      drawTextObject(&canvas, true, Obj, -4, box, zoomX, zoomY, false, measured);
      break;
    }
    case vxkRULER: drawRulerObject(&canvas, true, Obj, TPoint{X1, Y1}, TPoint{X2, Y2}, 1.0, 1.0, measured); break;
    case vxkANGLE: drawAngleObject(&canvas, true, Obj, 1.0, 1.0, M, measured); break;
    default: drawLineLabelObject(&canvas, true, Obj, TPoint{X1, Y1}, TPoint{X2, Y2}, 1.0, 1.0, M, measured); break;
  }
  // If the trial run drew nothing, the measured box is still inside-out and must not be merged.
  if (!vdrawPlimEmpty(measured)) {
    box.Left = std::min(box.Left, measured.Left);
    box.Top = std::min(box.Top, measured.Top);
    box.Right = std::max(box.Right, measured.Right);
    box.Bottom = std::max(box.Bottom, measured.Bottom);
  }
  return box;
}

void TVarnexaVect::drawObjectArc(TVXCanvas* Canvas, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t X3,
                                 int32_t Y3, int32_t X4, int32_t Y4) {
  // Draws anticlockwise from the radial through point 3 to the one through point 4, in one piece
  // up to half a turn and in two beyond that. Radials at 0 and 270 degrees give two arcs that meet
  // at 135 degrees.
  const double cx = (double(X1) + X2) / 2, cy = (double(Y1) + Y2) / 2;
  // Angles with y growing upwards: anticlockwise on screen is positive.
  const double a3 = std::atan2(cy - Y3, X3 - cx), a4 = std::atan2(cy - Y4, X4 - cx);
  // Brought into the range above 0 up to a full turn. Equal radials give 0 and are therefore
  // raised to a whole turn, which draws the complete ellipse.
  double sweep = a4 - a3;
  while (sweep <= 0) sweep += 2 * std::numbers::pi;
  // The small tolerance keeps an exact half turn in one piece despite rounding in the angles.
  if (sweep <= std::numbers::pi + 1e-9) {
    Canvas->Arc(X1, Y1, X2, Y2, X3, Y3, X4, Y4);
    return;
  }
  // The radial halfway, as a point far enough out to keep its direction.
  const double mid = a3 + sweep / 2;
  // At a distance of at least 1000, cutting the point to whole pixels hardly turns the radial,
  // even for a tiny ellipse.
  const double reach = std::max({std::fabs(double(X2) - X1), std::fabs(double(Y2) - Y1), 1000.0});
  const int32_t mx = vdrawTrunc(cx + reach * std::cos(mid)), my = vdrawTrunc(cy - reach * std::sin(mid));
  Canvas->Arc(X1, Y1, X2, Y2, X3, Y3, mx, my);
  Canvas->Arc(X1, Y1, X2, Y2, mx, my, X4, Y4);
}

// ---- bitmap objects and highlight boxes ----------------------------------------

void TVarnexaVect::drawBitmapObject(TVXVObject& Obj, TVXBitmap* Dest, TRect Box, bool BitmapAlpha) {
  // Box is relative to Dest, which may be a region rather than the final target. The order is
  // border first, picture second, because each border ring shrinks the area left for the picture.
  TVXBitmap* picture = objectPicture(Obj);
  if (picture == nullptr || Dest == nullptr || Dest->IsEmpty()) return;
  if (Box.Left > Box.Right) std::swap(Box.Left, Box.Right);
  if (Box.Top > Box.Bottom) std::swap(Box.Top, Box.Bottom);
  if (Obj.BitmapBorder) {
    const TRGB pen = VXColorToRGB(Obj.PenColor);
    TVXBitmap* alpha = Dest->HasAlphaChannel() ? Dest->GetAlphaChannel() : nullptr;
    const bool grey = Dest->PixelFormat() == vx8g;
    // Writes one border pixel after testing it against the bitmap. Where an alpha channel exists
    // the pixel is made opaque there too, or the border would vanish when Dest is blended on.
    const auto set = [&](int32_t x, int32_t y) {
      if (x < 0 || y < 0 || x >= Dest->Width() || y >= Dest->Height()) return;
      if (Dest->PixelFormat() == vx24RGB)
        static_cast<TRGB*>(Dest->GetScanLine(y))[x] = pen;
      else if (grey)
        static_cast<uint8_t*>(Dest->GetScanLine(y))[x] = pen.r;
      if (alpha != nullptr) static_cast<uint8_t*>(alpha->GetScanLine(y))[x] = 255;
    };
    // Each ring takes one pixel off every side: a box from 0 to 99 with pwidth 3 leaves 3 to 96
    // for the picture. The loop stops early once the border has used up the box. pwidth is set by
    // DrawObject, which has to run before this.
    for (int32_t ring = 0; ring < Obj.pwidth && Box.Left <= Box.Right && Box.Top <= Box.Bottom; ++ring) {
      // Cutting the run to the bitmap keeps the loops short when a strongly zoomed box is far
      // larger than the target.
      const int32_t l = std::max(Box.Left, 0), r = std::min(Box.Right, Dest->Width() - 1);
      const int32_t t = std::max(Box.Top, 0), b = std::min(Box.Bottom, Dest->Height() - 1);
      for (int32_t x = l; x <= r; ++x) {
        set(x, Box.Top);
        set(x, Box.Bottom);
      }
      for (int32_t y = t; y <= b; ++y) {
        set(Box.Left, y);
        set(Box.Right, y);
      }
      ++Box.Left;
      ++Box.Top;
      --Box.Right;
      --Box.Bottom;
    }
  }
  // Computed in 64 bits because the corners may lie far apart. A box consumed by its border has a
  // size of 0 and ends here.
  const int64_t w = int64_t{Box.Right} - Box.Left + 1, h = int64_t{Box.Bottom} - Box.Top + 1;
  if (w < 1 || h < 1 || w > kVDrawMaxPictureSide || h > kVDrawMaxPictureSide) return;
  // Nothing of the box on the target: nothing to stretch.
  if (Box.Right < 0 || Box.Bottom < 0 || Box.Left >= Dest->Width() || Box.Top >= Dest->Height()) return;
  // While objects are being dragged the picture is stretched without a filter, which costs less
  // per redraw.
  const TResampleFilter filter = fObjDragging ? rfNone : fBitmapResampleFilter;
  TVXBitmap* dest = Dest;
  std::unique_ptr<TVXBitmap> region;
  int32_t dx = Box.Left, dy = Box.Top;
  if (Dest->PixelFormat() != vx24RGB) {
    const TRect clipped{std::max(Box.Left, 0), std::max(Box.Top, 0), std::min(Box.Right, Dest->Width() - 1),
                        std::min(Box.Bottom, Dest->Height() - 1)};
    region = Dest->CreateROIBitmap(clipped, vx24RGB, false);
    dest = region.get();
    // The region begins at the clipped corner, so the position is made relative to it. A picture
    // starting at -10 keeps that offset, since the region starts at 0.
    dx -= clipped.Left;
    dy -= clipped.Top;
  }
  // With BitmapAlpha the picture is rendered through its own alpha, as needed when drawing
  // straight onto the target. DrawObjects passes false for its work bitmap, whose alpha is blended
  // in a later step.
  if (BitmapAlpha)
    picture->RenderToTVXBitmapEx(dest, dx, dy, int32_t(w), int32_t(h), 0, 0, picture->Width(), picture->Height(), true,
                                 Obj.Transparency, filter, vxlNormal, 1.0);
  else
    picture->StretchRectTo(dest, dx, dy, int32_t(w), int32_t(h), 0, 0, picture->Width(), picture->Height(), filter,
                           Obj.Transparency, 1.0);
}

namespace {

// The highlight fill of a box: the colour pass keeps of every pixel what the
// brush colour has (a marker over dark parts leaves them dark), the coverage
// pass sets the box to the coverage.
void vdrawHighlight(TVXBitmap* Dest, TRect Box, TColor Brush, bool DrawingAlpha) {
  // Sorted before clipping, as the limits below assume left and top to be the smaller values.
  if (Box.Left > Box.Right) std::swap(Box.Left, Box.Right);
  if (Box.Top > Box.Bottom) std::swap(Box.Top, Box.Bottom);
  Box.Left = std::max(Box.Left, 0);
  Box.Top = std::max(Box.Top, 0);
  Box.Right = std::min(Box.Right, Dest->Width() - 1);
  Box.Bottom = std::min(Box.Bottom, Dest->Height() - 1);
  const TRGB c = VXColorToRGB(Brush);
  for (int32_t y = Box.Top; y <= Box.Bottom; ++y) {
    if (Dest->PixelFormat() == vx8g) {
      auto* row = static_cast<uint8_t*>(Dest->GetScanLine(y));
      // The red value stands for the grey level. In the coverage pass the brush colour is a grey
      // with equal channels, so nothing is lost.
      for (int32_t x = Box.Left; x <= Box.Right; ++x) row[x] = c.r;
    } else if (Dest->PixelFormat() == vx24RGB) {
      auto* row = static_cast<TRGB*>(Dest->GetScanLine(y));
      for (int32_t x = Box.Left; x <= Box.Right; ++x) {
        if (DrawingAlpha) {
          row[x] = c;
        } else {
          // A bitwise AND per channel: a yellow brush (255,255,0) turns (200,100,50) into
          // (200,100,0) and leaves black as black. This needs the target's pixels in place
          // beforehand, which is why DrawObjects copies them under highlight boxes.
          row[x].r &= c.r;
          row[x].g &= c.g;
          row[x].b &= c.b;
        }
      }
    }
  }
}

}  // namespace

// ---- one object ------------------------------------------------------------------

bool TVarnexaVect::DrawObject(TVXVObject& Obj, int32_t hobj, TVXBitmap* Target, int32_t LayerIndex, bool drawingAlpha,
                              int32_t Factor, bool ViewMapping, bool CheckVisible, bool BitmapAlpha,
                              bool ObjectCanvas) {
  // Returns false when the object was not painted or the viewer was freed by a handler; callers
  // tell the two apart by the alive token.
  if (fAllObjectsHidden || Target == nullptr || Target->IsEmpty()) return false;
  if (fObjAnchorToLayers) {
    // A layer index of -1 accepts the object on whatever layer it has. Any other index selects the
    // objects of that one layer.
    if (LayerIndex == -1) LayerIndex = Obj.Layer;
    if (LayerIndex != Obj.Layer) return false;
  }
  const ObjDrawMapping m{std::max(Factor, 1), ViewMapping};
  double zoomX = 1.0, zoomY = 1.0;
  objDrawZoom(m, zoomX, zoomY);
  const int32_t X1 = objMapX(Obj, Obj.x1, m), Y1 = objMapY(Obj, Obj.y1, m);
  int32_t X2 = objMapX(Obj, Obj.x2, m), Y2 = objMapY(Obj, Obj.y2, m);
  // The mapped start of the pixel after the last one, from which a zoomed picture's true right and
  // bottom edges are derived below.
  const int32_t X21 = objMapX(Obj, int64_t{Obj.x2} + 1, m), Y21 = objMapY(Obj, int64_t{Obj.y2} + 1, m);
  // Written into the object itself, so a highlight box keeps width 1 after it has been drawn.
  if (Obj.Kind == vxkBOX && Obj.BoxHighlight) Obj.PenWidth = 1;
  int32_t penWidth = Obj.PenWidth;
  if (fZoomObjectsWidth) {
    // The width follows the smaller of the two zooms, is rounded up and is at least 1: width 3 at
    // 50 percent gives 2, at 25 percent 1.
    penWidth = vdrawTrunc(std::ceil(std::max(1.0, double(Obj.PenWidth) * std::min(zoomX, zoomY))));
    // At 200 percent with no scrolling, a last column of 9 maps to 18 while the next one starts at
    // 20. Taking 19 lets the picture cover the whole of its last pixel.
    if (Obj.Kind == vxkBITMAP) {
      if (zoomX != 1.0) X2 = X21 - 1;
      if (zoomY != 1.0) Y2 = Y21 - 1;
    }
  }
  penWidth = std::clamp(penWidth, 0, 100000);
  // The coverage pass stores one level per pixel, so its target has to be 8-bit grey. This must
  // precede the creation of any canvas on it.
  if (drawingAlpha && Target->PixelFormat() != vx8g) (void)Target->SetPixelFormat(vx8g);

  // Reset ahead of the visibility tests, so that an object skipped below is left with an empty box
  // and not with that of an earlier drawing.
  vdrawResetPlim(Obj.plim);
  // Kept for the steps after drawing: the picture border here, and the margin around plim in
  // DrawObjects.
  Obj.pwidth = penWidth;
  if (!Obj.Style.Contains(vxvsVisible)) return false;
  if (CheckVisible) {
    // The view's visible image area, or the area of the layer the object is
    // anchored to.
    TRect area{OffsetX(), OffsetY(), OffsetX() + ExtentX(), OffsetY() + ExtentY()};
    if (fObjAnchorToLayers && Obj.Layer >= 0 && Obj.Layer < LayersCount() && Layer(Obj.Layer) != nullptr)
      area = Layer(Obj.Layer)->ClientAreaBox();
    // The area is scaled by the same factor as the corners, in 64 bits to avoid overflow. Objects
    // that merely touch the edge still count as visible.
    const int64_t left = int64_t{area.Left} * m.Factor, top = int64_t{area.Top} * m.Factor;
    const int64_t right = int64_t{area.Right} * m.Factor, bottom = int64_t{area.Bottom} * m.Factor;
    if (std::max(X1, X2) < left || std::min(X1, X2) > right || std::max(Y1, Y2) < top || std::min(Y1, Y2) > bottom)
      return false;
  }

  // The canvas: confined to the object's box on bitmap targets, except for
  // lines with arrow heads (their heads may reach past the box).
  const bool arrows = (Obj.Kind == vxkLINE || Obj.Kind == vxkLINELABEL) &&
                      (Obj.BeginShape != vxsNone || Obj.EndShape != vxsNone);
  // Fast drawing suspends antialiasing only when the viewer allows it through its second flag.
  const bool antialias = fObjAntialias && !(fFastDrawing && fObjEnableFastDrawing);
  // The confined canvas draws on a 24-bit copy of the region, written back
  // into Target once the object is drawn (the region outlives its canvas).
  std::unique_ptr<TVXBitmap> region;
  std::unique_ptr<TVXCanvas> canvas;
  TVXBitmap* pixels = Target;  // the bitmap direct pixel work goes to
  TPoint origin{0, 0};         // its position on Target
  if (ObjectCanvas && !arrows) {
    TRect box = measureObjectBox(Obj, m);
    // Twice the pen width is added on each side to make room for thick outlines: a box from 10 to
    // 50 with width 3 becomes 4 to 56. The result is cut to the target.
    const int64_t grow = 2 * int64_t{penWidth};
    const TRect clipped{vdrawClampInt(std::max<int64_t>(box.Left - grow, 0)),
                        vdrawClampInt(std::max<int64_t>(box.Top - grow, 0)),
                        vdrawClampInt(std::min<int64_t>(box.Right + grow, Target->Width() - 1)),
                        vdrawClampInt(std::min<int64_t>(box.Bottom + grow, Target->Height() - 1))};
    if (clipped.Left <= clipped.Right && clipped.Top <= clipped.Bottom) {
      region = std::make_unique<TVXBitmap>(Target, clipped);
      if (region->PixelFormat() != vx24RGB) (void)region->SetPixelFormat(vx24RGB);
      TBitmap* platformBitmap = region->IsEmpty() ? nullptr : region->VclBitmap();
      if (platformBitmap != nullptr) {
        canvas = std::make_unique<TVXCanvas>(platformBitmap->Canvas(), antialias, true);
        // After this shift the canvas still takes coordinates of Target. Code that writes to the
        // pixels directly gets no such shift and has to subtract origin itself.
        canvas->Translate(-double(clipped.Left), -double(clipped.Top));
        pixels = region.get();
        origin = TPoint{clipped.Left, clipped.Top};
      } else {
        region.reset();
      }
    }
  }
  // Reached when no confined canvas was wanted, when the box misses the target, or when the region
  // gave no platform bitmap.
  if (!canvas) {
    TCanvas* platformCanvas = Target->GetCanvas();
    if (platformCanvas == nullptr) return false;
    canvas = std::make_unique<TVXCanvas>(platformCanvas, antialias, true);
  }

  TVXPen* pen = canvas->Pen();
  pen->SetStyle(Obj.PenStyle);
  pen->SetWidth(float(penWidth));
  pen->SetMode(pmCopy);
  pen->SetColor(Obj.PenColor);
  pen->SetTransparency(Obj.Transparency);
  TVXBrush* brush = canvas->Brush();
  brush->SetTransparency(Obj.Transparency);

  const TRect destRect{X1, Y1, X2, Y2};
  bool handled = false;
  // A handler may free the viewer, and with it the bitmap the canvas draws
  // on: the canvas is then abandoned rather than written back.
  const std::shared_ptr<bool> alive = AliveToken();
  // Reads nothing of the viewer but the shared token, which outlives it. It must be asked after
  // each handler before any member or Obj is used.
  const auto viewerGone = [&] {
    if (*alive) return false;
    // A canvas over Target itself would restore Target's drawing state when
    // freed: it is abandoned. The region and its canvas are our own.
    if (!region) (void)canvas.release();
    return true;
  };
  // The handler can set handled to replace the standard drawing. The corners are added to plim
  // afterwards, or a drawing done by the handler alone would have an empty box and never be
  // blended.
  if (OnBeforeDrawObject) {
    OnBeforeDrawObject(this, hobj, pixels, canvas.get(), destRect, drawingAlpha, handled);
    if (viewerGone()) return false;
    vectdetail::growDrawnBox(Obj.plim, X1, Y1);
    vectdetail::growDrawnBox(Obj.plim, X2, Y2);
  }
  if (!handled) {
    const auto corners = [&] {
      vectdetail::growDrawnBox(Obj.plim, X1, Y1);
      vectdetail::growDrawnBox(Obj.plim, X2, Y2);
    };
    if (Obj.Kind != vxkNONE) {
      brush->SetColor(Obj.BrushColor);
      brush->SetStyle(Obj.BrushStyle);
    }
    switch (Obj.Kind) {
      case vxkLINE:
      case vxkLINELABEL: {
        ++fObjDrawed;
        corners();
        // Thick lines are forced to a solid style with round ends, so the pen style of the object
        // shows only at widths up to 1.
        if (penWidth > 1) {
          pen->SetStyle(psSolid);
          pen->SetLineStartCap(vxlcRound);
          pen->SetLineEndCap(vxlcRound);
        }
        canvas->DrawLine(X1, Y1, X2, Y2);
        // Arrow heads grow with the zoom whether or not the pen width does, since they use the
        // zoom directly.
        const int32_t w = vdrawTrunc(Obj.ShapeWidth * zoomX), h = vdrawTrunc(Obj.ShapeHeight * zoomY);
        vdrawArrow(canvas.get(), VDrawArrowArgs{TPoint{X1, Y1}, TPoint{X2, Y2}, Obj.BeginShape, w, h}, Obj.plim);
        // The points are swapped for the end shape, because vdrawArrow takes the end carrying the
        // head first.
        vdrawArrow(canvas.get(), VDrawArrowArgs{TPoint{X2, Y2}, TPoint{X1, Y1}, Obj.EndShape, w, h}, Obj.plim);
        if (Obj.Kind == vxkLINELABEL)
          drawLineLabelObject(canvas.get(), false, Obj, TPoint{X1, Y1}, TPoint{X2, Y2}, zoomX, zoomY, m, Obj.plim);
        break;
      }
      case vxkBOX:
        ++fObjDrawed;
        corners();
        pen->SetLineJoin(vxljMiter);
        if (!Obj.BoxHighlight) {
          // The object's corners are inclusive and the canvas call takes the edge after the last
          // pixel, hence the added 1.
          canvas->Rectangle(X1, Y1, X2 + 1, Y2 + 1);
        } else {
          // The canvas keeps its pixels in the region until it is freed.
          canvas->Flush();
          vdrawHighlight(pixels, TRect{X1 - origin.X, Y1 - origin.Y, X2 - origin.X, Y2 - origin.Y}, Obj.BrushColor,
                         drawingAlpha);
        }
        break;
      case vxkELLIPSE:
        ++fObjDrawed;
        corners();
        canvas->Ellipse(X1, Y1, X2 + 1, Y2 + 1);
        break;
      case vxkARC: {
        ++fObjDrawed;
        corners();
        // The angles are radians with y growing downwards. For a box from 0 to 100 and a1 of a
        // quarter turn, the start point is (50,100), the middle of the bottom edge.
        const double rx = (double(X2) - X1) / 2.0, ry = (double(Y2) - Y1) / 2.0;
        const int32_t sx = X1 + vdrawTrunc(std::cos(Obj.a1) * rx + rx);
        const int32_t sy = Y1 + vdrawTrunc(std::sin(Obj.a1) * ry + ry);
        int32_t ex = X1 + vdrawTrunc(std::cos(Obj.a2) * rx + rx);
        int32_t ey = Y1 + vdrawTrunc(std::sin(Obj.a2) * ry + ry);
        // A whole turn ends where it starts: truncating the end point on
        // its own could move it a pixel off and leave a sliver of an arc.
        if (std::fabs(Obj.a2 - Obj.a1) >= 2 * std::numbers::pi - 1e-9) {
          ex = sx;
          ey = sy;
        }
        drawObjectArc(canvas.get(), X1, Y1, X2 + 1, Y2 + 1, sx, sy, ex, ey);
        break;
      }
      case vxkBITMAP:
        ++fObjDrawed;
        corners();
        canvas->Flush();
        drawBitmapObject(Obj, pixels, TRect{X1 - origin.X, Y1 - origin.Y, X2 - origin.X, Y2 - origin.Y}, BitmapAlpha);
        break;
      case vxkTEXT:
      case vxkMEMO: {
        ++fObjDrawed;
        corners();
        pen->SetLineJoin(vxljMiter);
        // The memo's picture goes down before the text so that the text lies on top. The coverage
        // pass leaves it out, as a picture cannot be drawn in the grey of a level.
        if (Obj.Kind == vxkMEMO && Obj.MemoHasBitmap && !drawingAlpha) {
          canvas->Flush();
          drawBitmapObject(Obj, pixels, TRect{X1 - origin.X, Y1 - origin.Y, X2 - origin.X, Y2 - origin.Y},
                           BitmapAlpha);
        }
        // Text layout gets sorted corners, whereas the picture above sorts its box for itself.
        const TRect box{std::min(X1, X2), std::min(Y1, Y2), std::max(X1, X2), std::max(Y1, Y2)};
        drawTextObject(canvas.get(), false, Obj, hobj, box, zoomX, zoomY, drawingAlpha, Obj.plim);
        break;
      }
      case vxkRULER:
        ++fObjDrawed;
        corners();
        // Rulers and angles receive the inverse of the zoom, 0.5 at 200 percent, where texts get
        // the zoom itself.
        drawRulerObject(canvas.get(), false, Obj, TPoint{X1, Y1}, TPoint{X2, Y2}, 1.0 / zoomX, 1.0 / zoomY, Obj.plim);
        break;
      case vxkPOLYLINE: {
        ++fObjDrawed;
        pen->SetLineJoin(vxljRound);
        // The stored count may differ from the length of the list, so it is held within the list
        // before being used as an index limit.
        const int32_t count =
            std::clamp<int32_t>(Obj.PolyPointsCount, 0, static_cast<int32_t>(Obj.PolyPoints.size()));
        const bool point = Obj.PolyBaseX1 == Obj.PolyBaseX2 && Obj.PolyBaseY1 == Obj.PolyBaseY2;
        if (count > 0 && !point) {
          // Points are stored relative to a base box and stretched into the current rectangle, so
          // resizing leaves the stored points untouched. With a base from 0 to 100 and an object
          // from 10 to 60 the scale is 0.5, and a point at 40 lands at 30. A base without width or
          // height uses scale 1 on that axis.
          const double bw = double(Obj.PolyBaseX2) - Obj.PolyBaseX1, bh = double(Obj.PolyBaseY2) - Obj.PolyBaseY1;
          const double sx = bw != 0 ? (double(Obj.x2) - Obj.x1) / bw : 1.0;
          const double sy = bh != 0 ? (double(Obj.y2) - Obj.y1) / bh : 1.0;
          std::vector<TPoint> pts(static_cast<size_t>(count));
          for (int32_t i = 0; i < count; ++i) {
            const TPoint& p = Obj.PolyPoints[static_cast<size_t>(i)];
            const double bx = std::nearbyint((double(p.X) - Obj.PolyBaseX1) * sx) + Obj.x1;
            const double by = std::nearbyint((double(p.Y) - Obj.PolyBaseY1) * sy) + Obj.y1;
            pts[static_cast<size_t>(i)] = TPoint{objMapX(Obj, static_cast<int64_t>(std::clamp(bx, -4e9, 4e9)), m),
                                                 objMapY(Obj, static_cast<int64_t>(std::clamp(by, -4e9, 4e9)), m)};
          }
          if (Obj.PolyClosed)
            canvas->Polygon(pts);
          else
            canvas->Polyline(pts);
          // Twice the needed size is reserved, so a polyline that gains a few points does not
          // reallocate at each drawing. DrawnPointsCount says how many entries are valid.
          if (count > Obj.DrawnPointsAllocated || Obj.DrawnPoints.size() < static_cast<size_t>(count)) {
            Obj.DrawnPointsAllocated = count * 2;
            Obj.DrawnPoints.resize(static_cast<size_t>(Obj.DrawnPointsAllocated));
          }
          for (int32_t i = 0; i < count; ++i) {
            const TPoint& p = pts[static_cast<size_t>(i)];
            // The factor is divided out again, so the stored points are in view pixels even when
            // the object was drawn enlarged for supersampling.
            Obj.DrawnPoints[static_cast<size_t>(i)] = TPoint{p.X / m.Factor, p.Y / m.Factor};
          }
          Obj.DrawnPointsCount = count;
        } else {
          Obj.DrawnPointsCount = 0;
        }
        corners();
        break;
      }
      case vxkANGLE:
        ++fObjDrawed;
        corners();
        drawAngleObject(canvas.get(), false, Obj, 1.0 / zoomX, 1.0 / zoomY, m, Obj.plim);
        break;
      case vxkEXTENDED:
        ++fObjDrawed;
        corners();
        // Without an attached object nothing is painted, yet the corners still count as the drawn
        // box. The flush is needed because Draw writes to the pixels directly.
        if (Obj.extendedObject) {
          canvas->Flush();
          Obj.extendedObject->Draw(pixels, X1 - origin.X, Y1 - origin.Y, X2 - origin.X, Y2 - origin.Y, drawingAlpha,
                                   zoomX, zoomY);
        }
        break;
      case vxkNONE: ++fObjDrawed; break;
    }
  }
  // Runs even if the first handler took over the drawing, and learns this from handled. The canvas
  // is still open at this point, so the handler can paint over the object.
  if (OnAfterDrawObject) {
    OnAfterDrawObject(this, hobj, pixels, canvas.get(), destRect, drawingAlpha, handled);
    if (viewerGone()) return false;
    vectdetail::growDrawnBox(Obj.plim, X1, Y1);
    vectdetail::growDrawnBox(Obj.plim, X2, Y2);
  }
  // The canvas has to be freed before the region is copied, because until then pixels may still be
  // waiting in it.
  canvas.reset();
  if (region) {
    // The region was converted to 24-bit for drawing; it returns to the target's format, such as
    // 8-bit grey in the coverage pass, before it is copied back.
    if (region->PixelFormat() != Target->PixelFormat()) (void)region->SetPixelFormat(Target->PixelFormat());
    region->CopyRectTo(Target, 0, 0, origin.X, origin.Y, region->Width(), region->Height(), true);
  }
  return true;
}

// ---- the drawing pass ----------------------------------------------------------------

void TVarnexaVect::DrawObjects(bool toBitmap, TVXBitmap* Target, bool Antialias, int32_t hobj, int32_t LayerIndex,
                               bool ObjectCanvas) {
  if (fAllObjectsHidden || Target == nullptr || Target->IsEmpty()) return;
  std::vector<int32_t> handles;
  // Objects are painted in the order of fObj, so later ones cover earlier ones. A single unknown
  // handle ends the call without drawing.
  if (hobj == kVDrawAllObjects) {
    handles = fObj;
  } else {
    if (GetObjRecord(hobj) == nullptr) return;
    handles.push_back(hobj);
  }
  // Drawing onto a bitmap uses image coordinates and ignores what the view currently shows;
  // drawing on screen needs both the mapping and the visibility test.
  const bool viewMapping = !toBitmap, checkVisible = !toBitmap;
  // The drawing handlers may free the viewer: nothing of it is touched then.
  const std::shared_ptr<bool> alive = AliveToken();
  const bool fast = fFastDrawing && fObjEnableFastDrawing;
  const int32_t factor = Antialias ? 2 : 1;
  TVXVarnexaGlobalSettings* settings = VXGetGlobalSettings();
  // The enlarged path is for the graphic render mode without GDI+ and is skipped during fast
  // drawing.
  const bool supersampled = fObjGraphicRender && !fObj.empty() && !settings->UseGDIPlus() && !fast;

  // The work bitmap of Width x Height, 24-bit with an 8-bit alpha channel.
  const auto workBitmap = [&](int64_t Width, int64_t Height) -> TVXBitmap* {
    if (Width < 1 || Height < 1 || Width > std::numeric_limits<int32_t>::max() ||
        Height > std::numeric_limits<int32_t>::max())
      return nullptr;
    // The bitmap is reused between objects and calls while its size and format fit. Its old
    // contents remain, so the users below clear or fill what they depend on.
    if (!fCacheBitmap || fCacheBitmap->Width() != Width || fCacheBitmap->Height() != Height ||
        fCacheBitmap->PixelFormat() != vx24RGB) {
      fCacheBitmap = std::make_unique<TVXBitmap>();
      if (!fCacheBitmap->Allocate(int32_t(Width), int32_t(Height), vx24RGB)) {
        fCacheBitmap.reset();
        return nullptr;
      }
    }
    return fCacheBitmap.get();
  };
  // The target's pixels under the object, into the work bitmap scaled by F.
  const auto copyUnder = [&](TVXVObject& o, TVXBitmap* Work, int32_t F) {
    // Mapped with factor 1 to address target pixels, then enlarged by F: target columns 10 to 19
    // with F 2 fill work columns 20 to 39. No filter is used, so the copied pixels are repeated
    // and not mixed.
    const ObjDrawMapping m1{1, viewMapping};
    const int32_t ax = objMapX(o, o.x1, m1), ay = objMapY(o, o.y1, m1);
    const int32_t bx = objMapX(o, o.x2, m1), by = objMapY(o, o.y2, m1);
    const TRect r{std::max(std::min(ax, bx), 0), std::max(std::min(ay, by), 0),
                  std::min(std::max(ax, bx), Target->Width() - 1), std::min(std::max(ay, by), Target->Height() - 1)};
    if (r.Left > r.Right || r.Top > r.Bottom) return;
    std::unique_ptr<TVXBitmap> region = vdrawRegion24(Target, r);
    region->StretchRectTo(Work, r.Left * F, r.Top * F, region->Width() * F, region->Height() * F, 0, 0,
                          region->Width(), region->Height(), rfNone, 255, 1.0);
  };
  // The coverage pass: the object drawn in the grey of Level onto Alpha.
  const auto coveragePass = [&](TVXVObject& o, int32_t h, TVXBitmap* Alpha, int32_t F, int32_t Level) {
    // The colours are replaced in the object itself for the length of one drawing, so they are
    // saved first. Transparency becomes 255 because the level already carries it; leaving it in
    // place would apply it twice.
    const TColor pen = o.PenColor, brush = o.BrushColor, label = o.LabelBrushColor, border = o.MemoBorderColor;
    const int32_t transparency = o.Transparency;
    const TColor grey = vdrawCoverageGrey(Level);
    o.PenColor = o.BrushColor = o.LabelBrushColor = o.MemoBorderColor = grey;
    o.Transparency = 255;
    const auto restore = [&] {
      o.PenColor = pen;
      o.BrushColor = brush;
      o.LabelBrushColor = label;
      o.MemoBorderColor = border;
      o.Transparency = transparency;
    };
    try {
      (void)DrawObject(o, h, Alpha, LayerIndex, true, F, viewMapping, checkVisible, true, ObjectCanvas);
    } catch (...) {
      // The object belongs to the viewer, so its values are put back only while the viewer exists,
      // and after an exception as well.
      if (*alive) restore();
      throw;
    }
    if (*alive) restore();
  };
  // The box of the last drawing on the work bitmap, with its soft shadow.
  const auto workBox = [&](TVXVObject& o, TVXBitmap* Work, int32_t F, TRect& Box) -> bool {
    // Works on the plim of the most recent DrawObject call, in work bitmap pixels. False means
    // that nothing was drawn and there is nothing to blend.
    if (vdrawPlimEmpty(o.plim)) return false;
    const int64_t pw = o.pwidth;
    int64_t l = o.plim.Left - pw, t = o.plim.Top - pw, r = o.plim.Right + pw, b = o.plim.Bottom + pw;
    l = std::clamp<int64_t>(l, 0, Work->Width() - 1);
    r = std::clamp<int64_t>(r, 0, Work->Width() - 1);
    t = std::clamp<int64_t>(t, 0, Work->Height() - 1);
    b = std::clamp<int64_t>(b, 0, Work->Height() - 1);
    if (l > r) std::swap(l, r);
    if (t > b) std::swap(t, b);
    if (o.softShadow && o.softShadow->Enabled) {
      const TVXVSoftShadow& s = *o.softShadow;
      // Offsets and radius are scaled by F, so a shadow keeps its size once the work bitmap is
      // reduced. The returned margin widens the box; otherwise the shadow's outer part would be
      // cut off.
      const int32_t margin = VXRenderSoftShadowInRect(Work, s.OffsetX * F, s.OffsetY * F, s.Radius * F, s.Intensity,
                                                      s.ShadowColor, int32_t(l), int32_t(t), int32_t(r), int32_t(b));
      l = std::max<int64_t>(l - margin, 0);
      t = std::max<int64_t>(t - margin, 0);
      r = std::min<int64_t>(r + margin, Work->Width() - 1);
      b = std::min<int64_t>(b + margin, Work->Height() - 1);
    }
    Box = TRect{int32_t(l), int32_t(t), int32_t(r), int32_t(b)};
    return true;
  };

  if (supersampled) {
    // If the enlarged bitmap cannot be allocated, control falls through to the pass below, which
    // works at the target's own size.
    TVXBitmap* work = workBitmap(int64_t{Target->Width()} * factor, int64_t{Target->Height()} * factor);
    if (work != nullptr) {
      const TResampleFilter filter = factor > 1 ? settings->DefaultResampleFilter : rfNone;
      for (int32_t h : handles) {
        TVXVObject& o = *GetObjRecord(h);
        if (Antialias) {
          const TRGB c = VXColorToRGB(o.PenColor);
          // The surroundings of the shape take its pen colour in place of leftovers from the
          // preceding object, which the reducing filter would otherwise mix into the edges.
          work->Fill(TRGBA{c.b, c.g, c.r, 255});
        }
        if (o.BoxHighlight && o.Kind == vxkBOX) copyUnder(o, work, factor);
        TVXBitmap* alpha = work->GetAlphaChannel();
        // Cleared for each object, as the channel still holds the coverage of the one before.
        alpha->Fill(0.0);
        const bool drawn =
            DrawObject(o, h, work, LayerIndex, false, factor, viewMapping, checkVisible, false, ObjectCanvas);
        if (!*alive) return;
        // A skipped object has no fresh box, so it must not reach the blending.
        if (!drawn) continue;
        if (!(o.Kind == vxkBITMAP && objectPicture(o) != nullptr))
          coveragePass(o, h, work->GetAlphaChannel(), factor, o.Transparency);
        if (!*alive) return;
        TRect box;
        if (!workBox(o, work, factor, box)) continue;
        // Whole target pixels: the blocks of F x F work pixels the box meets.
        const TRect dst{box.Left / factor, box.Top / factor, std::min(box.Right / factor, Target->Width() - 1),
                        std::min(box.Bottom / factor, Target->Height() - 1)};
        // The source is widened to whole blocks: a work box from 5 to 10 at factor 2 meets target
        // pixels 2 to 5, which take work pixels 4 to 11.
        const TRect src{dst.Left * factor, dst.Top * factor, (dst.Right + 1) * factor - 1,
                        (dst.Bottom + 1) * factor - 1};
        vdrawBlendWork(work, Target, src, dst, filter, o.BlendOperation, false);
      }
      return;
    }
  }

  for (int32_t h : handles) {
    TVXVObject& o = *GetObjRecord(h);
    const bool shadow = o.softShadow && o.softShadow->Enabled;
    const bool highlight = o.BoxHighlight && o.Kind == vxkBOX;
    const bool textBlend = o.Transparency != 255 && (o.Kind == vxkTEXT || o.Kind == vxkMEMO);
    TVXBitmap* work = nullptr;
    // Listed here are the cases that need the object apart from its background before it is
    // blended. Plain objects on a target without alpha are drawn directly, as is everything during
    // fast drawing.
    if ((shadow || highlight || textBlend || o.BlendOperation != vxlNormal || Target->HasAlphaChannel()) && !fast)
      work = workBitmap(Target->Width(), Target->Height());
    if (work == nullptr) {
      (void)DrawObject(o, h, Target, LayerIndex, false, 1, viewMapping, checkVisible, true, ObjectCanvas);
      if (!*alive) return;
      continue;
    }
    work->Fill(0.0);
    // Must follow the clearing and precede the drawing, since the highlight fill works on the
    // pixels already there.
    if (highlight) copyUnder(o, work, 1);
    const int32_t transparency = o.Transparency;
    // The colour pass paints at full strength, and the object's own value goes into the alpha
    // channel next. A transparency of 128 thus gives pure colours with alpha 128, weighed once in
    // the blend.
    o.Transparency = 255;
    try {
      const bool drawn = DrawObject(o, h, work, LayerIndex, false, 1, viewMapping, checkVisible, false, ObjectCanvas);
      if (!*alive) return;
      if (drawn) {
        // Whatever the colour pass wrote into the alpha is discarded, so that the channel holds
        // just the result of the next step.
        work->GetAlphaChannel()->Fill(0.0);
        if (o.Kind == vxkBITMAP && objectPicture(o) != nullptr) {
          // The picture writes its own alpha, weighed by its transparency.
          o.Transparency = transparency;
          (void)DrawObject(o, h, work, LayerIndex, false, 1, viewMapping, checkVisible, false, ObjectCanvas);
          if (!*alive) return;
          o.Transparency = 255;
        } else {
          coveragePass(o, h, work->GetAlphaChannel(), 1, transparency);
          if (!*alive) return;
          // Cleaned before the shadow is rendered in workBox, so faint edge values do not take
          // part in it, and a soft shadow's own low values are kept.
          if (!vdrawPlimEmpty(o.plim)) {
            const int64_t pw = o.pwidth;
            vdrawDropFaintAlpha(work->GetAlphaChannel(),
                                TRect{vdrawClampInt(o.plim.Left - pw), vdrawClampInt(o.plim.Top - pw),
                                      vdrawClampInt(o.plim.Right + pw), vdrawClampInt(o.plim.Bottom + pw)});
          }
        }
        TRect box;
        // Source and destination are the same box, so no scaling takes place and no filter is
        // needed. Here the target's alpha channel, if it has one, is merged as well.
        if (workBox(o, work, 1, box)) vdrawBlendWork(work, Target, box, box, rfNone, o.BlendOperation, true);
      }
    } catch (...) {
      // An exception must not leave the object opaque, but its record can be written to only while
      // the viewer lives.
      if (*alive) o.Transparency = transparency;
      throw;
    }
    o.Transparency = transparency;
  }
}

// ---- onto bitmaps and back onto the image ------------------------------------------

void TVarnexaVect::drawObjectsOnBitmap(TVXBitmap& Target, int32_t hobj, int32_t LayerIndex, bool Antialias,
                                       bool AdaptBitmapPixelFormat) {
  // Bitmap output changes two drawing flags of the viewer for the length of this call. The local
  // guard puts them back on each way out, including exceptions, unless a handler has freed the
  // viewer.
  const bool graphicRender = fObjGraphicRender, fastDrawing = fFastDrawing;
  struct Restore {
    TVarnexaVect* self;
    std::shared_ptr<bool> alive;
    bool graphicRender, fastDrawing;
    ~Restore() {
      if (!*alive) return;
      self->fObjGraphicRender = graphicRender;
      self->fFastDrawing = fastDrawing;
    }
  } restore{this, AliveToken(), graphicRender, fastDrawing};
  // Without Antialias the flag keeps the viewer's setting; fast drawing is switched off in either
  // case, as it would skip the compositing.
  if (Antialias) fObjGraphicRender = true;
  fFastDrawing = false;
  if (AdaptBitmapPixelFormat && Target.PixelFormat() != vx24RGB && Target.Width() > 0 && Target.Height() > 0)
    (void)Target.SetPixelFormat(vx24RGB);
  // An empty target is sized to hold the objects from the origin: an extent whose Right is 199
  // gives a width of 200. Objects lying wholly at negative coordinates give no usable size, and
  // the target stays empty.
  if (Target.Width() < 1 || Target.Height() < 1) {
    const TRect extent = ObjectsExtents();
    const int64_t width = int64_t{extent.Right} + 1, height = int64_t{extent.Bottom} + 1;
    if (width < 1 || height < 1 || width > std::numeric_limits<int32_t>::max() ||
        height > std::numeric_limits<int32_t>::max())
      return;
    const TVXPixelFormat format = Target.PixelFormat() == vxnull ? vx24RGB : Target.PixelFormat();
    if (!Target.Allocate(static_cast<int32_t>(width), static_cast<int32_t>(height), format)) return;
    // A newly allocated bitmap gets a white, opaque ground; a bitmap passed in with a size keeps
    // its picture under the objects.
    Target.Fill(TRGBA{255, 255, 255, 255});
  }
  DrawObjects(true, &Target, Antialias, hobj, LayerIndex, true);
}

void TVarnexaVect::DrawObjectsToBitmap(TVXBitmap* target, bool Antialias, bool AdaptBitmapPixelFormat) {
  if (target != nullptr) drawObjectsOnBitmap(*target, kVDrawAllObjects, -1, Antialias, AdaptBitmapPixelFormat);
}

void TVarnexaVect::DrawOneObjectToBitmap(int32_t hobj, TVXBitmap* target, bool Antialias,
                                         bool AdaptBitmapPixelFormat) {
  if (target != nullptr) drawObjectsOnBitmap(*target, hobj, -1, Antialias, AdaptBitmapPixelFormat);
}

void TVarnexaVect::CopyObjectToBack(int32_t hobj, bool Antialias, bool AdaptBitmapPixelFormat) {
  const std::shared_ptr<bool> alive = AliveToken();
  if (hobj == kVDrawSelectedObjects) {
    // The selection is copied because the calls below can reach handlers that change it. Each
    // object is then handled by a call of its own, with its own update and change notice.
    const std::vector<int32_t> selected = fSelObj;
    for (int32_t h : selected) {
      CopyObjectToBack(h, Antialias, AdaptBitmapPixelFormat);
      if (!*alive) return;
    }
    return;
  }
  if (fObjAnchorToLayers) {
    // Each image layer is drawn on with its own index, so DrawObject lets through just the objects
    // anchored to that layer. Layers of other kinds or without pixels are skipped.
    for (int32_t i = 0; i < LayersCount(); ++i) {
      TVXLayer* layer = Layer(i);
      TVXBitmap* bitmap = layer != nullptr && layer->Kind() == vxlkImage ? layer->GetBitmap() : nullptr;
      if (bitmap != nullptr && bitmap->Width() > 0 && bitmap->Height() > 0)
        drawObjectsOnBitmap(*bitmap, hobj, i, Antialias, AdaptBitmapPixelFormat);
      if (!*alive) return;
    }
  } else if (TVXBitmap* image = GetVXBitmap(); image != nullptr) {
    drawObjectsOnBitmap(*image, hobj, -1, Antialias, AdaptBitmapPixelFormat);
    if (!*alive) return;
  }
  // The redraw and the change notice come last, once the pixels are final. They are skipped if the
  // viewer was freed while drawing.
  Update();
  ImageChange(0);
}

}  // namespace varnexa
