// The most frequent colour of the attached image and its share.

#include <algorithm>
#include <unordered_map>

#include "bitmap/bitmap.h"
#include "procfront/proc_component.h"

namespace varnexa {

// Counts stored pixel values in a hash table and returns the winner's share in percent, or -1 with
// Color untouched when there is no image or a row cannot be read.
double TVarnexaProc::GetDominantColor(TRGB& Color) {
  TVXBitmap* image = fWorkingBitmap;
  if (image == nullptr || image->IsEmpty() || image->Width() <= 0 || image->Height() <= 0) return -1;
  const int32_t width = image->Width();
  const int32_t height = image->Height();
  const int32_t bits = image->BitCount();
  const int32_t bytesPerPixel = bits / 8;
  // Pixels are keyed as stored: one colour is one stored value.
  struct Tally {
    int64_t count = 0;
    int32_t x = 0;
    int32_t y = 0;
  };
  std::unordered_map<uint64_t, Tally> tallies;
  // Points into the table. This stays valid while the table grows, because unordered_map does not
  // move its elements on a rehash.
  const Tally* best = nullptr;
  for (int32_t y = 0; y < height; ++y) {
    const auto* row = static_cast<const uint8_t*>(image->ScanLine(y));
    if (row == nullptr) return -1;
    for (int32_t x = 0; x < width; ++x) {
      uint64_t key = 0;
      if (bits < 8) {
        // The leftmost pixel is the highest bit: x = 10 reads byte 1, shifted right by 5.
        key = (row[x >> 3] >> (7 - (x & 7))) & 1;
      } else {
        const uint8_t* pixel = row + int64_t{x} * bytesPerPixel;
        for (int32_t b = 0; b < bytesPerPixel && b < 8; ++b) key |= uint64_t{pixel[b]} << (8 * b);
      }
      auto [it, fresh] = tallies.try_emplace(key, Tally{0, x, y});
      ++it->second.count;
      // Strictly greater, so on a tie the colour that reached the count first stays.
      if (best == nullptr || it->second.count > best->count) best = &it->second;
    }
  }
  Color = image->GetPixels(best->x, best->y);
  return static_cast<double>(best->count) * 100.0 / (static_cast<double>(width) * height);
}

}  // namespace varnexa
