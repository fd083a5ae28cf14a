// Writing a bitmap as raw pixel data.

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "codecs/rawpixels/raw_pixels_codec.h"
#include "codecs/rawpixels/raw_pixels_layout_p.h"
#include "io/buffered_streams.h"

namespace varnexa {

using namespace rawpixels;

namespace {

// Row padding goes out as zero bytes, so that the data is complete up to
// the end of the last row and a stream that cannot seek past its end works
// too.
bool writeZeros(TStream* Output, int64_t Count) {
  static constexpr uint8_t kZeros[4096] = {};
  while (Count > 0) {
    const int64_t chunk = std::min<int64_t>(Count, sizeof(kZeros));
    if (Output->Write(kZeros, chunk) != chunk) return false;
    Count -= chunk;
  }
  return true;
}

// The copy of a row works on a buffer, so the bitmap stays as it is.
bool writeRows(TStream* Output, TVXBitmap& Bitmap, const RawLayout& Layout, TIOBMPRAWDataFormat DataFormat,
               TProgressRec& Progress) {
  ProgressSteps progress(Progress, Layout.Height);
  std::vector<uint8_t> buffer(static_cast<size_t>(Layout.DataBytes));
  const int32_t spareBits = Layout.Kind == RawSampleKind::Bit ? (8 - Layout.Width % 8) % 8 : 0;
  for (int32_t y = 0; y < Layout.Height; ++y) {
    if (isAborting(Progress)) return true;
    const auto* row = static_cast<const uint8_t*>(Bitmap.ScanLine(y));
    if (row == nullptr) {
      rawFail(Progress, "row " + std::to_string(y) + " of the image could not be read");
      return false;
    }
    std::memcpy(buffer.data(), row, buffer.size());
    // The bits after the last pixel of a vx1g row are written as zeros.
    if (spareBits > 0) buffer.back() &= static_cast<uint8_t>(0xFF << spareBits);
    if (Layout.ExchangeOuter) exchangeOuterSamples(buffer.data(), Layout.Width, Layout.Samples, Layout.SampleBytes);
    if (!VXBMPRAWWriteSamples(Output, DataFormat, buffer.data(), Layout.Width, Layout.DataBytes, Layout.RowSamples,
                              Layout.Kind) ||
        !writeZeros(Output, Layout.SkipBytes))
      return false;
    progress.reached(y);
  }
  return true;
}

bool writePlanes(TStream* Output, TVXBitmap& Bitmap, const RawLayout& Layout, TIOBMPRAWDataFormat DataFormat,
                 TProgressRec& Progress) {
  ProgressSteps progress(Progress, Layout.Samples);
  std::vector<uint8_t> plane(static_cast<size_t>(Layout.DataBytes));
  const size_t sampleBytes = static_cast<size_t>(Layout.SampleBytes);
  const size_t pixelBytes = sampleBytes * static_cast<size_t>(Layout.Samples);
  progress.reached(0);
  for (int32_t p = 0; p < Layout.Samples; ++p) {
    const size_t channel = static_cast<size_t>(channelOfPlane(Layout, p)) * sampleBytes;
    for (int32_t y = 0; y < Layout.Height; ++y) {
      if (isAborting(Progress)) return true;
      const auto* row = static_cast<const uint8_t*>(Bitmap.ScanLine(y));
      if (row == nullptr) {
        rawFail(Progress, "row " + std::to_string(y) + " of the image could not be read");
        return false;
      }
      for (size_t x = 0; x < static_cast<size_t>(Layout.Width); ++x)
        std::memcpy(plane.data() + x * sampleBytes, row + x * pixelBytes + channel, sampleBytes);
      if (!VXBMPRAWWriteSamples(Output, DataFormat, plane.data(), Layout.Width, Layout.DataBytes, 1, Layout.Kind) ||
          !writeZeros(Output, Layout.SkipBytes))
        return false;
    }
    progress.reached(p + 1);
  }
  return true;
}

}  // namespace

void VXWriteBMPRAWStream(TStream* Stream, TVXBitmap* Bitmap, TIOParams& IOParams, TProgressRec& Progress) {
  if (Stream == nullptr || Bitmap == nullptr) return rawFail(Progress, "there is no stream or bitmap to write");
  const std::optional<RawLayout> layout = describeLayout(*Bitmap, IOParams);
  if (!layout) return rawFail(Progress, "the bitmap and parameters describe no layout");
  const TIOBMPRAWDataFormat dataFormat = IOParams.BMPRAW_DataFormat;
  try {
    TVXBufferedWriteStream output(Stream, kStreamBufferSize);
    const bool written = layout->Planar ? writePlanes(&output, *Bitmap, *layout, dataFormat, Progress)
                                        : writeRows(&output, *Bitmap, *layout, dataFormat, Progress);
    output.Flush();
    if (!written) rawFail(Progress, "the stream took fewer bytes than written");
  } catch (const EStreamError& e) {
    // The output took fewer bytes than it was given.
    rawFail(Progress, e.what());
  }
}

}  // namespace varnexa
