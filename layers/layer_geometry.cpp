// TVXLayer geometry: coordinate conversions, point bases, the box and
// rotation setters, aspect ratio, corner points, the hit test, features,
// Assign, Swap and text formatting.

#include <algorithm>
#include <cmath>

#include "bitmap/bitmap.h"
#include "foundation/fitting.h"
#include "foundation/plane_geometry.h"
#include "foundation/measure_units.h"
#include "foundation/point_rotation.h"
#include "foundation/polygon_geometry.h"
#include "foundation/prompts.h"
#include "foundation/word_lookup.h"
#include "layers/layer.h"
#include "layers/line_layer.h"
#include "layers/text_layer.h"
#include "platform/gui/graphics.h"
#include "platform/gui/widget_hooks.h"
#include "platform/rtl/number_text.h"
#include "platform/rtl/rtl_math.h"

namespace varnexa {

namespace {

// Clamps before the cast because converting an out-of-range double to int32_t is undefined in C++:
// 3e9 becomes 2147483647, while NaN and the infinities become 0.
int32_t toInt(double v) {
  if (!std::isfinite(v)) return 0;
  return static_cast<int32_t>(std::clamp(v, -2147483648.0, 2147483647.0));
}

// A non-finite value is replaced before Round sees it, and the rounded result goes back through
// toInt so that large coordinates saturate instead of wrapping.
int32_t geometryRoundInt(double v) { return toInt(static_cast<double>(Round(std::isfinite(v) ? v : 0.0))); }
int32_t truncInt(double v) { return toInt(static_cast<double>(Trunc(std::isfinite(v) ? v : 0.0))); }

// Ratios compared at a resolution of 1/50.
bool ratiosDiffer(double a, double b) { return Round(a * 50) != Round(b * 50); }

}  // namespace

// ---- layer coordinate conversions -------------------------------------------------

int32_t TVXLayer::ConvXScr2Bmp(int32_t x) const {
  // The layer's offset is taken off in screen pixels first, then the viewer undoes its own zoom
  // and scroll, and last the displayed width is scaled to the original width. With Width 200 and
  // OriginalWidth 400, a viewer result of 100 becomes 200. No owner or a zero width gives 0.
  if (!fOwner) return 0;
  const int32_t w = Width();
  if (w == 0) return 0;
  const int32_t shifted = x - truncInt(PosXD() * fOwner->ZoomX() / 100);
  return truncInt(double(fOwner->XScr2Bmp(shifted)) * OriginalWidth() / w);
}

// Same steps as ConvXScr2Bmp for the vertical axis, with its own zoom; the zero-height test guards
// the division at the end.
int32_t TVXLayer::ConvYScr2Bmp(int32_t y) const {
  if (!fOwner) return 0;
  const int32_t h = Height();
  if (h == 0) return 0;
  const int32_t shifted = y - truncInt(PosYD() * fOwner->ZoomY() / 100);
  return truncInt(double(fOwner->YScr2Bmp(shifted)) * OriginalHeight() / h);
}

// Runs the steps of ConvXScr2Bmp backwards: original pixels to displayed pixels, then to the
// screen, then the offset is added. Each step truncates, so a round trip can miss the starting
// value by some pixels.
int32_t TVXLayer::ConvXBmp2Scr(int32_t x) const {
  if (!fOwner) return 0;
  const int32_t ow = OriginalWidth();
  if (ow <= 0) return 0;
  return fOwner->XBmp2Scr(truncInt(double(Width()) * x / ow)) + truncInt(PosXD() * fOwner->ZoomX() / 100);
}

// Vertical counterpart of ConvXBmp2Scr; here a zero or negative original height gives 0.
int32_t TVXLayer::ConvYBmp2Scr(int32_t y) const {
  if (!fOwner) return 0;
  const int32_t oh = OriginalHeight();
  if (oh <= 0) return 0;
  return fOwner->YBmp2Scr(truncInt(double(Height()) * y / oh)) + truncInt(PosYD() * fOwner->ZoomY() / 100);
}

// ---- point bases ------------------------------------------------------------------

void TVXLayer::ConvertPointBase(double& X, double& Y, TVXPointBase FromBase, TVXPointBase ToBase, double BoxX,
                                double BoxY, double BoxW, double BoxH) const {
  // Bitmap pixels are the hub: a client or range point is first brought to bitmap pixels, and from
  // there to the target. Equal bases return before the target check, so they never throw.
  if (FromBase == ToBase) return;
  if (ToBase != vxpbRange && ToBase != vxpbClientArea && ToBase != vxpbBitmap)
    throw EVXException("Base Conversin Error");
  // A box side below 1 counts as 1, which keeps the division in the bitmap-to-range step defined
  // for an empty box.
  BoxW = std::max(BoxW, 1.0);
  BoxH = std::max(BoxH, 1.0);
  TVXPointBase base = FromBase;
  // The viewer converts whole pixels, so the value is rounded first; without an owner both
  // coordinates become 0.
  if (base == vxpbClientArea) {
    X = fOwner ? fOwner->XScr2Bmp(geometryRoundInt(X)) : 0;
    Y = fOwner ? fOwner->YScr2Bmp(geometryRoundInt(Y)) : 0;
    base = vxpbBitmap;
    if (base == ToBase) return;
  }
  // Range coordinates are thousandths of the box: with BoxX 100 and BoxW 200, bitmap x 150 becomes
  // (150 - 100) / 200 * 1000 = 250.
  if (base == vxpbBitmap && ToBase == vxpbRange) {
    X = (X - BoxX) / BoxW * 1000;
    Y = (Y - BoxY) / BoxH * 1000;
    return;
  }
  // The reverse of the step above: range 250 in the same box gives 250 / 1000 * 200 + 100 = 150. A
  // client target then carries on to the last step.
  if (base == vxpbRange) {
    X = X / 1000 * BoxW + BoxX;
    Y = Y / 1000 * BoxH + BoxY;
    base = vxpbBitmap;
    if (base == ToBase) return;
  }
  // Bitmap to client.
  X = fOwner ? fOwner->XBmp2Scr(geometryRoundInt(X)) : 0;
  Y = fOwner ? fOwner->YBmp2Scr(geometryRoundInt(Y)) : 0;
}

void TVXLayer::ConvertPointBase(int32_t& X, int32_t& Y, TVXPointBase FromBase, TVXPointBase ToBase, double BoxX,
                                double BoxY, double BoxW, double BoxH) const {
  // Works in doubles throughout and rounds once at the end, so the intermediate range or bitmap
  // value keeps its fraction.
  double x = X, y = Y;
  ConvertPointBase(x, y, FromBase, ToBase, BoxX, BoxY, BoxW, BoxH);
  X = geometryRoundInt(x);
  Y = geometryRoundInt(y);
}

namespace {

// MovingPt placed at its distance from FixedPt along the direction snapped
// to a multiple of Step degrees (screen-anticlockwise, as VXCalcLineAngle).
void snapPoint(const TDPoint& FixedPt, TDPoint& MovingPt, double Step) {
  // Written as a negated comparison so that a NaN step is turned away together with zero and
  // negative ones; the point then stays where it is.
  if (!(Step > 0)) return;
  const double a = VXRadToDeg(VXCalcLineAngle(FixedPt.X, FixedPt.Y, MovingPt.X, MovingPt.Y));
  // With a step of 15, an angle of 50 gives round(3.33) * 15 = 45 degrees.
  const double snapped = std::round(a / Step) * Step;
  // The distance is measured before MovingPt is overwritten, so snapping turns the line without
  // changing its length.
  const double dist = std::hypot(MovingPt.X - FixedPt.X, MovingPt.Y - FixedPt.Y);
  const double rad = VXDegToRad(snapped);
  MovingPt.X = FixedPt.X + dist * std::cos(rad);
  // Subtracted because screen Y grows downwards while the angle counts anticlockwise.
  MovingPt.Y = FixedPt.Y - dist * std::sin(rad);
}

}  // namespace

// For points whose two axes share one unit; range points need the overload that takes the box
// size.
void TVXLayer::SnapToRotateStep(const TDPoint& FixedPt, TDPoint& MovingPt) const {
  if (fOwner) snapPoint(FixedPt, MovingPt, fOwner->LayersRotateStep());
}

// Range units differ in length along the two axes unless the box is square, so the points are
// scaled to box pixels before the angle is measured. In a 200 x 100 box the range point (1000,
// 1000) lies at (200, 100) from the origin, about 26.6 degrees and not 45. The result is scaled
// back to range units.
void TVXLayer::SnapToRotateStep(const TPoint& FixedPt, TPoint& MovingPt, double BoxW, double BoxH) const {
  if (!fOwner) return;
  BoxW = std::max(BoxW, 1.0);
  BoxH = std::max(BoxH, 1.0);
  const TDPoint fixed{FixedPt.X * BoxW / 1000, FixedPt.Y * BoxH / 1000};
  TDPoint moving{MovingPt.X * BoxW / 1000, MovingPt.Y * BoxH / 1000};
  snapPoint(fixed, moving, fOwner->LayersRotateStep());
  MovingPt.X = geometryRoundInt(moving.X / BoxW * 1000);
  MovingPt.Y = geometryRoundInt(moving.Y / BoxH * 1000);
}

// ---- position, size, rotation -----------------------------------------------------

void TVXLayer::SetPosInternal(bool ChangeX, bool ChangeY, double X, double Y) {
  // The exact position is stored even when the rounded move is 0: going from 10.0 to 10.3 updates
  // fPosX but calls neither KindMoved nor LayerChange. Each difference must be taken before its
  // field is overwritten.
  int64_t dx = 0, dy = 0;
  if (ChangeX) {
    dx = Round(X - PosXD());
    fPosX = X;
  }
  if (ChangeY) {
    dy = Round(Y - PosYD());
    fPosY = Y;
  }
  if (dx != 0 || dy != 0) {
    KindMoved(toInt(double(dx)), toInt(double(dy)));
    LayerChange(false);
  }
}

void TVXLayer::SetSizeInternal(bool ChangeW, bool ChangeH, double W, double H) {
  // AdjustNewSize gets the request before any difference is taken or any field is written, so the
  // kind's own sizing rules come first.
  AdjustNewSize(ChangeW, ChangeH, W, H);
  int64_t dw = 0, dh = 0;
  if (ChangeW) {
    dw = Round(W - WidthD());
    fResizedWidth = W;
  }
  if (ChangeH) {
    dh = Round(H - HeightD());
    fResizedHeight = H;
  }
  // As with the position, a change that rounds to 0 pixels is stored silently; otherwise the kind
  // reacts before the layer reports the change.
  if (dw != 0 || dh != 0) {
    KindResized(toInt(double(dw)), toInt(double(dh)));
    LayerChange(false);
  }
}

// Normalises a local copy, so reading the angle does not alter what is stored.
double TVXLayer::Rotate() const {
  double a = RawRotate();
  VXNormalizeAngle360(a);
  return a;
}

// Non-finite input is ignored and whole turns collapse to 0. Larger angles lose their full turns
// but keep their sign: 450 is stored as 90 and -450 as -90. The new angle is in place before
// LayerChange and KindRotated run.
void TVXLayer::SetRotate(double Value) {
  double v = Value;
  if (!std::isfinite(v)) return;
  if (v == std::trunc(v) && std::fmod(v, 360.0) == 0) v = 0;
  // Stepping by 360 while v > 360 (or v < -360), without a loop.
  if (v > 360 || v < -360) v = std::fmod(v, 360.0);
  if (v == Rotate()) return;
  fRotate = v;
  LayerChange(true);
  KindRotated(v);
}

void TVXLayer::SetMaskInverted(bool Value) {
  // Only an image layer acting as a mask can be inverted; for others the request turns into false,
  // which still undoes an inversion set earlier.
  if (!(fIsMask && fKind == vxlkImage)) Value = false;
  if (Value == fMaskInverted) return;
  fMaskInverted = Value;
  // The pixels are inverted once per change of the flag. The equality test above matters for this,
  // as a second inversion would undo the first.
  InvertMaskPixels();
  LayerChange(true);
}

// ---- rotation handle --------------------------------------------------------------

double TVXLayer::GetUIRotateValue(bool Alternative) {
  // In shape-only mode the rotation handle of a text layer shows the angle of its frame, the same
  // one SetUIRotateChange turns in that mode.
  if (fKind == vxlkText && fOwner && fOwner->LayersTextRotateMode() == vxrmShapeOnly) return BorderRotation();
  return Rotate();
}

// Change is relative to the current angle. A text layer turns its frame, its text or both,
// depending on the viewer's rotate mode; other kinds turn the layer itself.
void TVXLayer::SetUIRotateChange(double Change, bool Alternative) {
  if (fKind == vxlkText && fOwner && fOwner->LayersTextRotateMode() == vxrmShapeOnly) {
    SetBorderRotation(BorderRotation() + Change);
  } else if (fKind == vxlkText && fOwner && fOwner->LayersTextRotateMode() == vxrmBoth) {
    SetBorderRotation(BorderRotation() + Change);
    SetRotate(Rotate() + Change);
  } else {
    SetRotate(Rotate() + Change);
  }
  // The box fits the recorded unrotated size turned to the new angle (the
  // change is already in it); nothing recorded, nothing to fit.
  if (fAspectRatioLocked && (fKind == vxlkShape || fKind == vxlkPolyline || fKind == vxlkText) && fOwner &&
      fOwner->ResizeOnRotate() && fUnrotatedSize.X > 0 && fUnrotatedSize.Y > 0) {
    try {
      // Read after the setters above, so this is the new angle; for text the frame's angle decides
      // the box. The size comes from RecordUnrotatedSize, which has to run before the rotation for
      // this refit to happen.
      const double turned = fKind == vxlkText ? BorderRotation() : Rotate();
      const TSize s = VXRotatedSize(fUnrotatedSize.X, fUnrotatedSize.Y, 0, turned, 0);
      SetWidthD(s.cx);
      SetHeightD(s.cy);
    } catch (const std::exception&) {
      // A box that cannot be refitted keeps its size.
    }
  }
}

// ---- aspect ratio -----------------------------------------------------------------

double TVXLayer::PreferredAspectRatio() {
  // A result of 0 means that there is no preferred ratio, which is what lines, polylines, angles
  // and unlocked texts get. An image being used as a magnifier has none either.
  if (fKind == vxlkImage && OriginalHeight() > 0 && !Magnify.Enabled) return double(OriginalWidth()) / OriginalHeight();
  if (fKind == vxlkShape || (fKind == vxlkText && fAspectRatioLocked)) return ShapeAspectRatio();
  return 0;
}

// The ratio is kept for the unrotated content: the box ratio is turned back by the current angle,
// which for a locked text is that of its frame. A box without a positive width and height counts
// as ratio 0.
void TVXLayer::RecordAspectRatio() {
  const int32_t ow = OriginalWidth(), oh = OriginalHeight();
  fOriginalAspectRatio = ow > 0 && oh > 0 ? double(ow) / oh : 0;
  if (fKind == vxlkShape || fKind == vxlkPolyline)
    fOriginalAspectRatio = VXRotatedAspectRatio(fOriginalAspectRatio, -Rotate());
  else if (fKind == vxlkText && fAspectRatioLocked)
    fOriginalAspectRatio = VXRotatedAspectRatio(fOriginalAspectRatio, -BorderRotation());
}

// Only the proportion of w and h matters. The fitted rectangle is relative to the current box, so
// its corner is added to the position and its extent becomes the new size. Values below 1 leave
// the layer as it is.
void TVXLayer::refitBoxTo(int32_t w, int32_t h) {
  if (w < 1 || h < 1) return;
  const TRect r = VXFitRectInArea(w, h, Width(), Height(), 0, 0, true, true, true, true, 0, false);
  SetPosInternal(true, true, PosX() + r.Left, PosY() + r.Top);
  SetSizeInternal(true, true, double(r.Right) - r.Left, double(r.Bottom) - r.Top);
  LayerChange(true);
}

void TVXLayer::RestoreAspectRatio(bool PreferredOnly) {
  int32_t w, h;
  if (fKind == vxlkImage) {
    w = OriginalWidth();
    h = OriginalHeight();
  } else {
    // The recorded ratio serves as fallback unless PreferredOnly is set. The ratio used is
    // recorded again, so with PreferredOnly and no preferred ratio the record is reset to 0.
    double r = PreferredAspectRatio();
    if (r == 0 && !PreferredOnly) r = fOriginalAspectRatio;
    fOriginalAspectRatio = r;
    // The ratio is turned into whole numbers over a height of 1000: 1.5 gives 1500 x 1000. Ratio 0
    // gives width 0, on which refitBoxTo does nothing.
    w = geometryRoundInt(1000 * r);
    h = 1000;
  }
  refitBoxTo(w, h);
}

// ---- corner points and the hit test -----------------------------------------------

std::array<TPoint, 4> TVXLayer::GetCornerPoints() {
  // Corners run from top left to top right, bottom right and bottom left, as seen before rotation;
  // GetUnrotatedSize relies on this order.
  int32_t x = PosX(), y = PosY(), w = Width(), h = Height();
  const bool lockedKind = fAspectRatioLocked && (fKind == vxlkShape || fKind == vxlkPolyline || fKind == vxlkText);
  double r = 0;
  if (lockedKind) {
    r = fOriginalAspectRatio;
    if (r == 0 && (fKind == vxlkShape || fKind == vxlkText)) r = ShapeAspectRatio();
    // Narrows x, y, w and h in place to the part of the box that has the locked ratio, so the
    // corners below describe that part and not the full box.
    if (r != 0) VXFitRectInAreaXYWH(geometryRoundInt(1000 * r), 1000, x, y, w, h, true, true, true, true, 0, false);
  }
  std::array<TPoint, 4> pts{TPoint{x, y}, TPoint{x + w, y}, TPoint{x + w, y + h}, TPoint{x, y + h}};
  const double angle = fKind == vxlkText ? BorderRotation() : Rotate();
  // Turns about the centre of the fitted rectangle. Kinds other than images are then fitted back
  // into the layer's box, while an image's corners may reach outside it. Without a lock or a ratio
  // these kinds return upright corners whatever their angle.
  if (angle != 0 && (fKind == vxlkImage || (lockedKind && r != 0))) {
    VXRotatePoints(pts, 4, angle, x + w / 2, y + h / 2);
    if (fKind != vxlkImage)
      VXFitPointsToRect(pts, 4, PosX(), PosY(), PosX() + Width(), PosY() + Height(), true);
  }
  return pts;
}

// Taken before a rotation starts, as SetUIRotateChange derives the new box from this size.
void TVXLayer::RecordUnrotatedSize() { fUnrotatedSize = GetUnrotatedSize(); }

TPoint TVXLayer::GetUnrotatedSize() {
  const bool lockedKind = fAspectRatioLocked && (fKind == vxlkShape || fKind == vxlkPolyline || fKind == vxlkText);
  if (!lockedKind) return TPoint{Width(), Height()};
  std::array<TPoint, 4> pts = GetCornerPoints();
  const double angle = fKind == vxlkText ? BorderRotation() : Rotate();
  // Turning the corners back by the same angle makes the edges upright again, so plain differences
  // give the size: corners (10, 10), (110, 10), (110, 60), (10, 60) yield 100 x 50.
  VXRotatePoints(pts, 4, -angle, PosX() + Width() / 2, PosY() + Height() / 2);
  return TPoint{pts[1].X - pts[0].X, pts[3].Y - pts[1].Y};
}

bool TVXLayer::ImageDrawingIsRotated() {
  if (fKind != vxlkImage || Rotate() == 0) return false;
  TVXBitmap* bmp = KindBitmap();
  if (!bmp || bmp->IsEmpty()) return false;
  // A first corner of (-1, -1) stands for no rotated corners, so the hit test falls back to the
  // upright box.
  return RotatedClientCorners()[0] != TPoint{-1, -1};
}

// Tests the outline first and transparency second. A rotated image is tested against its exact
// polygon without tolerance; everything else uses the client box widened by PtTolerance on each
// side.
bool TVXLayer::PointOverLayer(int32_t ScrX, int32_t ScrY, bool CanSelectAlpha, int32_t PtTolerance) {
  bool inside;
  if (ImageDrawingIsRotated()) {
    const std::array<TPoint, 4> corners = RotatedClientCorners();
    inside = VXPointInPolygon(ScrX, ScrY, corners);
  } else {
    const TRect& b = fClientAreaBox;
    inside = VXPointInRect(ScrX, ScrY, b.Left - PtTolerance, b.Top - PtTolerance, b.Right + PtTolerance,
                           b.Bottom + PtTolerance);
  }
  // With CanSelectAlpha, transparent spots count as part of the layer and the outline alone
  // decides.
  if (!inside || CanSelectAlpha) return inside;
  TVXBitmap* bmp = nullptr;
  if (fKind == vxlkImage) {
    bmp = KindBitmap();
  } else if (fOwner) {
    // Other kinds have their bitmap examined only when the caching setting is -1 or exceeds the
    // number of layers; otherwise bmp stays null and the whole box counts as hit.
    const int32_t caching = fOwner->LayersCaching();
    if (caching == -1 || caching > fOwner->LayersCount()) bmp = GetBitmap();
  }
  if (!bmp || bmp->IsEmpty() || !bmp->HasAlphaChannel()) return true;
  const int32_t bw = bmp->Width(), bh = bmp->Height();
  auto alphaAt = [&](int64_t x, int64_t y) {
    // Points from the tolerance band can fall outside the bitmap and take the alpha of the nearest
    // edge pixel. The 64-bit coordinates keep x + d and x - d from overflowing.
    x = std::clamp<int64_t>(x, 0, bw - 1);
    y = std::clamp<int64_t>(y, 0, bh - 1);
    return bmp->GetAlpha(static_cast<int32_t>(x), static_cast<int32_t>(y));
  };
  const int64_t x = ConvXScr2Bmp(ScrX), y = ConvYScr2Bmp(ScrY);
  if (alphaAt(x, y) > 0) return true;
  // Looks outwards along the two axes only, not diagonally; a tolerance of 2 adds up to eight
  // probes. The distance here counts bitmap pixels, not screen pixels.
  for (int32_t d = 1; d <= PtTolerance; ++d) {
    if (alphaAt(x + d, y) > 0 || alphaAt(x - d, y) > 0 || alphaAt(x, y + d) > 0 || alphaAt(x, y - d) > 0)
      return true;
  }
  return false;
}

// ---- features ---------------------------------------------------------------------

bool TVXLayer::SupportsFeature(TVXLayerFeatures Feature) {
  switch (Feature) {
    case vxlfBorder:
    case vxlfRotation: return true;
    case vxlfMoveRotationCenter: return fKind == vxlkImage;
    case vxlfFill:
    case vxlfGradient:
    case vxlfShape: return fKind == vxlkShape || fKind == vxlkText;
    case vxlfTextEditing: return false;
    case vxlfPointEditing: return fKind == vxlkLine || fKind == vxlkPolyline || fKind == vxlkAngle;
    case vxlfFont: return fKind == vxlkText || fKind == vxlkAngle;
    // Here the answer is whether the present box departs from a ratio that could be restored, so
    // it changes as the layer is resized.
    case vxlfAspectRatio: {
      if (fKind == vxlkImage) {
        // Both heights are divisors below. For a 300 x 200 original, 301 x 200 gives 75 against 75
        // at the 1/50 resolution and counts as equal, while 320 x 200 gives 80 and differs.
        if (OriginalHeight() > 0 && fResizedHeight > 0)
          return ratiosDiffer(fResizedWidth / fResizedHeight, double(OriginalWidth()) / OriginalHeight());
        return false;
      }
      if (fKind == vxlkAngle || OriginalHeight() <= 0) return false;
      const double current = double(OriginalWidth()) / OriginalHeight();
      // A recorded ratio of 0 means none was recorded and never counts as a difference.
      const bool recordedDiffers = fOriginalAspectRatio != 0 && ratiosDiffer(fOriginalAspectRatio, current);
      if (fKind == vxlkPolyline) return recordedDiffers;
      if (fKind == vxlkShape || fKind == vxlkText) {
        // For text the recorded ratio counts only while the ratio is locked. A shape with a
        // matching record is settled by the next line; the fixed ratio of its outline is consulted
        // only when there is no record.
        if ((fKind == vxlkShape || fAspectRatioLocked) && recordedDiffers) return true;
        if (fKind == vxlkShape && fOriginalAspectRatio != 0) return false;
        const double fixed = ShapeAspectRatio();
        return fixed != 0 && ratiosDiffer(fixed, current);
      }
      return false;
    }
  }
  return false;
}

// ---- Assign and Swap --------------------------------------------------------------

void TVXLayer::Assign(TVXLayer* Source) {
  if (!Source || Source == this) return;
  // Raised while the fields are only partly copied, so it must be lowered on every way out,
  // including the exception path.
  fUpdating = true;
  try {
    // Raw size and position fields are carried over only between layers of one kind; otherwise the
    // effective values are read from the source and go through this layer's setters.
    if (Source->fKind == fKind) {
      fResizedWidth = Source->fResizedWidth;
      fResizedHeight = Source->fResizedHeight;
      fPosX = Source->fPosX;
      fPosY = Source->fPosY;
    } else {
      SetWidthD(Source->WidthD());
      SetHeightD(Source->HeightD());
      SetPosXD(Source->PosXD());
      SetPosYD(Source->PosYD());
    }
    fVisible = Source->fVisible;
    fVisibleBox = Source->fVisibleBox;
    fSelectable = Source->fSelectable;
    fTransparency = Source->fTransparency;
    fOpacity = Source->fOpacity;
    fClientAreaBox = Source->fClientAreaBox;
    fCropped = Source->fCropped;
    fLocked = Source->fLocked;
    fOperation = Source->fOperation;
    fName = Source->fName;
    fIsMask = Source->fIsMask;
    fMaskInverted = Source->fMaskInverted;
    fDrawOuter = Source->fDrawOuter;
    fAlphaEdgeFeathering = Source->fAlphaEdgeFeathering;
    fGroupIndex = Source->fGroupIndex;
    fSelected = Source->fSelected;
    fAspectRatioLocked = Source->fAspectRatioLocked;
    fBorderColor = Source->fBorderColor;
    fBorderWidth = Source->fBorderWidth;
    fFillColor = Source->fFillColor;
    fFillColor2 = Source->fFillColor2;
    fFillGradient = Source->fFillGradient;
    fFillOpacity = Source->fFillOpacity;
    fRotate = Source->fRotate;
    fAntiAlias = Source->fAntiAlias;
    fOriginalAspectRatio = Source->fOriginalAspectRatio;
    fRotateCenterX = Source->fRotateCenterX;
    fRotateCenterY = Source->fRotateCenterY;
    fFlip = Source->fFlip;
    // The settings are copied into this layer's own effect objects, so the two layers do not share
    // them.
    SoftShadow->Assign(*Source->SoftShadow);
    InnerGlow->Assign(*Source->InnerGlow);
    // User data is not taken over: the length is set to 0, which leaves this layer with none. The
    // GUID and the tag are not copied in this list either.
    fUserDataLen = 0;
    if (Source->fKind == fKind)
      AssignKind(Source);
    else
      AssignFromOtherKind(Source);
  } catch (...) {
    // Fields copied before the failure keep their new values; only the flag is put back.
    fUpdating = false;
    throw;
  }
  fUpdating = false;
  LayerChange(true);
}

void TVXLayer::Swap(TVXLayer* OtherLayer) {
  if (!OtherLayer || OtherLayer == this) return;
  // SwapKind exchanges data that belongs to one kind, so a mismatch is refused before anything has
  // been swapped.
  if (OtherLayer->fKind != fKind) throw EVXException("Layers must be of same type");
  TVXLayer& o = *OtherLayer;
  std::swap(fResizedWidth, o.fResizedWidth);
  std::swap(fResizedHeight, o.fResizedHeight);
  std::swap(fPosX, o.fPosX);
  std::swap(fPosY, o.fPosY);
  std::swap(fVisible, o.fVisible);
  std::swap(fVisibleBox, o.fVisibleBox);
  std::swap(fSelectable, o.fSelectable);
  std::swap(fTransparency, o.fTransparency);
  std::swap(fOpacity, o.fOpacity);
  std::swap(fFillOpacity, o.fFillOpacity);
  std::swap(fCropped, o.fCropped);
  std::swap(fLocked, o.fLocked);
  std::swap(fOperation, o.fOperation);
  // The data and its length must move together, or one layer would hold a length that belongs to
  // the other's buffer.
  std::swap(fUserData, o.fUserData);
  std::swap(fUserDataLen, o.fUserDataLen);
  std::swap(fName, o.fName);
  std::swap(fIsMask, o.fIsMask);
  std::swap(fMaskInverted, o.fMaskInverted);
  std::swap(fDrawOuter, o.fDrawOuter);
  std::swap(fGuid, o.fGuid);
  std::swap(fAlphaEdgeFeathering, o.fAlphaEdgeFeathering);
  std::swap(fGroupIndex, o.fGroupIndex);
  std::swap(fSelected, o.fSelected);
  std::swap(fAspectRatioLocked, o.fAspectRatioLocked);
  std::swap(fTag, o.fTag);
  std::swap(fBorderColor, o.fBorderColor);
  std::swap(fBorderWidth, o.fBorderWidth);
  std::swap(fFillColor, o.fFillColor);
  std::swap(fFillColor2, o.fFillColor2);
  std::swap(fFillGradient, o.fFillGradient);
  std::swap(fRotate, o.fRotate);
  std::swap(fRotateCenterX, o.fRotateCenterX);
  std::swap(fRotateCenterY, o.fRotateCenterY);
  std::swap(fAntiAlias, o.fAntiAlias);
  std::swap(fOriginalAspectRatio, o.fOriginalAspectRatio);
  std::swap(fFlip, o.fFlip);
  std::swap(SoftShadow, o.SoftShadow);
  std::swap(InnerGlow, o.InnerGlow);
  SwapKind(OtherLayer);
  // Both layers have new content by now, so each reports its own change.
  LayerChange(true);
  o.LayerChange(true);
}

// ---- text formatting --------------------------------------------------------------

void TVXLayer::SetTextProperties(TVXTextAdjustment Adjust, int32_t Value) {
  // A plain return skips the editor update after the switch, while break reaches it. Layers that
  // are neither line nor text pass through the first three cases unchanged.
  switch (Adjust) {
    case vxtaSetAlignment:
      // An ordinal outside the enumeration is no alignment: ignored.
      if (Value < vxjLeft || Value > vxjJustify) return;
      if (auto* line = dynamic_cast<TVXLineLayer*>(this))
        line->SetLabelAlignment(static_cast<TVXAlignment>(Value));
      else if (auto* text = dynamic_cast<TVXTextLayer*>(this))
        text->SetAlignment(static_cast<TVXAlignment>(Value));
      break;
    case vxtaSetLayout:
      if (Value < vxlTop || Value > vxlCenter) return;
      if (auto* text = dynamic_cast<TVXTextLayer*>(this)) text->SetLayout(static_cast<TVXLayout>(Value));
      break;
    case vxtaRemoveFormatting:
      if (auto* text = dynamic_cast<TVXTextLayer*>(this)) text->SetEnableFormatting(false);
      break;
    default:
      // adjustFont reports whether the font was set, so a cancelled prompt or a layer without a
      // font causes no change notice.
      if (!adjustFont(Adjust, Value)) return;
      LayerChange(true);
      break;
  }
  // An open single-line editor on this layer shows the new font.
  if (fOwner && fOwner->LayersEditingLayer() >= 0 && fOwner->LayersEditingLayer() == LayerIndex())
    if (TFont* font = GetFont()) fOwner->LayersTextEditorFontChanged(font);
}

// Changes the layer's font object directly and returns true only when a new value was applied; the
// caller does the notifying.
bool TVXLayer::adjustFont(TVXTextAdjustment Adjust, int32_t Value) {
  TFont* font = GetFont();
  if (!font) return false;
  switch (Adjust) {
    case vxtaSetFontSize:
      font->SetSize(Value);
      return true;
    case vxtaAdjustFontSize: {
      int32_t size = font->Size();
      // The magnitude changes and the sign stays: with Value 2, 10 becomes 12 and -10 becomes -12.
      // A result of exactly 0 is replaced by 1.
      size += size < 0 ? -Value : Value;
      font->SetSize(size == 0 ? 1 : size);
      return true;
    }
    case vxtaToggleStyle: {
      // Value is used as a TFontStyle ordinal, so it is checked before the cast.
      if (Value < 0 || Value > 3) return false;
      const auto style = static_cast<TFontStyle>(Value);
      TFontStyles styles = font->Style();
      if (styles.Contains(style))
        styles.Exclude(style);
      else
        styles.Include(style);
      font->SetStyle(styles);
      return true;
    }
    case vxtaPromptForFont:
    case vxtaPromptForColor: {
      if (!fOwner) return false;
      TPoint at;
      // For the two prompts Value is no font setting but a coded position, decoded here into the
      // point where the dialog opens.
      VXPosCodeToPoint(Value, at);
      if (Adjust == vxtaPromptForFont) return VXPromptForFont(font, at.X, at.Y);
      TColor colour = font->Color();
      // The dialog edits a local colour, so cancelling leaves the font as it was.
      if (!VXPromptForColor(colour, at.X, at.Y)) return false;
      font->SetColor(colour);
      return true;
    }
    case vxtaPromptForFontSize: {
      const std::string word = VXGetMsgWord(VXMsg_FontSize);
      std::string reply = std::to_string(font->Size());
      if (!detail::inputQuery(word, word + ":", reply)) return false;
      int32_t size = 0;
      // Text that is not a whole number, or a 0, is rejected and the old size stays; negative
      // sizes are accepted.
      if (!TryStrToInt(reply, size) || size == 0) return false;
      font->SetSize(size);
      return true;
    }
    default:
      return false;
  }
}

}  // namespace varnexa
