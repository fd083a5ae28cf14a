#pragma once
// The encoders' open-addressing string table, shared by both LZW variants.
// Private to codecs/lzw.

#include <array>
#include <cstdint>

namespace varnexa::lzw {

inline constexpr int32_t kMaxBits = 12;
inline constexpr int32_t kTableSize = 1 << kMaxBits;  // 4096 codes
inline constexpr int32_t kHashSize = 5003;             // a prime above 4096 * 1.2
inline constexpr int32_t kHashShift = 4;               // 8 minus the doublings of 5003 to 65536

// Maps (prefix code, next byte) to the code assigned to that string.
struct HashTable {
  std::array<int32_t, kHashSize> Keys{};
  std::array<uint16_t, kHashSize> Codes{};

  HashTable() { Clear(); }
  void Clear() { Keys.fill(-1); }

  // The slot of (Prefix, Ch): the slot holding it when Found, else the free
  // slot to insert it into.
  int32_t Find(int32_t Prefix, uint8_t Ch, bool& Found) const {
    const int32_t key = (static_cast<int32_t>(Ch) << kMaxBits) + Prefix;
    int32_t i = (static_cast<int32_t>(Ch) << kHashShift) ^ Prefix;
    if (i >= kHashSize) i %= kHashSize;
    const int32_t disp = i == 0 ? 1 : kHashSize - i;
    while (Keys[i] >= 0) {
      if (Keys[i] == key) {
        Found = true;
        return i;
      }
      i -= disp;
      if (i < 0) i += kHashSize;
    }
    Found = false;
    return i;
  }
  void Insert(int32_t Slot, int32_t Prefix, uint8_t Ch, int32_t Code) {
    Keys[Slot] = (static_cast<int32_t>(Ch) << kMaxBits) + Prefix;
    Codes[Slot] = static_cast<uint16_t>(Code);
  }
};

}  // namespace varnexa::lzw
