#pragma once
// Damaging a stored stream at known places: one little-endian Int32 field
// overwritten by a value the reader must refuse.

#include <cstddef>
#include <cstdint>
#include <string>

namespace varnexa::testing {

struct Int32Patch {
  const char* name;
  size_t offset;
  int32_t value;
};

inline int32_t readInt32(const std::string& Bytes, size_t At) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | uint8_t(Bytes.at(At + size_t(i)));
  return int32_t(v);
}

// Bytes with P's value written over the field at P's offset.
inline std::string patched(std::string Bytes, const Int32Patch& P) {
  for (int i = 0; i < 4; ++i) Bytes.at(P.offset + size_t(i)) = char((uint32_t(P.value) >> (8 * i)) & 0xFF);
  return Bytes;
}

}  // namespace varnexa::testing
