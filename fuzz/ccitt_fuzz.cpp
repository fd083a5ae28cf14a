// Fax-coded data from outside bytes. The first byte chooses the coding
// (bits 0-1: one-dimensional with EOLs, Modified Huffman, Group 3
// two-dimensional, Group 4) and the fill order (bit 2), the next two the row
// width; the rest is the coded data, decoded row by row until it is used up.

#include <cstdint>
#include <cstring>
#include <vector>

#include "coders/ccitt/ccitt_codec.h"

using namespace varnexa;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const int32_t mode = data[0] & 3;
  const int32_t fillOrder = (data[0] & 4) ? 2 : 1;
  const int32_t width = 1 + ((data[1] | (data[2] << 8)) % 4000);
  const uint8_t* src = data + 3;
  const int32_t len = static_cast<int32_t>(size - 3);
  const int64_t bits = int64_t{len} * 8;
  // Exact-size rows, so that the sanitizer sees any write past them.
  const size_t rowBytes = (static_cast<size_t>(width) + 7) / 8;
  std::vector<uint8_t> row(rowBytes), ref(rowBytes, 0xFF);
  int32_t pos = 0;
  for (int32_t y = 0; y < 4000 && pos < bits; ++y) {
    int32_t next = pos;
    switch (mode) {
      case 0: next = VXCCITTDecodeRow1D(row.data(), src, len, fillOrder, pos, width); break;
      case 1: {
        const int32_t offset = pos / 8;
        next = (offset + VXCCITTDecodeMHRow(row.data(), src + offset, len - offset, fillOrder, width)) * 8;
        break;
      }
      default:
        next = VXCCITTDecode2D(row.data(), src, len, mode == 2, fillOrder, pos, ref.data(), width);
        if (std::memcmp(row.data(), ref.data(), rowBytes) != 0) __builtin_trap();
        break;
    }
    if (next <= pos || next > bits + 64) __builtin_trap();  // no progress, or a position out of reason
    pos = next;
  }
  return 0;
}
