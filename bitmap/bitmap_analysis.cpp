// Whole-image tests, the value-level operations that make display settings
// permanent, the exchange between a vx32RGB image's fourth bytes and its
// alpha channel, masked copies and the alpha merge.
//
// Everything runs row by row through ScanLine, so file-backed images (one row
// mapped at a time) work too; where two rows are held at once they belong to
// different bitmaps.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "bitmap/bitmap.h"
#include "bitmap/bitmap_p.h"
#include "bitmap/bitmap_services.h"
#include "bitmap/mask.h"
#include "foundation/colour_spaces.h"
#include "foundation/pixel_blending.h"
#include "foundation/pixel_formats.h"
#include "platform/rtl/rtl_math.h"

namespace varnexa {

namespace {

// The level operations further down need both rights, because each new sample is computed from the
// one already in the row.
const TVXDataAccess kReadOnly{vxdRead};
const TVXDataAccess kReadWrite{vxdRead, vxdWrite};

// Real results are limited to the sample range before they become integers,
// so out-of-range settings saturate instead of wrapping.
int64_t truncClamped(double Value, int64_t Max) {
  // Written as a negated test so that NaN, which fails every comparison, also gives 0 along with
  // zero and the negatives.
  if (!(Value > 0)) return 0;
  // The limit is compared in floating point before the cast, since converting a double that does
  // not fit the integer type is undefined. With Max 255, 254.9 is cut to 254 and 300.0 gives 255.
  if (Value >= static_cast<double>(Max)) return Max;
  return static_cast<int64_t>(Value);
}

int64_t clampInt(int64_t Value, int64_t Max) { return std::clamp<int64_t>(Value, 0, Max); }

// The merge blends each pixel before mixing it with the untouched destination
// by the alphas; Row feeds the interlaced stereo operations.
void blendPixel(const TRGB& Source, TRGB& Dest, TVXRenderOperation Operation, int32_t Row) {
  // Dest is both input and output here, so a caller that still needs the old destination pixel has
  // to pass a copy.
  VXRenderPixels(&Source, &Dest, Operation, Row);
}

}  // namespace

// Nearest-pixel stretch of Source onto the whole of the allocated Target of
// the same format, alpha channel included; stands in for the resampling
// routine of the processing module while none is installed.
void detail::stretchNearest(TVXBitmap& Source, TVXBitmap& Target) {
  // Sizes are widened to 64 bits so that the products y * sh and x * sw below cannot overflow for
  // large images.
  const int64_t sw = Source.Width(), sh = Source.Height(), tw = Target.Width(), th = Target.Height();
  const int64_t pixelBytes = Source.BitCount() / 8;
  // Formats with fewer than 8 bits per pixel give pixelBytes 0 and leave Target as it is, because
  // the copy below moves whole bytes.
  if (sw <= 0 || sh <= 0 || tw <= 0 || th <= 0 || pixelBytes == 0) return;
  detail::AccessScope readOnly(Source, kReadOnly);
  detail::AccessScope readWrite(Target, kReadWrite);
  for (int64_t y = 0; y < th; ++y) {
    // Integer division maps each target row to a source row and can never reach sh, as y is at
    // most th - 1. Stretching 4 rows to 8 reads 0, 0, 1, 1, 2, 2, 3, 3; shrinking 4 to 2 reads
    // rows 0 and 2. Columns follow the same rule.
    const auto* source = static_cast<const uint8_t*>(Source.GetScanLine(static_cast<int32_t>(y * sh / th)));
    auto* target = static_cast<uint8_t*>(Target.GetScanLine(static_cast<int32_t>(y)));
    if (source == nullptr || target == nullptr) continue;
    for (int64_t x = 0; x < tw; ++x)
      std::memcpy(target + x * pixelBytes, source + (x * sw / tw) * pixelBytes, static_cast<size_t>(pixelBytes));
  }
  // The alpha channel is a bitmap itself, so the same routine handles it by recursion, which ends
  // at a bitmap without an alpha channel of its own.
  if (TVXBitmap* alpha = Source.AlphaChannelOpt()) {
    TVXBitmap* targetAlpha = Target.AlphaChannel();
    if (targetAlpha != nullptr && !targetAlpha->IsEmpty()) {
      detail::stretchNearest(*alpha, *targetAlpha);
      // Nearest-pixel copying creates no new values, so an alpha that was full before the stretch
      // is still full after it and the flag can be carried over.
      targetAlpha->SetFull(alpha->Full());
    }
  }
}


// The mask is created on first request. The level operations read fAdjustmentsMask directly
// instead of calling this, so running them does not create one.
TVXMask* TVXBitmap::AdjustmentsMask() {
  if (!fAdjustmentsMask) fAdjustmentsMask = std::make_unique<TVXMask>();
  return static_cast<TVXMask*>(fAdjustmentsMask.get());
}

namespace {

// The pixels a level operation may change: all when the mask is absent or
// empty.
class AdjustedPixels {
public:
  explicit AdjustedPixels(TObject* Mask) : fMask(static_cast<TVXMask*>(Mask)) {
    // An empty mask is turned into a null pointer once, which leaves the per-pixel test with a
    // single pointer check when nothing is masked. The mask is only borrowed and must outlive this
    // object.
    if (fMask != nullptr && fMask->IsEmpty()) fMask = nullptr;
  }
  bool operator()(int32_t x, int32_t y) const { return fMask == nullptr || fMask->IsPointInside(x, y); }

private:
  TVXMask* fMask;
};

}  // namespace

// ---- tests --------------------------------------------------------------------

bool TVXBitmap::IsAllBlack() {
  // An image without pixels counts as black; IsBlank gives the same answer for it.
  if (IsEmpty()) return true;
  detail::AccessScope readOnly(*this, kReadOnly);
  // The row length is taken at 8-bit alignment so that padding bytes at the end of a row, whose
  // content is arbitrary, do not influence the result.
  const int64_t packed = VXCalcRowLen(fWidth, fBitCount, 8);
  for (int32_t y = 0; y < fHeight; ++y) {
    const auto* row = static_cast<const uint8_t*>(GetScanLine(y));
    if (row == nullptr) continue;
    for (int64_t i = 0; i < packed; ++i)
      if (row[i] != 0) return false;
  }
  return true;
}

// Blank means that every pixel byte equals the first byte of the image. The comparison is by byte
// and not by pixel: a uniform 24-bit grey of 90, 90, 90 is blank, while a uniform 10, 20, 30 is
// not.
bool TVXBitmap::IsBlank() {
  if (IsEmpty()) return true;
  detail::AccessScope readOnly(*this, kReadOnly);
  const int64_t packed = VXCalcRowLen(fWidth, fBitCount, 8);
  const auto* first = static_cast<const uint8_t*>(GetScanLine(0));
  if (first == nullptr) return true;
  const uint8_t reference = first[0];
  for (int32_t y = 0; y < fHeight; ++y) {
    const auto* row = static_cast<const uint8_t*>(GetScanLine(y));
    if (row == nullptr) continue;
    for (int64_t i = 0; i < packed; ++i)
      if (row[i] != reference) return false;
  }
  return true;
}

// ---- value levels -------------------------------------------------------------

void TVXBitmap::AutoCalcBWValues() {
  // Finds the smallest and largest sample and stores them as the black and white values without
  // touching any pixel; StretchValues can then make them permanent. The adjustments mask plays no
  // part in the search. The start values are deliberately the wrong way round, black high and
  // white low, so that real samples replace them.
  double black = 0, white = 0;
  switch (fPixelFormat) {
    case vx8g:
    case vx24RGB:
      black = 255;
      white = -255;
      break;
    case vx16g:
      black = 65535;
      white = -65535;
      break;
    case vx32f:
      black = 1e8;
      white = -1e8;
      break;
    default:
      // For other formats the method leaves before the assignments at the end, so the existing
      // black and white values survive.
      return;
  }
  auto visit = [&](double s) {
    // Two independent tests rather than an else branch, because the first sample usually has to
    // set both extremes. Samples 10 and 200 end as black 10 and white 200.
    if (s > white) white = s;
    if (s < black) black = s;
  };
  detail::AccessScope readOnly(*this, kReadOnly);
  for (int32_t y = 0; y < fHeight; ++y) {
    const void* row = GetScanLine(y);
    if (row == nullptr) continue;
    switch (fPixelFormat) {
      case vx8g:
        for (int32_t x = 0; x < fWidth; ++x) visit(static_cast<const uint8_t*>(row)[x]);
        break;
      case vx24RGB:
        // All three channels feed one common pair of extremes, so a later stretch scales them
        // alike and does not shift the colour balance.
        for (int64_t i = 0; i < 3 * static_cast<int64_t>(fWidth); ++i) visit(static_cast<const uint8_t*>(row)[i]);
        break;
      case vx16g:
        for (int32_t x = 0; x < fWidth; ++x) visit(static_cast<const uint16_t*>(row)[x]);
        break;
      default:
        for (int32_t x = 0; x < fWidth; ++x) visit(static_cast<const float*>(row)[x]);
        break;
    }
  }
  fBlackValue = black;
  fWhiteValue = white;
}

void TVXBitmap::StretchValues() {
  // A range of 0 means that no levels are set. It would also be the divisor below, so the method
  // returns early, without calling Changed.
  const double range = fWhiteValue - fBlackValue;
  if (range == 0) return;
  const double b = std::trunc(fBlackValue);
  const double w = std::trunc(fWhiteValue);
  const AdjustedPixels allowed(fAdjustmentsMask.get());
  // Maps black to 0 and white to max for the integer formats. With black 50, white 200 and max
  // 255, a sample of 125 gives 75 / 150 * 255 = 127.5, stored as 127.
  auto level = [&](double s, int64_t max) {
    if (s < b) s = b;
    if (s > w) s = w;
    // The limits b and w are truncated but range is not, so the quotient can slightly exceed 1
    // with fractional levels: black 50.9 and white 200.1 give 150 / 149.2 at the top. truncClamped
    // holds that at max.
    return truncClamped((s - b) / range * static_cast<double>(max), max);
  };
  if (fPixelFormat == vx8g || fPixelFormat == vx16g || fPixelFormat == vx24RGB || fPixelFormat == vx32f) {
    detail::AccessScope readWrite(*this, kReadWrite);
    for (int32_t y = 0; y < fHeight; ++y) {
      void* row = GetScanLine(y);
      if (row == nullptr) continue;
      for (int32_t x = 0; x < fWidth; ++x) {
        if (!allowed(x, y)) continue;
        switch (fPixelFormat) {
          case vx8g: {
            uint8_t& s = static_cast<uint8_t*>(row)[x];
            s = static_cast<uint8_t>(level(s, 255));
            break;
          }
          case vx16g: {
            uint16_t& s = static_cast<uint16_t*>(row)[x];
            s = static_cast<uint16_t>(level(s, 65535));
            break;
          }
          case vx24RGB: {
            uint8_t* p = static_cast<uint8_t*>(row) + 3 * static_cast<int64_t>(x);
            for (int c = 2; c >= 0; --c) p[c] = static_cast<uint8_t>(level(p[c], 255));
            break;
          }
          // Only vx32f gets here, because of the format test around the loops. Its result runs
          // from 0 to 1 and uses the untruncated levels: with black 0.2 and white 0.7, 0.45
          // becomes 0.5.
          default: {
            float& s = static_cast<float*>(row)[x];
            double v = std::clamp<double>(s, fBlackValue, fWhiteValue);
            s = static_cast<float>((v - fBlackValue) / range);
            break;
          }
        }
      }
    }
  }
  // The levels are now part of the pixels. Resetting them keeps them from being applied a second
  // time, and another call returns at the zero range test.
  fBlackValue = 0;
  fWhiteValue = 0;
  Changed();
}

void TVXBitmap::Normalize() {
  // Only vx32f samples are rescaled, to the range 0 to 1; for other formats just Changed is
  // called.
  if (fPixelFormat == vx32f && !IsEmpty()) {
    // The extremes start from the first sample: a fixed start would stand in
    // for a sample and map an all-negative image wrongly.
    bool seen = false;
    double smallest = 0, largest = 0;
    {
      // This scope ends with the inner block, so the read-only access is released before the
      // second pass asks for read and write access.
      detail::AccessScope readOnly(*this, kReadOnly);
      for (int32_t y = 0; y < fHeight; ++y) {
        const auto* row = static_cast<const float*>(GetScanLine(y));
        if (row == nullptr) continue;
        for (int32_t x = 0; x < fWidth; ++x) {
          const double s = row[x];
          if (!seen) {
            smallest = largest = s;
            seen = true;
          }
          smallest = std::min(smallest, s);
          largest = std::max(largest, s);
        }
      }
    }
    const double range = largest - smallest;
    // A constant image is skipped because its range would be a zero divisor, and one that already
    // spans exactly 0 to 1 needs no work.
    if (seen && range != 0 && !(smallest == 0 && largest == 1)) {
      // The mask limits only which pixels are rewritten; the extremes come from the whole image.
      // With extremes -4 and 4, an allowed sample of 0 becomes 0.5.
      const AdjustedPixels allowed(fAdjustmentsMask.get());
      detail::AccessScope readWrite(*this, kReadWrite);
      for (int32_t y = 0; y < fHeight; ++y) {
        auto* row = static_cast<float*>(GetScanLine(y));
        if (row == nullptr) continue;
        for (int32_t x = 0; x < fWidth; ++x)
          if (allowed(x, y)) row[x] = static_cast<float>((row[x] - smallest) / range);
      }
    }
  }
  Changed();
}

void TVXBitmap::FixContrast() {
  const double c = fContrast;
  // Turns the contrast setting into a factor around mid-grey: 0 gives 1 and changes nothing, 10
  // gives 2, and -25 gives 1 - 5 / 10 = 0.5. The square root needs the sign flipped, hence the
  // separate branch for negative settings.
  const double f = c >= 0 ? 1 + c / 10 : 1 - std::sqrt(-c) / 10;
  const AdjustedPixels allowed(fAdjustmentsMask.get());
  if (fPixelFormat == vx24RGB || fPixelFormat == vx32RGB || fPixelFormat == vx48RGB) {
    // The fixed-point factor of the 8-bit formats, limited so that the
    // products stay inside 64 bits.
    const int64_t k = static_cast<int64_t>(std::clamp(f, -1e9, 1e9) * 65536);
    const int64_t pixelBytes = fPixelFormat == vx24RGB ? 3 : fPixelFormat == vx32RGB ? 4 : 6;
    detail::AccessScope readWrite(*this, kReadWrite);
    for (int32_t y = 0; y < fHeight; ++y) {
      auto* row = static_cast<uint8_t*>(GetScanLine(y));
      if (row == nullptr) continue;
      for (int32_t x = 0; x < fWidth; ++x) {
        if (!allowed(x, y)) continue;
        uint8_t* p = row + pixelBytes * x;
        // Only the first three samples of a pixel are changed in each format, so the fourth byte
        // of a vx32RGB pixel keeps its value.
        if (fPixelFormat == vx48RGB) {
          auto* words = reinterpret_cast<uint16_t*>(p);
          for (int i = 0; i < 3; ++i)
            words[i] = static_cast<uint16_t>(truncClamped((words[i] - 32768.0) * f + 32768.0, 65535));
        } else {
          // 128 is the fixed point of the scaling. With a factor of 1.5, k is 98304 and a sample
          // of 100 becomes -28 * 98304 / 65536 + 128 = 86. The subtraction makes the product
          // signed, and the clamp must come before the narrowing cast.
          for (int i = 0; i < 3; ++i) p[i] = static_cast<uint8_t>(clampInt((p[i] - 128) * k / 65536 + 128, 255));
        }
      }
    }
  }
  // The setting is cleared in every format, including those whose pixels were left alone above.
  fContrast = 0;
  Changed();
}

void TVXBitmap::FixChannelOffset() {
  const AdjustedPixels allowed(fAdjustmentsMask.get());
  // Widened to signed 64 bits so that a negative offset or a sum beyond the sample range reaches
  // clampInt intact: 250 + 20 is stored as 255 and 10 - 20 as 0.
  const int64_t red = fChannelOffset[0], green = fChannelOffset[1], blue = fChannelOffset[2];
  if (fPixelFormat == vx24RGB || fPixelFormat == vx32RGB || fPixelFormat == vx48RGB) {
    const int64_t pixelBytes = fPixelFormat == vx24RGB ? 3 : fPixelFormat == vx32RGB ? 4 : 6;
    detail::AccessScope readWrite(*this, kReadWrite);
    for (int32_t y = 0; y < fHeight; ++y) {
      auto* row = static_cast<uint8_t*>(GetScanLine(y));
      if (row == nullptr) continue;
      for (int32_t x = 0; x < fWidth; ++x) {
        if (!allowed(x, y)) continue;
        uint8_t* p = row + pixelBytes * x;
        if (fPixelFormat == vx48RGB) {
          auto* px = reinterpret_cast<TRGB48*>(p);
          px->r = static_cast<uint16_t>(clampInt(px->r + red, 65535));
          px->g = static_cast<uint16_t>(clampInt(px->g + green, 65535));
          px->b = static_cast<uint16_t>(clampInt(px->b + blue, 65535));
        } else {
          // TRGB covers just the first three bytes, so this also serves vx32RGB pixels without
          // disturbing their fourth byte; pixelBytes provides the right step.
          auto* px = reinterpret_cast<TRGB*>(p);
          px->r = static_cast<uint8_t>(clampInt(px->r + red, 255));
          px->g = static_cast<uint8_t>(clampInt(px->g + green, 255));
          px->b = static_cast<uint8_t>(clampInt(px->b + blue, 255));
        }
      }
    }
  }
  fChannelOffset.fill(0);
  Changed();
}

void TVXBitmap::Negative() {
  // The work is left to the installed service, which receives the full image rectangle and the
  // progress callback. Without a service the exception is thrown before anything changes.
  const ConversionServices& services = conversionServices();
  if (services.Negative == nullptr) throw EVXException("Negative needs the image processing module");
  services.Negative(*this, 0, 0, fWidth, fHeight, OnProgress, this);
  Changed();
}

// ---- fourth byte and alpha channel --------------------------------------------

void TVXBitmap::SynchronizeRGBA(bool RGBAtoAlpha, bool UpdatePixelFormat) {
  if (RGBAtoAlpha) {
    // The alpha channel is requested only for vx32RGB, the one format handled here that has a
    // fourth byte to copy from.
    TVXBitmap* alpha = fPixelFormat == vx32RGB ? GetAlphaChannel() : nullptr;
    if (alpha != nullptr && !alpha->IsEmpty()) {
      bool full = true;
      // Both access scopes close with this block, so neither is still held when the pixel format
      // is changed below.
      detail::AccessScope readOnly(*this, kReadOnly);
      detail::AccessScope writeAlpha(*alpha, kReadWrite);
      for (int32_t y = 0; y < fHeight; ++y) {
        const auto* row = static_cast<const TRGBA*>(GetScanLine(y));
        auto* alphaRow = static_cast<uint8_t*>(alpha->GetScanLine(y));
        if (row == nullptr || alphaRow == nullptr) continue;
        for (int32_t x = 0; x < fWidth; ++x) {
          alphaRow[x] = row[x].a;
          // A single value below 255 is enough to clear the flag, which therefore reflects the
          // values copied in this pass.
          if (row[x].a < 255) full = false;
        }
      }
      alpha->SetFull(full);
    }
    // The conversion has to follow the copy, since vx24RGB has no fourth byte and the alpha values
    // would be gone.
    if (UpdatePixelFormat && fPixelFormat == vx32RGB) SetPixelFormat(vx24RGB);
  } else {
    // In this direction the conversion comes first, because the fourth bytes must exist before
    // they can be filled.
    if (UpdatePixelFormat) SetPixelFormat(vx32RGB);
    if (fPixelFormat == vx32RGB) {
      TVXBitmap* alpha = GetAlphaChannelOpt();
      detail::AccessScope readWrite(*this, kReadWrite);
      for (int32_t y = 0; y < fHeight; ++y) {
        auto* row = static_cast<TRGBA*>(GetScanLine(y));
        const auto* alphaRow = alpha != nullptr ? static_cast<const uint8_t*>(alpha->GetScanLine(y)) : nullptr;
        if (row == nullptr) continue;
        // Without an alpha channel, or when its row is unavailable, the pixel is made opaque.
        for (int32_t x = 0; x < fWidth; ++x) row[x].a = alphaRow != nullptr ? alphaRow[x] : 255;
      }
    }
  }
  Changed();
}

// ---- masked copies ------------------------------------------------------------

void TVXBitmap::CopyWithMask1(TVXBitmap* Dest, TVXMask* SourceMask, TColor Background) {
  // Dest may not be this image, because Allocate would replace the pixels that are about to be
  // copied.
  if (Dest == nullptr || SourceMask == nullptr || SourceMask->IsEmpty() || Dest == this) return;
  const int32_t x1 = SourceMask->X1(), y1 = SourceMask->Y1();
  // The mask bounds are inclusive, hence the + 1: X1 10 and X2 19 make a Dest 10 pixels wide.
  if (!Dest->Allocate(SourceMask->X2() - x1 + 1, SourceMask->Y2() - y1 + 1, fPixelFormat)) return;
  // vx8p samples are palette indices and would show other colours under a different palette.
  if (fPixelFormat == vx8p) CopyPaletteTo(Dest);
  // The fill must precede the masked copy, which then leaves Background visible around the
  // selected shape.
  Dest->Fill(static_cast<double>(Background));
  SourceMask->CopyVXBitmap(Dest, this, true, false, true);
}

void TVXBitmap::CopyWithMask1(TVXBitmap* Dest, TVXMask* SourceMask) {
  if (Dest == nullptr || SourceMask == nullptr || SourceMask->IsEmpty() || Dest == this) return;
  const int32_t x1 = SourceMask->X1(), y1 = SourceMask->Y1();
  const int32_t width = SourceMask->X2() - x1 + 1, height = SourceMask->Y2() - y1 + 1;
  if (!Dest->Allocate(width, height, fPixelFormat)) return;
  if (fPixelFormat == vx8p) CopyPaletteTo(Dest);
  // The whole bounding rectangle is copied first, so here the surroundings of the selected shape
  // show this image's own pixels instead of a background colour.
  Dest->copyRectFrom(*this, x1, y1, width, height);
  SourceMask->CopyVXBitmap(Dest, this, true, false, true);
}

void TVXBitmap::CopyWithMask2(TVXBitmap* Dest, TVXMask* DestMask) {
  if (Dest == nullptr || DestMask == nullptr || DestMask->IsEmpty() || Dest == this) return;
  // Dest is neither allocated nor resized in this variant; the mask is applied to the bitmap as
  // the caller supplies it.
  DestMask->CopyVXBitmap(Dest, this, false, true, false);
  if (TVXBitmap* alpha = GetAlphaChannelOpt()) {
    TVXBitmap* destAlpha = Dest->GetAlphaChannel();
    if (destAlpha == nullptr) return;
    // The same mask and flags are used as for the colours, so both copies select the same pixels.
    // If this image has no alpha channel, that of Dest is left alone.
    DestMask->CopyVXBitmap(destAlpha, alpha, false, true, false);
    // The copied values are not examined, so the alpha channel is simply declared not full.
    destAlpha->SetFull(false);
  }
}

// ---- alpha merge --------------------------------------------------------------

void TVXBitmap::MergeWithAlpha(TVXBitmap* Bitmap, int32_t DstX, int32_t DstY, int32_t DstWidth, int32_t DstHeight,
                               int32_t Transparency, TResampleFilter ResampleFilter, TVXRenderOperation Operation,
                               bool Resample, int32_t SrcX, int32_t SrcY, double Opacity) {
  // Lays Bitmap over this image in four steps: fix the target size, resample if asked, clip the
  // rectangle to both images, then blend and mix pixel by pixel, updating this image's alpha
  // channel as well.
  if (Bitmap == nullptr || Bitmap->IsEmpty() || IsEmpty()) return;
  // Reading and writing the same rows would break at vxFile, where only one
  // ScanLine row is mapped at a time.
  std::unique_ptr<TVXBitmap> selfCopy;
  if (Bitmap == this) {
    selfCopy = std::make_unique<TVXBitmap>(this);
    Bitmap = selfCopy.get();
  }
  // A size of -1 stands for the full width or height of Bitmap.
  const int64_t width = DstWidth == -1 ? Bitmap->Width() : DstWidth;
  const int64_t height = DstHeight == -1 ? Bitmap->Height() : DstHeight;
  if (width <= 0 || height <= 0) return;

  std::unique_ptr<TVXBitmap> resampled;
  TVXBitmap* source = Bitmap;
  // Without Resample, a differing size does not scale anything; it only limits how much of the
  // source is laid down.
  if (Resample && (width != Bitmap->Width() || height != Bitmap->Height())) {
    resampled = std::make_unique<TVXBitmap>();
    if (!resampled->Allocate(static_cast<int32_t>(width), static_cast<int32_t>(height), Bitmap->PixelFormat()))
      return;
    if (const auto resample = conversionServices().ResampleInto)
      resample(*Bitmap, *resampled, ResampleFilter);
    else
      detail::stretchNearest(*Bitmap, *resampled);
    source = resampled.get();
  }

  const TVXPixelFormat sourceFormat = source->PixelFormat();
  // Sources in other formats are not merged; for them only Changed is called.
  if (sourceFormat == vx24RGB || sourceFormat == vx32RGB) {
    int64_t skipX = 0, skipY = 0, dstX = DstX, dstY = DstY;
    // A negative position is turned into a number of source pixels to skip, and the start moves to
    // the image edge.
    if (dstX < 0) {
      skipX = -dstX;
      dstX = 0;
    }
    if (dstY < 0) {
      skipY = -dstY;
      dstY = 0;
    }
    // Source column of destination column x: x + offsetX; likewise rows. The
    // ranges are clipped to the source as well as to this image.
    const int64_t offsetX = skipX + SrcX - dstX, offsetY = skipY + SrcY - dstY;
    // The second bound matters for a negative SrcX: with DstX 0 and SrcX -3 the offset is -3, and
    // drawing starts at column 3, where source column 0 lies.
    const int64_t xBegin = std::max<int64_t>(dstX, -offsetX);
    // The skipped part is taken off the width too: a width of 50 at DstX -10 ends at column 40,
    // unless one of the images ends sooner.
    const int64_t xEnd = std::min<int64_t>({fWidth, width + dstX - skipX, source->Width() - offsetX});
    const int64_t yBegin = std::max<int64_t>(dstY, -offsetY);
    const int64_t yEnd = std::min<int64_t>({fHeight, height + dstY - skipY, source->Height() - offsetY});

    TVXBitmap* destAlpha = GetAlphaChannel();
    // A vx32RGB source carries its alpha in the fourth byte, so a separate channel is consulted
    // only for vx24RGB. If neither supplies a value, the source pixel counts as opaque.
    TVXBitmap* sourceAlpha = sourceFormat == vx24RGB ? source->AlphaChannelOpt() : nullptr;
    // A vx24RGB destination is edited directly in its row; other formats go through GetPixels and
    // SetPixels.
    const bool inPlace = fPixelFormat == vx24RGB;
    detail::AccessScope readSource(*source, kReadOnly);
    detail::AccessScope readWrite(*this, kReadWrite);
    for (int64_t y = yBegin; y < yEnd; ++y) {
      const auto* sourceRow = static_cast<const uint8_t*>(source->GetScanLine(static_cast<int32_t>(y + offsetY)));
      const auto* sourceAlphaRow =
          sourceAlpha != nullptr ? static_cast<const uint8_t*>(sourceAlpha->GetScanLine(static_cast<int32_t>(y + offsetY)))
                                 : nullptr;
      auto* destAlphaRow =
          destAlpha != nullptr ? static_cast<uint8_t*>(destAlpha->GetScanLine(static_cast<int32_t>(y))) : nullptr;
      auto* destRow = inPlace ? static_cast<TRGB*>(GetScanLine(static_cast<int32_t>(y))) : nullptr;
      if (sourceRow == nullptr || (inPlace && destRow == nullptr)) continue;
      for (int64_t x = xBegin; x < xEnd; ++x) {
        const int64_t sx = x + offsetX;
        TRGB s;
        int32_t sa = 255;
        if (sourceFormat == vx32RGB) {
          const auto& px = reinterpret_cast<const TRGBA*>(sourceRow)[sx];
          s = TRGB{px.b, px.g, px.r};
          sa = px.a;
        } else {
          s = reinterpret_cast<const TRGB*>(sourceRow)[sx];
          if (sourceAlphaRow != nullptr) sa = sourceAlphaRow[sx];
        }
        const auto col = static_cast<int32_t>(x), row = static_cast<int32_t>(y);
        const TRGB d = inPlace ? destRow[x] : GetPixels(col, row);
        const double ad = (destAlphaRow != nullptr ? destAlphaRow[x] : 255) / 255.0;
        // Transparency is an upper limit on the source alpha, not a factor, whereas Opacity does
        // scale it. Alpha 200 with Transparency 128 and Opacity 0.5 gives 128 / 255 * 0.5, about
        // 0.25.
        const double as = std::min(sa, Transparency) / 255.0 * Opacity;
        // k is the share of the destination that still shows through. With as and ad both 0.5, k
        // is 0.25 and aout 0.75, so the blended colour weighs two thirds and the old one a third.
        const double k = (1 - as) * ad;
        const double aout = as + k;
        // Works on a copy because the blend overwrites it, while the untouched d is still needed
        // for the mix.
        TRGB m = d;
        blendPixel(s, m, Operation, row);
        TRGB result = m;
        // aout is 0 when source and destination are both fully transparent; the division is then
        // skipped and the blended colour is stored unmixed.
        if (aout != 0) {
          auto mix = [&](uint8_t mc, uint8_t dc) {
            return static_cast<uint8_t>(clampInt(Round((mc * as + dc * k) / aout), 255));
          };
          result = TRGB{mix(m.b, d.b), mix(m.g, d.g), mix(m.r, d.r)};
        }
        if (inPlace)
          destRow[x] = result;
        else
          SetPixels(col, row, result);
        // Written last, after ad has been read from the same byte. An aout of 0.75 is stored as
        // 191.
        if (destAlphaRow != nullptr) destAlphaRow[x] = static_cast<uint8_t>(clampInt(Round(aout * 255), 255));
      }
    }
    // The loop does not track whether every value stayed at 255, so the channel is marked as not
    // full.
    if (destAlpha != nullptr) destAlpha->SetFull(false);
  }
  Changed();
}

}  // namespace varnexa
