#include "processing/hidden_data.h"

#include <array>

#include "bitmap/bitmap.h"
#include "processing/pixel_area_p.h"

namespace varnexa {

namespace {

constexpr int64_t kHeaderBytes = 8;
// Count -1 writes only the signature and three count bytes: enough to spoil
// any block's signature.
constexpr int64_t kInvalidatingBytes = 7;

bool isCarrier(TVXBitmap* Bitmap) {
  return Bitmap != nullptr && !Bitmap->IsEmpty() && Bitmap->PixelFormat() == vx24RGB;
}

int64_t sampleCount(TVXBitmap& Bitmap) { return int64_t{Bitmap.Width()} * Bitmap.Height() * 3; }

// The colour samples of a vx24RGB bitmap in storage order, one row mapped at
// a time (a file-backed bitmap keeps only one ScanLine row valid), so a
// stream byte may start in one row and end in the next.
class SampleWalker {
public:
  explicit SampleWalker(TVXBitmap& Bitmap)
      : fBitmap(Bitmap), fRowBytes(int64_t{Bitmap.Width()} * 3), fHeight(Bitmap.Height()), fIndex(fRowBytes) {}

  // The next sample; nullptr after the last one, or at a row that cannot
  // be mapped.
  uint8_t* next() {
    if (fIndex == fRowBytes) {
      if (++fY >= fHeight) return nullptr;
      fRow = detail::rowAt(&fBitmap, fY);
      if (fRow == nullptr) {
        fY = fHeight;
        return nullptr;
      }
      fIndex = 0;
    }
    return fRow + fIndex++;
  }

  // Eight sample parities, least significant bit first; false when the
  // samples run out.
  [[nodiscard]] bool readByte(uint8_t& Value) {
    uint32_t v = 0;
    for (int32_t j = 0; j < 8; ++j) {
      const uint8_t* s = next();
      if (s == nullptr) return false;
      v |= uint32_t{*s & 1u} << j;
    }
    Value = static_cast<uint8_t>(v);
    return true;
  }

  // Gives the next eight samples the parities of Value's bits: a sample
  // moves by one level only where its parity is wrong (up, except 255,
  // which goes down to 254).
  [[nodiscard]] bool writeByte(uint8_t Value) {
    for (int32_t j = 0; j < 8; ++j) {
      uint8_t* s = next();
      if (s == nullptr) return false;
      const uint8_t bit = (Value >> j) & 1u;
      if ((*s & 1u) == bit) continue;
      *s = (bit == 0 && *s == 255) ? uint8_t{254} : static_cast<uint8_t>(*s + 1);
    }
    return true;
  }

private:
  TVXBitmap& fBitmap;
  int64_t fRowBytes;
  int32_t fHeight;
  int64_t fIndex;
  int32_t fY = -1;
  uint8_t* fRow = nullptr;
};

}  // namespace

bool VXHiddenDataFits(int32_t Width, int32_t Height, int32_t Count) {
  if (Count < -1 || Width < 0 || Height < 0) return false;
  const int64_t streamBytes = Count == -1 ? kInvalidatingBytes : kHeaderBytes + Count;
  return streamBytes * 8 <= int64_t{Width} * Height * 3;
}

int64_t VXHiddenDataSpace(TVXBitmap* Bitmap) {
  if (!isCarrier(Bitmap)) return 0;
  return sampleCount(*Bitmap) / 8 - kHeaderBytes;
}

bool VXWriteHiddenData(TVXBitmap* Bitmap, const uint8_t* Data, int32_t Count) {
  if (!isCarrier(Bitmap) || !VXHiddenDataFits(Bitmap->Width(), Bitmap->Height(), Count)) return false;
  const int64_t streamBytes = Count == -1 ? kInvalidatingBytes : kHeaderBytes + Count;

  std::array<uint8_t, kHeaderBytes> header{};
  if (Count == -1) {
    header.fill(255);
  } else {
    const auto count = static_cast<uint32_t>(Count);
    for (int32_t i = 0; i < 4; ++i) header[size_t(4 + i)] = static_cast<uint8_t>(count >> (8 * i));
  }
  SampleWalker walker(*Bitmap);
  for (int64_t k = 0; k < streamBytes; ++k) {
    const uint8_t value = k < kHeaderBytes ? header[size_t(k)] : (Data != nullptr ? Data[k - kHeaderBytes] : 0);
    if (!walker.writeByte(value)) break;
  }
  return true;
}

int32_t VXReadHiddenData(TVXBitmap* Bitmap, uint8_t* Data, int32_t MaxLen) {
  const int64_t space = VXHiddenDataSpace(Bitmap);
  if (space < 0 || !isCarrier(Bitmap)) return 0;
  SampleWalker walker(*Bitmap);
  std::array<uint8_t, kHeaderBytes> header{};
  for (uint8_t& b : header)
    if (!walker.readByte(b)) return 0;
  if (header[0] != 0 || header[1] != 0 || header[2] != 0 || header[3] != 0) return 0;
  const auto count = static_cast<int32_t>(uint32_t{header[4]} | (uint32_t{header[5]} << 8) |
                                          (uint32_t{header[6]} << 16) | (uint32_t{header[7]} << 24));
  // The writer never stores more than fits, so a larger count is not a block.
  if (count < 0 || count > space) return 0;
  if (Data != nullptr && MaxLen > 0) {
    const int32_t copy = count < MaxLen ? count : MaxLen;
    for (int32_t i = 0; i < copy; ++i)
      if (!walker.readByte(Data[i])) break;
  }
  return count;
}

}  // namespace varnexa
