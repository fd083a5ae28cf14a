// Packed DIBs written from and read into TVXBitmap, the 1-bit run copy and
// the clipboard transfer built on them.

#include "bitmap/packed_dib.h"

#include "foundation/image_limits.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <string>

#include "bitmap/bitmap.h"
#include "bitmap/bitmap_io_hooks.h"
#include "bitmap/bitmap_p.h"
#include "bitmap/mask.h"
#include "bitmap/raw_record.h"
#include "bitmap/video_frames.h"
#include "foundation/clipboard_routines.h"
#include "foundation/pack_startup.h"
#include "foundation/pixel_formats.h"
#include "platform/gui/clipboard.h"
#include "platform/gui/gdi_types.h"
#include "platform/rtl/rtl_math.h"
#include "platform/rtl/streams.h"

namespace varnexa {

// Turns a TVXBitmap into a packed DIB, one block of header, colour table and padded rows, and
// back, and offers such a block on the clipboard. Writing takes pixels directly where the DIB has
// a matching layout and otherwise goes through a 24-bit copy. Reading first tries video frames,
// then checks the whole header into a DibLayout, from which the bitmap is allocated and the rows
// are converted. The clipboard transfer builds its data before it opens the clipboard, so a failed
// conversion leaves the old contents there.
void VXCopyBitRun(void* Dest, const void* Source, int32_t DestBitOffset, int32_t SourceBitOffset, int32_t Count,
                  int32_t SourceBytes) {
  if (!Dest || !Source || Count <= 0 || DestBitOffset < 0 || SourceBitOffset < 0 || SourceBytes <= 0) return;
  auto* dest = static_cast<uint8_t*>(Dest);
  const auto* source = static_cast<const uint8_t*>(Source);
  // SourceBytes bounds the reading: 2 bytes from bit 10 on leave 6 bits, so a Count of 8 copies 6
  // and leaves the last two bits of Dest as they were. An offset past the end gives a negative
  // count and no copy. Dest has no such bound; its room is the caller's duty.
  const int64_t readable = static_cast<int64_t>(SourceBytes) * 8 - SourceBitOffset;
  const int64_t count = std::min<int64_t>(Count, readable);
  for (int64_t i = 0; i < count; ++i) {
    const int64_t s = SourceBitOffset + i;
    const int64_t d = DestBitOffset + i;
    const bool set = (source[s >> 3] & (0x80 >> (s & 7))) != 0;
    const auto bit = static_cast<uint8_t>(0x80 >> (d & 7));
    dest[d >> 3] = static_cast<uint8_t>(set ? dest[d >> 3] | bit : dest[d >> 3] & ~bit);
  }
}

namespace {

constexpr int64_t kInfoHeaderSize = 40;

// The header fields are written and read byte by byte, lowest first, so neither the alignment of
// the block nor the byte order of the machine matters.
void put16(uint8_t* At, uint16_t Value) {
  At[0] = static_cast<uint8_t>(Value);
  At[1] = static_cast<uint8_t>(Value >> 8);
}

void put32(uint8_t* At, uint32_t Value) {
  for (int i = 0; i < 4; ++i) At[i] = static_cast<uint8_t>(Value >> (8 * i));
}

uint16_t get16(const uint8_t* At) { return static_cast<uint16_t>(At[0] | (At[1] << 8)); }

uint32_t get32(const uint8_t* At) {
  // The bytes are widened before the shift; a high byte of 0x80 or more would otherwise be shifted
  // into the sign bit of an int.
  return static_cast<uint32_t>(At[0]) | (static_cast<uint32_t>(At[1]) << 8) | (static_cast<uint32_t>(At[2]) << 16) |
         (static_cast<uint32_t>(At[3]) << 24);
}

// Pixels per metre of a resolution in dots per inch, truncated (96 dots per
// inch are 3779 pixels per metre; reading gives 96 back).
int32_t pelsPerMeter(int32_t Dpi) {
  // The clamp works on the double, because converting one out of range to an integer is undefined.
  // A negative resolution becomes 0, which the reading side takes as none given.
  return static_cast<int32_t>(std::clamp<double>(std::trunc(Dpi * 39.3700787), 0, INT32_MAX));
}

// The formats whose rows can go into a DIB as they are; _CopyBitmaptoDIBEx converts the others to
// vx24RGB first.
bool isDirectFormat(TVXPixelFormat Format) {
  return Format == vx1g || Format == vx8p || Format == vx8g || Format == vx24RGB;
}

// One channel of a BI_BITFIELDS pixel: a contiguous mask, and how its value
// becomes 8 bits (5 and 6-bit channels shifted left, as the platform bitmap
// does, so that both paths agree).
struct Channel {
  uint32_t mask = 0;
  int shift = 0;
  int width = 0;
  uint8_t of(uint32_t Pixel) const {
    const uint32_t value = (Pixel & mask) >> shift;
    // A full 5-bit channel, 31, becomes 248 and not 255; a full 10-bit one, 1023, loses its two
    // low bits and gives 255.
    return static_cast<uint8_t>(width >= 8 ? value >> (width - 8) : value << (8 - width));
  }
};

bool makeChannel(uint32_t Mask, int Bits, Channel& Out) {
  // The mask must fit the pixel size. The test for 32 comes first because shifting a 32-bit value
  // by 32 is undefined.
  if (Mask == 0 || (Bits < 32 && (Mask >> Bits) != 0)) return false;
  const int shift = std::countr_zero(Mask);
  const uint32_t run = Mask >> shift;
  // A run of ones has no bit in common with its successor: 0x1F & 0x20 is 0, while a mask with a
  // gap such as 5 gives 5 & 6 = 4 and is refused.
  if ((run & (run + 1)) != 0) return false;
  Out = Channel{Mask, shift, std::popcount(run)};
  return true;
}

// What parseDib found out and convertRow needs. It holds valid values only after parseDib returned
// true, and pixels points into the caller's memory, which must outlive it.
struct DibLayout {
  int32_t width = 0;
  int32_t height = 0;  // absolute
  bool bottomUp = true;
  int32_t bits = 0;
  bool bitfields = false;
  Channel red, green, blue;
  // Filled for 1, 4 and 8 bits; it can be shorter than the number of possible indexes.
  std::vector<TRGB> table;
  // Stored length of a row, padding included, and so the distance between two rows.
  int64_t rowBytes = 0;
  int32_t xPelsPerMeter = 0;
  int32_t yPelsPerMeter = 0;
  const uint8_t* pixels = nullptr;
  TVXPixelFormat format = vxnull;
};

// Reads and checks every field of the header against the data; nothing is
// allocated here.
bool parseDib(const uint8_t* Dib, int64_t DibSize, const void* Pixels, int64_t PixelsSize, DibLayout& Out) {
  if (!Dib || DibSize < kInfoHeaderSize) return false;
  const uint32_t headerSize = get32(Dib);
  if (headerSize != 40 && headerSize != 52 && headerSize != 56 && headerSize != 108 && headerSize != 124)
    return false;
  if (headerSize > DibSize) return false;
  const auto width = static_cast<int32_t>(get32(Dib + 4));
  const auto height = static_cast<int32_t>(get32(Dib + 8));
  const uint16_t planes = get16(Dib + 12);
  const uint16_t bits = get16(Dib + 14);
  const uint32_t compression = get32(Dib + 16);
  const uint32_t sizeImage = get32(Dib + 20);
  const uint32_t clrUsed = get32(Dib + 32);
  const uint32_t clrImportant = get32(Dib + 36);
  // The smallest 32-bit height has no positive counterpart, so it is refused before the sign is
  // removed below.
  if (width <= 0 || height == 0 || height == std::numeric_limits<int32_t>::min()) return false;
  if (planes != 1) return false;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
  if (compression != BI_RGB && !(compression == BI_BITFIELDS && (bits == 16 || bits == 32))) return false;

  int64_t tableOffset = headerSize;
  Out.bitfields = compression == BI_BITFIELDS;
  if (Out.bitfields) {
    // A 40-byte header is followed by the three masks; the longer ones
    // carry them inside.
    if (headerSize == kInfoHeaderSize) {
      if (DibSize < kInfoHeaderSize + 12) return false;
      tableOffset += 12;
    }
    // The masks start at byte 40 in both cases, right behind the short header or inside a longer
    // one; the size checks above cover these 12 bytes.
    const uint32_t r = get32(Dib + 40), g = get32(Dib + 44), b = get32(Dib + 48);
    if (!makeChannel(r, bits, Out.red) || !makeChannel(g, bits, Out.green) || !makeChannel(b, bits, Out.blue))
      return false;
    // A bit shared by two channels would make the colours ambiguous.
    if ((r & g) != 0 || (r & b) != 0 || (g & b) != 0) return false;
  } else if (bits == 16) {
    (void)makeChannel(0x7C00, 16, Out.red);
    (void)makeChannel(0x03E0, 16, Out.green);
    (void)makeChannel(0x001F, 16, Out.blue);
  }

  int64_t entries = 0;
  if (bits <= 8) {
    const int64_t most = int64_t{1} << bits;
    if (clrUsed > most) return false;
    // A count of 0 stands for the full table, 16 entries at 4 bits.
    entries = clrUsed == 0 ? most : clrUsed;
    if (clrImportant > entries) return false;
  } else {
    // An optional table that only tunes displays of few colours.
    if (clrUsed > 256) return false;
    entries = clrUsed;
  }
  const int64_t tableEnd = tableOffset + 4 * entries;
  if (tableEnd > DibSize) return false;
  // For direct colour the table is not loaded, yet its length is part of tableEnd, because the
  // pixels begin behind it.
  Out.table.resize(static_cast<size_t>(bits <= 8 ? entries : 0));
  for (size_t i = 0; i < Out.table.size(); ++i) {
    const uint8_t* quad = Dib + tableOffset + 4 * static_cast<int64_t>(i);
    Out.table[i] = TRGB{quad[0], quad[1], quad[2]};
  }

  Out.width = width;
  // A negative height marks rows stored from the top; the sign moves into bottomUp and the size
  // stays positive.
  Out.height = height < 0 ? -height : height;
  Out.bottomUp = height > 0;
  Out.bits = bits;
  Out.rowBytes = VXCalcRowLen(width, bits, 32);
  int64_t needed = 0;
  // Width and height come from the data, and their product can exceed 64 bits, which would make
  // the size checks below pass wrongly.
  if (Out.rowBytes <= 0 || __builtin_mul_overflow(Out.rowBytes, static_cast<int64_t>(Out.height), &needed))
    return false;
  // The header and the rows must agree; 0 is allowed for uncompressed rows.
  if (sizeImage != 0 && sizeImage < needed) return false;
  if (Pixels) {
    // Separate pixels are measured against their own size. Otherwise the rows follow the table,
    // and what is left behind it must hold them.
    if (PixelsSize < needed) return false;
    Out.pixels = static_cast<const uint8_t*>(Pixels);
  } else {
    if (DibSize - tableEnd < needed) return false;
    Out.pixels = Dib + tableEnd;
  }
  Out.xPelsPerMeter = static_cast<int32_t>(get32(Dib + 24));
  Out.yPelsPerMeter = static_cast<int32_t>(get32(Dib + 28));

  switch (bits) {
    case 1: {
      // One bit per pixel is kept just for black at 0 and white at 1. A swapped or coloured pair
      // becomes an 8-bit palette image, so its colours survive.
      const bool blackWhite = Out.table.size() == 2 && Out.table[0] == TRGB{0, 0, 0} &&
                              Out.table[1] == TRGB{255, 255, 255};
      Out.format = blackWhite ? vx1g : vx8p;
      break;
    }
    case 4:
      Out.format = vx8p;
      break;
    case 8: {
      // Grey needs the complete ramp from 0 to 255; a shorter grey table stays a palette, because
      // its indexes need not equal the grey values.
      bool grey = Out.table.size() == 256;
      for (size_t i = 0; grey && i < 256; ++i) {
        const auto v = static_cast<uint8_t>(i);
        grey = Out.table[i] == TRGB{v, v, v};
      }
      Out.format = grey ? vx8g : vx8p;
      break;
    }
    case 32:
      Out.format = vx32RGB;
      break;
    default:
      Out.format = vx24RGB;
      break;
  }
  return true;
}

// Unpacks one stored row into the layout of the format parseDib chose, so the two switches must be
// changed together. The row padding is not copied; Dest needs room for width pixels.
void convertRow(const DibLayout& Layout, const uint8_t* Source, uint8_t* Dest) {
  const int64_t width = Layout.width;
  switch (Layout.bits) {
    case 1:
      if (Layout.format == vx1g) {
        // Rounded up to whole bytes: 10 pixels take 2.
        std::memcpy(Dest, Source, static_cast<size_t>((width + 7) / 8));
      } else {
        for (int64_t x = 0; x < width; ++x) Dest[x] = (Source[x >> 3] >> (7 - (x & 7))) & 1;
      }
      break;
    case 4:
      // The high half of a byte is the left pixel: 0x3A gives indexes 3 and 10.
      for (int64_t x = 0; x < width; ++x)
        Dest[x] = static_cast<uint8_t>(x % 2 == 0 ? Source[x / 2] >> 4 : Source[x / 2] & 0x0F);
      break;
    case 8:
      std::memcpy(Dest, Source, static_cast<size_t>(width));
      break;
    case 16:
      for (int64_t x = 0; x < width; ++x) {
        const uint32_t w = get16(Source + 2 * x);
        uint8_t* pixel = Dest + 3 * x;
        pixel[0] = Layout.blue.of(w);
        pixel[1] = Layout.green.of(w);
        pixel[2] = Layout.red.of(w);
      }
      break;
    case 24:
      std::memcpy(Dest, Source, static_cast<size_t>(3 * width));
      break;
    case 32:
      // Without masks the stored bytes already have the order blue, green, red, and the fourth is
      // copied along. With masks the pixel is taken apart and the fourth byte is set to 0.
      if (!Layout.bitfields) {
        std::memcpy(Dest, Source, static_cast<size_t>(4 * width));
        break;
      }
      for (int64_t x = 0; x < width; ++x) {
        const uint32_t w = get32(Source + 4 * x);
        uint8_t* pixel = Dest + 4 * x;
        pixel[0] = Layout.blue.of(w);
        pixel[1] = Layout.green.of(w);
        pixel[2] = Layout.red.of(w);
        pixel[3] = 0;
      }
      break;
    default:
      break;
  }
}

}  // namespace

// x2 and y2 are exclusive, and 0 means up to the edge of the image. The result is empty when the
// image is empty, the part does not lie inside it, the conversion fails or the size does not fit
// 32 bits.
std::vector<uint8_t> _CopyBitmaptoDIBEx(TVXBitmap& Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                                        int32_t DpiX, int32_t DpiY) {
  if (Bitmap.IsEmpty()) return {};
  const int64_t right = x2 == 0 ? Bitmap.Width() : x2;
  const int64_t bottom = y2 == 0 ? Bitmap.Height() : y2;
  if (x1 < 0 || y1 < 0 || x1 >= right || y1 >= bottom || right > Bitmap.Width() || bottom > Bitmap.Height())
    return {};
  const auto width = static_cast<int32_t>(right - x1);
  const auto height = static_cast<int32_t>(bottom - y1);

  TVXBitmap* source = &Bitmap;
  int32_t sourceX = x1;
  int32_t sourceY = y1;
  std::unique_ptr<TVXBitmap> converted;
  const TVXPixelFormat format = Bitmap.PixelFormat();
  if (!isDirectFormat(format)) {
    // Cutting out the part first means that just its pixels are converted. This rectangle includes
    // its last column and row, hence the - 1, and the copy begins at 0, 0, so the source offsets
    // are reset.
    converted = std::make_unique<TVXBitmap>(&Bitmap, TRect{x1, y1, x1 + width - 1, y1 + height - 1});
    if (converted->IsEmpty() || !converted->SetPixelFormat(vx24RGB) || converted->PixelFormat() != vx24RGB)
      return {};
    source = converted.get();
    sourceX = 0;
    sourceY = 0;
  }
  const TVXPixelFormat written = source->PixelFormat();
  const int32_t bits = written == vx1g ? 1 : written == vx24RGB ? 24 : 8;
  const int64_t entries = written == vx1g ? 2 : written == vx24RGB ? 0 : 256;
  const int64_t rowBytes = VXCalcRowLen(width, bits, 32);
  int64_t imageBytes = 0;
  if (rowBytes <= 0 || __builtin_mul_overflow(rowBytes, static_cast<int64_t>(height), &imageBytes) ||
      imageBytes > std::numeric_limits<uint32_t>::max())
    return {};
  VXLogWrite("_CopyBitmaptoDIBEx " + std::to_string(width) + "x" + std::to_string(height) + " " +
             std::to_string(bits) + " bits");

  const int64_t tableOffset = kInfoHeaderSize;
  // The pixels start at 48 for 1 bit, at 1064 for 8 bits and at 40 for 24 bits.
  const int64_t pixelOffset = tableOffset + 4 * entries;
  // The block starts out zeroed, which supplies the header fields not written below, the row
  // padding and any row the source does not deliver.
  std::vector<uint8_t> dib(static_cast<size_t>(pixelOffset + imageBytes));
  uint8_t* header = dib.data();
  put32(header, 40);
  put32(header + 4, static_cast<uint32_t>(width));
  // The positive height announces bottom-up rows; the row loop below has to store them that way.
  put32(header + 8, static_cast<uint32_t>(height));
  put16(header + 12, 1);
  put16(header + 14, static_cast<uint16_t>(bits));
  put32(header + 16, BI_RGB);
  // Image size, colours used and colours important stay 0: the size follows
  // from the shape and a colour table always has 2^bits entries.
  put32(header + 24, static_cast<uint32_t>(pelsPerMeter(DpiX)));
  put32(header + 28, static_cast<uint32_t>(pelsPerMeter(DpiY)));
  for (int64_t i = 0; i < entries; ++i) {
    TRGB colour;
    if (written == vx1g)
      colour = i == 0 ? TRGB{0, 0, 0} : TRGB{255, 255, 255};
    else if (written == vx8g)
      colour = TRGB{static_cast<uint8_t>(i), static_cast<uint8_t>(i), static_cast<uint8_t>(i)};
    else
      colour = source->GetPalette(static_cast<int32_t>(i));
    uint8_t* quad = header + tableOffset + 4 * i;
    quad[0] = colour.b;
    quad[1] = colour.g;
    quad[2] = colour.r;
  }

  detail::AccessScope readOnly(*source, TVXDataAccess{vxdRead});
  const int64_t sourceRowLen = source->RowLen();
  for (int32_t y = 0; y < height; ++y) {
    // The top row goes last: with a height of 3, y = 0 is written to stored row 2.
    uint8_t* dest = dib.data() + pixelOffset + (static_cast<int64_t>(height) - 1 - y) * rowBytes;
    // The part may begin in the middle of a byte, so 1-bit rows are copied bit by bit; the other
    // formats have whole bytes per pixel.
    if (bits == 1) {
      const void* row = source->ScanLine(sourceY + y);
      if (row)
        VXCopyBitRun(dest, row, 0, sourceX, width,
                     static_cast<int32_t>(std::min<int64_t>(sourceRowLen, INT32_MAX)));
    } else {
      const void* segment = source->GetSegment(sourceY + y, sourceX, width);
      if (segment) std::memcpy(dest, segment, static_cast<size_t>(int64_t{width} * (bits / 8)));
    }
  }
  return dib;
}

namespace {

// A DIB whose compression names a YUV layout: the frame lies at Pixels.
// True when the FourCC is one of them (Decoded then tells the outcome).
bool copyVideoDib(const uint8_t* Dib, int64_t DibSize, TVXBitmap& Bitmap, const void* Pixels, int64_t PixelsSize,
                  bool& Decoded) {
  // Set first, so that a frame recognised but refused is told by true with Decoded false; the
  // caller then stops and does not try it as an ordinary DIB.
  Decoded = false;
  if (!Dib || DibSize < kInfoHeaderSize) return false;
  const uint32_t compression = get32(Dib + 16);
  if (!detail::isKnownVideoFourCC(compression)) return false;
  const uint32_t headerSize = get32(Dib);
  const auto width = static_cast<int32_t>(get32(Dib + 4));
  const auto height = static_cast<int32_t>(get32(Dib + 8));
  // The frame is not looked for behind the header, so without Pixels there is nothing to decode.
  if (headerSize < kInfoHeaderSize || headerSize > DibSize || width <= 0 || height == 0 ||
      height == std::numeric_limits<int32_t>::min() || Pixels == nullptr)
    return true;
  // Every video layout stores at least one byte a pixel: a frame the data
  // cannot hold is refused before its image is made.
  const int64_t rows = height < 0 ? -int64_t{height} : int64_t{height};
  if (int64_t{width} * rows > std::min<int64_t>(kMaxImagePixels, static_cast<int64_t>(PixelsSize))) return true;
  // Decoding goes into a separate image, so Bitmap keeps its contents when the frame turns out to
  // be unusable.
  TVXBitmap frame;
  frame.SetLocation(vxMemory);
  if (!frame.Allocate(width, static_cast<int32_t>(rows), vx24RGB)) return true;
  if (!detail::decodeVideoFrame(compression, Pixels, PixelsSize, frame, height > 0)) return true;
  Bitmap.AssignImage(&frame);
  if (TIOParams* params = Bitmap.Params()) {
    const IoParamsServices& services = ioParamsServices();
    const auto xPels = static_cast<int32_t>(get32(Dib + 24));
    const auto yPels = static_cast<int32_t>(get32(Dib + 28));
    // Pixels per metre to dots per inch: 3779 * 2.54 / 100 is 95.99 and rounds to 96.
    if (xPels > 0 && services.SetDpiX) services.SetDpiX(*params, static_cast<int32_t>(Round(xPels * 2.54 / 100)));
    if (yPels > 0 && services.SetDpiY) services.SetDpiY(*params, static_cast<int32_t>(Round(yPels * 2.54 / 100)));
  }
  Decoded = true;
  return true;
}

}  // namespace

// With Pixels null the rows are taken from behind the colour table in DIB itself. A header that
// parseDib refuses leaves Bitmap untouched, since allocation comes after the check.
bool VXCopyDIBToBitmap(const void* DIB, int64_t DIBSize, TVXBitmap& Bitmap, const void* Pixels, int64_t PixelsSize) {
  bool decoded = false;
  // Video comes first because parseDib accepts no compression but BI_RGB and BI_BITFIELDS.
  if (copyVideoDib(static_cast<const uint8_t*>(DIB), DIBSize, Bitmap, Pixels, PixelsSize, decoded)) return decoded;
  DibLayout layout;
  if (!parseDib(static_cast<const uint8_t*>(DIB), DIBSize, Pixels, PixelsSize, layout)) return false;
  if (!Bitmap.Allocate(layout.width, layout.height, layout.format)) return false;
  if (layout.format == vx8p) {
    // All 256 entries are written, so indexes beyond a short table show a set colour and not one
    // left from before: 16 entries leave 16 to 255 at the default TRGB.
    for (int32_t i = 0; i < 256; ++i)
      Bitmap.SetPalette(i, static_cast<size_t>(i) < layout.table.size() ? layout.table[static_cast<size_t>(i)]
                                                                          : TRGB{});
    Bitmap.SetPaletteUsed(static_cast<int32_t>(layout.table.size()));
  }
  {
    detail::AccessScope writeOnly(Bitmap, TVXDataAccess{vxdWrite});
    for (int32_t y = 0; y < layout.height; ++y) {
      // Row y of the bitmap is read from the far end when the DIB is bottom-up: of 100 rows, row 0
      // is stored row 99.
      const int64_t stored = layout.bottomUp ? static_cast<int64_t>(layout.height) - 1 - y : y;
      auto* dest = static_cast<uint8_t*>(Bitmap.ScanLine(y));
      if (dest) convertRow(layout, layout.pixels + stored * layout.rowBytes, dest);
    }
  }
  Bitmap.SetFull(false);
  // A header without a resolution keeps the one the parameters had.
  if (TIOParams* params = Bitmap.Params()) {
    const IoParamsServices& services = ioParamsServices();
    if (layout.xPelsPerMeter > 0 && services.SetDpiX)
      services.SetDpiX(*params, static_cast<int32_t>(Round(layout.xPelsPerMeter * 2.54 / 100)));
    if (layout.yPelsPerMeter > 0 && services.SetDpiY)
      services.SetDpiY(*params, static_cast<int32_t>(Round(layout.yPelsPerMeter * 2.54 / 100)));
  }
  return true;
}

// Works in place on 24-bit DIBs and leaves others as they are. The negated test also turns away a
// Gamma that is not a number.
void VXGammaCorrectDIB(std::vector<uint8_t>& DIB, double Gamma) {
  if (!(Gamma > 0) || static_cast<int64_t>(DIB.size()) < kInfoHeaderSize) return;
  DibLayout layout;
  if (!parseDib(DIB.data(), static_cast<int64_t>(DIB.size()), nullptr, 0, layout)) return;
  if (layout.bits != 24 || layout.bitfields) return;
  // The power is computed once per byte value. 0 and 255 map to themselves; a Gamma of 2 turns 64
  // into 128, so values above 1 brighten the middle tones.
  uint8_t table[256];
  for (int32_t i = 0; i < 256; ++i)
    table[i] = static_cast<uint8_t>(std::clamp<int64_t>(Round(std::pow(i / 255.0, 1.0 / Gamma) * 255), 0, 255));
  // The layout points into DIB, which is itself modifiable, so writing through the pointer is
  // allowed.
  auto* rows = const_cast<uint8_t*>(layout.pixels);
  for (int64_t y = 0; y < layout.height; ++y) {
    uint8_t* row = rows + y * layout.rowBytes;
    // Blue, green and red go through the same table, so their order does not matter; the loop
    // stops before the row padding.
    for (int64_t i = 0; i < int64_t{3} * layout.width; ++i) row[i] = table[row[i]];
  }
}

// Hands over the whole image: the four zeros select it, and no mask is given.
bool VXCopyBitmapToClipboard(TVXBitmap& Bitmap, bool OpenClipboard, bool IncludeVarnexaFormat,
                             bool IncludePNGFormat, int32_t DpiX, int32_t DpiY) {
  return VXCopyBitmapToClipboard(Bitmap, OpenClipboard, IncludeVarnexaFormat, IncludePNGFormat, 0, 0, 0, 0, nullptr,
                                 0, nullptr, clWhite, DpiX, DpiY);
}

namespace {

// The clipboard opened and emptied for one transfer, closed on every path.
class ClipboardSession {
public:
  explicit ClipboardSession(bool Open) : fOpen(Open) {}
  // A copy would close the clipboard a second time.
  ClipboardSession(const ClipboardSession&) = delete;
  ClipboardSession& operator=(const ClipboardSession&) = delete;
  ~ClipboardSession() {
    if (fOpened) Clipboard()->Close();
  }
  // Without fOpen the caller has the clipboard open already; it is then neither emptied here nor
  // closed by the destructor.
  [[nodiscard]] bool begin() {
    if (!fOpen) return true;
    if (!VXOpenClipboardRetry()) return false;
    // Set before Clear, so the destructor closes the clipboard even if clearing throws.
    fOpened = true;
    Clipboard()->Clear();
    return true;
  }

private:
  bool fOpen;
  bool fOpened = false;
};

// An empty result means the record is left out of the transfer. Running out of memory is treated
// the same way, so the DIB can still be handed over.
std::vector<uint8_t> rawRecordOf(TVXBitmap& Source) {
  std::vector<uint8_t> raw;
  const int64_t size = Source.CalcRAWSize();
  if (size <= 0 || static_cast<uint64_t>(size) > raw.max_size()) return raw;
  try {
    raw.resize(static_cast<size_t>(size));
  } catch (const std::bad_alloc&) {
    return {};
  }
  Source.SaveRAWToBufferOrStream(raw.data(), nullptr, false);
  return raw;
}

std::vector<uint8_t> pngFileOf(TVXBitmap& Source) {
  std::vector<uint8_t> png;
  TMemoryStream stream;
  if (Source.Write(&stream, kPngFileType, nullptr) && stream.Size() > 0) {
    const auto* bytes = static_cast<const uint8_t*>(stream.Memory());
    // The memory belongs to the stream and goes with it, so the bytes are copied out.
    png.assign(bytes, bytes + stream.Size());
  }
  return png;
}

}  // namespace

// Offers the part as a DIB, and on request also as raw record and PNG. x2 and y2 are exclusive, 0
// meaning the image edge; with a mask that is not empty the rectangle is ignored. Images under 2
// pixels in either direction are refused.
bool VXCopyBitmapToClipboard(TVXBitmap& Bitmap, bool OpenAndEmpty, bool IncludeRaw, bool IncludePNG, int32_t x1,
                             int32_t y1, int32_t x2, int32_t y2, const TPoint* /*PolySel*/,
                             int32_t /*PolySelCount*/, TVXMask* Mask, TColor FillColor, int32_t DpiX, int32_t DpiY) {
  if (Bitmap.IsEmpty() || Bitmap.Width() < 2 || Bitmap.Height() < 2) return false;
  const bool masked = Mask != nullptr && !Mask->IsEmpty();
  if (x2 == 0) x2 = Bitmap.Width();
  if (y2 == 0) y2 = Bitmap.Height();
  const bool wholeImage = x1 == 0 && y1 == 0 && x2 == Bitmap.Width() && y2 == Bitmap.Height();

  // The part handed over: the mask's box (selected pixels only) or the
  // rectangle. The raw record and the PNG file carry the same part as the
  // DIB, so a paste gives back what was copied whichever format it reads.
  std::unique_ptr<TVXBitmap> part;
  std::vector<uint8_t> dib;
  if (masked) {
    // The mask box is cut to the image, as the mask may be larger than the bitmap.
    const int32_t bx1 = std::max(Mask->X1(), 0);
    const int32_t by1 = std::max(Mask->Y1(), 0);
    const int32_t bx2 = std::min(Mask->X2(), Bitmap.Width() - 1);
    const int32_t by2 = std::min(Mask->Y2(), Bitmap.Height() - 1);
    if (bx2 < bx1 || by2 < by1) return false;
    TVXBitmap box;
    box.SetLocation(vxMemory);
    if (!box.Allocate(bx2 - bx1 + 1, by2 - by1 + 1, Bitmap.PixelFormat())) return false;
    if (Bitmap.PixelFormat() == vx8p) Bitmap.CopyPaletteTo(&box);
    // The fill has to come before the masked copy: the pixels the mask leaves out keep FillColor
    // in the DIB.
    box.Fill(static_cast<double>(FillColor));
    Mask->CopyVXBitmap(&box, &Bitmap, true, false, false);
    dib = _CopyBitmaptoDIBEx(box, 0, 0, 0, 0, DpiX, DpiY);
    if (IncludeRaw || IncludePNG) {
      part = std::make_unique<TVXBitmap>();
      part->SetLocation(vxMemory);
      Bitmap.CopyWithMask1(part.get(), Mask);
    }
  } else {
    if (x1 < 0 || y1 < 0 || x2 > Bitmap.Width() || y2 > Bitmap.Height() || x2 <= x1 || y2 <= y1) return false;
    dib = _CopyBitmaptoDIBEx(Bitmap, x1, y1, x2, y2, DpiX, DpiY);
    // For the whole image no copy is made, and Bitmap itself serves as the source below. The
    // rectangle passed here includes its ends, while x2 and y2 do not.
    if (!wholeImage && (IncludeRaw || IncludePNG))
      part = std::make_unique<TVXBitmap>(&Bitmap, TRect{x1, y1, x2 - 1, y2 - 1});
  }
  if (dib.empty()) return false;
  TVXBitmap& source = part != nullptr ? *part : Bitmap;

  std::vector<uint8_t> raw;
  if (IncludeRaw && !source.IsEmpty()) raw = rawRecordOf(source);
  // PNG carries the transparency other programs understand; it is offered
  // only for an alpha channel that is not fully opaque, and only when the
  // image input/output is installed to write it.
  std::vector<uint8_t> png;
  if (IncludePNG && Bitmap.HasAlphaChannel() && !Bitmap.AlphaChannel()->Full() && !source.IsEmpty() &&
      bitmapIoHooks().SaveToStream != nullptr)
    png = pngFileOf(source);

  // Opening comes after the slow conversions, so the clipboard is held briefly and is emptied only
  // once a DIB is ready.
  ClipboardSession session(OpenAndEmpty);
  if (!session.begin()) return false;
  TClipboard* clipboard = Clipboard();
  clipboard->SetData(CF_DIB, dib);
  // An empty record or PNG is skipped and does not fail the call; the DIB is the one format that
  // must exist.
  if (!raw.empty()) clipboard->SetData(rawClipboardFormat(), raw);
  if (!png.empty()) clipboard->SetData(RegisterClipboardFormat(kPngClipboardFormatName), png);
  return true;
}

}  // namespace varnexa
