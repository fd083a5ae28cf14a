// TVarnexaProc's pixel-format conversions: bilevel conversion, colour
// reduction, conversion to a pixel format with a palette, 1-bit to 24-bit
// expansion and palette computation, each through the short whole-image
// protocol.

#include <algorithm>
#include <vector>

#include "bitmap/bitmap.h"
#include "foundation/word_ids.h"
#include "foundation/word_lookup.h"
#include "platform/gui/bitmap.h"
#include "platform/rtl/string_format.h"
#include "procfront/bilevel.h"
#include "procfront/colour_reduction.h"
#include "procfront/format_converter.h"
#include "procfront/pixel_format_helpers.h"
#include "procfront/proc_component.h"

namespace varnexa {

namespace {

// Operation codes recorded in the undo steps.
constexpr int32_t kOpConvertToColors = 26;
constexpr int32_t kOpConvertToPaletteType = 27;
constexpr int32_t kOpConvertTo24Bit = 28;
constexpr int32_t kOpConvertToGivenPalette = 29;
constexpr int32_t kOpBWFloydSteinberg = 30;
constexpr int32_t kOpBWLocalThreshold = 31;
constexpr int32_t kOpBWOrdered = 32;
constexpr int32_t kOpBWThreshold = 33;
constexpr int32_t kOpConvertToPalette = 35;

// Counts from this one on leave the image unchanged.
constexpr int32_t kFirstUnhandledColourCount = 1025;
// The quantizer learns at most this many colours.
constexpr int32_t kMaxLearntColours = 256;

const TVXPixelFormatSet& rgbOnly() {
  static const TVXPixelFormatSet formats{vx24RGB};
  return formats;
}

const TVXPixelFormatSet& convertibleFormats() {
  static const TVXPixelFormatSet formats{vx1g, vx8p, vx8g, vx16g, vx24RGB, vxCMYK, vx48RGB};
  return formats;
}

// Below 3 colours every colour reduction goes to one bit.
void toBilevel(TVXBitmap& Bitmap, TVXDitherMethod DitherMethod, TProgressRec& Progress) {
  if (DitherMethod == vxOrdered)
    VXConvertToBWOrdered(&Bitmap, Progress);
  else
    VXConvertToBWThreshold(&Bitmap, kVXThresholdAverage, Progress);
}

}  // namespace

// ---- short protocol ---------------------------------------------------------------------

bool TVarnexaProc::beginWholeImage(const TVXPixelFormatSet& AllowedFormats, const std::string& Caption,
                                   int32_t OpID) {
  if (!PrepareBitmap(AllowedFormats, true)) return false;
  if (fAutoUndo) SaveUndo(Caption, vxuImage, true, OpID);
  return true;
}

void TVarnexaProc::endWholeImage() {
  Update();
  DoFinishWork();
}

// ---- bilevel conversion -------------------------------------------------------------------

void TVarnexaProc::ConvertToBWOrdered() {
  if (!beginWholeImage(rgbOnly(), VXGetMsgWord(VXMsg_Monochrome), kOpBWOrdered)) return;
  TProgressRec progress = MakeProgress();
  VXConvertToBWOrdered(fWorkingBitmap, progress);
  endWholeImage();
}

void TVarnexaProc::ConvertToBWThreshold(int32_t Threshold) {
  if (!beginWholeImage(rgbOnly(), VXGetMsgWord(VXMsg_Monochrome), kOpBWThreshold)) return;
  TProgressRec progress = MakeProgress();
  VXConvertToBWThreshold(fWorkingBitmap, Threshold, progress);
  endWholeImage();
}

void TVarnexaProc::ConvertToBW_FloydSteinberg() {
  if (!beginWholeImage(rgbOnly(), VXGetMsgWord(VXMsg_Monochrome), kOpBWFloydSteinberg)) return;
  VXConvertToBWFloydSteinberg(fWorkingBitmap, this, OnProgress);
  endWholeImage();
}

void TVarnexaProc::ConvertToBWLocalThreshold(int32_t WinSize, TVXThreshMode Mode, int32_t Offset) {
  // Refused before the protocol starts, so no undo step is left behind.
  if (WinSize < 2) throw EVXException(Format("Local threshold window size %d is below 2", {WinSize}));
  if (!beginWholeImage(rgbOnly(), VXGetMsgWord(VXMsg_Monochrome), kOpBWLocalThreshold)) return;
  VXConvertToBWLocalThreshold(fWorkingBitmap, fWorkingBitmap, WinSize, this, OnProgress, Offset, Mode);
  endWholeImage();
}

// ---- colour reduction ------------------------------------------------------------------------

void TVarnexaProc::ConvertTo(int32_t NumColors, TVXDitherMethod DitherMethod) {
  const std::string caption = Format(VXGetMsgWord(VXMSG_ConvertToXColors), {NumColors});
  if (!beginWholeImage(rgbOnly(), caption, kOpConvertToColors)) return;
  TProgressRec progress = MakeProgress();
  detail::convertToColors(*fWorkingBitmap, NumColors, DitherMethod, progress);
  // A platform bitmap cannot hold the palette image: it keeps the reduced
  // colours as 24-bit pixels.
  if (fWorkingBitmap->PixelFormat() == vx8p && fWorkingBitmap->EncapsulatedFromTBitmap())
    (void)fWorkingBitmap->SetPixelFormat(vx24RGB);
  CheckLegacyBitmap(fWorkingBitmap->PixelFormat());
  endWholeImage();
}

void TVarnexaProc::ConvertToPalette(int32_t NumColors, std::span<TRGB> OutPalette, TVXDitherMethod DitherMethod) {
  if (NumColors <= 0) return;
  if (!beginWholeImage(rgbOnly(), VXGetMsgWord(VXMsg_CONVERTTOPALETTE), kOpConvertToPalette)) return;
  TProgressRec progress = MakeProgress();
  if (NumColors < 3) {
    toBilevel(*fWorkingBitmap, DitherMethod, progress);
    const TRGB black{0, 0, 0};
    const TRGB white{255, 255, 255};
    if (!OutPalette.empty()) OutPalette[0] = black;
    if (OutPalette.size() > 1) OutPalette[1] = white;
  } else if (NumColors < kFirstUnhandledColourCount) {
    // The quantizer wants room for every colour it learns; the caller's
    // array receives as many as it holds.
    const int32_t learnt = std::min(NumColors, kMaxLearntColours);
    std::vector<TRGB> palette(static_cast<size_t>(learnt));
    detail::quantizeInPlace(*fWorkingBitmap, learnt, palette, progress);
    std::copy_n(palette.begin(), std::min(palette.size(), OutPalette.size()), OutPalette.begin());
  }
  endWholeImage();
}

// ---- conversion to a pixel format --------------------------------------------------------------

bool TVarnexaProc::convertToFormat(const detail::FormatConverter& Converter, TVXPixelFormat PixelFormat,
                                   bool CheckParametersOnly, int32_t OpID) {
  if (!PrepareBitmap(convertibleFormats(), true)) return false;
  const bool possible = Converter.canConvert(*fWorkingBitmap, PixelFormat);
  // A check, or a conversion that cannot run, changes nothing: no undo step
  // and no refresh, only the end of the work.
  if (CheckParametersOnly || !possible) {
    DoFinishWork();
    return possible;
  }
  if (fAutoUndo) SaveUndo(VXGetMsgWord(VXMsg_CONVERTTO), vxuImage, true, OpID);
  TProgressRec progress = MakeProgress();
  TVXBitmap converted;
  const bool done = Converter.convert(*fWorkingBitmap, converted, PixelFormat, progress);
  if (done) {
    // Switching the viewer's legacy mode off may give it a new working
    // bitmap, so the image is taken after the switch.
    CheckLegacyBitmap(PixelFormat);
    if (fWorkingBitmap != nullptr) fWorkingBitmap->AssignImage(&converted);
  }
  endWholeImage();
  return done;
}

bool TVarnexaProc::ConvertTo(TVXPixelFormat PixelFormat, TVXPaletteType PaletteType, TVXDitherType DitherType,
                             bool CheckParametersOnly) {
  const detail::FormatConverter converter(PaletteType, DitherType);
  return convertToFormat(converter, PixelFormat, CheckParametersOnly, kOpConvertToPaletteType);
}

bool TVarnexaProc::ConvertTo(TVXPixelFormat PixelFormat, std::span<const TRGB> Palette, TVXDitherType DitherType,
                             bool CheckParametersOnly) {
  const detail::FormatConverter converter(Palette, DitherType);
  return convertToFormat(converter, PixelFormat, CheckParametersOnly, kOpConvertToGivenPalette);
}

// ---- expansion and palette -------------------------------------------------------------------

void TVarnexaProc::ConvertTo24Bit() {
  // Checked before the format check, which would otherwise turn any image
  // into vx1g first.
  rewrapAttachedBitmap();
  if (fWorkingBitmap != nullptr && fWorkingBitmap->PixelFormat() != vx1g) return;
  if (fAttachedBitmap != nullptr && fAttachedBitmap->PixelFormat() != pf1bit) return;
  if (!beginWholeImage(TVXPixelFormatSet{vx1g}, VXGetMsgWord(VXMsg_CONVERTTO24BIT), kOpConvertTo24Bit)) return;
  TVXBitmap source;
  source.Assign(fWorkingBitmap);
  TProgressRec progress = MakeProgress();
  VXExpand1BitTo24Bit(&source, fWorkingBitmap, progress);
  endWholeImage();
}

bool TVarnexaProc::CalcImagePalette(std::span<TRGB> Palette, int32_t MaxCol) {
  if (!PrepareBitmap(rgbOnly(), true) || fWorkingBitmap->PixelFormat() != vx24RGB || fWorkingBitmap->IsEmpty())
    return false;
  const int32_t count = std::min({MaxCol, static_cast<int32_t>(std::min<size_t>(Palette.size(), kMaxLearntColours)),
                                  kMaxLearntColours});
  if (count < 1) return false;
  return detail::calcImagePalette(*fWorkingBitmap, Palette.first(static_cast<size_t>(count)), count);
}

}  // namespace varnexa
