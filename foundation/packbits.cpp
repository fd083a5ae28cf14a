/*
 * Converts between plain bytes and PackBits data, with no state kept between calls. The decoder
 * checks both buffers' bounds before each copy or fill, and the encoder alternates repeat and
 * literal runs until its input is used up.
 */
#include "foundation/packbits.h"

#include <cstring>

namespace varnexa::detail {

bool packBitsDecode(const uint8_t* Src, int64_t SrcLen, uint8_t* Dest, int64_t Count, int64_t* Consumed) {
  int64_t in = 0, out = 0;
  while (out < Count) {
    if (in >= SrcLen) return false;
    const auto n = static_cast<int8_t>(Src[in++]);
    if (n >= 0) {
      const int64_t len = int64_t{n} + 1;
      if (in + len > SrcLen || out + len > Count) return false;
      std::memcpy(Dest + out, Src + in, static_cast<size_t>(len));
      in += len;
      out += len;
    } else if (n != -128) {
      // A control byte of -3 gives 1 + 3 = 4 copies of the next byte.
      const int64_t len = 1 - int64_t{n};
      if (in >= SrcLen || out + len > Count) return false;
      std::memset(Dest + out, Src[in++], static_cast<size_t>(len));
      out += len;
    }
  }
  if (Consumed != nullptr) *Consumed = in;
  return true;
}

void packBitsEncode(const uint8_t* Src, int64_t Count, std::vector<uint8_t>& Out) {
  int64_t i = 0;
  while (i < Count) {
    int64_t run = 1;
    while (i + run < Count && run < 128 && Src[i + run] == Src[i]) ++run;
    if (run >= 2) {
      Out.push_back(static_cast<uint8_t>(1 - run));
      Out.push_back(Src[i]);
      i += run;
      continue;
    }
    int64_t lit = 1;
    // A lone pair stays inside the literal: 1 2 2 3 becomes one run of five coded bytes, where
    // splitting at the pair would take six.
    while (i + lit < Count && lit < 128 &&
           !(i + lit + 2 < Count && Src[i + lit] == Src[i + lit + 1] && Src[i + lit] == Src[i + lit + 2]))
      ++lit;
    Out.push_back(static_cast<uint8_t>(lit - 1));
    Out.insert(Out.end(), Src + i, Src + i + lit);
    i += lit;
  }
}

}  // namespace varnexa::detail
