#pragma once
// The 12-bit JPEG decoder (the extended process of medical images). The
// decoding is DCMTK's 12-bit build of the IJG library, which Debian ships
// with DCMTK; the frame header is read here first, so the size gate runs
// before the library allocates anything.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "codecs/jpeg/jpeg_engine.h"
#include "foundation/definitions.h"

namespace varnexa::jpeg {

// The frame header of the JPEG at Data: its layout and sample precision.
// False when no start-of-frame marker comes before the data ends.
bool readFrameHeader(const uint8_t* Data, size_t Size, detail::JpegFrameLayout& Layout, int32_t& Precision);

struct Jpeg12Image {
  int32_t width = 0;
  int32_t height = 0;
  int32_t components = 0;
  int32_t precision = 0;
  // Interleaved 16-bit samples in the machine's order, rows from the top,
  // values as coded (0 to 2^precision - 1).
  std::vector<uint8_t> samples;
};

// Decodes a JPEG of 9 to 12 bits per sample. ToRGB converts three-component
// YCbCr frames to RGB; without it the samples come as coded (the DICOM
// photometric interpretation then says what they are). False, after
// abortWith (Progress, "JPEG 12-bit: ..."), for data the size gate or the
// decoder refuses.
bool decodeJpeg12(const uint8_t* Data, size_t Size, bool ToRGB, TProgressRec& Progress, Jpeg12Image& Out);

}  // namespace varnexa::jpeg
