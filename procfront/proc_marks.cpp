// TVarnexaProc's noise, mosaic, pencil drawing, text, grid marks and
// highlighter pen: the operation protocol around the cores of
// processing/noise_marks.h, and the text drawn through the bitmap's canvas.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>

#include "bitmap/bitmap.h"
#include "bitmap/canvas.h"
#include "bitmap/mask.h"
#include "foundation/colour_spaces.h"
#include "foundation/point_rotation.h"
#include "foundation/word_ids.h"
#include "foundation/word_lookup.h"
#include "platform/gui/canvas.h"
#include "platform/gui/graphics.h"
#include "platform/rtl/rtl_math.h"
#include "processing/noise_marks.h"
#include "procfront/proc_component.h"
#include "procfront/region_operation_p.h"

namespace varnexa {

namespace {

// Operation codes recorded in the undo steps.
constexpr int32_t kOpPaintMark = 70;
constexpr int32_t kOpRandomize = 76;
constexpr int32_t kOpInsertText = 93;
constexpr int32_t kOpPixelize = 109;
constexpr int32_t kOpPencilSketch = 110;

// Symbolic text positions.
constexpr int32_t kPosMargin = -901;
constexpr int32_t kPosCentre = -902;
constexpr int32_t kPosFarInsideMargin = -903;
constexpr int32_t kPosFar = -904;

// Random is the one operation here that takes this set; the mosaic, the sketch, the grid marks and
// the pen ask for rgb24Formats.
const TVXPixelFormatSet& noiseFormats() {
  static const TVXPixelFormatSet formats{vx1g, vx8g, vx24RGB};
  return formats;
}

// A symbolic coordinate resolved along an axis of Extent pixels for a text
// Size pixels long; any other value is a plain coordinate.
int32_t textPosition(int32_t Value, int32_t Extent, int32_t Size) {
  // A twentieth of the axis, in whole pixels. With Extent 400 and Size 100 the margin is 20, and
  // the four symbols give 20, 150, 280 and 300. Below 20 pixels the margin becomes 0.
  const int32_t margin = Extent / 20;
  switch (Value) {
    case kPosMargin:
      return margin;
    case kPosCentre:
      // A text longer than the axis gives a negative start: Extent 400 and Size 500 yield -50, so
      // it hangs over both ends equally.
      return (Extent - Size) / 2;
    case kPosFarInsideMargin:
      return Extent - Size - margin;
    case kPosFar:
      return Extent - Size;
    default:
      // Negative values pass through too, so a text may start outside the image. Only -901 to -904
      // cannot be used as real coordinates.
      return Value;
  }
}

// The routine behind the four TextOut forms. SetFont adjusts the font the
// text is measured and drawn with, which starts as the image canvas's.
// Width and Height 0 mean no bounding rectangle.
void drawTextOnImage(TVarnexaProc& Proc, int32_t X, int32_t Y, const std::string& Text,
                     const std::function<void(TFont&)>& SetFont, int32_t Angle, bool AntiAlias, bool AutoEnlarge,
                     int32_t Width, int32_t Height) {
  static const TVXPixelFormatSet anyFormat;
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  TVXBitmap* bitmap = nullptr;
  TVXMask* mask = nullptr;
  // When this returns false nothing was begun, so EndImageProcessing must not be called. The
  // rectangle it fills in is not read below, since the text is placed against the whole bitmap;
  // the mask is only handed back at the end.
  if (!Proc.BeginImageProcessing(anyFormat, x1, y1, x2, y2, VXGetMsgWord(VXMsg_InsertText), bitmap, mask,
                                 kOpInsertText, false))
    return;
  {
    // The font is worked on in a copy: the image canvas's own font would be
    // put back when the text is done anyway, and reaching a memory image's
    // canvas would move its pixels into a platform bitmap.
    TVXEmptyCanvas measure;
    TFont& font = *measure.Font();
    // For an image in any other storage the text starts from the measuring canvas's own font, and
    // SetFont adjusts that.
    if (bitmap->Location() == vxTBitmap && bitmap->Canvas() != nullptr) font.Assign(bitmap->Canvas()->Font());
    SetFont(font);
    const TSize flat = measure.MeasureText(Text, 0);
    // The box around the turned text, not the flat one, decides both the enlargement and the
    // symbolic positions. DrawText below gets the angle negated, which does not matter here, as a
    // box turned either way has the same extent.
    const TSize turned = VXRotatedSize(flat.cx, flat.cy, 0, Angle, 0);

    // This must come before the positions are resolved, because they depend on the final size.
    // Each axis only ever grows: a 200 x 100 image with a 300 x 40 text becomes 300 x 100. The old
    // picture stays at the top left, and the new area takes the component's background and the
    // alpha of the corner pixel, or 255 without an alpha channel.
    if (AutoEnlarge && (turned.cx > bitmap->Width() || turned.cy > bitmap->Height())) {
      const int32_t alpha = bitmap->HasAlphaChannel() ? bitmap->GetAlpha(0, 0) : 255;
      bitmap->Resize(std::max(bitmap->Width(), turned.cx), std::max(bitmap->Height(), turned.cy),
                     static_cast<double>(Proc.Background()), alpha, vxhLeft, vxvTop);
    }
    const int32_t x = textPosition(X, bitmap->Width(), turned.cx);
    const int32_t y = textPosition(Y, bitmap->Height(), turned.cy);

    // Freeing the region canvas writes the drawing into the image.
    std::unique_ptr<TVXCanvas> canvas = bitmap->CreateROICanvas(AntiAlias, true, AntiAlias);
    // Without this hint the glyph edges could still be smoothed, although anti-aliasing was turned
    // off for the canvas.
    if (!AntiAlias) canvas->SetTextRendering(vxtrTextRenderingHintSingleBitPerPixel);
    canvas->Brush()->SetColor(font.Color());
    // The region canvas has a font of its own, so the measured font is carried over attribute by
    // attribute. A further attribute set through SetFont would need its own line here, or the text
    // would be measured with it and drawn without it.
    TFont* drawFont = canvas->Font();
    drawFont->SetColor(font.Color());
    drawFont->SetName(font.Name());
    drawFont->SetHeight(font.Height());
    drawFont->SetStyle(font.Style());
    if (Width == 0 && Height == 0)
      canvas->DrawText(Text, x, y, -double(Angle));
    else
      canvas->DrawText(Text, TRect{x, y, x + Width, y + Height}, -double(Angle));
  }
  // The inner block has ended by now, so the canvas is freed and its drawing is in the bitmap
  // before the operation is closed.
  Proc.EndImageProcessing(bitmap, mask);
  Proc.DoFinishWork();
}

std::function<void(TFont&)> fontFrom(TFont* AFont) {
  // A null font leaves the starting font unchanged. The pointer is captured, not the font, so the
  // caller's font must live until the text is drawn.
  return [AFont](TFont& Font) {
    if (AFont != nullptr) Font.Assign(AFont);
  };
}

std::function<void(TFont&)> fontFrom(const std::string& Name, int32_t Size, TColor Color, TFontStyles Style) {
  // Name is held by reference, which works because TextOut uses the function up before its own
  // parameter goes away; keeping the function longer would leave it dangling. An empty name or a
  // size below 1 keeps the starting font's value, while colour and style are set every time.
  return [&Name, Size, Color, Style](TFont& Font) {
    if (!Name.empty()) Font.SetName(Name);
    if (Size > 0) Font.SetSize(Size);
    Font.SetColor(Color);
    Font.SetStyle(Style);
  };
}

}  // namespace

void TVarnexaProc::Random(double mean, double stdDev) {
  detail::runRegionOperation(*this, noiseFormats(), VXMsg_RANDOMIZE, kOpRandomize,
                             [&](TVXBitmap& Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
                               VXGaussianNoise(&Bitmap, x1, y1, x2, y2, mean, stdDev, OnProgress, this);
                             });
}

void TVarnexaProc::Pixelize(double Amount) {
  // Written as a negated comparison so that NaN is refused along with zero and negative amounts,
  // before any operation begins.
  if (!(Amount > 0)) return;
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  TVXBitmap* bitmap = nullptr;
  TVXMask* mask = nullptr;
  // The mask is handed to the core, which changes only the pixels it holds.
  if (!BeginImageProcessing(detail::rgb24Formats(), x1, y1, x2, y2, VXGetMsgWord(VXMsg_Pixelize), bitmap, mask,
                            kOpPixelize, false))
    return;
  // Amount is a fraction of the mean side, rounded up: 800 x 600 with 0.005 gives 3.5, hence
  // blocks of 4. Rounding up keeps a tiny amount from ending as a block of 0.
  const double size = std::ceil((double(bitmap->Width()) + bitmap->Height()) / 2 * Amount);
  // Converting a double beyond the int32_t range is undefined, so a huge or infinite size is
  // capped first.
  const int32_t block = size >= double(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(size);
  VXPixelize(bitmap, mask, block, x1, y1, x2, y2, OnProgress, this);
  EndImageProcessing(bitmap, mask);
  DoFinishWork();
}

void TVarnexaProc::PencilSketch(bool GrayScale, int32_t LevelSteps, int32_t MaxTextures, int32_t EdgeBlurAmount,
                                double EdgeAmount, double LineThickness, double DarkeningFactor, double LineAlpha,
                                double LineDensity, double Lightness, bool AntialiasedLines) {
  detail::runRegionOperation(*this, detail::rgb24Formats(), VXMsg_PencilSketch, kOpPencilSketch,
                             [&](TVXBitmap& Bitmap, int32_t, int32_t, int32_t, int32_t) {
                               VXPencilSketch(&Bitmap, GrayScale, LevelSteps, MaxTextures, EdgeBlurAmount,
                                              EdgeAmount, LineThickness, DarkeningFactor, LineAlpha, LineDensity,
                                              Lightness, AntialiasedLines, OnProgress, this);
                             });
}

void TVarnexaProc::TextOut(int32_t X, int32_t Y, const std::string& Text, TFont* AFont, int32_t Angle,
                           bool bAntiAlias, bool bAutoEnlarge) {
  // The two zeros select the form without a bounding rectangle.
  drawTextOnImage(*this, X, Y, Text, fontFrom(AFont), Angle, bAntiAlias, bAutoEnlarge, 0, 0);
}

void TVarnexaProc::TextOut(int32_t X, int32_t Y, const std::string& Text, const std::string& sFontName,
                           int32_t iFontSize, TColor cFontColor, TFontStyles Style, int32_t Angle, bool bAntiAlias,
                           bool bAutoEnlarge) {
  drawTextOnImage(*this, X, Y, Text, fontFrom(sFontName, iFontSize, cFontColor, Style), Angle, bAntiAlias,
                  bAutoEnlarge, 0, 0);
}

void TVarnexaProc::TextOut(const TRect& Rect, const std::string& Text, TFont* AFont, int32_t Angle) {
  // The rectangle forms are always anti-aliased and never enlarge the image. A rectangle whose
  // width and height are both 0 falls back to unbounded text at its corner.
  drawTextOnImage(*this, Rect.Left, Rect.Top, Text, fontFrom(AFont), Angle, true, false, Rect.Width(),
                  Rect.Height());
}

void TVarnexaProc::TextOut(const TRect& Rect, const std::string& Text, const std::string& sFontName,
                           int32_t iFontSize, TColor cFontColor, TFontStyles Style, int32_t Angle) {
  drawTextOnImage(*this, Rect.Left, Rect.Top, Text, fontFrom(sFontName, iFontSize, cFontColor, Style), Angle, true,
                  false, Rect.Width(), Rect.Height());
}

void TVarnexaProc::PaintMark(int32_t Frequency, const TRGB& Color) {
  detail::runRegionOperation(*this, detail::rgb24Formats(), VXMsg_PAINTMARK, kOpPaintMark,
                             [&](TVXBitmap& Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
                               VXPaintMark(&Bitmap, Frequency, Color, x1, y1, x2, y2, OnProgress, this);
                             });
}

void TVarnexaProc::PaintPenMarker(int32_t x, int32_t y, int32_t Width, TColor Color, TColor BackgroundColor,
                                  int32_t Tolerance) {
  if (!PrepareBitmap(detail::rgb24Formats(), true)) return;
  TVXBitmap* bitmap = fWorkingBitmap;
  // A point outside the image is ignored. This also keeps the core from being started on a
  // position that is not a pixel.
  if (x < 0 || y < 0 || x >= bitmap->Width() || y >= bitmap->Height()) return;
  VXPaintPenMarker(bitmap, x, y, Width, VXColorToRGB(Color), VXColorToRGB(BackgroundColor), Tolerance);
  // Without a viewer there is nothing to repaint.
  if (fAttachedVarnexa == nullptr) return;
  const int64_t sx = fAttachedVarnexa->XBmp2Scr(x, false);
  const int64_t sy = fAttachedVarnexa->YBmp2Scr(y, false);
  // Half the pen width plus a spare pixel, scaled to the screen. Width 20 at zoom 200 gives (10 +
  // 1) * 2 = 22, so around screen x 100 the rectangle runs from 78 to 123. The 64-bit sum and the
  // cap keep large widths and zooms from overflowing.
  const int64_t r = std::clamp<int64_t>(Round((int64_t(Width / 2) + 1) * fAttachedVarnexa->ViewZoom() / 100),
                                        0, INT32_MAX / 4);
  auto clip = [](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
  fAttachedVarnexa->UpdateRect(TRect{clip(sx - r), clip(sy - r), clip(sx + r + 1), clip(sy + r + 1)}, false);
}

}  // namespace varnexa
