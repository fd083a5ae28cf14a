// Imaging annotations drawn onto a bitmap (what printing puts on the page).
// Each mark is drawn as the layer it becomes in a view: the same colours,
// widths, half transparency for highlighted marks, fonts and texts, so a
// printed page shows what the view shows. Drawing them here, over the
// bitmap's own canvas, keeps printing free of the viewer.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "bitmap/canvas.h"
#include "bitmap/shape_drawing.h"
#include "foundation/colour_spaces.h"
#include "foundation/enumerations.h"
#include "foundation/pixel_records.h"
#include "foundation/stream_records.h"
#include "foundation/vxsettings.h"
#include "io/annotations.h"
#include "platform/gui/graphics.h"
#include "platform/rtl/codepages.h"

namespace varnexa {

namespace {

// Highlighted lines are drawn with this pen transparency, highlighted
// rectangles at half opacity, as their layers are.
constexpr int32_t kHighlightedLine = 127;
constexpr double kHighlightedShape = 0.5;
// Font heights of a mark are 7.5 times the layer's point size.
constexpr int32_t kFontScale = 7500;
// Widths beyond any page are held here, so a damaged mark cannot make the
// drawing crawl.
constexpr uint32_t kMaxLineSize = 1000;
// An embedded image is stretched to its bounds; beyond this far outside the
// target they are cut, which moves its picture only for damaged bounds.
constexpr int32_t kMaxImageOverhang = 1 << 16;

TColor markColour(const TRGBQuad& c) {
  return TColor(uint32_t(c.rgbRed) | uint32_t(c.rgbGreen) << 8 | uint32_t(c.rgbBlue) << 16);
}

int32_t clampToInt(int64_t v) {
  return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// Bounds with left <= right and top <= bottom, cut to the target and a
// margin around it: what lies further out never shows, and damaged bounds
// of billions of pixels stay cheap to draw.
TRect reachableBounds(const TRect& r, TVXBitmap& Target, int32_t Margin) {
  const auto cut = [Margin](int32_t v, int32_t Size) {
    return clampToInt(std::clamp<int64_t>(v, -int64_t(Margin), int64_t(Size) + Margin));
  };
  const int32_t w = Target.Width(), h = Target.Height();
  return TRect{cut(std::min(r.Left, r.Right), w), cut(std::min(r.Top, r.Bottom), h), cut(std::max(r.Left, r.Right), w),
               cut(std::max(r.Top, r.Bottom), h)};
}

// The mark's text as UTF-8 (stored as UTF-8 or in the ANSI code page, as
// the settings say) with its line ends as line feeds.
std::string markText(const TVXImagingObject& Mark) {
  if (Mark.text == nullptr || Mark.text[0] == 0) return " ";
  const std::string bytes(Mark.text.get());
  std::string text = VXGetGlobalSettings()->UTF8EncodeImagingAnnot ? bytes : AnsiToUtf8(bytes, CP_ACP);
  std::erase(text, '\r');
  return text.empty() ? " " : text;
}

void applyMarkFont(TFont& Font, const TLogFontA& Log, TColor Colour) {
  const size_t nameLength = strnlen(Log.lfFaceName, sizeof Log.lfFaceName);
  if (nameLength > 0) Font.SetName(AnsiToUtf8(std::string_view(Log.lfFaceName, nameLength), CP_ACP));
  const int32_t size = clampToInt(-(int64_t(Log.lfHeight) * 1000 / kFontScale));
  // A mark without a height keeps the canvas's own size.
  if (size != 0) Font.SetSize(std::abs(size));
  Font.SetStyle(VXLogFontAToStyles(&Log));
  Font.SetColor(Colour);
}

// Line points are relative to the corner the bounds were stored with.
void drawLineMark(TVXCanvas& Canvas, const TVXImagingObject& Mark) {
  if (Mark.points == nullptr || Mark.pointsLen < 2) return;
  const OIAN_MARK_ATTRIBUTES& a = Mark.attrib;
  TVXPen& pen = *Canvas.Pen();
  pen.SetStyle(psSolid);
  pen.SetColor(markColour(a.rgbColor1));
  pen.SetWidth(float(std::clamp<uint32_t>(a.uLineSize, 1, kMaxLineSize)));
  pen.SetTransparency(a.bHighlighting != 0 ? kHighlightedLine : 255);
  TVXDPointArray points;
  const int32_t count = a.uType == 3 ? 2 : Mark.pointsLen;
  points.reserve(size_t(count));
  for (int32_t i = 0; i < count; ++i)
    points.push_back(
        TDPoint{double(a.lrBounds.Left) + Mark.points[i].X, double(a.lrBounds.Top) + Mark.points[i].Y});
  Canvas.SetSmoothingMode(vxsmAntialias);
  Canvas.DrawLinesPath(points);
}

void drawRectangleMark(TVXCanvas& Canvas, const TVXImagingObject& Mark, const TRect& Bounds) {
  const OIAN_MARK_ATTRIBUTES& a = Mark.attrib;
  const double opacity = a.bHighlighting != 0 ? kHighlightedShape : 1.0;
  const TColor colour = markColour(a.rgbColor1);
  const bool hollow = a.uType == 5;
  VXDrawBasicShape(Canvas, Bounds.Left, Bounds.Top, Bounds.Right - Bounds.Left, Bounds.Bottom - Bounds.Top,
                   hollow ? colour : clNone, hollow ? int32_t(std::min(a.uLineSize, kMaxLineSize)) : 0, opacity,
                   hollow ? clNone : colour, clNone, gpgNone, opacity, vxsRectangle, 0, true);
}

// Texts (kinds 7 to 9) on no paper; notes (kind 10) on paper of their first
// colour with the text in their second.
void drawTextMark(TVXCanvas& Canvas, const TVXImagingObject& Mark, const TRect& Bounds) {
  const OIAN_MARK_ATTRIBUTES& a = Mark.attrib;
  const bool note = a.uType == 10;
  if (note) {
    TVXBrush& brush = *Canvas.Brush();
    brush.SetStyle(bsSolid);
    brush.SetColor(markColour(a.rgbColor1));
    brush.SetTransparency(255);
    brush.SetGradient(gpgNone, 0, 0);
    Canvas.FillRect(Bounds);
  }
  applyMarkFont(*Canvas.Font(), a.lfFont, markColour(note ? a.rgbColor2 : a.rgbColor1));
  Canvas.SetTextRendering(vxtrTextRenderingHintAntiAlias);
  Canvas.DrawText(markText(Mark), Bounds);
}

void drawImageMark(TVXBitmap& Target, const TVXImagingObject& Mark, const TRect& Bounds) {
  TVXBitmap* image = Mark.image.get();
  if (image == nullptr || image->Width() < 1 || image->Height() < 1) return;
  const int64_t w = int64_t(Bounds.Right) - Bounds.Left, h = int64_t(Bounds.Bottom) - Bounds.Top;
  if (w < 1 || h < 1 || w > INT32_MAX || h > INT32_MAX) return;
  image->DrawToTVXBitmap(&Target, TVXRectangle{Bounds.Left, Bounds.Top, int32_t(w), int32_t(h)},
                         TVXRectangle{0, 0, image->Width(), image->Height()}, rfNone);
}

}  // namespace

void TVXImagingAnnot::DrawToBitmap(TVXBitmap* target, bool /*Antialias*/) {
  if (target == nullptr || target->Width() < 1 || target->Height() < 1 || ObjectsCount() == 0) return;
  // Marks draw in order over one canvas; an embedded image is put on the
  // bitmap itself, so the canvas's work is written back before it.
  std::unique_ptr<TVXCanvas> canvas;
  const auto ensureCanvas = [&]() -> TVXCanvas& {
    if (!canvas) canvas = target->CreateROICanvas(true, true, false);
    return *canvas;
  };
  for (int32_t i = 0; i < ObjectsCount(); ++i) {
    const TVXImagingObject& mark = *GetObject(i);
    const TRect bounds = reachableBounds(mark.attrib.lrBounds, *target, int32_t(kMaxLineSize) + 2);
    switch (mark.attrib.uType) {
      case 1:
        canvas.reset();
        drawImageMark(*target, mark, reachableBounds(mark.attrib.lrBounds, *target, kMaxImageOverhang));
        break;
      case 3:
      case 4:
        drawLineMark(ensureCanvas(), mark);
        break;
      case 5:
      case 6:
        drawRectangleMark(ensureCanvas(), mark, bounds);
        break;
      case 7:
      case 8:
      case 9:
      case 10:
        drawTextMark(ensureCanvas(), mark, bounds);
        break;
      default:
        // Image references and unknown kinds carry nothing to draw.
        break;
    }
  }
}

}  // namespace varnexa
