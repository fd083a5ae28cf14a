#pragma once
// Effects that replace pixels rather than adjust them: Gaussian noise, a
// mosaic of averaged blocks, a coloured pencil drawing, a grid of dots and
// the painting step of a highlighter pen.
//
// Rectangles run from x1, y1 inclusive to x2, y2 exclusive and are cut to
// the bitmap; a rectangle wholly outside, an empty bitmap or a pixel format
// a core does not take changes nothing.
//
// Random numbers come from the run-time generator (platform/rtl/random.h),
// which these cores never reseed: setting RandSeed first repeats a result.
//
// Sizes and counts from the caller are clamped before anything is
// allocated; each routine says how.

#include <cstdint>
#include <vector>

#include "foundation/definitions.h"
#include "foundation/integer_map.h"
#include "foundation/pixel_records.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/export.h"

namespace varnexa {

class TVXBitmap;
class TVXMask;

// A normally distributed number by the polar Box-Muller method:
// sqrt(-2 ln(s) / s) x u x StdDev + Mean, with u, v uniform in [-1, 1) and
// s = u^2 + v^2 drawn again until 0 < s < 1.
VARNEXA_API double VXGaussRandom(double Mean, double StdDev);

// Every pixel of the rectangle is replaced by noise g = VXGaussRandom(Mean,
// StdDev): vx1g sets the bit when g > 0.5; vx8g takes ClampByte(Round(g x
// 255)); vx24RGB takes three numbers, red, green, blue, each so. Other
// formats: nothing. No progress is reported (the event is accepted for the
// uniform signature).
VARNEXA_API void VXGaussianNoise(TVXBitmap* Bitmap, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, double Mean,
                                 double StdDev, const TVXProgressEvent& OnProgress, TObject* Sender);

// vx24RGB. The rectangle is cut into BlockSize x BlockSize blocks from its
// top left; each pixel takes its block's average (integer division per
// channel). The last blocks of a row or column also average the pixels
// beyond the rectangle, inside the image, that would complete them. With a
// Mask that is not empty only the pixels it contains change. Progress after
// each row y: Trunc((y - y1) / ((y2 - y1) + 0.5) x 100) for the inclusive
// rows, sent only when it differs from the last value sent.
// A BlockSize below 1 changes nothing; one larger than the image counts as
// the image's larger side (the same single block).
VARNEXA_API void VXPixelize(TVXBitmap* Bitmap, TVXMask* Mask, int32_t BlockSize, int32_t X1, int32_t Y1,
                            int32_t X2, int32_t Y2, const TVXProgressEvent& OnProgress, TObject* Sender);

// vx24RGB. A dot of Color every Frequency + 1 pixels in both directions,
// starting at the rectangle's top left pixel; Frequency 0 colours every
// pixel, a negative Frequency counts as 0. Progress R (after every row).
VARNEXA_API void VXPaintMark(TVXBitmap* Bitmap, int32_t Frequency, const TRGB& Color, int32_t X1, int32_t Y1,
                             int32_t X2, int32_t Y2, const TVXProgressEvent& OnProgress, TObject* Sender);

// vx24RGB. One dab of a highlighter pen centred on (X, Y): the centre and,
// for each ring i = 1 .. Width div 2, the 2 x Round(2 pi i) points at
// angles k x 2 pi / n, rounded and clamped to the image, are tried; a
// pixel whose largest channel difference from Background is at most
// Tolerance takes Color (and alpha 255 when the image has an alpha
// channel). Nothing when (X, Y) lies outside the image. Rings beyond
// Width + Height of the image would only repeat border pixels, so the ring
// count is limited to that.
VARNEXA_API void VXPaintPenMarker(TVXBitmap* Bitmap, int32_t X, int32_t Y, int32_t Width, const TRGB& Color,
                                  const TRGB& Background, int32_t Tolerance);

// The pencil-drawing engine: quantises the colours into cells, draws a
// hatched stroke texture and a pencil colour for every used cell, then
// blends the textures of the neighbouring cells per pixel and darkens the
// edges found from the local colour variance. Made for one run.
//
// Limits applied by the constructor: LevelSteps 2 .. 64, MaxTextures at
// least 1, EdgeBlurAmount 2 .. 65536 (below 2 the variance box is empty),
// LineThickness 0.1 .. 1000, Lightness at least 0.001, LineDensity
// 0 .. 1000; a LineAlpha, DarkeningFactor or EdgeAmount that is not a
// finite number counts as 0 (other values are used as given). A texture draws at most
// Width x Height strokes. Pencil colours are limited to 0 .. 255. When the
// textures of all used cells would need more than kPencilTextureBudget
// bytes, Run changes nothing.
class VARNEXA_API TVXPencilSketch : public TObject {
public:
  static constexpr int64_t kPencilTextureBudget = int64_t(1) << 31;

  TVXPencilSketch(TVXBitmap* Bitmap, bool GrayScale, int32_t LevelSteps, int32_t MaxTextures,
                  int32_t EdgeBlurAmount, double EdgeAmount, double LineThickness, double DarkeningFactor,
                  double LineAlpha, double LineDensity, double Lightness, bool AntialiasedLines,
                  TVXProgressEvent OnProgress, TObject* Sender);
  ~TVXPencilSketch() override;
  TVXPencilSketch(const TVXPencilSketch&) = delete;
  TVXPencilSketch& operator=(const TVXPencilSketch&) = delete;

  // Does nothing for a bitmap that is not vx24RGB or is 1 pixel wide or high.
  void Run();

  TVXBitmap* Bitmap;
  // Lowered by the run while the used cells exceed MaxTextures.
  int32_t LevelSteps;
  int32_t MaxTextures;
  int32_t EdgeBlurAmount;
  bool GrayScale;
  double EdgeAmount;
  double LineThickness;
  double DarkeningFactor;
  double LineAlpha;
  double LineDensity;
  double Lightness;
  bool AntialiasedLines;
  TVXProgressEvent OnProgress;
  TObject* Sender;
  // The image, row by row.
  std::vector<TRGB> Pixels;
  // Per cell slot (see cellSlot), a Width x Height stroke texture (empty
  // for unused cells) and its pencil colour.
  std::vector<std::vector<uint8_t>> Textures;
  std::vector<TRGB> CellColors;
  // The used cells, keyed by their red, green and blue cell indexes.
  TVXRGBMap Cells;
  double StrokeLength;

private:
  int32_t width() const noexcept;
  int32_t height() const noexcept;
  // The slot of cell (r, g, b) in Textures and CellColors; the indexes run
  // 0 .. LevelSteps + 1.
  size_t cellSlot(int32_t r, int32_t g, int32_t b) const noexcept;
  // False when the textures would exceed the budget.
  bool findCells();
  void makeTextures();
  void drawTexture(std::vector<uint8_t>& Texture, double Density, double Spread, double Direction);
  void edgeMap(std::vector<float>& Edges);
  void compose(const std::vector<float>& Edges);
};

// Runs a TVXPencilSketch over Bitmap; nothing for a bitmap 1 pixel wide or
// high or less.
VARNEXA_API void VXPencilSketch(TVXBitmap* Bitmap, bool GrayScale, int32_t LevelSteps, int32_t MaxTextures,
                                int32_t EdgeBlurAmount, double EdgeAmount, double LineThickness,
                                double DarkeningFactor, double LineAlpha, double LineDensity, double Lightness,
                                bool AntialiasedLines, const TVXProgressEvent& OnProgress, TObject* Sender);

}  // namespace varnexa
