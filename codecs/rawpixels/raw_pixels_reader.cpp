// Reading raw pixel data into a bitmap the caller has sized.

#include <cstring>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "codecs/rawpixels/raw_pixels_codec.h"
#include "codecs/rawpixels/raw_pixels_layout_p.h"
#include "foundation/image_limits.h"
#include "io/buffered_streams.h"

namespace varnexa {

using namespace rawpixels;

namespace {

// Row by row: every pixel format stored interleaved.
void readRows(TStream* Input, TVXBitmap& Bitmap, const RawLayout& Layout, TIOBMPRAWDataFormat DataFormat,
              TProgressRec& Progress) {
  ProgressSteps progress(Progress, Layout.Height);
  for (int32_t y = 0; y < Layout.Height; ++y) {
    if (isAborting(Progress)) return;
    auto* row = static_cast<uint8_t*>(Bitmap.ScanLine(y));
    if (row == nullptr) return rawFail(Progress, "row " + std::to_string(y) + " of the bitmap could not be had");
    if (!VXBMPRAWReadSamples(Input, DataFormat, row, Layout.Width, Layout.DataBytes, Layout.RowSamples, Layout.Kind))
      return rawFail(Progress, "the data ends in row " + std::to_string(y) + " of " + std::to_string(Layout.Height));
    if (Layout.ExchangeOuter) exchangeOuterSamples(row, Layout.Width, Layout.Samples, Layout.SampleBytes);
    // Padding may run past the end of the data after the last row.
    if (Layout.SkipBytes > 0) Input->Seek(Layout.SkipBytes, soCurrent);
    progress.reached(y);
  }
}

// Plane by plane, each plane row by row, each value to its channel.
void readPlanes(TStream* Input, TVXBitmap& Bitmap, const RawLayout& Layout, TIOBMPRAWDataFormat DataFormat,
                TProgressRec& Progress) {
  ProgressSteps progress(Progress, Layout.Samples);
  std::vector<uint8_t> plane(static_cast<size_t>(Layout.DataBytes));
  const size_t sampleBytes = static_cast<size_t>(Layout.SampleBytes);
  const size_t pixelBytes = sampleBytes * static_cast<size_t>(Layout.Samples);
  progress.reached(0);
  for (int32_t p = 0; p < Layout.Samples; ++p) {
    const size_t channel = static_cast<size_t>(channelOfPlane(Layout, p)) * sampleBytes;
    for (int32_t y = 0; y < Layout.Height; ++y) {
      if (isAborting(Progress)) return;
      if (!VXBMPRAWReadSamples(Input, DataFormat, plane.data(), Layout.Width, Layout.DataBytes, 1, Layout.Kind))
        return rawFail(Progress, "the data ends in row " + std::to_string(y) + " of plane " + std::to_string(p));
      auto* row = static_cast<uint8_t*>(Bitmap.ScanLine(y));
      if (row == nullptr) return rawFail(Progress, "row " + std::to_string(y) + " of the bitmap could not be had");
      for (size_t x = 0; x < static_cast<size_t>(Layout.Width); ++x)
        std::memcpy(row + x * pixelBytes + channel, plane.data() + x * sampleBytes, sampleBytes);
      if (Layout.SkipBytes > 0) Input->Seek(Layout.SkipBytes, soCurrent);
    }
    progress.reached(p + 1);
  }
}

}  // namespace

void VXReadBMPRAWStream(TStream* Stream, TVXBitmap* Bitmap, TIOParams& IOParams, TProgressRec& Progress) {
  if (Stream == nullptr || Bitmap == nullptr) return rawFail(Progress, "there is no stream or bitmap to read with");
  const std::optional<RawLayout> layout = describeLayout(*Bitmap, IOParams);
  const int64_t headerSize = IOParams.BMPRAW_HeaderSize;
  if (!layout) return rawFail(Progress, "the bitmap and parameters describe no layout");
  if (headerSize < 0) return rawFail(Progress, "the header size " + std::to_string(headerSize) + " is negative");
  const TIOBMPRAWDataFormat dataFormat = IOParams.BMPRAW_DataFormat;
  if (layout->Kind == RawSampleKind::Float && dataFormat == dfTextHex) throw EVXException("Format unsupported");

  // Data the stream cannot hold is refused before anything is read: the
  // header, and at least one character per text value or every binary data
  // byte. (The caller sized the bitmap; nothing here allocates for it.)
  const int64_t needed = minimumDataBytes(*layout, dataFormat);
  const int64_t available = streamBytesLeft(*Stream);
  if (needed < 0) return rawFail(Progress, "the layout's data exceeds 64-bit sizes");
  if (available >= 0 && (headerSize > available || needed > available - headerSize))
    return rawFail(Progress, std::to_string(available) + " bytes cannot hold a header of " +
                                 std::to_string(headerSize) + " and " + std::to_string(needed) + " bytes of pixels");

  TVXBufferedReadStream input(Stream, kStreamBufferSize, false);
  if (headerSize > 0) input.Seek(headerSize, soCurrent);
  if (layout->Planar)
    readPlanes(&input, *Bitmap, *layout, dataFormat, Progress);
  else
    readRows(&input, *Bitmap, *layout, dataFormat, Progress);
}

}  // namespace varnexa
