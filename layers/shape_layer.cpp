/*
 * Draws one catalogue shape as a layer and carries it to bitmaps, SVG, PDF and the layer stream.
 * RenderToBitmap does the drawing, and CopyToBitmap goes through it, at double size for small
 * smoothed copies. SVG and PDF output try a vector form first and fall back to an image layer
 * built from this one. Shape and modifier sit in one state struct, so that assigning and swapping
 * move them together. The general outline is built when fCachedShapePoints is empty and then
 * reused by later renderings.
 */
#include "layers/shape_layer.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "bitmap/bitmap.h"
#include "bitmap/canvas.h"
#include "bitmap/shape_catalogue.h"
#include "docwriters/pdf_document.h"
#include "foundation/fitting.h"
#include "foundation/vxsettings.h"
#include "layers/image_layer.h"
#include "layers/kind_support.h"
#include "layers/layer_drawing.h"
#include "layers/layer_merge.h"
#include "layers/layer_property_values.h"
#include "layers/svg_export.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/lists.h"
#include "platform/rtl/rtl_math.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/string_utils.h"

namespace varnexa {

namespace {

using detail::streamOf;

// Smoothed copies are drawn at twice the size below this many pixels.
constexpr int64_t kSuperSampleLimit = 1000000;

}  // namespace

TVXShapeLayer::TVXShapeLayer(IVXLayerViewer* Owner) : TVXLayer(Owner) {
  fKind = vxlkShape;
  SetDefaults();
  setKindDefaults();
  SetWidthD(100);
  SetHeightD(100);
  fUpdating = false;
}

void TVXShapeLayer::setKindDefaults() {
  const TVXVarnexaGlobalSettings* settings = VXGetGlobalSettings();
  fState.Shape = settings ? settings->DefaultLayerShape : vxsEllipse;
  fBorderColor = TColor(0);
  fBorderWidth = 1;
  fFillColor = TColor(0x0000FF);
  fFillColor2 = clNone;
  fFillGradient = grdVertical;
  fState.ShapeModifier = 0;
}

void TVXShapeLayer::SetShape(TVXShape Value) {
  fState.Shape = Value;
  LayerChange(true);
}

void TVXShapeLayer::SetShapeModifier(int32_t Value) {
  fState.ShapeModifier = Value;
  LayerChange(true);
}

double TVXShapeLayer::ShapeAspectRatio() const { return VXShapeAspectRatio(fState.Shape); }

// ---- rendering ------------------------------------------------------------------------

void TVXShapeLayer::RenderToBitmap(TVXBitmap*& Dest, int32_t CreateWidth, int32_t CreateHeight, bool, bool EnableAlpha,
                                   bool UseDisplayAR, uint8_t Purpose, bool) {
  // For these two purposes Dest goes back untouched, so the caller must not count on a bitmap
  // being there.
  if (Purpose == kLayerDrawSizeToContent || Purpose == kLayerDrawMeasure) return;
  if (CreateWidth < 1) CreateWidth = OriginalWidth();
  if (CreateHeight < 1) CreateHeight = OriginalHeight();
  CreateWidth = std::max(1, CreateWidth);
  CreateHeight = std::max(1, CreateHeight);
  TRect target{0, 0, CreateWidth, CreateHeight};
  if (UseDisplayAR)
    target = VXFitRectInArea(std::max(1, Width()), std::max(1, Height()), CreateWidth, CreateHeight, 0, 0, true, true,
                             true, true, 0, false);

  if (EnableAlpha)
    VXPrepareLayerBitmapAlpha(Dest, CreateWidth, CreateHeight);
  else
    VXPrepareLayerBitmap(Dest, CreateWidth, CreateHeight, clWhite);
  TVXCanvas* canvas = Dest->GetVXCanvas();
  if (!canvas) throw EVXException("Cannot draw the shape layer");
  if (EnableAlpha) canvas->SetCompositingMode(vxCompositingModeSourceOver, vxCompositingQualityDefault);

  // A free ratio leaves a at 0. With a locked ratio the stored original ratio wins over the
  // catalogue's, and a non-zero value sends even a plain rectangle through the outline branch,
  // because only VXDrawLayerPolygon takes the ratio.
  double a = 0;
  if (fAspectRatioLocked) a = fOriginalAspectRatio != 0 ? fOriginalAspectRatio : VXShapeAspectRatio(fState.Shape);
  const double scaleX = double(CreateWidth) / std::max(1, Width());
  const double scaleY = double(CreateHeight) / std::max(1, Height());
  const int32_t angle = int32_t(Round(Rotate()));
  const int32_t x = target.Left, y = target.Top, w = target.Right - target.Left, h = target.Bottom - target.Top;

  const bool basic = fState.Shape == vxsEllipse || fState.Shape == vxsRectangle || fState.Shape == vxsRoundRect;
  // These three shapes look the same after a half turn, so 0, 180 and -180 can be drawn directly
  // without turning. The angle is already rounded: 179.6 counts as 180, while 90 goes to the
  // outline branch.
  if (basic && angle % 180 == 0 && a == 0) {
    VXDrawLayerShape(*canvas, x, y, w, h, fBorderColor, fBorderWidth, 1.0, fFillColor, fFillColor2, fFillGradient,
                     fFillOpacity, scaleX, scaleY, fState.Shape, false);
  } else {
    // The points are built in a 1000 x 1000 box whatever the output size, so one outline serves
    // renderings of different sizes. The layer's own aspect goes in separately, with 1.0 used for
    // a height of zero.
    if (fCachedShapePoints.PtCount == 0) {
      std::vector<TPoint> pts(kVXMaxShapePoints);
      int32_t count = 0;
      const double aspect = Height() != 0 ? double(Width()) / double(Height()) : 1.0;
      VXGetShapePoints(pts, count, fState.Shape, 0, 0, 1000, 1000, 0, false, fState.ShapeModifier, aspect);
      fCachedShapePoints.Fill(std::span<const TPoint>(pts.data(), size_t(count)));
    }
    VXDrawLayerPolygon(*canvas, x, y, w, h, scaleX, scaleY, fCachedShapePoints, true, fDrawnPoints, fBorderColor,
                       fBorderWidth, 1.0, fFillColor, fFillColor2, fFillGradient, fFillOpacity, false, angle, a,
                       Purpose);
  }
  canvas->Flush();

  if (EnableAlpha)
    Dest->SynchronizeRGBA(true, true);
  else
    Dest->RemoveAlphaChannel(false, clWhite);
  DoBeforeDrawLayer(Dest);
}

void TVXShapeLayer::CopyToBitmap(TVXBitmap*& Dest, int32_t CreateWidth, int32_t CreateHeight, bool EnableAlpha,
                                 bool UseDisplayAR) {
  if (CreateWidth < 1) CreateWidth = OriginalWidth();
  if (CreateHeight < 1) CreateHeight = OriginalHeight();
  CreateWidth = std::max(1, CreateWidth);
  CreateHeight = std::max(1, CreateHeight);
  const bool fast = fOwner && fOwner->LayersFastOutput();
  // The product is taken in 64 bits, as 50000 x 50000 would overflow 32. The limit is exclusive:
  // 999 x 1000 is drawn at 1998 x 2000 and scaled down, 1000 x 1000 is drawn straight at its own
  // size.
  const bool superSample = fAntiAlias && !fast && int64_t(CreateWidth) * CreateHeight < kSuperSampleLimit;
  if (!superSample) {
    RenderToBitmap(Dest, CreateWidth, CreateHeight, fast, EnableAlpha, UseDisplayAR, kLayerDrawCopy, false);
    return;
  }
  RenderToBitmap(Dest, CreateWidth * 2, CreateHeight * 2, fast, EnableAlpha, UseDisplayAR, kLayerDrawCopy, false);
  Dest->Resample(CreateWidth, CreateHeight, fOwner ? fOwner->LayersMergeFilter() : rfNone, false, false);
}

// ---- SVG and PDF ----------------------------------------------------------------------

std::string TVXShapeLayer::GetAsSVG() {
  // A Transparency other than 255 is used as it stands and Opacity is left out. At 255 the Opacity
  // fraction decides, so 0.5 gives 128.
  const int32_t alpha = Transparency() == 255 ? int32_t(Round(Opacity() * 255)) : Transparency();
  std::string svg = VXSVGShape(fState.Shape, PosX(), PosY(), Width(), Height(), fBorderWidth, fBorderColor, fFillColor,
                               Rotate(), alpha, fState.ShapeModifier);
  // The text is empty for a shape with neither border nor fill as well as for one whose outline
  // cannot be had; both go on as a picture.
  if (svg.empty()) {
    TVXImageLayer picture(nullptr, this, 2.0, false);
    svg = picture.GetAsSVG();
  }
  return svg;
}

bool TVXShapeLayer::AddToPDF(TVXPaginor* Dest) {
  if (Owner() == nullptr || Dest == nullptr) return false;
  double s = 1;
  int32_t m = 0, ox = 0, oy = 0;
  GetPDFPlacement(s, m, ox, oy);
  // The offset is added in layer units before scaling, the margin after it: PosX 10, ox 5, s 0.5
  // and m 20 give x1 = 27.5, and a width of 100 gives x2 = 77.5.
  const double x1 = (PosX() + double(ox)) * s + m, y1 = (PosY() + double(oy)) * s + m;
  const double x2 = (PosX() + double(ox) + Width()) * s + m, y2 = (PosY() + double(oy) + Height()) * s + m;
  // The outline generator turns only 90, 180 and 270 by quarter turns (-90
  // would stay unturned): the page gets the turn the layer shows.
  int32_t angle = int32_t(-Round(Rotate()));
  VXNormalizeAngle360Int(angle);
  if (Dest->AddShape(x1, y1, x2, y2, fState.Shape, angle, fBorderColor, fBorderWidth * s, Opacity(), fFillColor != clNone,
                     fFillColor, Opacity()))
    return true;
  TVXImageLayer picture(Owner(), this, 2.0, false);
  return picture.AddToPDF(Dest);
}

// ---- stream record --------------------------------------------------------------------

void TVXShapeLayer::SaveToStream(TStream* Stream, bool, int32_t) {
  TStream& s = streamOf(Stream);
  // The start position is needed twice: EndRecord closes the record with it, and fLayerSize is the
  // distance from it. The shape byte and the 32-bit modifier must keep this order and width, as
  // LoadKindFromStream reads them back the same way.
  const int64_t start = BeginRecord(&s);
  SaveCommonToStream(&s);
  s.WriteValue<uint8_t>(uint8_t(fState.Shape));
  s.WriteValue<int32_t>(fState.ShapeModifier);
  EndRecord(&s, start);
  fLayerSize = int32_t(s.Position() - start);
}

const char* TVXShapeLayer::KindRecordDamageText() const { return "Layer shape data is corrupted"; }

void TVXShapeLayer::LoadKindFromStream(detail::KindRecordBounds& Part, int32_t) {
  const uint8_t shape = Part.u8();
  const int32_t modifier = Part.i32();
  // A shape beyond the catalogue would have no outline to draw.
  if (shape > vxsTag2Down) Part.damaged();
  fState.Shape = TVXShape(shape);
  fState.ShapeModifier = modifier;
  // The state is set here without LayerChange, so the outline and rendering of the former shape
  // are dropped by hand; otherwise the next drawing could still use them.
  fCachedShapePoints.Free();
  fLayerCacheValid = false;
}

// ---- assignment and properties ----------------------------------------------------------

void TVXShapeLayer::AssignKind(TVXLayer* Source) {
  // A source of another kind fails the cast and leaves shape and modifier as they were.
  if (auto* other = dynamic_cast<TVXShapeLayer*>(Source)) fState = other->fState;
}

void TVXShapeLayer::SwapKind(TVXLayer* Other) {
  if (auto* other = dynamic_cast<TVXShapeLayer*>(Other)) std::swap(fState, other->fState);
}

void TVXShapeLayer::GetKindProperties(TStrings* Props) {
  const char sep = Props->NameValueSeparator();
  Props->Add(std::string("VXLP_Shape") + sep + detail::propertyText(int32_t{fState.Shape}));
  Props->Add(std::string("VXLP_ShapeModifier") + sep + detail::propertyText(fState.ShapeModifier));
}

// False tells the caller that the key is not one of this kind's two. The shape number is given the
// same upper bound that loading checks.
bool TVXShapeLayer::SetKindProperty(const std::string& Key, const std::string& Value) {
  if (SameText(Key, "VXLP_Shape")) {
    fState.Shape = TVXShape(detail::propertyOrdinal(Value, vxsTag2Down));
  } else if (SameText(Key, "VXLP_ShapeModifier")) {
    fState.ShapeModifier = detail::propertyInt(Value);
  } else {
    return false;
  }
  return true;
}

}  // namespace varnexa
