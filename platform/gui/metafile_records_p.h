#pragma once
// Private to platform/gui: bounds-checked reading of metafile record fields.
// A read outside the record gives 0 and marks the reader bad, so a player
// reads a record's fields and then checks ok() once before using any of them.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace varnexa::detail {

class RecordReader {
public:
  RecordReader(const uint8_t* data, size_t size) noexcept : fData(data), fSize(size) {}

  bool ok() const noexcept { return fOk; }
  size_t size() const noexcept { return fSize; }
  const uint8_t* data() const noexcept { return fData; }
  // Whether count bytes from offset lie inside the record (64-bit sums).
  bool has(uint64_t offset, uint64_t count) const noexcept {
    return offset <= fSize && count <= fSize - offset;
  }
  // A pointer to count bytes at offset, or nullptr (and bad).
  const uint8_t* bytes(uint64_t offset, uint64_t count) noexcept {
    if (!has(offset, count)) {
      fOk = false;
      return nullptr;
    }
    return fData + offset;
  }
  uint8_t u8(uint64_t offset) noexcept {
    const uint8_t* p = bytes(offset, 1);
    return p ? p[0] : 0;
  }
  uint16_t u16(uint64_t offset) noexcept {
    const uint8_t* p = bytes(offset, 2);
    return p ? uint16_t(p[0] | (p[1] << 8)) : 0;
  }
  int16_t i16(uint64_t offset) noexcept { return int16_t(u16(offset)); }
  uint32_t u32(uint64_t offset) noexcept {
    const uint8_t* p = bytes(offset, 4);
    return p ? uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24) : 0;
  }
  int32_t i32(uint64_t offset) noexcept { return int32_t(u32(offset)); }
  // A float; a value that is not finite marks the reader bad.
  float f32(uint64_t offset) noexcept {
    const uint32_t bits = u32(offset);
    float f;
    std::memcpy(&f, &bits, 4);
    if (!std::isfinite(f)) {
      fOk = false;
      return 0;
    }
    return f;
  }
  void fail() noexcept { fOk = false; }

private:
  const uint8_t* fData;
  size_t fSize;
  bool fOk = true;
};

}  // namespace varnexa::detail
