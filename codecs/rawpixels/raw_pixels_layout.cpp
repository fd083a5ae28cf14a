// The stored layout of raw pixel data and the helpers its reader and writer
// share.

#include "codecs/rawpixels/raw_pixels_layout_p.h"

#include <algorithm>
#include <utility>

#include "bitmap/bitmap.h"
#include "foundation/failure.h"
#include "foundation/pixel_formats.h"

namespace varnexa::rawpixels {

namespace {

struct FormatFacts {
  int32_t Bits;
  int32_t Samples;
  RawSampleKind Kind;
  int32_t SampleBytes;
};

std::optional<FormatFacts> factsOf(TVXPixelFormat PixelFormat) {
  switch (PixelFormat) {
    case vx1g: return FormatFacts{1, 1, RawSampleKind::Bit, 0};
    case vx8p:
    case vx8g: return FormatFacts{8, 1, RawSampleKind::Byte, 1};
    case vx16g: return FormatFacts{16, 1, RawSampleKind::Word, 2};
    case vx24RGB: return FormatFacts{24, 3, RawSampleKind::Byte, 1};
    case vx32f: return FormatFacts{32, 1, RawSampleKind::Float, 4};
    case vxCMYK: return FormatFacts{32, 4, RawSampleKind::Byte, 1};
    case vx48RGB: return FormatFacts{48, 3, RawSampleKind::Word, 2};
    default: return std::nullopt;
  }
}

// a * b + c, or -1 when it leaves 64 bits (all arguments non-negative).
int64_t mulAdd(int64_t a, int64_t b, int64_t c) {
  int64_t product = 0;
  int64_t sum = 0;
  if (__builtin_mul_overflow(a, b, &product) || __builtin_add_overflow(product, c, &sum)) return -1;
  return sum;
}

}  // namespace

std::optional<RawLayout> describeLayout(TVXBitmap& Bitmap, const TIOParams& IOParams) {
  const TIOBMPRAWDataFormat dataFormat = IOParams.BMPRAW_DataFormat;
  if (dataFormat != dfBinary && dataFormat != dfTextDecimal && dataFormat != dfTextHex) return std::nullopt;
  if (Bitmap.IsEmpty() || Bitmap.Width() <= 0 || Bitmap.Height() <= 0) return std::nullopt;
  const TVXPixelFormat format = Bitmap.PixelFormat();
  const std::optional<FormatFacts> facts = factsOf(format);
  if (!facts) return std::nullopt;

  RawLayout layout;
  layout.Width = Bitmap.Width();
  layout.Height = Bitmap.Height();
  layout.Kind = facts->Kind;
  layout.SampleBytes = facts->SampleBytes;
  layout.Samples = facts->Samples;
  layout.Planar = IOParams.BMPRAW_Planes == plPlanar && (format == vx24RGB || format == vxCMYK || format == vx48RGB);
  // vx24RGB rows keep blue first, vx48RGB rows red first.
  if (format == vx24RGB) layout.ExchangeOuter = IOParams.BMPRAW_ChannelOrder == coRGB;
  if (format == vx48RGB) layout.ExchangeOuter = IOParams.BMPRAW_ChannelOrder == coBGR;

  // VXCalcRowLen refuses alignments that are not positive multiples of 8.
  const int32_t align = IOParams.BMPRAW_RowAlign;
  if (layout.Planar) {
    layout.RowSamples = 1;
    layout.StoredRowLen = VXCalcRowLen(layout.Width, 8 * facts->SampleBytes, align);
    layout.DataBytes = int64_t{layout.Width} * facts->SampleBytes;
    layout.RowCount = int64_t{layout.Height} * facts->Samples;
  } else {
    layout.RowSamples = facts->Samples;
    layout.StoredRowLen = VXCalcRowLen(layout.Width, facts->Bits, align);
    layout.DataBytes = VXCalcRowLen(layout.Width, facts->Bits, 8);
    layout.RowCount = layout.Height;
  }
  if (layout.StoredRowLen < layout.DataBytes || layout.DataBytes <= 0) return std::nullopt;

  if (dataFormat == dfBinary) {
    layout.SkipBytes = layout.StoredRowLen - layout.DataBytes;
  } else if (!layout.Planar) {
    // Text rows pass over what a binary row would have beyond a bitmap row.
    // The bitmap row is taken at its usual 32-bit alignment, whatever this
    // bitmap's own alignment, so that the text does not depend on it.
    layout.SkipBytes = std::max<int64_t>(0, layout.StoredRowLen - VXCalcRowLen(layout.Width, facts->Bits, 32));
  }
  if (mulAdd(layout.RowCount, layout.StoredRowLen, 0) < 0) return std::nullopt;
  return layout;
}

int64_t minimumDataBytes(const RawLayout& Layout, TIOBMPRAWDataFormat DataFormat) {
  if (DataFormat == dfBinary) return mulAdd(Layout.RowCount - 1, Layout.DataBytes + Layout.SkipBytes, Layout.DataBytes);
  // Every value but the last takes at least one character and the byte that
  // ends it.
  const int64_t values = mulAdd(Layout.RowCount, int64_t{Layout.Width} * Layout.RowSamples, 0);
  if (values < 0) return -1;
  const int64_t skipped = mulAdd(Layout.RowCount - 1, Layout.SkipBytes, 0);
  if (skipped < 0) return -1;
  return mulAdd(values, 2, skipped - 1);
}

void exchangeOuterSamples(uint8_t* Row, int32_t Count, int32_t Samples, int32_t SampleBytes) {
  const int64_t step = int64_t{Samples} * SampleBytes;
  for (int64_t i = 0; i < Count; ++i) {
    uint8_t* pixel = Row + i * step;
    std::swap_ranges(pixel, pixel + SampleBytes, pixel + 2 * SampleBytes);
  }
}

int32_t channelOfPlane(const RawLayout& Layout, int32_t Plane) {
  return Layout.ExchangeOuter && Layout.Samples == 3 ? 2 - Plane : Plane;
}

void rawFail(TProgressRec& Progress, const std::string& Reason) { abortWith(Progress, "Raw pixels: " + Reason); }

}  // namespace varnexa::rawpixels
