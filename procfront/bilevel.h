#pragma once
// Conversion of an image to one bit per pixel (vx1g): ordered dither, global
// threshold (fixed, image average or maximum entropy), Floyd-Steinberg error
// diffusion and local threshold; the luminance histogram; and the reduction
// of an image of exactly two colours.
//
// Luminance is (R x RedToGrayCoef + G x GreenToGrayCoef + B x BlueToGrayCoef)
// div 100 with the settings' weights read when a routine starts. Progress is
// reported through the record's handler, when it has one.

#include <array>
#include <cstdint>
#include <memory>

#include "foundation/definitions.h"
#include "foundation/pixel_records.h"
#include "platform/rtl/export.h"

namespace varnexa {

class TVXBitmap;

// The window statistic of the local threshold.
enum TVXThreshMode : uint8_t { vxtMean, vxtMedian, vxtMeanMinMax };

// Image-average and maximum-entropy choices of VXThresholdTo1Bit.
inline constexpr int32_t kVXThresholdAverage = -1;
inline constexpr int32_t kVXThresholdMaxEntropy = -2;

using LuminanceHistogram = std::array<int64_t, 256>;

// vx24RGB to vx1g in place by the 8 x 8 ordered dither (a pixel with all
// three channels above 250 is always white); other formats are left alone.
VARNEXA_API void VXConvertToBWOrdered(TVXBitmap* Bitmap, TProgressRec& Progress);
// To vx1g in place through VXThresholdTo1Bit; the alpha channel stays.
VARNEXA_API void VXConvertToBWThreshold(TVXBitmap* Bitmap, int32_t Threshold, TProgressRec& Progress);
// Fills Dest, an allocated vx1g bitmap of Source's size (else EVXException):
// white where the luminance is at least Threshold. -1 takes the luminance of
// the image's average colour, -2 the maximum-entropy split of the luminance
// histogram. A vx1g Source is copied as it is.
VARNEXA_API void VXThresholdTo1Bit(TVXBitmap* Source, TVXBitmap* Dest, int32_t Threshold, TProgressRec& Progress);
// To vx1g in place by serpentine Floyd-Steinberg error diffusion. The last
// report is below 100.
VARNEXA_API void VXConvertToBWFloydSteinberg(TVXBitmap* Bitmap, TObject* Sender, const TVXProgressEvent& OnProgress);
// Dest becomes vx1g of Source's size (Source and Dest may be the same): white
// where the grey value is at least the statistic of the window of WinSize
// pixels around it minus Offset. Raises EVXException for WinSize below 2.
VARNEXA_API void VXConvertToBWLocalThreshold(TVXBitmap* Source, TVXBitmap* Dest, int32_t WinSize, TObject* Sender,
                                 const TVXProgressEvent& OnProgress, int32_t Offset, TVXThreshMode Mode);
// Counts the pixels of each luminance; a vx1g image uses counters 0 (clear
// bits) and 1 (set bits) only.
VARNEXA_API void VXCalcLuminanceHistogram(TVXBitmap* Bitmap, LuminanceHistogram& Hist);
// A new vx1g image of an image of exactly two colours: clear bits for the
// darker one, Color0 (the first met on equal brightness), set bits for
// Color1. nullptr for an image of one colour or of three or more.
VARNEXA_API std::unique_ptr<TVXBitmap> VXTwoColorTo1Bit(TVXBitmap* Bitmap, TRGB& Color0, TRGB& Color1);

}  // namespace varnexa
