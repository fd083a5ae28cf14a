// TVarnexaProc's colour adjustments: the operation protocol around one core
// of processing/colour_adjust.h each.

#include "bitmap/bitmap.h"
#include "foundation/word_ids.h"
#include "platform/rtl/rtl_math.h"
#include "processing/colour_adjust.h"
#include "processing/image_average.h"
#include "procfront/proc_component.h"
#include "procfront/region_operation_p.h"

namespace varnexa {

namespace {

// Operation codes recorded in the undo steps.
constexpr int32_t kOpAdjustBrightnessContrastSaturation = 3;
constexpr int32_t kOpAdjustSaturation = 6;
constexpr int32_t kOpAdjustTemperature = 7;
// The three AdjustTint overloads all record this code, so the code alone does not tell which of
// them ran.
constexpr int32_t kOpAdjustTint = 8;
constexpr int32_t kOpContrast = 23;
// Contrast, Contrast2 and Contrast3 share the message VXMSG_CONTRAST; their separate codes are
// what tells the steps apart.
constexpr int32_t kOpContrast2 = 24;
constexpr int32_t kOpContrast3 = 25;
constexpr int32_t kOpHSLvar = 54;
constexpr int32_t kOpHSVvar = 55;
constexpr int32_t kOpIntensity = 56;
constexpr int32_t kOpIntensityRGBAll = 57;

// A percentage as a scale in 1/256: Trunc((Percent / 100 + 1) x 256).
int32_t percentScale(int32_t Percent) { return static_cast<int32_t>(Trunc((Percent / 100.0 + 1) * 256)); }

}  // namespace

// runRegionOperation supplies the bitmap and the rectangle, and the lambda adds the amounts. It
// captures them by reference, so it is valid only while this call lasts.
void TVarnexaProc::HSLvar(int32_t oHue, int32_t oSat, int32_t oLum) {
  detail::runRegionOperation(*this, detail::rgbFormats(), VXMSG_AdjustHSL, kOpHSLvar,
                             [&](TVXBitmap& b, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
                               VXHSLVar(&b, oHue, oSat, oLum, x1, y1, x2, y2, OnProgress, this);
                             });
}

void TVarnexaProc::HSVvar(int32_t oHue, int32_t oSat, int32_t oVal) {
  detail::runRegionOperation(*this, detail::rgbFormats(), VXMSG_AdjustHSV, kOpHSVvar,
                             [&](TVXBitmap& b, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
                               VXHSVVar(&b, oHue, oSat, oVal, x1, y1, x2, y2, OnProgress, this);
                             });
}

// The lambda's bitmap is called bmp because b is already the blue amount; naming it b would hide
// that value.
void TVarnexaProc::IntensityRGBAll(int32_t r, int32_t g, int32_t b) {
  detail::runRegionOperation(*this, detail::rgbFormats(), VXMSG_AdjustRGB, kOpIntensityRGBAll,
                             [&](TVXBitmap& bmp, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
                               VXIntensityRGBAll(&bmp, r, g, b, x1, y1, x2, y2, OnProgress, this);
                             });
}

// The means are those of the whole image, also under a selection.
void TVarnexaProc::Contrast(double vv) {
  detail::runRegionOperation(*this, detail::rgbFormats(), VXMSG_CONTRAST, kOpContrast,
                             [&](TVXBitmap& b, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
                               int32_t red = 0, green = 0, blue = 0;
                               // The means come from the attached bitmap and not from b, which
                               // under a mask is a copy of the selection's box; its means would
                               // make the result depend on what is selected.
                               VXCalcImageAverageRGB(AttachedVXBitmap(), red, green, blue);
                               VXContrast(&b, vv, red, green, blue, x1, y1, x2, y2, OnProgress, this);
                             });
}

// The core takes no rectangle, so the one offered to the lambda is dropped and b alone tells the
// core what to work on.
void TVarnexaProc::Contrast2(double Amount) {
  detail::runRegionOperation(*this, detail::rgb24Formats(), VXMSG_CONTRAST, kOpContrast2,
                             [&](TVXBitmap& b, int32_t, int32_t, int32_t, int32_t) {
                               // The amount is narrowed from double to float here, so digits
                               // beyond float precision are lost.
                               VXContrast2(&b, this, static_cast<float>(Amount), OnProgress);
                             });
}

// Change and Midpoint go to the core as given; no range is enforced at this level.
void TVarnexaProc::Contrast3(int32_t Change, int32_t Midpoint, bool DoRed, bool DoGreen, bool DoBlue) {
  detail::runRegionOperation(*this, detail::rgb24Formats(), VXMSG_CONTRAST, kOpContrast3,
                             [&](TVXBitmap& b, int32_t, int32_t, int32_t, int32_t) {
                               VXContrast3(&b, Change, Midpoint, DoRed, DoGreen, DoBlue, OnProgress, this);
                             });
}

void TVarnexaProc::AdjustBrightnessContrastSaturation(int32_t Brightness, int32_t Contrast, int32_t Saturation) {
  detail::runRegionOperation(*this, detail::rgb24Formats(), VXMsg_ADJUSTBRIGHTNESSCONTRASTSATURATION,
                             kOpAdjustBrightnessContrastSaturation,
                             [&](TVXBitmap& b, int32_t, int32_t, int32_t, int32_t) {
                               // Brightness and Saturation become scales in 1/256 while Contrast
                               // is passed unscaled. For the two scaled ones 0 gives 256, 50 gives
                               // 384 and -100 gives 0; anything lower turns negative, as -150
                               // gives -128.
                               VXAdjustBrightnessContrastSaturation(&b, percentScale(Brightness), Contrast,
                                                                    percentScale(Saturation), OnProgress, this);
                             });
}

void TVarnexaProc::AdjustSaturation(int32_t Amount) {
  detail::runRegionOperation(*this, detail::rgb24Formats(), VXMSG_SATURATION, kOpAdjustSaturation,
                             [&](TVXBitmap& b, int32_t, int32_t, int32_t, int32_t) {
                               // This core takes a progress record instead of a handler and
                               // sender, so one is made here, with per1 and val set before the
                               // call.
                               TProgressRec progress = MakeProgress();
                               progress.per1 = 1;
                               progress.val = 0;
                               // The core's amount is shifted by 100: 0 is passed as 100 and -100
                               // as 0. Lower amounts are passed on as negative numbers.
                               VXAdjustSaturation(&b, Amount + 100, progress);
                             });
}

void TVarnexaProc::AdjustTint(int32_t Amount) {
  detail::runRegionOperation(*this, detail::rgb24Formats(), VXMsg_ADJUSTTINT, kOpAdjustTint,
                             [&](TVXBitmap& b, int32_t, int32_t, int32_t, int32_t) {
                               // The flag is false and the two zero colours merely fill the
                               // parameters; the overload with two colours passes true and real
                               // values.
                               VXAdjustTint(&b, Amount, false, TRGB{}, TRGB{}, OnProgress, this);
                             });
}

void TVarnexaProc::AdjustTint(int32_t Amount, const TRGB& FixedColorStart, const TRGB& FixedColorEnd) {
  detail::runRegionOperation(*this, detail::rgb24Formats(), VXMsg_ADJUSTTINT, kOpAdjustTint,
                             [&](TVXBitmap& b, int32_t, int32_t, int32_t, int32_t) {
                               VXAdjustTint(&b, Amount, true, FixedColorStart, FixedColorEnd, OnProgress, this);
                             });
}

// The position counts from the top left corner of b, so under a mask it is relative to the
// selection's box and not to the whole image.
void TVarnexaProc::AdjustTint(int32_t Amount, const TPoint& FixedColorPos) {
  detail::runRegionOperation(
      *this, detail::rgb24Formats(), VXMsg_ADJUSTTINT, kOpAdjustTint,
      [&](TVXBitmap& b, int32_t, int32_t, int32_t, int32_t) {
        // The picked colour is read where the core works: in the copy of
        // the selection's box under a mask.
        const bool inside =
            FixedColorPos.X >= 0 && FixedColorPos.Y >= 0 && FixedColorPos.X < b.Width() && FixedColorPos.Y < b.Height();
        // Outside b this stays zero and inside is false, which makes the call below identical to
        // that of the overload without fixed colours.
        TRGB fixed{};
        if (inside) {
          // Three bytes per pixel: X = 10 starts at byte 30. The bounds test must come first,
          // since the offset itself is not checked.
          const auto* p = static_cast<const uint8_t*>(b.ScanLine(FixedColorPos.Y)) + int64_t{FixedColorPos.X} * 3;
          // The bytes are stored in the order b, g, r. The colour is copied out, so it keeps its
          // value when the core rewrites that pixel.
          fixed = TRGB{p[0], p[1], p[2]};
        }
        // Start and end are the same colour, so the fixed range shrinks to the one picked.
        VXAdjustTint(&b, Amount, inside, fixed, fixed, OnProgress, this);
      });
}

// Of the adjustments here limited to rgb24Formats, this is the one whose core takes the rectangle,
// so all four coordinates must be passed on.
void TVarnexaProc::AdjustTemperature(int32_t temperature) {
  detail::runRegionOperation(*this, detail::rgb24Formats(), VXMsg_ADJUSTTEMPERATURE, kOpAdjustTemperature,
                             [&](TVXBitmap& b, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
                               VXAdjustTemperature(&b, x1, y1, x2, y2, temperature, OnProgress, this);
                             });
}

// The limits are neither ordered nor clamped before the core gets them, and the rectangle is
// dropped as in Contrast2.
void TVarnexaProc::Intensity(int32_t LoLimit, int32_t HiLimit, int32_t Change, bool UseAverageRGB, bool DoRed,
                             bool DoGreen, bool DoBlue) {
  detail::runRegionOperation(*this, detail::rgb24Formats(), VXMsg_INTENSITY, kOpIntensity,
                             [&](TVXBitmap& b, int32_t, int32_t, int32_t, int32_t) {
                               VXIntensity(&b, LoLimit, HiLimit, Change, UseAverageRGB, DoRed, DoGreen, DoBlue,
                                           OnProgress, this);
                             });
}

}  // namespace varnexa
