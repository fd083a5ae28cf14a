// The device-independent bitmaps of metafile records, decoded into 32-bit
// images. The pixels must all lie in the record, which bounds what is
// allocated by the data the file really holds.

#include <QtGui/QImage>

#include <algorithm>
#include <vector>

#include "platform/gui/gdi_types.h"
#include "platform/gui/metafile_gdi_p.h"
#include "platform/rtl/row_length.h"

namespace varnexa::detail {

// Returns a null image for whatever it refuses, which callers treat as a record they cannot play.
// Both offsets count from the start of the record, and both ranges are checked before a pointer is
// formed from them. The header and colour table are then read through a second reader that covers
// just the info block, so their offsets count from the header and a read past infoSize shows up in
// ok().
QImage decodeDib(RecordReader& rec, uint64_t infoOffset, uint64_t infoSize, uint64_t bitsOffset, uint64_t bitsSize,
                 uint32_t usage, bool alpha) {
  if (usage != DIB_RGB_COLORS || infoSize < 12 || !rec.has(infoOffset, infoSize) || !rec.has(bitsOffset, bitsSize))
    return {};
  RecordReader info(rec.data() + infoOffset, size_t(infoSize));
  const uint32_t headerSize = info.u32(0);
  int64_t width, height;
  uint32_t bitCount, compression = BI_RGB, used = 0;
  uint32_t entryBytes = 4;
  if (headerSize == 12) {
    width = info.u16(4);
    height = info.i16(6);
    bitCount = info.u16(10);
    // The 12-byte header has 16-bit sizes and is followed by three-byte colours; the longer
    // headers use four bytes per colour.
    entryBytes = 3;
  } else if (headerSize >= 40 && headerSize <= infoSize) {
    width = info.i32(4);
    height = info.i32(8);
    bitCount = info.u16(14);
    compression = info.u32(16);
    used = info.u32(32);
  } else {
    return {};
  }
  if (!info.ok()) return {};
  const bool topDown = height < 0;
  // The height is held in 64 bits, so even the lowest 32-bit value can be negated, and the product
  // below cannot overflow.
  height = std::abs(height);
  if (width <= 0 || height <= 0 || width * height > (int64_t(1) << 28)) return {};
  if (!(bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 16 || bitCount == 24 || bitCount == 32))
    return {};
  if (!(compression == BI_RGB || (compression == BI_BITFIELDS && (bitCount == 16 || bitCount == 32)))) return {};
  const int64_t rowBytes = detail::dibRowLength(width, bitCount);
  // The pixels must all be in the record: that bounds what is allocated.
  if (rowBytes * height > int64_t(bitsSize)) return {};
  // Colour table.
  std::vector<QRgb> table;
  uint64_t tableAt = headerSize;
  uint32_t masks[3] = {0x7C00, 0x03E0, 0x001F};
  if (bitCount == 32) masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF;
  if (compression == BI_BITFIELDS) {
    // The masks follow a 40-byte header and sit inside the larger ones.
    for (int i = 0; i < 3; ++i) masks[i] = info.u32(40 + 4 * i);
    // A zero mask would leave channel with no lowest set bit to find and a division by zero.
    if (!info.ok() || !masks[0] || !masks[1] || !masks[2]) return {};
  }
  if (bitCount <= 8) {
    // A count of zero means a full table. At 4 bits, a count of 3 reads three entries, and 1000 is
    // cut to 16.
    const uint32_t count = used ? std::min<uint32_t>(used, 1u << bitCount) : (1u << bitCount);
    for (uint32_t i = 0; i < count; ++i) {
      const uint64_t at = tableAt + uint64_t(i) * entryBytes;
      table.push_back(qRgb(info.u8(at + 2), info.u8(at + 1), info.u8(at)));
    }
    if (!info.ok()) return {};
    // Filled up with black so that every index the pixels can hold has an entry, even when the
    // file lists fewer colours.
    table.resize(size_t(1) << bitCount, qRgb(0, 0, 0));
  }
  // Moves a masked field down and stretches it to 0..255. With mask 0x03E0 the shift is 5 and the
  // maximum 31, so a field value of 16 gives 16 * 255 / 31 = 131.
  const auto channel = [](uint32_t v, uint32_t mask) -> int {
    const int shift = __builtin_ctz(mask);
    const uint32_t max = mask >> shift;
    return int(((v & mask) >> shift) * 255 / max);
  };
  const bool withAlpha = alpha && bitCount == 32 && compression == BI_RGB;
  QImage img(int(width), int(height), withAlpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
  if (img.isNull()) return {};
  const uint8_t* bits = rec.data() + bitsOffset;
  for (int64_t y = 0; y < height; ++y) {
    // The image is filled from the top row down. In a bottom-up DIB of 10 rows, output row 0 comes
    // from stored row 9.
    const uint8_t* row = bits + (topDown ? y : height - 1 - y) * rowBytes;
    auto* out = reinterpret_cast<QRgb*>(img.scanLine(int(y)));
    for (int64_t x = 0; x < width; ++x) {
      switch (bitCount) {
        // The leftmost pixel is the highest bit: for x = 10 this takes byte 1 and shifts it right
        // by 5.
        case 1: out[x] = table[(row[x / 8] >> (7 - x % 8)) & 1]; break;
        case 4: out[x] = table[(row[x / 2] >> (x % 2 ? 0 : 4)) & 15]; break;
        case 8: out[x] = table[row[x]]; break;
        case 16: {
          const uint32_t v = row[2 * x] | (row[2 * x + 1] << 8);
          out[x] = qRgb(channel(v, masks[0]), channel(v, masks[1]), channel(v, masks[2]));
          break;
        }
        case 24: out[x] = qRgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]); break;
        default: {
          const uint32_t v = uint32_t(row[4 * x]) | (uint32_t(row[4 * x + 1]) << 8) | (uint32_t(row[4 * x + 2]) << 16) |
                             (uint32_t(row[4 * x + 3]) << 24);
          if (withAlpha) {
            // Premultiplied already; a colour above its alpha is cut to it.
            const int a = row[4 * x + 3];
            // A premultiplied colour may not exceed its alpha: a channel of 200 with alpha 128
            // becomes 128. Bytes are stored blue, green, red, alpha.
            out[x] = qRgba(std::min<int>(row[4 * x + 2], a), std::min<int>(row[4 * x + 1], a),
                           std::min<int>(row[4 * x], a), a);
          } else {
            out[x] = qRgb(channel(v, masks[0]), channel(v, masks[1]), channel(v, masks[2]));
          }
          break;
        }
      }
    }
  }
  return img;
}

}  // namespace varnexa::detail
