// TVarnexaProc's blurs, sharpening and deinterlacing: the region protocol
// around one core of processing/gaussian_blur.h or processing/blur_sharpen.h
// each, and the deinterlacing, which works on the whole image by itself.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bitmap/bitmap.h"
#include "foundation/gray_level.h"
#include "foundation/word_ids.h"
#include "foundation/word_lookup.h"
#include "platform/rtl/string_format.h"
#include "processing/blur_sharpen.h"
#include "processing/gaussian_blur.h"
#include "procfront/proc_component.h"
#include "procfront/region_operation_p.h"

namespace varnexa {

namespace {

// Operation codes recorded in the undo steps.
constexpr int32_t kOpBlur = 14;
constexpr int32_t kOpDeinterlace = 41;
constexpr int32_t kOpMotionBlur = 67;
constexpr int32_t kOpSharpen = 91;
constexpr int32_t kOpUnsharpMask = 100;
constexpr int32_t kOpSymmetricNearestNeighbour = 108;

// Above this mean luminance step between the rows of a pair the image
// counts as interlaced.
constexpr double kCombThreshold = 5.0;

const TVXPixelFormatSet& greyOrRgb24() {
  static const TVXPixelFormatSet formats{vx8g, vx24RGB};
  return formats;
}

// The mean luminance step between the rows of each pair (0, 1), (2, 3), ...
// of a vx24RGB image; the last pair is left out.
double combScore(TVXBitmap& Bitmap) {
  const int32_t width = Bitmap.GetWidth();
  const int32_t height = Bitmap.GetHeight();
  const GrayWeights weights = GrayWeights::Current();
  const size_t rowBytes = static_cast<size_t>(width) * sizeof(TRGB);
  std::vector<TRGB> upper(static_cast<size_t>(width));
  double sum = 0;
  for (int32_t y = 0; y < height - 2; y += 2) {
    const auto* first = static_cast<const TRGB*>(Bitmap.ScanLine(y));
    if (!first) continue;
    std::memcpy(upper.data(), first, rowBytes);
    const auto* second = static_cast<const TRGB*>(Bitmap.ScanLine(y + 1));
    if (!second) continue;
    for (int32_t x = 0; x < width; ++x)
      sum += std::abs(weights.Level(upper[static_cast<size_t>(x)]) - weights.Level(second[x]));
  }
  return sum / (static_cast<double>(width) * height);
}

// Each row from the bottom (H - 1, H - 3, ...) is copied over the row above
// it while that is not row 0, so the surviving field follows the parity of
// the height.
void discardFields(TVXBitmap& Bitmap) {
  const size_t rowBytes = static_cast<size_t>(Bitmap.GetWidth()) * sizeof(TRGB);
  std::vector<uint8_t> row(rowBytes);
  for (int32_t y = Bitmap.GetHeight() - 1; y > 1; y -= 2) {
    const auto* source = static_cast<const uint8_t*>(Bitmap.ScanLine(y));
    if (!source) throw EVXException(Format("Row %d of the image cannot be read", {y}));
    std::memcpy(row.data(), source, rowBytes);
    auto* target = static_cast<uint8_t*>(Bitmap.ScanLine(y - 1));
    if (!target) throw EVXException(Format("Row %d of the image cannot be written", {y - 1}));
    std::memcpy(target, row.data(), rowBytes);
  }
  Bitmap.Changed();
}

}  // namespace

void TVarnexaProc::Blur(double radius) {
  detail::runRegionOperation(*this, greyOrRgb24(), VXMsg_BLUR, kOpBlur,
                             [&](TVXBitmap& b, int32_t, int32_t, int32_t, int32_t) {
                               VXGaussianBlur(&b, this, radius, OnProgress);
                             });
}

void TVarnexaProc::UnsharpMask(double Radius, double Amount, double Threshold) {
  detail::runRegionOperation(*this, detail::rgb24Formats(), VXMsg_UNSHARPEN, kOpUnsharpMask,
                             [&](TVXBitmap& b, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
                               VXUnsharpMask(&b, x1, y1, x2, y2, Radius, Amount, Threshold, OnProgress, this);
                             });
}

void TVarnexaProc::Sharpen(int32_t Intensity, int32_t Neighbourhood) {
  detail::runRegionOperation(*this, detail::rgbFormats(), VXMSG_SHARPEN, kOpSharpen,
                             [&](TVXBitmap& b, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
                               VXSharpen(&b, x1, y1, x2, y2, Intensity, Neighbourhood, OnProgress, this);
                             });
}

void TVarnexaProc::MotionBlur(double Angle, int32_t Radius, int32_t Sigma) {
  detail::runRegionOperation(*this, greyOrRgb24(), VXMsg_MOTIONBLUR, kOpMotionBlur,
                             [&](TVXBitmap& b, int32_t, int32_t, int32_t, int32_t) {
                               VXMotionBlur(&b, Radius, Sigma, Angle, OnProgress, this);
                             });
}

void TVarnexaProc::SymmetricNearestNeighbour(int32_t Radius) {
  detail::runRegionOperation(*this, detail::rgb24Formats(), VXMsg_SymmetricNearestNeighbour,
                             kOpSymmetricNearestNeighbour, [&](TVXBitmap& b, int32_t, int32_t, int32_t, int32_t) {
                               VXSymmetricNearestNeighbour(&b, Radius, this, OnProgress);
                             });
}

void TVarnexaProc::Deinterlace(TVXDeinterlaceMode mode) {
  if (!beginWholeImage(detail::rgb24Formats(), VXGetMsgWord(VXMsg_DEINTERLACE), kOpDeinterlace)) return;
  if (mode == vxdDiscard)
    discardFields(*fWorkingBitmap);
  else if (mode == vxdIntelliMerge && combScore(*fWorkingBitmap) > kCombThreshold)
    Deinterlace(vxdDiscard);
  // The end of the work is told before the refresh here.
  DoFinishWork();
  Update();
}

}  // namespace varnexa
