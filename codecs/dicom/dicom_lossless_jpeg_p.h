#pragma once
// The pack's decoder of lossless JPEG (SOF3) frames.

#include <cstdint>
#include <string>
#include <vector>

namespace varnexa::detail::dicom {

struct LosslessImage {
  int32_t width = 0;
  int32_t height = 0;
  int32_t precision = 0;
  int32_t components = 0;
  // Interleaved samples, rows from the top.
  std::vector<uint16_t> samples;
};

// Decodes one frame; false with the reason in Error for data it cannot use.
// The frame must be at least 32 bytes.
[[nodiscard]] bool decodeLosslessJPEG(const std::vector<uint8_t>& Data, LosslessImage& Image, std::string& Error);

}  // namespace varnexa::detail::dicom
