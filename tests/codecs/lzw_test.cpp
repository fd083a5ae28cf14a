// LZW coders, GIF and TIFF variants: round trips over varied data and table
// resets, hand-packed streams for the bit order and code width rules, and
// hostile coded data.

#include <cstring>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "coders/lzw/lzw_codecs.h"
#include "foundation/vxsettings.h"
#include "platform/rtl/streams.h"
#include "tests/support/streams.h"

namespace varnexa::testing {
namespace {

// Packs codes with the widths a decoder of the given variant expects.
// GIF: width grows when the next free code reaches 2^width; TIFF: one early.
Bytes packCodes(const std::vector<int32_t>& Codes, int32_t CodeSize, bool Tiff) {
  const int32_t clear = 1 << CodeSize;
  int32_t width = CodeSize + 1;
  int32_t freeCode = clear + 2;
  bool afterClear = true;
  Bytes out;
  uint64_t acc = 0;
  int32_t bits = 0;
  for (const int32_t code : Codes) {
    if (Tiff) {
      acc = (acc << width) | static_cast<uint64_t>(code);
      bits += width;
      while (bits >= 8) {
        out.push_back(static_cast<uint8_t>(acc >> (bits - 8)));
        bits -= 8;
      }
    } else {
      acc |= static_cast<uint64_t>(code) << bits;
      bits += width;
      while (bits >= 8) {
        out.push_back(static_cast<uint8_t>(acc));
        acc >>= 8;
        bits -= 8;
      }
    }
    if (code == clear) {
      width = CodeSize + 1;
      freeCode = clear + 2;
      afterClear = true;
    } else if (code == clear + 1) {
    } else if (afterClear) {
      afterClear = false;
    } else if (freeCode < 4096) {
      ++freeCode;
      const int32_t limit = Tiff ? (1 << width) - 1 : (1 << width);
      if (freeCode == limit && width < 12) ++width;
    }
  }
  if (bits > 0) out.push_back(Tiff ? static_cast<uint8_t>(acc << (8 - bits)) : static_cast<uint8_t>(acc));
  return out;
}

// Wraps coded bytes as GIF data: the code size byte, sub-blocks, terminator.
Bytes gifBlocks(int32_t CodeSize, const Bytes& Data) {
  Bytes out{static_cast<uint8_t>(CodeSize)};
  for (size_t i = 0; i < Data.size(); i += 255) {
    const size_t n = std::min<size_t>(255, Data.size() - i);
    out.push_back(static_cast<uint8_t>(n));
    out.insert(out.end(), Data.begin() + static_cast<std::ptrdiff_t>(i),
               Data.begin() + static_cast<std::ptrdiff_t>(i + n));
  }
  out.push_back(0);
  return out;
}

Bytes makeData(int Kind, size_t Size, uint32_t Seed, uint8_t Mask = 0xFF) {
  std::mt19937 rng(Seed);
  Bytes d(Size);
  for (size_t i = 0; i < Size; ++i) {
    switch (Kind) {
      case 0: d[i] = static_cast<uint8_t>(rng()); break;                      // random
      case 1: d[i] = static_cast<uint8_t>((i / 37) * 13); break;              // runs
      case 2: d[i] = 0; break;                                                // constant
      default: d[i] = static_cast<uint8_t>(rng() % 3 == 0 ? rng() : i % 7);  // mixed
    }
    d[i] &= Mask;
  }
  return d;
}

Bytes gifEncode(const Bytes& Pixels, int32_t H, int32_t W, bool Interlaced, int32_t Bpp) {
  TMemoryStream s;
  VXGIFLZWCompress(&s, H, W, Interlaced, reinterpret_cast<char*>(const_cast<uint8_t*>(Pixels.data())), Bpp);
  return contentOf(s);
}

Bytes tiffEncode(const Bytes& Data, int32_t Chunk) {
  TMemoryStream s;
  void* id = nullptr;
  Bytes copy = Data;
  for (size_t i = 0; i < copy.size(); i += static_cast<size_t>(Chunk)) {
    const auto n = static_cast<int32_t>(std::min<size_t>(static_cast<size_t>(Chunk), copy.size() - i));
    VXTIFFLZWCompress(copy.data() + i, n, &s, id);
  }
  if (copy.empty()) {
    uint8_t dummy = 0;
    VXTIFFLZWCompress(&dummy, 0, &s, id);
  }
  VXTIFFLZWCompress(nullptr, 0, &s, id);
  EXPECT_EQ(id, nullptr);
  return contentOf(s);
}

// Decodes Lines lines of LineSize bytes; stops early on nullptr.
Bytes tiffDecode(Bytes Coded, int32_t Lines, int32_t LineSize, int32_t FillOrder = 1, bool* Failed = nullptr) {
  void* id = nullptr;
  Bytes out;
  if (Failed) *Failed = false;
  for (int32_t y = 0; y < Lines; ++y) {
    const uint8_t* line = VXTIFFLZWDecompress(Coded.data(), static_cast<int32_t>(Coded.size()), Lines, LineSize, id,
                                              FillOrder);
    if (!line) {
      if (Failed) *Failed = true;
      break;
    }
    out.insert(out.end(), line, line + LineSize);
  }
  VXTIFFLZWDecompress(nullptr, 0, 0, 0, id, FillOrder);
  return out;
}

// ---- GIF variant ----

TEST(LzwGif, RoundTripsVariedData) {
  struct Case {
    int Kind;
    int32_t W, H, Bpp;
    bool Interlaced;
  };
  const Case cases[] = {
      {0, 300, 200, 8, false},  // random: many table resets
      {0, 97, 61, 8, true},     {1, 256, 100, 8, false}, {2, 200, 150, 8, true},
      {3, 123, 45, 4, false},   {0, 33, 17, 1, true},    {0, 1, 1, 8, false},
      {3, 5, 13, 2, true},      {1, 300, 30, 6, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "kind " << c.Kind << " " << c.W << "x" << c.H << " bpp " << c.Bpp);
    const Bytes pixels = makeData(c.Kind, static_cast<size_t>(c.W) * c.H, 7,
                                  static_cast<uint8_t>((1 << std::max(c.Bpp, 1)) - 1));
    Bytes coded = gifEncode(pixels, c.H, c.W, c.Interlaced, c.Bpp);
    coded.push_back(0x3B);  // what follows the image data
    TBytesStream in(coded);
    Bytes decoded(pixels.size(), 0xEE);
    VXGIFLZWDecompress(&in, c.H, c.W, c.Interlaced, reinterpret_cast<char*>(decoded.data()), false);
    EXPECT_EQ(decoded, pixels);
    EXPECT_EQ(in.Position(), static_cast<int64_t>(coded.size()) - 1);  // left after the terminator
  }
}

TEST(LzwGif, CodedLayout) {
  // One-bit image: code size 2, the first 3-bit code is the clear code 4.
  const Bytes pixels = {1, 0, 1, 1};
  const Bytes coded = gifEncode(pixels, 2, 2, false, 1);
  ASSERT_GE(coded.size(), 4u);
  EXPECT_EQ(coded[0], 2);
  EXPECT_EQ(coded[2] & 0x7, 4);
  EXPECT_EQ(coded.back(), 0);
  // Out-of-range pixels are masked to the code size (2 bits here) rather
  // than coding literals that collide with the clear and end codes.
  const Bytes wild = {0xFF, 0x02, 0x81, 0x00};
  TBytesStream in(gifEncode(wild, 1, 4, false, 1));
  Bytes decoded(4, 0xEE);
  VXGIFLZWDecompress(&in, 1, 4, false, reinterpret_cast<char*>(decoded.data()), false);
  EXPECT_EQ(decoded, (Bytes{3, 2, 1, 0}));
  // Large inputs are cut into blocks of 254 bytes.
  const Bytes big = gifEncode(makeData(0, 4000, 3), 40, 100, false, 8);
  EXPECT_EQ(big[1], 254);
  EXPECT_EQ(big[2 + 254], 254);
  // An empty image codes a clear and an end code.
  const Bytes empty = gifEncode({}, 0, 0, false, 8);
  EXPECT_EQ(empty, gifBlocks(8, packCodes({256, 257}, 8, false)));
}

TEST(LzwGif, CodeWidthGrowsWhenNextFreeCodeReaches512) {
  // 255 literals at 9 bits leave the next free code at 512, so the end code
  // is read at 10 bits.
  std::vector<int32_t> codes{256};
  Bytes expected;
  for (int32_t i = 0; i < 255; ++i) {
    codes.push_back(i);
    expected.push_back(static_cast<uint8_t>(i));
  }
  codes.push_back(257);
  const Bytes coded = gifBlocks(8, packCodes(codes, 8, false));
  TBytesStream in(coded);
  Bytes decoded(255, 0xEE);
  VXGIFLZWDecompress(&in, 1, 255, false, reinterpret_cast<char*>(decoded.data()), false);
  EXPECT_EQ(decoded, expected);
  EXPECT_EQ(in.Position(), static_cast<int64_t>(coded.size()));
}

TEST(LzwGif, HostileInputFailsSafely) {
  // Invalid code sizes: nothing decoded, the stream put back.
  for (const uint8_t size : {0, 1, 10, 255}) {
    TBytesStream in(Bytes{size, 2, 0x44, 0x01, 0});
    Bytes out(4, 0xEE);
    VXGIFLZWDecompress(&in, 2, 2, false, reinterpret_cast<char*>(out.data()), false);
    EXPECT_EQ(out, Bytes(4, 0xEE));
    EXPECT_EQ(in.Position(), 0);
  }
  {
    // A code above the next free code puts the stream back.
    TBytesStream in(gifBlocks(2, packCodes({4, 1, 7, 5}, 2, false)));
    Bytes out(4, 0xEE);
    VXGIFLZWDecompress(&in, 2, 2, false, reinterpret_cast<char*>(out.data()), false);
    EXPECT_EQ(in.Position(), 0);
    EXPECT_EQ(out[0], 1);
  }
  {
    // Truncated data leaves the rest of the image as it was; more output
    // than the image holds is dropped.
    const Bytes pixels = makeData(1, 400, 1);
    Bytes coded = gifEncode(pixels, 20, 20, false, 8);
    coded.resize(coded.size() / 2);
    TBytesStream in(coded);
    Bytes out(400, 0xEE);
    VXGIFLZWDecompress(&in, 20, 20, false, reinterpret_cast<char*>(out.data()), false);
    EXPECT_EQ(out[0], pixels[0]);
    EXPECT_EQ(out[399], 0xEE);
    TBytesStream full(gifEncode(makeData(0, 4000, 2), 40, 100, true, 8));
    Bytes small(5 * 7, 0xEE);
    VXGIFLZWDecompress(&full, 5, 7, true, reinterpret_cast<char*>(small.data()), false);
  }
  // Random garbage into small images: no overrun, no hang (ASan watches).
  std::mt19937 rng(11);
  for (int round = 0; round < 300; ++round) {
    Bytes junk(1 + rng() % 600);
    for (auto& b : junk) b = static_cast<uint8_t>(rng());
    junk[0] = static_cast<uint8_t>(2 + rng() % 8);
    const int32_t w = 1 + static_cast<int32_t>(rng() % 9), h = 1 + static_cast<int32_t>(rng() % 9);
    Bytes out(static_cast<size_t>(w * h));
    TBytesStream in(junk);
    VXGIFLZWDecompress(&in, h, w, (round & 1) != 0, reinterpret_cast<char*>(out.data()), (round % 3) == 0);
  }
  // Null pixel buffer or empty sizes: data consumed, nothing written.
  TBytesStream in(gifEncode(makeData(0, 64, 5), 8, 8, false, 8));
  VXGIFLZWDecompress(&in, 8, 8, false, nullptr, false);
  VXGIFLZWDecompress(nullptr, 8, 8, false, nullptr, false);
}

// ---- TIFF variant ----

TEST(LzwTiff, ThreeHundredIdenticalBytesCodeToGrowingStrings) {
  std::vector<int32_t> codes{256, 'a'};
  for (int32_t c = 258; c <= 280; ++c) codes.push_back(c);
  codes.push_back(257);
  const Bytes expected = packCodes(codes, 8, true);
  ASSERT_EQ(expected.size(), 30u);  // 26 codes of 9 bits, padded
  const Bytes input(300, 'a');
  EXPECT_EQ(tiffEncode(input, 300), expected);
  EXPECT_EQ(tiffDecode(expected, 1, 300), input);
  EXPECT_EQ(tiffDecode(expected, 3, 100), input);
}

TEST(LzwTiff, RoundTripsAndRowCallsMatchWholeCall) {
  struct Case {
    int Kind;
    int32_t Lines, LineSize;
  };
  const Case cases[] = {{0, 120, 250}, {1, 100, 150}, {2, 200, 300}, {3, 70, 61}, {0, 1, 1}, {3, 3, 5000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "kind " << c.Kind << " " << c.Lines << "x" << c.LineSize);
    const Bytes data = makeData(c.Kind, static_cast<size_t>(c.Lines) * c.LineSize, 9);
    const Bytes whole = tiffEncode(data, static_cast<int32_t>(data.size()));
    EXPECT_EQ(tiffEncode(data, c.LineSize), whole);
    EXPECT_EQ(tiffDecode(whole, c.Lines, c.LineSize), data);
    Bytes reversed = whole;
    for (auto& b : reversed) {
      uint8_t r = 0;
      for (int i = 0; i < 8; ++i) r = static_cast<uint8_t>(r | (((b >> i) & 1) << (7 - i)));
      b = r;
    }
    EXPECT_EQ(tiffDecode(reversed, c.Lines, c.LineSize, 2), data);
  }
  // Empty input: a clear and an end code.
  EXPECT_EQ(tiffEncode({}, 1), packCodes({256, 257}, 8, true));
}

TEST(LzwTiff, CodeWidthGrowsOneCodeEarly) {
  // 254 literals leave the next free code at 511: the end code is 10 bits.
  std::vector<int32_t> codes{256};
  Bytes expected;
  for (int32_t i = 0; i < 254; ++i) {
    codes.push_back(i);
    expected.push_back(static_cast<uint8_t>(i));
  }
  codes.push_back(257);
  const Bytes coded = packCodes(codes, 8, true);
  bool failed = false;
  EXPECT_EQ(tiffDecode(coded, 1, 254, 1, &failed), expected);
  EXPECT_FALSE(failed);
}

TEST(LzwTiff, OldStyleStripsAreReadLeastSignificantBitFirst) {
  const Bytes coded = packCodes({256, 'A', 'B', 258, 257}, 8, false);
  ASSERT_EQ(coded[0], 0x00);
  ASSERT_EQ(coded[1] & 1, 1);
  bool failed = false;
  EXPECT_EQ(tiffDecode(coded, 2, 2, 1, &failed), (Bytes{'A', 'B', 'A', 'B'}));
  EXPECT_FALSE(failed);
  // No lines past the strip.
  void* id = nullptr;
  Bytes copy = coded;
  for (int i = 0; i < 2; ++i) EXPECT_NE(VXTIFFLZWDecompress(copy.data(), 6, 2, 2, id, 1), nullptr);
  EXPECT_EQ(VXTIFFLZWDecompress(copy.data(), 6, 2, 2, id, 1), nullptr);
  VXTIFFLZWDecompress(nullptr, 0, 0, 0, id, 1);
  // An absurd strip size is refused.
  id = nullptr;
  EXPECT_EQ(VXTIFFLZWDecompress(copy.data(), 6, 1 << 30, 1 << 30, id, 1), nullptr);
  EXPECT_EQ(id, nullptr);
}

TEST(LzwTiff, HostileInputFailsSafely) {
  bool failed = false;
  // A code above the next free code.
  tiffDecode(packCodes({256, 'a', 300, 257}, 8, true), 1, 4, 1, &failed);
  EXPECT_TRUE(failed);
  // A table code right after a clear code.
  tiffDecode(packCodes({256, 258, 257}, 8, true), 1, 4, 1, &failed);
  EXPECT_TRUE(failed);
  // A table that would pass 4096 entries.
  std::vector<int32_t> codes{256};
  for (int32_t i = 0; i < 4000; ++i) codes.push_back(i % 256);
  tiffDecode(packCodes(codes, 8, true), 1, 4000, 1, &failed);
  EXPECT_TRUE(failed);
  // Data ending without an end code: the missing bytes read as zero.
  const Bytes data = makeData(0, 200, 4);
  Bytes coded = tiffEncode(data, 200);
  coded.resize(coded.size() / 2);
  const Bytes part = tiffDecode(coded, 2, 100, 1, &failed);
  EXPECT_FALSE(failed);
  ASSERT_EQ(part.size(), 200u);
  EXPECT_EQ(part[0], data[0]);
  EXPECT_EQ(part[199], 0);
  // Unusable arguments.
  void* id = nullptr;
  Bytes buf = data;
  EXPECT_EQ(VXTIFFLZWDecompress(buf.data(), 10, 1, 0, id, 1), nullptr);
  EXPECT_EQ(VXTIFFLZWDecompress(buf.data(), -5, 1, 4, id, 1), nullptr);
  EXPECT_EQ(id, nullptr);
  // Random garbage: no overrun, no hang.
  std::mt19937 rng(5);
  for (int round = 0; round < 300; ++round) {
    Bytes junk(1 + rng() % 400);
    for (auto& b : junk) b = static_cast<uint8_t>(rng());
    if (round % 4 == 0) junk[0] = 0x80;  // starts with a clear code
    tiffDecode(junk, 1 + static_cast<int32_t>(rng() % 6), 1 + static_cast<int32_t>(rng() % 300),
               1 + static_cast<int32_t>(rng() % 2));
  }
}

TEST(LzwInstall, EntriesGoIntoTheSettings) {
  TVXVarnexaGlobalSettings* settings = VXGetGlobalSettings();
  installLzwCoders();
  EXPECT_EQ(settings->DefGIF_LZWDECOMPFUNC, &VXGIFLZWDecompress);
  EXPECT_EQ(settings->DefGIF_LZWCOMPFUNC, &VXGIFLZWCompress);
  EXPECT_EQ(settings->DefTIFF_LZWDECOMPFUNC, &VXTIFFLZWDecompress);
  EXPECT_EQ(settings->DefTIFF_LZWCOMPFUNC, &VXTIFFLZWCompress);
  uninstallLzwCoders();
  EXPECT_EQ(settings->DefGIF_LZWDECOMPFUNC, nullptr);
  EXPECT_EQ(settings->DefTIFF_LZWCOMPFUNC, nullptr);
  installLzwCoders();
}

}  // namespace
}  // namespace varnexa::testing
