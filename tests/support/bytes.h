#pragma once
// Byte buffers as the tests build and inspect them: files laid out by hand
// field by field, and fields read back from what a writer produced.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace varnexa::testing {

using Bytes = std::vector<uint8_t>;

// The bytes of Text as they stand (embedded NULs included when the view
// holds them).
inline Bytes bytesOf(std::string_view Text) { return Bytes(Text.begin(), Text.end()); }

// Appending little-endian fields.
inline void appendLE16(Bytes& B, uint32_t V) {
  B.push_back(static_cast<uint8_t>(V));
  B.push_back(static_cast<uint8_t>(V >> 8));
}
inline void appendLE32(Bytes& B, uint32_t V) {
  for (int i = 0; i < 4; ++i) B.push_back(static_cast<uint8_t>(V >> (8 * i)));
}
// Appending a big-endian field.
inline void appendBE32(Bytes& B, uint32_t V) {
  for (int s = 24; s >= 0; s -= 8) B.push_back(static_cast<uint8_t>(V >> s));
}

// Overwriting fields in place; the bytes must be there.
inline void putLE16(Bytes& B, size_t At, uint32_t V) {
  B.at(At) = static_cast<uint8_t>(V);
  B.at(At + 1) = static_cast<uint8_t>(V >> 8);
}
inline void putLE32(Bytes& B, size_t At, uint32_t V) {
  for (size_t i = 0; i < 4; ++i) B.at(At + i) = static_cast<uint8_t>(V >> (8 * i));
}
inline void putBE32(Bytes& B, size_t At, uint32_t V) {
  for (size_t i = 0; i < 4; ++i) B.at(At + i) = static_cast<uint8_t>(V >> (24 - 8 * i));
}

// Reading fields; 0 where the field does not lie wholly inside the bytes.
inline uint16_t readLE16(const Bytes& B, size_t At) {
  return At + 2 <= B.size() ? static_cast<uint16_t>(B[At] | (B[At + 1] << 8)) : uint16_t{0};
}
inline uint32_t readLE32(const Bytes& B, size_t At) {
  return At + 4 <= B.size() ? readLE16(B, At) | (uint32_t{readLE16(B, At + 2)} << 16) : 0;
}

}  // namespace varnexa::testing
