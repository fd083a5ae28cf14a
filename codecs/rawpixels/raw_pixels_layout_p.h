#pragma once
// What the raw pixel reader and writer share: the stored layout that the
// parameters and the bitmap describe, the red/blue exchange and the failure
// text.

#include <cstdint>
#include <optional>
#include <string>

#include "codecs/rawpixels/raw_pixels_codec.h"
#include "foundation/definitions.h"
#include "foundation/progress_steps.h"

namespace varnexa::rawpixels {

// Buffer size of the buffered streams the codec reads and writes through.
inline constexpr int32_t kStreamBufferSize = 8192;

// One stored row of an interleaved image, or one plane row of a planar one.
struct RawLayout {
  int32_t Width = 0;
  int32_t Height = 0;
  RawSampleKind Kind = RawSampleKind::Byte;
  int32_t SampleBytes = 1;  // bytes of one sample in a memory row (0 for bits)
  int32_t Samples = 1;      // samples of one pixel in the bitmap
  bool Planar = false;      // one plane row per channel instead of whole rows
  // Samples of one pixel in a stored (plane) row: Samples, or 1 for planes.
  int32_t RowSamples = 1;
  // The bitmap row holds red first but the data blue first, or the other way
  // round: the first and third sample of every pixel change places.
  bool ExchangeOuter = false;
  int64_t StoredRowLen = 0;  // padded length of a binary (plane) row
  int64_t DataBytes = 0;     // bytes of pixels in a binary (plane) row
  // Bytes passed over after a (plane) row in the chosen data format: the
  // binary padding, or for text rows what a stored row has beyond a bitmap
  // row of 32-bit alignment.
  int64_t SkipBytes = 0;
  int64_t RowCount = 0;  // (plane) rows in the data
};

// The layout of Bitmap under the BMPRAW_ parameters; nullopt for an unknown
// data format, an empty bitmap, a pixel format without a raw layout, a row alignment that is not a
// positive multiple of 8 or data larger than 64-bit positions can address.
std::optional<RawLayout> describeLayout(TVXBitmap& Bitmap, const TIOParams& IOParams);

// The least number of bytes the data of Layout can occupy after the header:
// the padding after the last (plane) row is not needed. -1 when it exceeds
// 64 bits.
int64_t minimumDataBytes(const RawLayout& Layout, TIOBMPRAWDataFormat DataFormat);

// Exchanges the first and third sample of Count pixels of Samples samples
// of SampleBytes bytes each.
void exchangeOuterSamples(uint8_t* Row, int32_t Count, int32_t Samples, int32_t SampleBytes);

// The channel of the bitmap that plane Plane of the data goes to or comes
// from.
int32_t channelOfPlane(const RawLayout& Layout, int32_t Plane);

// Fails the read or write with "Raw pixels: " and Reason
// (foundation/failure.h).
void rawFail(TProgressRec& Progress, const std::string& Reason);

}  // namespace varnexa::rawpixels
