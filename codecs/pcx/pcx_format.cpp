// The PCX header layout, the run-length line coder and row progress.

#include <algorithm>
#include <cstring>

#include "codecs/pcx/pcx_format_p.h"

namespace varnexa::pcx {

namespace {

// Converts the fixed 128-byte PCX header to a Header and back, and packs or unpacks the run-length
// coded pixel lines. The two header functions mirror each other over the same byte offsets, and
// the word helpers fix the little-endian order whatever the host. LineDecoder keeps its position
// and any unfinished run between calls, so lines must be asked for in file order. encodeLine keeps
// no state, and its runs end with the line.
uint16_t getWord(std::span<const uint8_t, kHeaderSize> Bytes, size_t Offset) noexcept {
  return static_cast<uint16_t>(Bytes[Offset] | (Bytes[Offset + 1] << 8));
}

void putWord(std::array<uint8_t, kHeaderSize>& Bytes, size_t Offset, uint16_t Value) noexcept {
  Bytes[Offset] = static_cast<uint8_t>(Value & 0xFF);
  Bytes[Offset + 1] = static_cast<uint8_t>(Value >> 8);
}

}  // namespace

Header parseHeader(std::span<const uint8_t, kHeaderSize> Bytes) noexcept {
  Header h;
  h.Manufacturer = Bytes[0];
  h.Version = Bytes[1];
  h.Encoding = Bytes[2];
  h.BitsPerPixel = Bytes[3];
  h.XMin = getWord(Bytes, 4);
  h.YMin = getWord(Bytes, 6);
  h.XMax = getWord(Bytes, 8);
  h.YMax = getWord(Bytes, 10);
  h.HRes = getWord(Bytes, 12);
  h.VRes = getWord(Bytes, 14);
  for (size_t i = 0; i < h.Palette.size(); ++i) {
    h.Palette[i].r = Bytes[16 + i * 3];
    h.Palette[i].g = Bytes[17 + i * 3];
    h.Palette[i].b = Bytes[18 + i * 3];
  }
  // The palette ends at byte 63 (18 + 15 * 3), and byte 64 is passed over.
  h.Planes = Bytes[65];
  h.BytesPerLine = getWord(Bytes, 66);
  h.PaletteInfo = getWord(Bytes, 68);
  return h;
}

std::array<uint8_t, kHeaderSize> serializeHeader(const Header& H) noexcept {
  // Zero-filled, so byte 64 and bytes 70 to 127, which nothing below sets, go out as 0.
  std::array<uint8_t, kHeaderSize> bytes{};
  bytes[0] = H.Manufacturer;
  bytes[1] = H.Version;
  bytes[2] = H.Encoding;
  bytes[3] = H.BitsPerPixel;
  putWord(bytes, 4, H.XMin);
  putWord(bytes, 6, H.YMin);
  putWord(bytes, 8, H.XMax);
  putWord(bytes, 10, H.YMax);
  putWord(bytes, 12, H.HRes);
  putWord(bytes, 14, H.VRes);
  for (size_t i = 0; i < H.Palette.size(); ++i) {
    bytes[16 + i * 3] = H.Palette[i].r;
    bytes[17 + i * 3] = H.Palette[i].g;
    bytes[18 + i * 3] = H.Palette[i].b;
  }
  bytes[65] = H.Planes;
  putWord(bytes, 66, H.BytesPerLine);
  putWord(bytes, 68, H.PaletteInfo);
  return bytes;
}

bool LineDecoder::decode(std::span<uint8_t> Line) noexcept {
  const size_t n = Line.size();
  if (n == 0) return true;
  if (!fRle) {
    // fPos never passes the end of fData, so this subtraction cannot wrap.
    const size_t take = std::min(n, fData.size() - fPos);
    if (take > 0) std::memcpy(Line.data(), fData.data() + fPos, take);
    fPos += take;
    return take == n;
  }
  size_t i = 0;
  // A carried run may outlast this line too; then the loop below is skipped and the rest waits for
  // the next call.
  if (fCarryCount > 0) {
    const size_t take = std::min<size_t>(fCarryCount, n);
    std::memset(Line.data(), fCarryValue, take);
    fCarryCount -= static_cast<uint32_t>(take);
    i = take;
  }
  while (i < n) {
    if (fPos >= fData.size()) return false;
    const uint8_t code = fData[fPos++];
    if ((code & kRunFlag) != kRunFlag) {
      Line[i++] = code;
      continue;
    }
    if (fPos >= fData.size()) return false;
    const uint8_t value = fData[fPos++];
    const uint32_t count = code & kMaxRun;
    const size_t take = std::min<size_t>(count, n - i);
    std::memset(Line.data() + i, value, take);
    i += take;
    // With 10 places left, a run of 63 writes 10 values and carries 53. A count of 0 writes
    // nothing and the loop reads on.
    fCarryCount = count - static_cast<uint32_t>(take);
    fCarryValue = value;
  }
  return true;
}

void encodeLine(std::span<const uint8_t> Values, std::vector<uint8_t>& Out) {
  const size_t n = Values.size();
  size_t i = 0;
  while (i < n) {
    const uint8_t value = Values[i];
    size_t run = 1;
    while (i + run < n && run < kMaxRun && Values[i + run] == value) ++run;
    // The values 7, 7, 7, 0xC5 become C3 07 C1 C5; a bare 0xC5 would be read back as a count.
    if (run > 1 || value >= kRunFlag) {
      Out.push_back(static_cast<uint8_t>(kRunFlag | run));
      Out.push_back(value);
    } else {
      Out.push_back(value);
    }
    i += run;
  }
  if (n % 2 != 0) Out.push_back(0);
}

}  // namespace varnexa::pcx
