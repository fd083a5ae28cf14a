// The strips and tiles of one TIFF page: reading each block, undoing its
// compression and predictor, and storing its samples in the bitmap (and the
// alpha mask) by the page's sample layout.

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "bitmap/cmyk_conversion.h"
#include "bitmap/mask.h"
#include "codecs/jpeg/jpeg_codec.h"
#include "codecs/tiff/tiff_format_p.h"
#include "coders/ccitt/ccitt_codec.h"
#include "foundation/failure.h"
#include "foundation/image_limits.h"
#include "foundation/packbits.h"
#include "foundation/pixel_formats.h"
#include "foundation/progress_steps.h"
#include "foundation/vxsettings.h"
#include "io/io_params.h"
#include "io/io_unit.h"
#include "platform/rtl/streams.h"

namespace varnexa::tiff {

namespace {

std::string str(int64_t v) { return std::to_string(v); }

// Bits are numbered from the top bit of the first byte, so the value builds up most significant
// bit first and may cross byte borders. For the byte 0xB4 (10110100), BitPos 2 and Bits 3 pick 1,
// 1, 0 and give 6.
uint64_t readBits(const uint8_t* Row, int64_t BitPos, int32_t Bits) {
  uint64_t v = 0;
  for (int32_t i = 0; i < Bits; ++i) {
    const int64_t b = BitPos + i;
    v = (v << 1) | ((Row[b >> 3] >> (7 - (b & 7))) & 1u);
  }
  return v;
}

// Takes at most 4 bytes, as the result has 32 bits. The bytes 12 34 (hex) read as 0x3412 when
// little-endian and as 0x1234 otherwise.
uint32_t readWord(const uint8_t* p, int32_t Bytes, bool LittleEndian) {
  uint32_t v = 0;
  for (int32_t i = 0; i < Bytes; ++i) v |= static_cast<uint32_t>(p[i]) << (LittleEndian ? 8 * i : 8 * (Bytes - 1 - i));
  return v;
}

// The mirror of readWord. Bits above the given number of bytes are dropped, which is what lets
// undoPredictor's sums wrap at the sample's size.
void writeWord(uint8_t* p, uint32_t v, int32_t Bytes, bool LittleEndian) {
  for (int32_t i = 0; i < Bytes; ++i) p[i] = static_cast<uint8_t>(v >> (LittleEndian ? 8 * i : 8 * (Bytes - 1 - i)));
}

// The bits are assembled in the file's byte order first and then copied into the float, so the
// result does not depend on the alignment of p.
float readFloat(const uint8_t* p, bool LittleEndian) {
  const uint32_t bits = readWord(p, 4, LittleEndian);
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

// Rounds to the nearest integer before clamping, so 254.6 gives 255 and -3 gives 0. The value must
// be finite; the float path of RowStore::store replaces NaN and infinity before it calls this.
uint8_t clampByte(double v) { return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

// ---- decompression -------------------------------------------------------------------------

void unpackBits(uint8_t* Out, std::size_t OutLen, const uint8_t*& In, const uint8_t* End) {
  // In is a reference and stays where the row ended, so the next call goes on with the next row.
  // When the data runs out early, the rest of Out keeps what the caller put there.
  std::size_t n = 0;
  while (n < OutLen && In < End) {
    const auto c = static_cast<int8_t>(*In++);
    // A control byte of 0 to 127 announces that many literal bytes plus one.
    if (c >= 0) {
      // A literal run may overshoot the row: it is consumed whole.
      const std::size_t run = static_cast<std::size_t>(c) + 1;
      // Two limits apply: the input left bounds what is consumed, and the room left in the row
      // bounds what is copied. In moves by the first, so the part of a run beyond the row is
      // skipped and not taken for the next control byte.
      const std::size_t avail = std::min<std::size_t>(run, static_cast<std::size_t>(End - In));
      std::memcpy(Out + n, In, std::min(avail, OutLen - n));
      n += std::min(avail, OutLen - n);
      In += avail;
    } else if (c != -128) {
      if (In >= End) break;
      // A negative control byte repeats the next byte 1 - c times: 0xFE is -2 and gives three
      // copies. The value -128 is a no-op and consumes nothing more.
      const std::size_t run = static_cast<std::size_t>(1 - c);
      std::memset(Out + n, *In++, std::min(run, OutLen - n));
      n += std::min(run, OutLen - n);
    }
  }
}

// Works on one row in place and must run after decompression and before any sample is read.
// Samples is the distance between neighbouring values of one channel: 3 for chunky RGB, 1 for a
// row that holds a single plane. Combinations of predictor and depth not handled here leave the
// row as it is.
void undoPredictor(const TTIFFReaderContext& C, uint8_t* Row, int32_t Width, int32_t Samples) {
  const int32_t bps = C.BitsPerSample;
  const int64_t values = int64_t{Width} * Samples;
  if (C.Predictor == 2) {
    if (bps == 8) {
      // Goes left to right because each value needs its already restored neighbour; the first
      // pixel is stored plain. The cast wraps at 256, so a difference of 10 after 250 gives 4.
      for (int64_t i = Samples; i < values; ++i) Row[i] = static_cast<uint8_t>(Row[i] + Row[i - Samples]);
    } else if (bps == 16 || bps == 32) {
      // Sums in the file's byte order.
      const int32_t bytes = bps / 8;
      for (int64_t i = Samples; i < values; ++i) {
        // Carries must run across the whole sample, so the bytes are joined to a word before
        // adding. For 16 bits writeWord keeps only the low half of the sum.
        const uint32_t sum = readWord(Row + i * bytes, bytes, C.LittleEndian) +
                             readWord(Row + (i - Samples) * bytes, bytes, C.LittleEndian);
        writeWord(Row + i * bytes, sum, bytes, C.LittleEndian);
      }
    }
  } else if (C.Predictor == 3 && C.SampleFormat == 3 && (bps == 16 || bps == 32 || bps == 64)) {
    const int32_t bytes = bps / 8;
    const int64_t count = values * bytes;
    // The floating point predictor differences bytes and not values, hence the step of Samples
    // bytes whatever the depth. This has to be finished over the entire row before the bytes are
    // regrouped.
    for (int64_t i = Samples; i < count; ++i) Row[i] = static_cast<uint8_t>(Row[i] + Row[i - Samples]);
    // The byte planes hold the most significant bytes first.
    std::vector<uint8_t> copy(Row, Row + count);
    // Byte k of value j lies at k * values + j. With 2 values of 4 bytes, value 1 is gathered from
    // positions 1, 3, 5 and 7. The copy is needed because the regrouping would overwrite bytes
    // still to be read.
    for (int64_t j = 0; j < values; ++j)
      for (int32_t k = 0; k < bytes; ++k) {
        const uint8_t b = copy[static_cast<std::size_t>(k * values + j)];
        Row[j * bytes + (C.LittleEndian ? bytes - 1 - k : k)] = b;
      }
  }
}

// The block's Rows rows of RowBytes bytes, decompressed (zero past the end
// of the data). Samples: samples per pixel of the rows (1 for a plane).
bool decompressBlock(TTIFFReaderContext& C, std::vector<uint8_t>& Data, int32_t Rows, int32_t Width,
                     int64_t RowBytes, int32_t Samples, std::vector<uint8_t>& Out, TProgressRec& Progress,
                     bool Predict) {
  // For subsampled YCbCr the caller passes rows of data units, so Rows and RowBytes describe the
  // packed layout and not pixel rows.
  const auto total = static_cast<std::size_t>(Rows * RowBytes);
  const bool fax = C.Compression == 2 || C.Compression == 3 || C.Compression == 4;
  // The fill decides how missing data looks: fax rows that are never decoded stay white (all bits
  // set), other blocks read as zero. It also wipes what a reused buffer held from the block
  // before.
  Out.assign(total, fax ? 0xFF : 0);
  // Bits are reversed in Data itself, so a block may be passed in only once after it was read. The
  // fax and LZW decoders take FillOrder as an argument instead and must get the bytes unreversed.
  if (C.FillOrder == 2 && !fax && C.Compression != 5)
    for (auto& b : Data) VXReverseBitsInByte(b);
  const uint8_t* src = Data.data();
  const std::size_t size = Data.size();
  switch (C.Compression) {
    case 1:
      // A block shorter than its rows fills only the start; one that is longer is cut at total.
      std::memcpy(Out.data(), src, std::min(size, total));
      break;
    case 32773: {
      const uint8_t* in = src;
      // PackBits is undone row by row with one shared read position, so each row starts where the
      // one before it stopped.
      for (int32_t r = 0; r < Rows; ++r) unpackBits(Out.data() + r * RowBytes, static_cast<std::size_t>(RowBytes), in, src + size);
      break;
    }
    case 8:
    case 32946: {
      (void)inflateInto(src, size, Out.data(), total);
      break;
    }
    case 5: {
      if (size > static_cast<std::size_t>(INT32_MAX) || RowBytes > INT32_MAX)
        return abortWith(Progress, "TIFF: an LZW block of " + str(static_cast<int64_t>(size)) + " bytes"), false;
      // The id carries the decoder's state from one call to the next: each call yields the next
      // row of the same block, so the calls must stay in order and use the same id.
      void* id = nullptr;
      bool ok = true;
      for (int32_t r = 0; r < Rows && ok; ++r) {
        const uint8_t* row = C.LZWDecompFunc(Data.data(), static_cast<int32_t>(size), Rows, static_cast<int32_t>(RowBytes), id, C.FillOrder);
        if (row == nullptr) {
          ok = false;
        } else {
          // The row is copied at once, before the next call to the decoder, so nothing here relies
          // on how long the returned pointer stays valid.
          std::memcpy(Out.data() + r * RowBytes, row, static_cast<std::size_t>(RowBytes));
        }
      }
      // This closing call, without data, is made after success and after failure alike; for that
      // reason the loop records ok and does not return from inside.
      C.LZWDecompFunc(nullptr, 0, 0, 0, id, C.FillOrder);
      if (!ok) return abortWith(Progress, "TIFF: the LZW data of a block cannot be decoded"), false;
      break;
    }
    case 2:
    case 3:
    case 4: {
      // Positions in the T.4 and T.6 branches are counted in bits in an int32_t, so the size in
      // bytes must stay below an eighth of its range.
      if (size > static_cast<std::size_t>(INT32_MAX / 8)) return abortWith(Progress, "TIFF: a fax block is too large"), false;
      const auto len = static_cast<int32_t>(size);
      // Two-dimensional coding describes a row by its changes against the row above. The first row
      // of a block has none, so it is coded against an all-white one.
      std::vector<uint8_t> ref(static_cast<std::size_t>(RowBytes), 0xFF);
      // The unit of pos depends on the compression: bytes for compression 2, whose rows start on
      // byte borders, and bits for 3 and 4. The end checks below compare with len or len * 8
      // accordingly.
      int32_t pos = 0;
      // Compression 4 is two-dimensional by definition, while for compression 3 bit 0 of T4Options
      // decides.
      const bool twoD = C.Compression == 4 || (C.Compression == 3 && (C.T4Options & 1) != 0);
      for (int32_t r = 0; r < Rows; ++r) {
        uint8_t* row = Out.data() + r * RowBytes;
        if (C.Compression == 2) {
          if (pos >= len) break;
          const int32_t used = VXCCITTDecodeMHRow(row, src + pos, len - pos, C.FillOrder, Width);
          // A decoder that reports no progress ends the block here, so the rows after it remain
          // white.
          if (used <= 0) break;
          pos += used;
        } else if (!twoD) {
          if (pos >= len * 8) break;
          pos = VXCCITTDecodeRow1D(row, src, len, C.FillOrder, pos, Width);
        } else {
          if (pos >= len * 8) break;
          const bool g3 = C.Compression == 3 || (C.T4Options & 4) != 0;
          pos = VXCCITTDecode2D(row, src, len, g3, C.FillOrder, pos, ref.data(), Width);
        }
        if (pos > len * 8 && C.Compression != 2) {
          // The data ran out inside this row: it stays white.
          std::memset(row, 0xFF, static_cast<std::size_t>(RowBytes));
          break;
        }
      }
      break;
    }
    default:
      return abortWith(Progress, "TIFF: compression " + str(C.Compression) + " is not supported"), false;
  }
  // The predictor belongs to LZW and the two Deflate tags only, so a Predictor value on other
  // compressions has no effect. Each row is undone on its own, as differences never reach across
  // rows.
  if (Predict && (C.Compression == 5 || C.Compression == 8 || C.Compression == 32946))
    for (int32_t r = 0; r < Rows; ++r) undoPredictor(C, Out.data() + r * RowBytes, Width, Samples);
  return true;
}

// ---- storing samples -----------------------------------------------------------------------

// Stores one decoded row of Width pixels (file layout, chunky) at column
// Col of bitmap row Y; pixels past the bitmap's width are dropped.
class RowStore {
public:
  // Holds references to the context and the bitmap, which must both outlive the store. The colour
  // conversion is looked up once per block: the function from the global settings if one is set,
  // otherwise the library's default.
  RowStore(TTIFFReaderContext& C, TVXBitmap& B) : fC(C), fB(B) {
    fConvert = VXGetGlobalSettings()->ConvertColorFunction;
    if (fConvert == nullptr) fConvert = VXDefaultConvertColor;
  }

  bool store(const uint8_t* Src, int32_t Width, int32_t Col, int32_t Y, TProgressRec& Progress);

private:
  // Sample s of pixel x as a value of the file's bit depth.
  uint32_t sample(const uint8_t* Src, int64_t x, int32_t s) const {
    // The index counts samples from the start of a chunky row, with extra samples included. For 3
    // samples per pixel, sample 1 of pixel 2 has index 7.
    const int32_t bps = fC.BitsPerSample;
    const int64_t index = x * fC.SamplesPerPixel + s;
    if (bps == 8) return Src[index];
    if (bps == 16 || bps == 32) return readWord(Src + index * (bps / 8), bps / 8, fC.LittleEndian);
    // Depths that do not fill whole bytes, such as 4 or 12 bits, are packed without gaps, so the
    // position is reckoned in bits.
    return static_cast<uint32_t>(readBits(Src, index * bps, bps));
  }
  uint8_t sample8(const uint8_t* Src, int64_t x, int32_t s) const {
    const int32_t bps = fC.BitsPerSample;
    // Deep samples lose their low bits, while shallow ones are stretched so that the largest value
    // becomes 255. With 4 bits, 15 gives 255 and 7 gives 7 * 255 / 15 = 119; a mere shift would
    // leave white at 240.
    const uint32_t v = sample(Src, x, s);
    if (bps == 8) return static_cast<uint8_t>(v);
    if (bps > 8) return static_cast<uint8_t>(v >> (bps - 8));
    return static_cast<uint8_t>(v * 255 / ((1u << bps) - 1));
  }
  uint16_t sample16(const uint8_t* Src, int64_t x, int32_t s) const {
    const int32_t bps = fC.BitsPerSample;
    // Same scheme as sample8 with 65535 as the top: an 8-bit 255 becomes 255 * 65535 / 255 =
    // 65535.
    const uint32_t v = sample(Src, x, s);
    if (bps == 16) return static_cast<uint16_t>(v);
    if (bps > 16) return static_cast<uint16_t>(v >> (bps - 16));
    return static_cast<uint16_t>(v * 65535 / ((1u << bps) - 1));
  }
  void storeAlpha(int32_t X, int32_t Y, uint8_t A) {
    if (fC.AlphaChannel != nullptr && !fC.IgnoreAlpha) fC.AlphaChannel->GetScanLine(Y)[X] = A;
  }
  bool hasAlpha() const { return fC.AlphaChannel != nullptr && !fC.IgnoreAlpha; }

  TTIFFReaderContext& fC;
  TVXBitmap& fB;
  TVXConvertColorFunction fConvert;
  // Inverted CMYK pixels of the current row; kept as a member so that the rows of a block share
  // one allocation.
  std::vector<uint8_t> fScratch;
};

bool RowStore::store(const uint8_t* Src, int32_t Width, int32_t Col, int32_t Y, TProgressRec& Progress) {
  // Rows and columns outside the bitmap count as success, because tiles at the right and bottom
  // edges are padded to full size and their padding has to be passed over quietly.
  if (Y < 0 || Y >= fB.Height() || Col >= fB.Width()) return true;
  // A 256-pixel tile at column 768 of a bitmap 1000 pixels wide stores 232 pixels. The loops below
  // run to n, never to Width.
  const int32_t n = std::min(Width, fB.Width() - Col);
  const int32_t spp = fC.SamplesPerPixel, bps = fC.BitsPerSample;
  const uint16_t ph = fC.PhotometricInterpretation;
  const TVXPixelFormat format = fB.PixelFormat();
  auto* row = static_cast<uint8_t*>(fB.ScanLine(Y));
  if (row == nullptr) return abortWith(Progress, "TIFF: row " + str(Y) + " of the bitmap could not be had"), false;

  if (format == vx1g) {
    const bool fax = fC.Compression >= 2 && fC.Compression <= 4;
    // Photometric 0 means that zero is white, so plain data is inverted to make set bits white.
    // The fax decoders deliver white as set bits already, which turns the rule round: only
    // photometric 1 is inverted there.
    const bool invert = (ph == 0 && !fax) || (ph == 1 && fax);
    if (Col % 8 == 0) {
      // Whole bytes; the bits past the last pixel keep what the row held.
      uint8_t* out = row + Col / 8;
      const int32_t full = n / 8;
      for (int32_t i = 0; i < full; ++i) out[i] = invert ? static_cast<uint8_t>(~Src[i]) : Src[i];
      if (n % 8 != 0) {
        // Selects the leading n % 8 bits: for 3 pixels 0xFF00 >> 3 is 0x1FE0, whose low byte is
        // 0xE0.
        const auto mask = static_cast<uint8_t>(0xFF00u >> (n % 8));
        const uint8_t v = invert ? static_cast<uint8_t>(~Src[full]) : Src[full];
        out[full] = static_cast<uint8_t>((out[full] & ~mask) | (v & mask));
      }
      return true;
    }
    // A block that starts inside a byte shares that byte with its left neighbour, so bits are set
    // or cleared singly and the neighbour's stay untouched.
    for (int32_t x = 0; x < n; ++x) {
      bool bit = ((Src[x >> 3] >> (7 - (x & 7))) & 1u) != 0;
      if (invert) bit = !bit;
      const int32_t dx = Col + x;
      if (bit) row[dx >> 3] |= static_cast<uint8_t>(0x80u >> (dx & 7));
      else row[dx >> 3] &= static_cast<uint8_t>(~(0x80u >> (dx & 7)));
    }
    return true;
  }

  if (ph == 3) {
    // An empty map must be refused before the loop, since the clamp there uses entries - 1.
    if (fC.ColorMap.empty()) return abortWith(Progress, "TIFF: a palette page without a colour map"), false;
    const auto entries = static_cast<uint32_t>(fC.ColorMap.size());
    for (int32_t x = 0; x < n; ++x) {
      // The index is read with sample and not sample8: scaling to 0..255 would turn index 15 of a
      // 4-bit page into 255.
      uint32_t index = sample(Src, x, 0);
      // An index beyond the map has no colour: it shows as the map's last.
      if (index >= entries) index = entries - 1;
      // A palette bitmap stores the index itself; in the other case the map's colour is written as
      // a TRGB.
      if (format == vx8p) {
        row[Col + x] = static_cast<uint8_t>(index);
      } else {
        reinterpret_cast<TRGB*>(row)[Col + x] = fC.ColorMap[index];
      }
      if (spp >= 2 && hasAlpha()) storeAlpha(Col + x, Y, sample8(Src, x, 1));
    }
    return true;
  }

  if (ph == 0 || ph == 1) {
    // Photometric 0 has white at zero, so each of the three grey targets mirrors the value within
    // its own range.
    const bool invert = ph == 0;
    if (format == vx32f) {
      auto* out = reinterpret_cast<float*>(row);
      for (int32_t x = 0; x < n; ++x) {
        // 32-bit floats pass through without scaling or clamping. Other samples are brought to 16
        // bits first and divided by 65535, so they land in 0..1.
        float v = bps == 32 && fC.SampleFormat == 3 ? readFloat(Src + int64_t{x} * spp * 4, fC.LittleEndian)
                                                     : static_cast<float>(sample16(Src, x, 0)) / 65535.0f;
        if (invert) v = 1.0f - v;
        out[Col + x] = v;
      }
      return true;
    }
    if (format == vx16g) {
      auto* out = reinterpret_cast<uint16_t*>(row);
      for (int32_t x = 0; x < n; ++x) {
        uint16_t v = sample16(Src, x, 0);
        // Signed samples are moved up by half the range to keep their order: -32768 becomes 0 and
        // 0 becomes 32768. The cast wraps the sum to 16 bits.
        if (fC.SampleFormat == 2) v = static_cast<uint16_t>(v + 0x8000);
        out[Col + x] = invert ? static_cast<uint16_t>(65535 - v) : v;
      }
      return true;
    }
    // An old scanner program stored 12-bit values in 16-bit samples.
    const bool twelveInSixteen = bps == 16 && fC.Software.compare(0, 15, "Look@Molli v1.1") == 0;
    for (int32_t x = 0; x < n; ++x) {
      uint8_t v;
      if (bps == 16) {
        uint16_t w = static_cast<uint16_t>(sample(Src, x, 0));
        if (fC.SampleFormat == 2) w = static_cast<uint16_t>(w + 0x8000);
        // With the shift of 4 a full 12-bit value, 4095, gives 255, where the usual shift of 8
        // would leave it at 15. The min catches words above 4095, whose shifted value no longer
        // fits in a byte.
        v = static_cast<uint8_t>(std::min<uint32_t>(255, w >> (twelveInSixteen ? 4 : 8)));
      } else {
        v = sample8(Src, x, 0);
      }
      if (invert) v = static_cast<uint8_t>(255 - v);
      if (format == vx8g) {
        row[Col + x] = v;
      } else {
        reinterpret_cast<TRGB*>(row)[Col + x] = TRGB{v, v, v};
      }
      // The second sample of a grey page serves as alpha and is not inverted along with the grey.
      if (spp >= 2 && hasAlpha()) storeAlpha(Col + x, Y, sample8(Src, x, 1));
    }
    return true;
  }

  if (ph == 2 && spp >= 3) {
    // An extra sample of type 1 is associated alpha: the colours were multiplied by it and are
    // divided again below before they are stored.
    const bool associated = fC.ExtraSamplesCount > 0 && fC.ExtraSamplesVal[0] == 1;
    if (format == vx48RGB) {
      auto* out = reinterpret_cast<TRGB48*>(row);
      for (int32_t x = 0; x < n; ++x) {
        // TRGB48 takes its members as red, green, blue, whereas the TRGB written further down is
        // filled blue first.
        out[Col + x] = TRGB48{sample16(Src, x, 0), sample16(Src, x, 1), sample16(Src, x, 2)};
        if (spp >= 4 && hasAlpha()) storeAlpha(Col + x, Y, sample8(Src, x, 3));
      }
      return true;
    }
    auto* out = reinterpret_cast<TRGB*>(row);
    for (int32_t x = 0; x < n; ++x) {
      uint8_t c[3];
      if (bps == 32 && fC.SampleFormat == 3) {
        for (int s = 0; s < 3; ++s) {
          double v = readFloat(Src + (int64_t{x} * spp + s) * 4, fC.LittleEndian);
          // NaN and both infinities become 1.0. This test stands before the one for negative
          // values, so minus infinity ends up at full intensity too.
          if (!std::isfinite(v) || v > 1.0) v = 1.0;
          if (v < 0.0) v = 0.0;
          // Float samples are treated as linear light and given a gamma of about 1 / 2.2: 0.5
          // becomes roughly 0.73 and is stored as 186.
          c[s] = clampByte(std::pow(v, 0.4547069271758437) * 255);
        }
      } else {
        for (int s = 0; s < 3; ++s) c[s] = sample8(Src, x, s);
      }
      if (spp >= 4 && hasAlpha()) {
        const uint8_t a = sample8(Src, x, 3);
        // Alpha 0 would divide by zero and 255 changes nothing, so both are left out. A colour of
        // 64 under alpha 128 becomes 64 * 255 / 128 = 127; the min holds colours that exceed their
        // alpha at 255.
        if (associated && a != 0 && a != 255)
          for (auto& v : c) v = static_cast<uint8_t>(std::min(255, v * 255 / a));
        storeAlpha(Col + x, Y, a);
      }
      out[Col + x] = TRGB{c[2], c[1], c[0]};
    }
    return true;
  }

  if (ph == 5 && spp >= 4) {
    // CMYK is kept inverted, as the pack stores it.
    fScratch.resize(static_cast<std::size_t>(n) * 4);
    for (int32_t x = 0; x < n; ++x) {
      for (int s = 0; s < 4; ++s) fScratch[x * 4 + s] = static_cast<uint8_t>(255 - sample8(Src, x, s));
      // With CMYK the alpha comes fifth, after the four inks, and only when the page declares an
      // extra sample.
      if (spp >= 5 && fC.ExtraSamples >= 1 && hasAlpha()) storeAlpha(Col + x, Y, sample8(Src, x, 4));
    }
    if (format == vxCMYK) {
      std::memcpy(row + int64_t{Col} * 4, fScratch.data(), fScratch.size());
    } else {
      // The converter receives the inverted inks, the same form a CMYK bitmap holds, and writes 3
      // bytes per pixel in blue, green, red order.
      fConvert(fScratch.data(), vxcmsCMYK, row + int64_t{Col} * 3, vxcmsBGR, n, fC.RefParams);
    }
    return true;
  }

  if (ph == 8 && spp >= 3 && bps == 8) {
    auto* out = reinterpret_cast<TRGB*>(row);
    for (int32_t x = 0; x < n; ++x) {
      // Lightness is unsigned but the two colour axes are signed bytes: 0xF6 means -10. Without
      // the casts it would be read as 246.
      const TCIELab lab{Src[x * spp], static_cast<int8_t>(Src[x * spp + 1]), static_cast<int8_t>(Src[x * spp + 2])};
      out[Col + x] = VXCIELabToRGB(lab);
    }
    return true;
  }

  // Reached by layouts none of the branches took, for example photometric 2 with fewer than 3
  // samples, or YCbCr data that decodeBlock did not hand to storeYCbCr.
  return abortWith(Progress, "TIFF: " + str(spp) + " samples of " + str(bps) + " bits with photometric " + str(ph) +
                                 " are not supported"), false;
}

// YCbCr samples in data units of h x v luma samples and one Cb, one Cr.
void storeYCbCr(const TTIFFReaderContext& C, TVXBitmap& B, const std::vector<uint8_t>& Raw, int32_t Rows,
                int32_t Width, int32_t Col, int32_t Row) {
  // Both factors are divisors below and must not be zero; decodeBlock lets only 1, 2 and 4
  // through.
  const int32_t h = C.YCbCrSubSampling[0], v = C.YCbCrSubSampling[1];
  // Units cut by the right edge are stored whole, hence the rounding up: 5 pixels with h = 2 take
  // 3 units.
  const int64_t unitsAcross = (Width + h - 1) / h;
  const int64_t unitBytes = int64_t{h} * v + 2;
  for (int32_t r = 0; r < Rows; ++r) {
    const int32_t y = Row + r;
    if (y >= B.Height()) break;
    auto* out = static_cast<TRGB*>(B.ScanLine(y));
    if (out == nullptr) return;
    for (int32_t x = 0; x < Width && Col + x < B.Width(); ++x) {
      // With h = v = 2 and Width 5, the pixel at r = 3, x = 3 lies in unit 1 * 3 + 1 = 4, which
      // starts at byte 24. Its luma is byte (3 % 2) * 2 + 3 % 2 = 3 of the unit; Cb and Cr are
      // bytes 4 and 5.
      const int64_t unit = (r / v) * unitsAcross + x / h;
      const uint8_t* u = Raw.data() + unit * unitBytes;
      // Data that ends early stops the storing here, and the remaining pixels keep what the bitmap
      // held.
      if (static_cast<std::size_t>((unit + 1) * unitBytes) > Raw.size()) return;
      const double luma = u[(r % v) * h + x % h];
      const double cb = u[h * v] - 128.0, cr = u[h * v + 1] - 128.0;
      // The usual JPEG conversion with Cb and Cr centred on 128. The results are listed blue,
      // green, red, in the member order of TRGB, and clamped because strong chroma can leave
      // 0..255.
      out[Col + x] = TRGB{clampByte(luma + 1.772 * cb), clampByte(luma - 0.344136 * cb - 0.714136 * cr),
                          clampByte(luma + 1.402 * cr)};
    }
  }
}

int32_t bytesPerPixel(TVXPixelFormat F) {
  switch (F) {
    case vx8g:
    case vx8p:
      return 1;
    case vx16g:
      return 2;
    case vx24RGB:
    case vxCIELab:
      return 3;
    case vx32f:
    case vxCMYK:
    case vx32RGB:
      return 4;
    case vx48RGB:
      return 6;
    default:
      // Zero marks formats without a whole number of bytes listed here, such as vx1g; placeBitmap
      // refuses them because it copies bytes.
      return 0;
  }
}

// Copies Source into Dest at (Col, Row), clipped, converting the format
// first when they differ.
bool placeBitmap(TVXBitmap& Source, TVXBitmap& Dest, int32_t Col, int32_t Row, TProgressRec& Progress) {
  // The conversion is done in Source itself, so callers pass a temporary bitmap they no longer
  // need.
  if (Source.PixelFormat() != Dest.PixelFormat() && !Source.SetPixelFormat(Dest.PixelFormat()))
    return abortWith(Progress, "TIFF: a JPEG block cannot be converted to the page's format"), false;
  const int32_t bpp = bytesPerPixel(Dest.PixelFormat());
  if (bpp == 0) return abortWith(Progress, "TIFF: a JPEG block of an unexpected format"), false;
  // Source may be larger than its place, as JPEG tiles at the page's edge are; w can even be zero
  // or negative when Col lies beyond Dest, and then nothing is copied.
  const int32_t w = std::min(Source.Width(), Dest.Width() - Col);
  for (int32_t y = 0; y < Source.Height() && Row + y < Dest.Height(); ++y) {
    if (w <= 0) break;
    const auto* s = static_cast<const uint8_t*>(Source.ScanLine(y));
    auto* d = static_cast<uint8_t*>(Dest.ScanLine(Row + y));
    if (s == nullptr || d == nullptr) return abortWith(Progress, "TIFF: a bitmap row could not be had"), false;
    std::memcpy(d + int64_t{Col} * bpp, s, static_cast<std::size_t>(w) * bpp);
  }
  return true;
}

bool decodeJPEGBlock(TTIFFReaderContext& C, TVXBitmap& B, const std::vector<uint8_t>& Data, int32_t Col, int32_t Row,
                     TProgressRec& Progress) {
  TMemoryStream block;
  block.Write(Data.data(), static_cast<int64_t>(Data.size()));
  // Writing leaves the position at the end, so the stream is wound back for the reader; the
  // tables' stream needs the same.
  block.SetPosition(0);
  TMemoryStream tables;
  if (!C.JPEGTables.empty()) {
    tables.Write(C.JPEGTables.data(), static_cast<int64_t>(C.JPEGTables.size()));
    tables.SetPosition(0);
  }
  TVXBitmap temporary;
  TIOParams params(nullptr);
  bool failed = false;
  TProgressRec quiet;
  // The JPEG reader gets a progress record with its own abort flag. A failure inside it is seen in
  // failed and reported once, through the caller's Progress, with the TIFF message.
  quiet.Aborting = &failed;
  // RGB pages keep their samples as they are (the JPEG data is not YCbCr).
  const bool rgb = C.PhotometricInterpretation == 2;
  VXReadJPEGStream(&block, C.JPEGTables.empty() ? nullptr : &tables, &temporary, params, quiet, false, rgb, false,
                   false, false, false, -1, B.PixelFormat() != vx24RGB);
  if (failed || temporary.IsEmpty()) return abortWith(Progress, "TIFF: a JPEG block cannot be decoded"), false;
  return placeBitmap(temporary, B, Col, Row, Progress);
}

// Bytes of a block: Count bytes at Offset (from the page's base); a missing
// or zero count reads to the end of the stream, a count past it is cut.
bool readBlock(TTIFFReaderContext& C, int64_t Offset, int64_t Count, std::vector<uint8_t>& Out,
               TProgressRec& Progress) {
  const int64_t size = C.Stream->Size();
  // Offsets in the page count from Base, while the stream is positioned absolutely. A block that
  // starts exactly at the end of the stream is refused as well.
  const int64_t at = C.Base + Offset;
  if (Offset < 0 || at >= size) return abortWith(Progress, "TIFF: a block at offset " + str(Offset) + " lies outside the stream"), false;
  if (Count <= 0 || Count > size - at) Count = size - at;
  Out.resize(static_cast<std::size_t>(Count));
  C.Stream->SetPosition(at);
  // The vector shrinks to what was really read, and a negative result counts as nothing. The call
  // still succeeds, so callers that need an exact length, such as rebuildFromTables, have to check
  // the size.
  Out.resize(static_cast<std::size_t>(std::max<int64_t>(0, C.Stream->Read(Out.data(), Count))));
  return true;
}

// Rows are padded to whole bytes: 10 pixels of 1 bit take (10 + 7) / 8 = 2 bytes.
int64_t rowBytesOf(int64_t Width, int32_t Bits) { return (Width * Bits + 7) / 8; }

// One block (a strip, or a tile) of Rows x Width pixels at (Col, Row): the
// planes' data when the page stores them apart, else one chunky block.
// Block buffers up to this size stay allocated between blocks.
constexpr uint64_t kKeptBlockBytes = uint64_t{64} << 20;

bool decodeBlock(TTIFFReaderContext& C, TVXBitmap& B, std::vector<std::vector<uint8_t>>& Planes, int32_t Rows,
                 int32_t Width, int32_t Col, int32_t Row, TProgressRec& Progress) {
  // The JPEG decoder yields finished pixels, so such a block skips decompressBlock and RowStore
  // and is copied into the bitmap directly.
  if (C.Compression == 7) return decodeJPEGBlock(C, B, Planes[0], Col, Row, Progress);
  const int32_t spp = C.SamplesPerPixel, bps = C.BitsPerSample;
  // The block buffer is kept from block to block and page to page, so a
  // document's pages do not each map and fault in fresh memory; one grown
  // past kKeptBlockBytes is let go with the block.
  thread_local std::vector<uint8_t> kept;
  // Serves blocks above the limit and is freed on return. Either buffer may be used, because the
  // code below sets its size and content before reading it.
  std::vector<uint8_t> own;
  const int64_t blockBytes = int64_t{std::max(Rows, 0)} * rowBytesOf(int64_t{std::max(Width, 0)} * spp, bps);
  std::vector<uint8_t>& raw = static_cast<uint64_t>(blockBytes) <= kKeptBlockBytes ? kept : own;
  if (C.PhotometricInterpretation == 6 && B.PixelFormat() == vx24RGB && spp == 3 && bps == 8 &&
      C.PlanarConfiguration == 1) {
    const int32_t h = C.YCbCrSubSampling[0], v = C.YCbCrSubSampling[1];
    if (h != 1 && h != 2 && h != 4) return abortWith(Progress, "TIFF: YCbCr subsampling " + str(h)), false;
    if (v != 1 && v != 2 && v != 4) return abortWith(Progress, "TIFF: YCbCr subsampling " + str(v)), false;
    // A row of units covers v pixel rows. Width 17 with h = v = 2 gives 9 units of 6 bytes, 54 in
    // all, and 5 pixel rows need 3 such rows.
    const int64_t unitRow = ((Width + h - 1) / h) * (int64_t{h} * v + 2);
    const int32_t unitRows = (Rows + v - 1) / v;
    // One sample per pixel and no predictor are passed, since the packed units do not form
    // ordinary pixel rows.
    if (!decompressBlock(C, Planes[0], unitRows, Width, unitRow, 1, raw, Progress, false)) return false;
    storeYCbCr(C, B, raw, Rows, Width, Col, Row);
    return true;
  }
  const int64_t rowBytes = rowBytesOf(int64_t{Width} * spp, bps);
  if (C.PlanarConfiguration == 2 && spp > 1) {
    // The interleaving below moves whole bytes, so samples that share a byte cannot be put
    // together this way.
    if (bps % 8 != 0) return abortWith(Progress, "TIFF: separate planes of " + str(bps) + "-bit samples"), false;
    const int32_t bytes = bps / 8;
    const int64_t planeRow = int64_t{Width} * bytes;
    raw.assign(static_cast<std::size_t>(rowBytes * Rows), 0);
    std::vector<uint8_t> plane;
    // Each plane is decompressed with its predictor undone at a distance of one sample, then
    // spread over raw. The result has the chunky layout, so RowStore needs to know nothing of
    // planes.
    for (int32_t p = 0; p < spp; ++p) {
      if (!decompressBlock(C, Planes[p], Rows, Width, planeRow, 1, plane, Progress, true)) return false;
      for (int64_t r = 0; r < Rows; ++r)
        for (int64_t x = 0; x < Width; ++x)
          std::memcpy(raw.data() + r * rowBytes + (x * spp + p) * bytes, plane.data() + r * planeRow + x * bytes,
                      static_cast<std::size_t>(bytes));
    }
  } else if (!decompressBlock(C, Planes[0], Rows, Width, rowBytes, spp, raw, Progress, true)) {
    return false;
  }
  RowStore store(C, B);
  for (int32_t r = 0; r < Rows; ++r)
    if (!store.store(raw.data() + r * rowBytes, Width, Col, Row + r, Progress)) return false;
  return true;
}

// The pair gives the most output that a given amount of input can stand for. checkPageSize passes
// it on so that the claimed page size can be weighed against the bytes present.
CodingRatio ratioOf(const TTIFFReaderContext& C) {
  switch (C.Compression) {
    case 1:
      return kStoredAsIs;
    case 32773:
      // Two bytes, a control byte and a value, can repeat up to 128 times.
      return CodingRatio{128, 2};
    case 5:
      // A code of 9 bits or more stands for at most 4096 bytes.
      return CodingRatio{4096 * 8, 9};
    case 8:
    case 32946:
      // 1032 to 1 is the highest expansion Deflate can reach.
      return CodingRatio{1032, 1};
    case 2:
    case 3:
    case 4:
      // A two-dimensional row may cost a single bit.
      return CodingRatio{8 * (int64_t{C.ImageWidth} + 7) / 8 + 8, 1};
    default:
      return CodingRatio{1 << 16, 1};
  }
}

}  // namespace

namespace {

// zlib's stream over the block: damaged data keeps what was inflated before
// the damage. The count written.
std::size_t inflateStream(const uint8_t* Data, std::size_t Size, uint8_t* Out, std::size_t Limit) {
  z_stream z{};
  // z starts zeroed, so zlib uses its default allocators. From here on every way out of the loop
  // passes inflateEnd.
  if (inflateInit(&z) != Z_OK) return 0;
  std::size_t inLeft = Size, outDone = 0;
  z.next_in = const_cast<Bytef*>(Data);
  z.next_out = Out;
  // zlib counts in 32 bits: larger blocks are fed and taken in parts.
  for (;;) {
    // New input is handed over only once the last part is used up; zlib advances next_in itself,
    // so only the count is renewed.
    if (z.avail_in == 0 && inLeft > 0) {
      z.avail_in = static_cast<uInt>(std::min<std::size_t>(inLeft, UINT32_MAX));
      inLeft -= z.avail_in;
    }
    if (z.avail_out == 0) {
      // The output is full: data holding more than the block's rows is cut here without an error.
      if (outDone == Limit) break;
      z.avail_out = static_cast<uInt>(std::min<std::size_t>(Limit - outDone, UINT32_MAX));
    }
    const uInt before = z.avail_out;
    const int result = inflate(&z, Z_NO_FLUSH);
    // Counted before the result is looked at, so the bytes written by a call that then reports
    // damage are kept.
    outDone += before - z.avail_out;
    // Leaves at the regular end of the stream as well as on damage; the caller learns only how
    // much was written.
    if (result != Z_OK) break;
    // All input is consumed and there was still room for output, so another call could not produce
    // anything more.
    if (z.avail_in == 0 && inLeft == 0 && z.avail_out != 0) break;
  }
  inflateEnd(&z);
  return outDone;
}

}  // namespace

std::size_t inflateInto(const uint8_t* Data, std::size_t Size, uint8_t* Out, std::size_t Limit) {
  // A sound block decodes in one call of libdeflate's; a damaged one, or one
  // holding more than the block's rows, goes through zlib's stream.
  thread_local std::unique_ptr<libdeflate_decompressor, void (*)(libdeflate_decompressor*)> fast(
      libdeflate_alloc_decompressor(), libdeflate_free_decompressor);
  // When no decompressor could be allocated, zlib does the work alone. The decompressor is kept
  // per thread, so threads never share its state.
  if (!fast) return inflateStream(Data, Size, Out, Limit);
  std::size_t done = 0;
  // Because done is passed, a stream shorter than Limit counts as success. On failure zlib starts
  // again from the beginning and overwrites whatever the first attempt left in Out.
  if (libdeflate_zlib_decompress(fast.get(), Data, Size, Out, Limit, &done) != LIBDEFLATE_SUCCESS)
    done = inflateStream(Data, Size, Out, Limit);
  // The decoder may use the space past its output as scratch: what the
  // data does not fill reads as 0.
  std::memset(Out + done, 0, Limit - done);
  return done;
}

bool checkPageSize(const TTIFFReaderContext& C, TProgressRec& Progress, bool OldJPEG) {
  // Every sample is weighed, extra (alpha) samples included: the page, the
  // alpha mask and each decoded strip or tile are allocated by this size.
  ImageClaim claim;
  claim.codec = "TIFF";
  claim.width = C.ImageWidth;
  claim.height = C.ImageHeight;
  claim.bitsPerPixel = int64_t{C.BitsPerSample} * C.SamplesPerPixel;
  // What is left of the stream from the page's base on is the most data the page can draw upon.
  claim.available = C.Stream->Size() - C.Base;
  // An old-style JPEG page is one JPEG stream whatever its compression
  // tag says.
  claim.ratio = OldJPEG ? CodingRatio{1 << 16, 1} : ratioOf(C);
  if (!checkImageClaim(Progress, claim)) return false;
  // A strip is decoded whole: its rows, never more than the page's, are
  // covered by the page. A tile may be larger than the page and is
  // weighed on its own.
  if (C.TileWidth > 0 || C.TileLength > 0) {
    // One positive dimension is enough to mark the page as tiled, so the other is checked here;
    // decodePage divides by both. The product is formed in 64 bits.
    const int64_t tw = C.TileWidth, tl = C.TileLength;
    if (tw <= 0 || tl <= 0 || tw * tl > kMaxImagePixels)
      return abortWith(Progress, "TIFF: tiles of " + str(tw) + " x " + str(tl)), false;
    // The copy keeps the codec, depth, ratio and available bytes; only the dimensions change.
    ImageClaim tileClaim = claim;
    tileClaim.width = tw;
    tileClaim.height = tl;
    if (!checkImageClaim(Progress, tileClaim)) return false;
  }
  return true;
}

// A negative OnlyTile decodes the whole page. Otherwise only the tile with that index is decoded,
// and it is placed at (0, 0) of the bitmap. The size check comes first, before any block is read
// or allocated.
bool decodePage(TTIFFReaderContext& C, TVXBitmap& B, TProgressRec& Progress, int32_t OnlyTile) {
  if (!checkPageSize(C, Progress, false)) return false;

  const bool tiled = C.TileWidth > 0 || C.TileLength > 0;
  const int32_t planes = C.PlanarConfiguration == 2 ? C.SamplesPerPixel : 1;
  std::vector<std::vector<uint8_t>> data(static_cast<std::size_t>(planes));
  ProgressSteps progress(Progress, C.ImageHeight);
  if (tiled) {
    // A tiled page may list its tiles under the strip tags. Offsets and counts are switched
    // together, so that they always describe the same blocks.
    const std::vector<int64_t>& offsets = C.TileOffsets.empty() ? C.StripOffsets : C.TileOffsets;
    const std::vector<int64_t>& counts = C.TileOffsets.empty() ? C.StripByteCounts : C.TileByteCounts;
    const int64_t tw = C.TileWidth, tl = C.TileLength;
    if (offsets.empty()) return abortWith(Progress, "TIFF: the page has neither strips nor tiles"), false;
    // Rounded up so that partly covered tiles count: 1000 pixels in tiles of 256 need 4 across.
    // For a single tile the grid shrinks to 1 x 1, which makes col and row zero below.
    const int64_t across = OnlyTile >= 0 ? 1 : (C.ImageWidth + tw - 1) / tw;
    const int64_t down = OnlyTile >= 0 ? 1 : (C.ImageHeight + tl - 1) / tl;
    // Tiles per plane of the whole page (the grid a single tile is taken from).
    const int64_t perPlane = OnlyTile >= 0 ? static_cast<int64_t>(offsets.size()) / planes : across * down;
    // Checked once up front so that offsets[k] stays in range for every plane in the loop.
    if (static_cast<int64_t>(offsets.size()) < perPlane * planes || (OnlyTile >= 0 && OnlyTile >= perPlane))
      return abortWith(Progress, "TIFF: the page holds " + str(static_cast<int64_t>(offsets.size())) + " tiles, " +
                                     str(perPlane * planes) + " are needed"), false;
    for (int64_t i = 0; i < across * down; ++i) {
      const int64_t tile = OnlyTile >= 0 ? OnlyTile : i;
      for (int32_t p = 0; p < planes; ++p) {
        // The list holds all tiles of plane 0, then those of plane 1, and so on. With 3 planes of
        // 4 tiles, tile 1 of plane 2 is entry 2 * 4 + 1 = 9.
        const auto k = static_cast<std::size_t>(p * perPlane + tile);
        // Counts may be fewer than offsets; a missing one is passed as 0, which makes readBlock
        // read to the end of the stream.
        if (!readBlock(C, offsets[k], k < counts.size() ? counts[k] : 0, data[p], Progress)) return false;
      }
      const auto col = static_cast<int32_t>((i % across) * tw), row = static_cast<int32_t>((i / across) * tl);
      // Edge tiles are decoded at full size, since their data includes the padding; clipping
      // happens when the samples are stored.
      if (!decodeBlock(C, B, data, static_cast<int32_t>(tl), static_cast<int32_t>(tw), col, row, Progress)) return false;
      // Progress is counted in pixel rows, so it moves only when a whole row of tiles is done.
      if (i % across == across - 1) progress.advance(tl);
      if (isAborting(Progress)) return false;
    }
    return true;
  }

  if (C.StripOffsets.empty()) return abortWith(Progress, "TIFF: the page has neither strips nor tiles"), false;
  const int64_t rps = C.RowsPerStrip;
  const int64_t needed = (C.ImageHeight + rps - 1) / rps;
  // A page with fewer strips than its height calls for is still decoded as far as they go, and the
  // rows below keep what the bitmap held.
  const int64_t perPlane = std::min<int64_t>(needed, static_cast<int64_t>(C.StripOffsets.size()) / planes);
  if (perPlane <= 0) return abortWith(Progress, "TIFF: the page's strips do not cover its planes"), false;
  for (int64_t s = 0; s < perPlane; ++s) {
    for (int32_t p = 0; p < planes; ++p) {
      const auto k = static_cast<std::size_t>(p * perPlane + s);
      int64_t count = k < C.StripByteCounts.size() ? C.StripByteCounts[k] : 0;
      if (!readBlock(C, C.StripOffsets[k], count, data[p], Progress)) return false;
    }
    const auto row = static_cast<int32_t>(s * rps);
    // The last strip is usually shorter: 1000 rows in strips of 64 make 16 strips, and the last
    // holds 1000 - 960 = 40.
    const auto rows = static_cast<int32_t>(std::min<int64_t>(rps, C.ImageHeight - row));
    if (!decodeBlock(C, B, data, rows, C.ImageWidth, 0, row, Progress)) return false;
    progress.advance(rows);
    if (isAborting(Progress)) return false;
  }
  if (C.AlphaChannel != nullptr) C.AlphaChannel->SyncFull();
  return true;
}

namespace {

// The bytes of interchange data all strips of a page may repeat together.
constexpr double kMaxRepeatedTables = 256.0 * 1024 * 1024;

// A JPEG stream decoded into Out; false when nothing came out. A stream
// that ends early still gives the rows it held.
bool decodeJPEGBytes(const std::vector<uint8_t>& Data, TVXBitmap& Out) {
  TMemoryStream stream;
  stream.Write(Data.data(), static_cast<int64_t>(Data.size()));
  stream.SetPosition(0);
  TIOParams params(nullptr);
  bool failed = false;
  TProgressRec quiet;
  quiet.Aborting = &failed;
  VXReadJPEGStream(&stream, nullptr, &Out, params, quiet, false, false, false, false, false, false, -1, false);
  // Success is judged by the bitmap alone and failed is not consulted, which is how a stream that
  // breaks off keeps its rows.
  return !Out.IsEmpty();
}

// The strips decoded one by one: each is the interchange data (tables and
// frame header) followed by the strip's bytes; strip 0 starts with the scan
// header, which the later strips borrow.
bool decodeOldJPEGStrips(TTIFFReaderContext& C, TVXBitmap& B, TProgressRec& Progress) {
  std::vector<uint8_t> head;
  if (!readBlock(C, C.JPEGInterchangeFormat, C.JPEGInterchangeFormatLength, head, Progress)) return false;
  // A missing strip height, or one not below the page's, means that the whole page is a single
  // strip.
  const int32_t rows = C.RowsPerStrip > 0 && C.RowsPerStrip < C.ImageHeight ? C.RowsPerStrip : C.ImageHeight;
  // Every strip repeats the interchange data: a file whose repetitions
  // would add up to more than any real page is refused.
  const std::size_t strips = std::min<std::size_t>(C.StripOffsets.size(), static_cast<std::size_t>(
                                                                             (int64_t{C.ImageHeight} + rows - 1) / std::max(rows, 1)));
  // Multiplied as doubles, so large sizes cannot overflow before the comparison.
  if (static_cast<double>(head.size()) * static_cast<double>(strips) > kMaxRepeatedTables)
    return abortWith(Progress, "TIFF: old-style JPEG tables repeated beyond any real page"), false;
  std::vector<uint8_t> scanHeader;
  for (std::size_t i = 0; i < C.StripOffsets.size(); ++i) {
    const int64_t top = static_cast<int64_t>(rows) * static_cast<int64_t>(i);
    if (top >= C.ImageHeight) break;
    const int64_t count = i < C.StripByteCounts.size() ? C.StripByteCounts[i] : 0;
    std::vector<uint8_t> strip;
    if (!readBlock(C, C.StripOffsets[i], count, strip, Progress)) return false;
    if (i == 0 && strip.size() >= 4 && strip[0] == 0xFF && strip[1] == 0xDA) {
      // The segment length counts its own two bytes but not the marker's, hence the + 2. After FF
      // DA 00 0C the length is 12 and the header to borrow is 14 bytes long.
      const std::size_t length = (std::size_t{strip[2]} << 8) | strip[3];
      if (length + 2 <= strip.size()) scanHeader.assign(strip.begin(), strip.begin() + static_cast<std::ptrdiff_t>(length + 2));
    }
    std::vector<uint8_t> data = head;
    // Strip 0 already contains its scan header; adding it there too would double it.
    if (i > 0) data.insert(data.end(), scanHeader.begin(), scanHeader.end());
    data.insert(data.end(), strip.begin(), strip.end());
    TVXBitmap temporary;
    if (!decodeJPEGBytes(data, temporary))
      return abortWith(Progress, "TIFF: old-style JPEG strip " + str(static_cast<int64_t>(i)) + " cannot be decoded"), false;
    // A frame header taller than the strip gives rows the next strip
    // overwrites; the page's end cuts the last.
    if (!placeBitmap(temporary, B, 0, static_cast<int32_t>(top), Progress)) return false;
  }
  return true;
}

// Quantisation and Huffman tables stored apart (one offset per table), put
// together with the coded data of the first block into one JPEG stream.
bool rebuildFromTables(TTIFFReaderContext& C, std::vector<uint8_t>& Data, TProgressRec& Progress) {
  const TVXTIFFIFDReader& ifd = C.MainIFD;
  const std::vector<int64_t> q = ifd.ReadArrayIntegers(tiff::kJPEGQTables);
  const std::vector<int64_t> dc = ifd.ReadArrayIntegers(tiff::kJPEGDCTables);
  const std::vector<int64_t> ac = ifd.ReadArrayIntegers(tiff::kJPEGACTables);
  const std::vector<int64_t>& offsets = C.TileOffsets;
  const std::vector<int64_t>& counts = C.TileByteCounts;
  // At most four tables of each kind are accepted, so the table number t fits the JPEG table ids 0
  // to 3.
  if (q.empty() || dc.empty() || ac.empty() || offsets.empty() || q.size() > 4 || dc.size() > 4 || ac.size() > 4)
    return abortWith(Progress, "TIFF: the old-style JPEG tables are missing"), false;
  const int32_t components = C.SamplesPerPixel == 1 ? 1 : 3;
  // The frame header stores height and width in 16 bits each.
  if (C.ImageWidth > 65535 || C.ImageHeight > 65535)
    return abortWith(Progress, "TIFF: an old-style JPEG page too large for its tables"), false;
  // JPEG stores its 16-bit numbers high byte first, whatever the byte order of the TIFF file.
  const auto u16 = [&Data](uint32_t v) {
    Data.push_back(static_cast<uint8_t>(v >> 8));
    Data.push_back(static_cast<uint8_t>(v));
  };
  const auto marker = [&Data](uint8_t m) {
    Data.push_back(0xFF);
    Data.push_back(m);
  };
  Data.clear();
  marker(0xD8);
  marker(0xE0);
  // The length covers itself and the JFIF fields: 2 + 5 for the name with its zero + 2 for the
  // version + 1 for the unit + 4 for the density + 2 for an empty thumbnail = 16.
  u16(16);
  for (const uint8_t b : {uint8_t{'J'}, uint8_t{'F'}, uint8_t{'I'}, uint8_t{'F'}, uint8_t{0}, uint8_t{1}, uint8_t{2}, uint8_t{1}})
    Data.push_back(b);
  u16(72);
  u16(72);
  Data.push_back(0);
  Data.push_back(0);
  std::vector<uint8_t> table;
  for (std::size_t t = 0; t < q.size(); ++t) {
    // readBlock succeeds on a short read too, so the size is tested before 64 bytes are copied.
    if (!readBlock(C, q[t], 64, table, Progress) || table.size() < 64)
      return abortWith(Progress, "TIFF: an old-style JPEG quantisation table lies outside the stream"), false;
    marker(0xDB);
    u16(2 + 1 + 64);
    Data.push_back(static_cast<uint8_t>(t));
    Data.insert(Data.end(), table.begin(), table.begin() + 64);
  }
  marker(0xC0);
  // Eight fixed bytes (length, precision, height, width, component count) and three per component:
  // 17 for a colour page.
  u16(static_cast<uint32_t>(8 + 3 * components));
  Data.push_back(8);
  u16(static_cast<uint32_t>(C.ImageHeight));
  u16(static_cast<uint32_t>(C.ImageWidth));
  Data.push_back(static_cast<uint8_t>(components));
  for (int32_t k = 0; k < components; ++k) {
    Data.push_back(static_cast<uint8_t>(k + 1));
    const int32_t h = k == 0 && components > 1 ? C.YCbCrSubSampling[0] : 1;
    const int32_t v = k == 0 && components > 1 ? C.YCbCrSubSampling[1] : 1;
    // Only luma carries the subsampling factors, one in each half of the byte: 2 x 2 gives 0x22,
    // while each chroma component has 0x11.
    Data.push_back(static_cast<uint8_t>((h << 4) | v));
    // Components beyond the last table share it: with two tables, components 0, 1, 2 use tables 0,
    // 1, 1. The scan header picks its Huffman tables the same way.
    Data.push_back(static_cast<uint8_t>(std::min<std::size_t>(static_cast<std::size_t>(k), q.size() - 1)));
  }
  // A stored table is 16 counts, one per code length, followed by as many symbols as the counts
  // add up to. The sum therefore has to be known before the symbols can be read, and one above 256
  // is refused because symbols are single bytes.
  const auto huffman = [&](const std::vector<int64_t>& Tables, uint8_t Class) {
    for (std::size_t t = 0; t < Tables.size(); ++t) {
      std::vector<uint8_t> lengths;
      if (!readBlock(C, Tables[t], 16, lengths, Progress) || lengths.size() < 16) return false;
      std::size_t total = 0;
      for (int i = 0; i < 16; ++i) total += lengths[static_cast<std::size_t>(i)];
      if (total > 256) return false;
      std::vector<uint8_t> values;
      if (total > 0 && (!readBlock(C, Tables[t] + 16, static_cast<int64_t>(total), values, Progress) ||
                        values.size() < total))
        return false;
      marker(0xC4);
      u16(static_cast<uint32_t>(2 + 1 + 16 + total));
      // Class goes into the upper half, 0 for DC and 1 for AC, and the table number into the
      // lower.
      Data.push_back(static_cast<uint8_t>((Class << 4) | t));
      Data.insert(Data.end(), lengths.begin(), lengths.begin() + 16);
      Data.insert(Data.end(), values.begin(), values.begin() + static_cast<std::ptrdiff_t>(total));
    }
    return true;
  };
  if (!huffman(dc, 0) || !huffman(ac, 1))
    return abortWith(Progress, "TIFF: an old-style JPEG Huffman table lies outside the stream"), false;
  marker(0xDA);
  u16(static_cast<uint32_t>(6 + 2 * components));
  Data.push_back(static_cast<uint8_t>(components));
  for (int32_t k = 0; k < components; ++k) {
    Data.push_back(static_cast<uint8_t>(k + 1));
    const auto d = static_cast<uint8_t>(std::min<std::size_t>(static_cast<std::size_t>(k), dc.size() - 1));
    const auto a = static_cast<uint8_t>(std::min<std::size_t>(static_cast<std::size_t>(k), ac.size() - 1));
    Data.push_back(static_cast<uint8_t>((d << 4) | a));
  }
  // The scan covers all coefficients, 0 to 63, without successive approximation, as a baseline
  // frame requires.
  Data.push_back(0);
  Data.push_back(63);
  Data.push_back(0);
  std::vector<uint8_t> coded;
  if (!readBlock(C, offsets[0], counts.empty() ? 0 : counts[0], coded, Progress)) return false;
  Data.insert(Data.end(), coded.begin(), coded.end());
  marker(0xD9);
  return true;
}

}  // namespace

bool decodeOldJPEG(TTIFFReaderContext& C, TVXBitmap& B, TProgressRec& Progress) {
  // Three layouts are told apart, and the order matters: strips with separate interchange data
  // come first, then tables stored apart, and what remains is taken as one complete JPEG stream.
  if (!C.StripByteCounts.empty() && !C.StripOffsets.empty() && C.JPEGInterchangeFormat > 0 &&
      C.JPEGInterchangeFormatLength > 0)
    return decodeOldJPEGStrips(C, B, Progress);
  if (C.JPEGInterchangeFormat == 0 && C.StripOffsets.empty() && !C.TileOffsets.empty()) {
    std::vector<uint8_t> rebuilt;
    if (!rebuildFromTables(C, rebuilt, Progress)) return false;
    TVXBitmap temporary;
    if (!decodeJPEGBytes(rebuilt, temporary))
      return abortWith(Progress, "TIFF: the old-style JPEG data cannot be decoded"), false;
    return placeBitmap(temporary, B, 0, 0, Progress);
  }
  // The whole JPEG stream begins at the interchange offset, or else at the
  // first strip.
  int64_t start = 0;
  if (C.JPEGInterchangeFormat != 0) {
    start = C.JPEGInterchangeFormat;
  } else if (!C.StripOffsets.empty()) {
    start = C.StripOffsets[0];
  } else {
    return abortWith(Progress, "TIFF: an old-style JPEG page without its JPEG data"), false;
  }
  std::vector<uint8_t> data;
  // A count of 0 reads to the end of the stream, since the length of the JPEG data is not relied
  // upon here.
  if (!readBlock(C, start, 0, data, Progress)) return false;
  // The start marker within the first bytes.
  std::size_t soi = 0;
  while (soi + 1 < std::min<std::size_t>(data.size(), 1024) && !(data[soi] == 0xFF && data[soi + 1] == 0xD8)) ++soi;
  // The search may stop without a match, at its limit or at the end of the data, so the marker is
  // tested again before anything is cut off.
  if (soi + 1 >= data.size() || data[soi] != 0xFF || data[soi + 1] != 0xD8)
    return abortWith(Progress, "TIFF: no JPEG data at the old-style JPEG offset"), false;
  data.erase(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(soi));
  TTIFFReaderContext copy;
  copy.JPEGTables.clear();
  copy.PhotometricInterpretation = 6;
  TMemoryStream stream;
  stream.Write(data.data(), static_cast<int64_t>(data.size()));
  stream.SetPosition(0);
  TVXBitmap temporary;
  TIOParams params(nullptr);
  bool failed = false;
  TProgressRec quiet;
  quiet.Aborting = &failed;
  VXReadJPEGStream(&stream, nullptr, &temporary, params, quiet, false, false, false, false, false, false, -1, false);
  // Only an empty bitmap is an error; rows decoded before the data broke off are kept.
  if (temporary.IsEmpty()) return abortWith(Progress, "TIFF: the old-style JPEG data cannot be decoded"), false;
  return placeBitmap(temporary, B, 0, 0, Progress);
}

void packBitsEncode(const uint8_t* Row, int32_t Length, TStream* Stream, bool& Aborting) {
  std::vector<uint8_t> out;
  // Room for the worst case: literal runs hold up to 128 bytes and cost one control byte each, so
  // the vector need not grow while encoding.
  out.reserve(static_cast<std::size_t>(Length) + Length / 128 + 2);
  varnexa::detail::packBitsEncode(Row, Length, out);
  // A short write raises the flag. It is never cleared here, so a caller can encode many rows and
  // test it afterwards.
  if (Stream->Write(out.data(), static_cast<int64_t>(out.size())) != static_cast<int64_t>(out.size())) Aborting = true;
}

}  // namespace varnexa::tiff
