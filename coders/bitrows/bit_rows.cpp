#include "coders/bitrows/bit_rows.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include <cstring>
#include <utility>

namespace varnexa {

void VXCopyBitsBitwise(void* Dest, const void* Source, int32_t DestBitPos, int32_t SrcBitPos, int32_t Count,
                       int32_t /*Unused*/) {
  for (int32_t i = 0; i < Count; ++i) VXSetBit(Dest, DestBitPos + i, VXGetBit(Source, SrcBitPos + i) != 0);
}

namespace {

void copySwapRBScalar(uint8_t* d, const uint8_t* s, int32_t Count) {
  for (int32_t i = 0; i < Count; ++i, d += 3, s += 3) {
    const uint8_t b = s[0], g = s[1], r = s[2];
    d[0] = r;
    d[1] = g;
    d[2] = b;
  }
}

#if defined(__x86_64__) || defined(__i386__)
// Five pixels (15 bytes) a step through one byte shuffle; the 16th byte
// loaded is left in place by the next step's store, and the last pixels are
// done one by one so that nothing past either buffer is touched. Dest may be
// Source (the swap in place).
__attribute__((target("ssse3"))) void copySwapRBShuffled(uint8_t* d, const uint8_t* s, int32_t Count) {
  const __m128i order = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, 15);
  int32_t i = 0;
  // Each step reads and writes 16 bytes: it stops while 16 remain.
  for (; i + 6 <= Count; i += 5, d += 15, s += 15) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    const __m128i w = _mm_shuffle_epi8(v, order);
    // Byte 15 belongs to the next pixel: written back as it was read, and
    // rewritten by the next step.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), w);
  }
  copySwapRBScalar(d, s, Count - i);
}

bool hasShuffle() {
  static const bool has = __builtin_cpu_supports("ssse3");
  return has;
}
#endif

}  // namespace

void VXCopySwapRB(void* Dest, const void* Source, int32_t Count) {
  if (Count <= 0) return;
  auto* d = static_cast<uint8_t*>(Dest);
  const auto* s = static_cast<const uint8_t*>(Source);
#if defined(__x86_64__) || defined(__i386__)
  if (hasShuffle()) return copySwapRBShuffled(d, s, Count);
#endif
  copySwapRBScalar(d, s, Count);
}

void VXSwapRB24(void* Buffer, int32_t Count) { VXCopySwapRB(Buffer, Buffer, Count); }

void VXSwapRBRow(void* Buffer, int32_t /*Unused*/, int32_t Count) { VXSwapRB24(Buffer, Count); }

void VXSwapRB48(void* Buffer, int32_t Count) {
  auto* p = static_cast<uint8_t*>(Buffer);
  for (int32_t i = 0; i < Count; ++i, p += 6) {
    uint16_t first, third;
    std::memcpy(&first, p, 2);
    std::memcpy(&third, p + 4, 2);
    std::memcpy(p, &third, 2);
    std::memcpy(p + 4, &first, 2);
  }
}

}  // namespace varnexa
