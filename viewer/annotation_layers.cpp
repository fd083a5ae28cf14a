// Imaging marks as layers and layers as imaging marks.
//
// Marks keep their line points relative to the top-left corner their bounds
// were stored with, their colours as blue, green, red bytes, font heights
// 7.5 times the layer font's height, and their texts in UTF-8 or the ANSI
// code page (as the settings' UTF8EncodeImagingAnnot says) with CR LF line
// ends. Highlighted lines are half transparent, highlighted rectangles half
// opaque.
//
// Marks come from files: a damaged one may claim bounds of billions of
// pixels, millions of points or absurd widths. Its layer would take the
// view's memory or time when drawn, so such a mark gets no layer; line
// widths beyond any page are held at a limit.

#include "viewer/annotation_layers_p.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "bitmap/bitmap.h"
#include "foundation/image_limits.h"
#include "foundation/pixel_records.h"
#include "foundation/stream_records.h"
#include "foundation/vxsettings.h"
#include "io/annotations.h"
#include "io/imaging_mark_conversions.h"
#include "layers/image_layer.h"
#include "layers/line_layer.h"
#include "layers/polyline_layer.h"
#include "layers/shape_layer.h"
#include "layers/text_layer.h"
#include "platform/gui/colors.h"
#include "platform/gui/graphics.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/rtl_math.h"
#include "viewer/varnexa_view.h"

namespace varnexa {

namespace {

// Mark kinds.
constexpr int32_t kImagingMarkImage = 1;
constexpr int32_t kImagingMarkLine = 3;
constexpr int32_t kImagingMarkFreehand = 4;
constexpr int32_t kImagingMarkHollowRect = 5;
constexpr int32_t kImagingMarkFilledRect = 6;
constexpr int32_t kImagingMarkText = 7;
constexpr int32_t kImagingMarkNote = 10;

// Line and polyline layers of marks that are not highlighted.
constexpr int32_t kImagingOpaqueLine = 255;
// Shape layers of highlighted marks; a shape layer at this opacity or less
// is highlighted.
constexpr double kImagingHighlightedShape = 0.5;

// The most points a freehand mark may give its layer (with the limits of
// imaging_mark_conversions.h).
constexpr int32_t kImagingMaxPoints = 1 << 20;

int32_t imagingClampToInt(int64_t Value) {
  return int32_t(std::clamp<int64_t>(Value, INT32_MIN, INT32_MAX));
}

// A box in 64 bits, left <= right and top <= bottom.
struct ImagingBox {
  int64_t left = 0, top = 0, right = 0, bottom = 0;
};

ImagingBox imagingOrderedBox(int64_t X1, int64_t Y1, int64_t X2, int64_t Y2) {
  return ImagingBox{std::min(X1, X2), std::min(Y1, Y2), std::max(X1, X2), std::max(Y1, Y2)};
}

// Whether a layer over Box, grown by Pad on every side, can be drawn: its
// corners well inside 32-bit numbers and no more pixels than the largest
// image has.
bool imagingBoxDrawable(const ImagingBox& Box, int64_t Pad) {
  if (Box.left - Pad < -kImagingMaxCoordinate || Box.top - Pad < -kImagingMaxCoordinate ||
      Box.right + Pad > kImagingMaxCoordinate || Box.bottom + Pad > kImagingMaxCoordinate)
    return false;
  const int64_t w = std::max<int64_t>(Box.right - Box.left, 1) + 2 * Pad;
  const int64_t h = std::max<int64_t>(Box.bottom - Box.top, 1) + 2 * Pad;
  return w <= kMaxImagePixels / h;
}

int32_t imagingLineWidth(const OIAN_MARK_ATTRIBUTES& Mark) {
  return int32_t(std::min(Mark.uLineSize, kImagingMaxLineWidth));
}

// ---- marks to layers ---------------------------------------------------------------

// Adds a layer of Kind over Box (a copy of Image for image layers) and
// returns it.
template <typename Layer>
Layer& addImagingLayer(TVarnexaView& View, TVXLayerKind Kind, const ImagingBox& Box, TVXBitmap* Image = nullptr) {
  const int32_t x = int32_t(Box.left), y = int32_t(Box.top);
  const int32_t w = int32_t(std::max<int64_t>(Box.right - Box.left, 1));
  const int32_t h = int32_t(std::max<int64_t>(Box.bottom - Box.top, 1));
  const int32_t index = View.LayersAddEx(Kind, x, y, w, h, Image, true, false, true, false);
  TVXLayer* layer = View.GetLayer(index);
  // (-1, -1) would have been taken as "place it where the view likes".
  layer->SetBounds(x, y, w, h);
  return dynamic_cast<Layer&>(*layer);
}

// Adds a polyline layer through Points (bitmap pixels): its box follows the
// points, grown by half the line width on every side, so the line lies
// where the points say.
TVXPolylineLayer& addImagingPolyline(TVarnexaView& View, const std::vector<TDPoint>& Points, int32_t LineWidth) {
  // No size is given: a layer sized first would fit the points into that
  // size when they come.
  const int32_t index = View.LayersAddEx(vxlkPolyline, int32_t(Points.front().X), int32_t(Points.front().Y), 0, 0,
                                         nullptr, false, false, true, false);
  auto& polyline = dynamic_cast<TVXPolylineLayer&>(*View.GetLayer(index));
  polyline.SetAutoSize(true);
  polyline.SetBorderWidth(LineWidth);
  polyline.SetPointsD(Points, vxpbBitmap);
  polyline.Update();
  return polyline;
}

// The mark's points as bitmap points (relative to the corner its bounds
// were stored with), at most Count of them; empty when it has fewer than
// Least.
std::vector<TDPoint> imagingMarkPoints(const TVXImagingObject& Mark, int32_t Least, int32_t Count) {
  std::vector<TDPoint> points;
  if (Mark.points == nullptr || Mark.pointsLen < Least) return points;
  const int32_t n = std::min(Mark.pointsLen, Count);
  points.reserve(std::size_t(n));
  const TRect& bounds = Mark.attrib.lrBounds;
  for (int32_t i = 0; i < n; ++i)
    points.push_back(TDPoint{double(bounds.Left) + Mark.points[i].X, double(bounds.Top) + Mark.points[i].Y});
  return points;
}

ImagingBox imagingBoxOfPoints(const std::vector<TDPoint>& Points) {
  ImagingBox box{int64_t(Points.front().X), int64_t(Points.front().Y), int64_t(Points.front().X),
                 int64_t(Points.front().Y)};
  for (const TDPoint& p : Points) {
    box.left = std::min(box.left, int64_t(p.X));
    box.top = std::min(box.top, int64_t(p.Y));
    box.right = std::max(box.right, int64_t(p.X));
    box.bottom = std::max(box.bottom, int64_t(p.Y));
  }
  return box;
}

void imagingFontToLayer(TFont& Font, const TLogFontA& Log, TColor Colour) {
  const std::string face = VXImagingMarkFaceName(Log, std::string::npos);
  // A mark without a face name keeps the layer's font.
  if (!face.empty()) Font.SetName(face);
  Font.SetHeight(int32_t(std::clamp<int64_t>(VXImagingMarkFontHeight(Log.lfHeight), -int64_t{kImagingMaxFontHeight},
                                             kImagingMaxFontHeight)));
  Font.SetStyle(VXLogFontAToStyles(&Log));
  Font.SetColor(Colour);
}

// The mark's text for a layer: one space for none.
std::string imagingTextToLayer(const TVXImagingObject& Mark) {
  const std::string text = VXImagingMarkText(Mark);
  return text.empty() ? " " : text;
}

void addImagingMarkLayer(TVarnexaView& View, const TVXImagingObject& Mark) {
  const OIAN_MARK_ATTRIBUTES& a = Mark.attrib;
  const TRect& r = a.lrBounds;
  const ImagingBox bounds = imagingOrderedBox(r.Left, r.Top, r.Right, r.Bottom);
  const int32_t lineWidth = imagingLineWidth(a);
  const bool highlighted = a.bHighlighting != 0;
  switch (a.uType) {
    case kImagingMarkImage: {
      TVXBitmap* image = Mark.image.get();
      if (image == nullptr || image->Width() < 1 || image->Height() < 1 || !imagingBoxDrawable(bounds, 0)) return;
      addImagingLayer<TVXImageLayer>(View, vxlkImage, bounds, image);
      return;
    }
    case kImagingMarkLine:
    case kImagingMarkFreehand: {
      const bool straight = a.uType == kImagingMarkLine;
      if (!straight && Mark.pointsLen > kImagingMaxPoints) return;
      const std::vector<TDPoint> points = imagingMarkPoints(Mark, straight ? 2 : 1, straight ? 2 : Mark.pointsLen);
      if (points.empty() || !imagingBoxDrawable(imagingBoxOfPoints(points), lineWidth)) return;
      const int32_t transparency = highlighted ? kImagingHighlightedLine : kImagingOpaqueLine;
      if (straight) {
        auto& line = addImagingLayer<TVXLineLayer>(View, vxlkLine, imagingBoxOfPoints(points));
        line.SetPoints(points[0].X, points[0].Y, points[1].X, points[1].Y, vxpbBitmap, false, true);
        line.SetLineColor(VXImagingMarkToColour(a.rgbColor1));
        line.SetLineWidth(lineWidth);
        line.SetTransparency(transparency);
      } else {
        auto& polyline = addImagingPolyline(View, points, lineWidth);
        polyline.SetBorderColor(VXImagingMarkToColour(a.rgbColor1));
        polyline.SetTransparency(transparency);
      }
      return;
    }
    case kImagingMarkHollowRect:
    case kImagingMarkFilledRect: {
      const bool hollow = a.uType == kImagingMarkHollowRect;
      if (!imagingBoxDrawable(bounds, hollow ? lineWidth : 0)) return;
      auto& shape = addImagingLayer<TVXShapeLayer>(View, vxlkShape, bounds);
      shape.SetShape(vxsRectangle);
      if (hollow) {
        shape.SetBorderColor(VXImagingMarkToColour(a.rgbColor1));
        shape.SetBorderWidth(lineWidth);
        shape.SetFillColor(clNone);
      } else {
        shape.SetBorderColor(clNone);
        shape.SetFillColor(VXImagingMarkToColour(a.rgbColor1));
      }
      if (highlighted) shape.SetOpacity(kImagingHighlightedShape);
      return;
    }
    case kImagingMarkText:
    case 8:
    case 9:
    case kImagingMarkNote: {
      if (!imagingBoxDrawable(bounds, 0)) return;
      const bool note = a.uType == kImagingMarkNote;
      auto& text = addImagingLayer<TVXTextLayer>(View, vxlkText, bounds);
      imagingFontToLayer(*text.Font(), a.lfFont, VXImagingMarkToColour(note ? a.rgbColor2 : a.rgbColor1));
      text.SetBorderColor(clNone);
      text.SetFillColor(note ? VXImagingMarkToColour(a.rgbColor1) : clNone);
      text.SetAlignment(vxjLeft);
      text.SetText(imagingTextToLayer(Mark));
      return;
    }
    default:
      // Image references and unknown kinds have no layer.
      return;
  }
}

// ---- layers to marks ---------------------------------------------------------------

void imagingSetBounds(OIAN_MARK_ATTRIBUTES& Mark, const ImagingBox& Box) {
  Mark.lrBounds = TRect{imagingClampToInt(Box.left), imagingClampToInt(Box.top), imagingClampToInt(Box.right),
                        imagingClampToInt(Box.bottom)};
}

ImagingBox imagingBoxOfLayer(TVXLayer& Layer) {
  const int64_t x = Layer.PosX(), y = Layer.PosY();
  return imagingOrderedBox(x, y, x + Layer.Width(), y + Layer.Height());
}

// A bitmap point rounded to the nearest pixel (halves to even).
TPoint imagingRoundPoint(const TDPoint& Point) {
  return TPoint{imagingClampToInt(Round(Point.X)), imagingClampToInt(Round(Point.Y))};
}

void imagingSetPoints(TVXImagingObject& Mark, const std::vector<TPoint>& Points) {
  const TRect& bounds = Mark.attrib.lrBounds;
  Mark.points = std::make_unique<TPoint[]>(Points.size());
  for (std::size_t i = 0; i < Points.size(); ++i)
    Mark.points[i] = TPoint{imagingClampToInt(int64_t{Points[i].X} - bounds.Left),
                            imagingClampToInt(int64_t{Points[i].Y} - bounds.Top)};
  Mark.pointsLen = int32_t(Points.size());
}

// The mark of Layer, or nullptr for a kind that has none.
std::unique_ptr<TVXImagingObject> imagingMarkOfLayer(TVXLayer& Layer) {
  auto mark = std::make_unique<TVXImagingObject>();
  OIAN_MARK_ATTRIBUTES& a = mark->attrib;
  a.dwReserved4 = kImagingMarkFromViewer;
  a.bVisible = -1;
  switch (Layer.Kind()) {
    case vxlkImage: {
      a.uType = kImagingMarkImage;
      imagingSetBounds(a, imagingBoxOfLayer(Layer));
      if (TVXBitmap* bitmap = Layer.GetBitmap()) mark->image = std::make_unique<TVXBitmap>(bitmap);
      break;
    }
    case vxlkShape: {
      imagingSetBounds(a, imagingBoxOfLayer(Layer));
      if (Layer.FillColor() == clNone) {
        a.uType = kImagingMarkHollowRect;
        a.rgbColor1 = VXImagingColourToMark(Layer.BorderColor());
        a.uLineSize = uint32_t(std::max(Layer.BorderWidth(), 0));
      } else {
        a.uType = kImagingMarkFilledRect;
        a.rgbColor1 = VXImagingColourToMark(Layer.FillColor());
      }
      a.bHighlighting = Layer.Opacity() <= kImagingHighlightedShape ? 1 : 0;
      break;
    }
    case vxlkLine: {
      auto& line = dynamic_cast<TVXLineLayer&>(Layer);
      const std::vector<TPoint> points{imagingRoundPoint(line.GetPointEx(0, vxpbBitmap)),
                                       imagingRoundPoint(line.GetPointEx(1, vxpbBitmap))};
      a.uType = kImagingMarkLine;
      imagingSetBounds(a, imagingOrderedBox(points[0].X, points[0].Y, points[1].X, points[1].Y));
      a.rgbColor1 = VXImagingColourToMark(line.LineColor());
      a.uLineSize = uint32_t(std::max(line.LineWidth(), 0));
      a.bHighlighting = line.Transparency() < kImagingHighlightBelow ? 1 : 0;
      imagingSetPoints(*mark, points);
      break;
    }
    case vxlkPolyline: {
      auto& polyline = dynamic_cast<TVXPolylineLayer&>(Layer);
      std::vector<TDPoint> exact;
      polyline.GetPointEx(exact, vxpbBitmap);
      std::vector<TPoint> points;
      points.reserve(exact.size());
      for (const TDPoint& p : exact) points.push_back(imagingRoundPoint(p));
      a.uType = kImagingMarkFreehand;
      imagingSetBounds(a, imagingBoxOfLayer(Layer));
      a.rgbColor1 = VXImagingColourToMark(polyline.BorderColor());
      a.uLineSize = uint32_t(std::max(polyline.BorderWidth(), 0));
      a.bHighlighting = polyline.Transparency() < kImagingHighlightBelow ? 1 : 0;
      imagingSetPoints(*mark, points);
      break;
    }
    case vxlkText: {
      auto& text = dynamic_cast<TVXTextLayer&>(Layer);
      imagingSetBounds(a, imagingBoxOfLayer(Layer));
      const TColor fontColour = text.Font()->Color();
      if (text.FillColor() == clNone) {
        a.uType = kImagingMarkText;
        a.rgbColor1 = VXImagingColourToMark(fontColour);
      } else {
        a.uType = kImagingMarkNote;
        a.rgbColor1 = VXImagingColourToMark(text.FillColor());
        a.rgbColor2 = VXImagingColourToMark(fontColour);
      }
      VXImagingSetMarkFont(a.lfFont, text.Font()->Name(), text.Font()->Height(), text.Font()->Style());
      mark->text = VXImagingTextToMark(text.Text());
      break;
    }
    default:
      // Angle layers (and any later kind) have no mark.
      return nullptr;
  }
  return mark;
}

}  // namespace

namespace detail {

void imagingMarksToLayers(const TVXImagingAnnot& Marks, TObject* View) {
  TVarnexaView& view = dynamic_cast<TVarnexaView&>(*View);
  // Adding a layer tells the view's bitmap-change handlers, and one of them
  // may free the view (and with it the front end that owns Marks): the copy
  // ends there.
  const std::shared_ptr<bool> alive = view.AliveToken();
  try {
    for (int32_t i = 0; i < Marks.ObjectsCount(); ++i) {
      if (const TVXImagingObject* mark = Marks.GetObject(i)) addImagingMarkLayer(view, *mark);
      if (!*alive) return;
    }
  } catch (...) {
    if (*alive) view.Update();
    throw;
  }
  view.Update();
}

void imagingLayersToMarks(TObject* View, void (*Append)(void* Context, std::unique_ptr<TVXImagingObject> Mark),
                          void* Context) {
  TVarnexaView& view = dynamic_cast<TVarnexaView&>(*View);
  for (int32_t i = 1; i < view.LayersCount(); ++i) {
    TVXLayer* layer = view.Layer(i);
    if (layer == nullptr) continue;
    if (std::unique_ptr<TVXImagingObject> mark = imagingMarkOfLayer(*layer)) Append(Context, std::move(mark));
  }
}

void drawImagingMarks(const TVXImagingAnnot& Marks, TVXBitmap& Target) {
  TVarnexaView view(nullptr);
  // The view draws the union of its layers from the destination's corner:
  // cut to the image, marks reaching beyond it cannot move the picture.
  view.SetLayersCropped(true);
  imagingMarksToLayers(Marks, &view);
  TVXLayer* background = view.Layer(0);
  if (background == nullptr || background->GetBitmap() == nullptr) return;
  background->GetBitmap()->AssignEx(&Target, true);
  view.LayersDrawTo(&Target, false);
}

}  // namespace detail
}  // namespace varnexa
