// Hidden data in the sample parities: the stored layout read back by an
// independent decoder, the one-level changes, the exact capacity edge, and
// headers that cannot be blocks.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "processing/hidden_data.h"

namespace varnexa::testing {
namespace {

using HiddenBytes = std::vector<uint8_t>;

std::unique_ptr<TVXBitmap> hiddenImage(int32_t Width, int32_t Height, TVXPixelFormat Format = vx24RGB) {
  auto b = std::make_unique<TVXBitmap>();
  (void)b->SetLocation(vxMemory);
  EXPECT_TRUE(b->Allocate(Width, Height, Format));
  return b;
}

// Samples of every level, 0 and 255 among them; the rows' alignment bytes 0xC3.
void hiddenFill(TVXBitmap& Image) {
  const int64_t used = int64_t{Image.Width()} * 3;
  for (int32_t y = 0; y < Image.Height(); ++y) {
    auto* row = static_cast<uint8_t*>(Image.ScanLine(y));
    for (int64_t i = 0; i < Image.RowLen(); ++i)
      row[i] = i < used ? static_cast<uint8_t>(y * 91 + i * 13) : uint8_t{0xC3};
  }
}

// Every byte of every row, alignment included.
HiddenBytes hiddenRaw(TVXBitmap& Image) {
  HiddenBytes all;
  for (int32_t y = 0; y < Image.Height(); ++y) {
    const auto* row = static_cast<const uint8_t*>(Image.ScanLine(y));
    all.insert(all.end(), row, row + Image.RowLen());
  }
  return all;
}

// The carrier samples in storage order, alignment left out.
HiddenBytes hiddenSamples(TVXBitmap& Image) {
  HiddenBytes all;
  for (int32_t y = 0; y < Image.Height(); ++y) {
    const auto* row = static_cast<const uint8_t*>(Image.ScanLine(y));
    all.insert(all.end(), row, row + int64_t{Image.Width()} * 3);
  }
  return all;
}

// Stream byte k from the parities of samples 8k..8k+7, least significant first.
HiddenBytes hiddenDecode(const HiddenBytes& Samples, size_t Count) {
  HiddenBytes bytes(Count, 0);
  for (size_t k = 0; k < Count; ++k)
    for (size_t j = 0; j < 8; ++j) bytes[k] |= uint8_t((Samples[8 * k + j] & 1) << j);
  return bytes;
}

// Gives the samples of the image the parities of Stream, directly.
void hiddenForge(TVXBitmap& Image, const HiddenBytes& Stream) {
  const int64_t perRow = int64_t{Image.Width()} * 3;
  for (size_t s = 0; s < Stream.size() * 8; ++s) {
    auto* row = static_cast<uint8_t*>(Image.ScanLine(int32_t(s / perRow)));
    uint8_t& sample = row[s % perRow];
    sample = uint8_t((sample & 0xFE) | ((Stream[s / 8] >> (s % 8)) & 1));
  }
}

HiddenBytes hiddenHeader(uint32_t Signature, int32_t Count) {
  HiddenBytes h(8);
  for (int i = 0; i < 4; ++i) {
    h[size_t(i)] = uint8_t(Signature >> (8 * i));
    h[size_t(4 + i)] = uint8_t(uint32_t(Count) >> (8 * i));
  }
  return h;
}

HiddenBytes hiddenMessage(size_t Length) {
  HiddenBytes m(Length);
  for (size_t i = 0; i < Length; ++i) m[i] = uint8_t(i * 7 + 3);
  return m;
}

// Images whose rows end inside a stream byte (3 pixels: 9 samples a row) or
// between bytes; messages from empty to the exact capacity. The stored
// stream is the header and the data, every sample moved by at most one
// level, the samples after the stream and the alignment bytes unchanged.
TEST(HiddenData, StoredLayoutAndReadBack) {
  struct Case {
    int32_t width, height;
    size_t length;
  };
  const Case cases[] = {{3, 40, 0}, {3, 40, 5}, {3, 40, 37}, {8, 8, 16}, {17, 5, 23}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " length " << c.length);
    auto image = hiddenImage(c.width, c.height);
    hiddenFill(*image);
    const HiddenBytes before = hiddenSamples(*image);
    const HiddenBytes rawBefore = hiddenRaw(*image);
    const HiddenBytes message = hiddenMessage(c.length);
    ASSERT_TRUE(VXWriteHiddenData(image.get(), message.data(), int32_t(c.length)));

    const HiddenBytes after = hiddenSamples(*image);
    HiddenBytes stream = hiddenHeader(0, int32_t(c.length));
    stream.insert(stream.end(), message.begin(), message.end());
    EXPECT_EQ(hiddenDecode(after, stream.size()), stream);
    for (size_t s = 0; s < after.size(); ++s) {
      const int step = int(after[s]) - int(before[s]);
      if (s < stream.size() * 8)
        ASSERT_LE(step * step, 1) << "sample " << s;
      else
        ASSERT_EQ(step, 0) << "sample " << s;
    }
    // Alignment bytes stay.
    const HiddenBytes rawAfter = hiddenRaw(*image);
    const int64_t used = int64_t{c.width} * 3;
    for (size_t i = 0; i < rawAfter.size(); ++i) {
      if (int64_t(i % size_t(image->RowLen())) >= used) {
        ASSERT_EQ(rawAfter[i], rawBefore[i]);
      }
    }

    HiddenBytes read(c.length + 4, 0xEE);
    EXPECT_EQ(VXReadHiddenData(image.get(), read.data(), int32_t(read.size())), int32_t(c.length));
    EXPECT_EQ(HiddenBytes(read.begin(), read.begin() + ptrdiff_t(c.length)), message);
    EXPECT_EQ(read[c.length], 0xEE) << "nothing copied past the count";
    // A short buffer gets its length, the result is still the count.
    if (c.length > 2) {
      HiddenBytes two(2);
      EXPECT_EQ(VXReadHiddenData(image.get(), two.data(), 2), int32_t(c.length));
      EXPECT_EQ(two, HiddenBytes(message.begin(), message.begin() + 2));
    }
  }
}

TEST(HiddenData, ParityMovesUpExceptAt255) {
  auto image = hiddenImage(64, 1);
  hiddenFill(*image);
  auto* row = static_cast<uint8_t*>(image->ScanLine(0));
  // Header byte 0 is 0: samples 0..7 carry 0; count byte 4 = 1 carries bit 1
  // in sample 32.
  row[0] = 255;   // 0 wanted, odd 255 goes down
  row[1] = 7;     // 0 wanted, odd goes up
  row[2] = 0;     // 0 wanted, already even
  row[32] = 0;    // 1 wanted, even goes up
  row[33] = 254;  // 0 wanted, even stays
  const uint8_t data = 0;
  ASSERT_TRUE(VXWriteHiddenData(image.get(), &data, 1));
  EXPECT_EQ(row[0], 254);
  EXPECT_EQ(row[1], 8);
  EXPECT_EQ(row[2], 0);
  EXPECT_EQ(row[32], 1);
  EXPECT_EQ(row[33], 254);
}

// The largest message fits; one byte more is refused before any sample
// changes, in whatever row the stream would end.
TEST(HiddenData, CapacityEdgeIsExact) {
  struct Case {
    int32_t width, height;
    int64_t space;
  };
  const Case cases[] = {{4, 4, -2}, {8, 3, 1}, {11, 7, 20}, {40, 30, 442}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height);
    auto image = hiddenImage(c.width, c.height);
    hiddenFill(*image);
    ASSERT_EQ(VXHiddenDataSpace(image.get()), c.space);
    const HiddenBytes untouched = hiddenRaw(*image);
    const HiddenBytes tooLong = hiddenMessage(size_t(c.space + 1 > 0 ? c.space + 1 : 0));
    EXPECT_FALSE(VXWriteHiddenData(image.get(), tooLong.data(), int32_t(c.space + 1)));
    EXPECT_EQ(hiddenRaw(*image), untouched);
    if (c.space < 0) {
      EXPECT_FALSE(VXWriteHiddenData(image.get(), nullptr, 0));
      EXPECT_EQ(hiddenRaw(*image), untouched);
      continue;
    }
    const HiddenBytes largest = hiddenMessage(size_t(c.space));
    ASSERT_TRUE(VXWriteHiddenData(image.get(), largest.data(), int32_t(c.space)));
    HiddenBytes read(largest.size());
    EXPECT_EQ(VXReadHiddenData(image.get(), read.data(), int32_t(read.size())), int32_t(c.space));
    EXPECT_EQ(read, largest);
  }
  // Sizes whose sample counts overflow 32 bits are counted in 64.
  EXPECT_TRUE(VXHiddenDataFits(100000, 100000, std::numeric_limits<int32_t>::max()));
  EXPECT_FALSE(VXHiddenDataFits(30000, 30000, std::numeric_limits<int32_t>::max()));
  EXPECT_TRUE(VXHiddenDataFits(30000, 30000, 337499992));
  EXPECT_FALSE(VXHiddenDataFits(30000, 30000, 337499993));
  EXPECT_FALSE(VXHiddenDataFits(100, 100, -2));
}

TEST(HiddenData, InvalidBlocksAndOtherImages) {
  auto image = hiddenImage(20, 4);
  hiddenFill(*image);
  // Count -1: the first 56 samples odd, nothing after them touched; no block.
  ASSERT_TRUE(VXWriteHiddenData(image.get(), nullptr, 5));
  const HiddenBytes before = hiddenSamples(*image);
  ASSERT_TRUE(VXWriteHiddenData(image.get(), nullptr, -1));
  const HiddenBytes after = hiddenSamples(*image);
  for (size_t s = 0; s < 56; ++s) ASSERT_EQ(after[s] & 1, 1) << s;
  EXPECT_TRUE(std::equal(after.begin() + 56, after.end(), before.begin() + 56));
  EXPECT_EQ(VXReadHiddenData(image.get(), nullptr, 0), 0);

  // Headers no writer makes: a count above the capacity or below 0, a
  // signature that is not zero.
  const int64_t space = VXHiddenDataSpace(image.get());
  const struct {
    uint32_t signature;
    int32_t count;
    int32_t read;
  } headers[] = {{0, int32_t(space), int32_t(space)}, {0, int32_t(space + 1), 0}, {0, -3, 0}, {1, 2, 0}};
  for (const auto& h : headers) {
    hiddenForge(*image, hiddenHeader(h.signature, h.count));
    HiddenBytes buffer(size_t(space) + 8, 0xEE);
    EXPECT_EQ(VXReadHiddenData(image.get(), buffer.data(), int32_t(buffer.size())), h.read) << h.count;
    if (h.read == 0) {
      EXPECT_EQ(buffer[0], 0xEE);
    }
  }

  // Only vx24RGB carries a block; other images and no image are left alone.
  auto gray = hiddenImage(20, 4, vx8g);
  const uint8_t data[3] = {1, 2, 3};
  EXPECT_FALSE(VXWriteHiddenData(gray.get(), data, 3));
  EXPECT_EQ(VXReadHiddenData(gray.get(), nullptr, 0), 0);
  EXPECT_EQ(VXHiddenDataSpace(gray.get()), 0);
  TVXBitmap empty;
  EXPECT_FALSE(VXWriteHiddenData(&empty, data, 3));
  EXPECT_FALSE(VXWriteHiddenData(nullptr, data, 3));
  EXPECT_EQ(VXReadHiddenData(nullptr, nullptr, 0), 0);
  EXPECT_FALSE(VXWriteHiddenData(image.get(), data, -2));
}

}  // namespace
}  // namespace varnexa::testing
