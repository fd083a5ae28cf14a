// The pixel cipher: exact round trips for every pixel format with and without
// an alpha channel, the rows' alignment bytes left alone, noise from a wrong
// key, and fixed vectors that catch any change of the stored cipher.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "foundation/pixel_formats.h"
#include "processing/pixel_cipher.h"

namespace varnexa::testing {
namespace {

using CipherRows = std::vector<std::vector<uint8_t>>;

constexpr std::array<uint8_t, 16> kCipherKey{0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE,
                                             0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
constexpr uint8_t kCipherPadding = 0xA5;

// A memory image with 64-bit row alignment, so that every format has
// alignment bytes after its pixel bytes.
std::unique_ptr<TVXBitmap> cipherImage(int32_t Width, int32_t Height, TVXPixelFormat Format) {
  auto b = std::make_unique<TVXBitmap>();
  (void)b->SetLocation(vxMemory);
  EXPECT_TRUE(b->SetBitAlignment(64));
  EXPECT_TRUE(b->Allocate(Width, Height, Format));
  return b;
}

int64_t cipherPixelBytes(TVXBitmap& Plane) { return VXCalcRowLen(Plane.Width(), Plane.BitCount(), 8); }

// Pixel bytes varied by position, alignment bytes kCipherPadding.
void cipherFill(TVXBitmap& Plane, uint8_t Seed) {
  const int64_t used = cipherPixelBytes(Plane);
  for (int32_t y = 0; y < Plane.Height(); ++y) {
    auto* row = static_cast<uint8_t*>(Plane.ScanLine(y));
    for (int64_t i = 0; i < Plane.RowLen(); ++i)
      row[i] = i < used ? static_cast<uint8_t>(Seed + 29 * y + 7 * i + (i * i) % 5) : kCipherPadding;
  }
}

// Every byte of every row, alignment included.
CipherRows cipherRaw(TVXBitmap& Plane) {
  CipherRows rows;
  for (int32_t y = 0; y < Plane.Height(); ++y) {
    const auto* row = static_cast<const uint8_t*>(Plane.ScanLine(y));
    rows.emplace_back(row, row + Plane.RowLen());
  }
  return rows;
}

void cipherEncrypt(TVXBitmap& Bitmap, std::span<const uint8_t, 16> Key, TVXEncryptionAlgorithm Algorithm) {
  TProgressRec progress;
  VXEncryptBitmap(&Bitmap, Key, Algorithm, progress);
}

void cipherDecrypt(TVXBitmap& Bitmap, std::span<const uint8_t, 16> Key, TVXEncryptionAlgorithm Algorithm) {
  TProgressRec progress;
  VXDecryptBitmap(&Bitmap, Key, Algorithm, progress);
}

// The share of pixel bytes that differ, and whether any alignment byte moved.
struct CipherChange {
  double changedShare = 0;
  bool paddingTouched = false;
};

CipherChange cipherCompare(const CipherRows& Before, const CipherRows& After, int64_t PixelBytes) {
  CipherChange c;
  int64_t changed = 0, total = 0;
  for (size_t y = 0; y < Before.size(); ++y)
    for (size_t i = 0; i < Before[y].size(); ++i) {
      const bool differs = Before[y][i] != After[y][i];
      if (int64_t(i) < PixelBytes) {
        ++total;
        changed += differs;
      } else if (differs) {
        c.paddingTouched = true;
      }
    }
  c.changedShare = total == 0 ? 0 : double(changed) / double(total);
  return c;
}

// Every format of the bitmap model, with and without an alpha channel, under
// both algorithms: the pixels (and the alpha) become noise, the alignment
// bytes stay, decryption gives back every byte, and a wrong key does not.
TEST(PixelCipher, RoundTripsEveryFormatAndLeavesAlignmentAlone) {
  const TVXPixelFormat formats[] = {vx1g, vx8p, vx8g, vx16g, vx24RGB, vx32f, vxCMYK, vx48RGB, vxCIELab, vx32RGB};
  // Off by one bit in every byte, so that the short pieces differ as well.
  std::array<uint8_t, 16> wrongKey = kCipherKey;
  for (uint8_t& b : wrongKey) b ^= 0x01;
  for (TVXPixelFormat format : formats)
    for (bool withAlpha : {false, true})
      for (TVXEncryptionAlgorithm algorithm : {vxeaTEA, vxeaTEA2}) {
        SCOPED_TRACE(::testing::Message() << "format " << int(format) << (withAlpha ? " with alpha" : "")
                                          << " algorithm " << int(algorithm));
        // 21 pixels: every format has whole blocks, and all but vx1g a
        // shorter last piece.
        auto image = cipherImage(21, 6, format);
        cipherFill(*image, 3);
        const int64_t pixelBytes = cipherPixelBytes(*image);
        ASSERT_LT(pixelBytes, image->RowLen()) << "the image must have alignment bytes";
        if (withAlpha) cipherFill(*image->AlphaChannel(), 101);
        const CipherRows original = cipherRaw(*image);
        const CipherRows originalAlpha = withAlpha ? cipherRaw(*image->AlphaChannel()) : CipherRows{};

        cipherEncrypt(*image, kCipherKey, algorithm);
        const CipherChange change = cipherCompare(original, cipherRaw(*image), pixelBytes);
        EXPECT_FALSE(change.paddingTouched);
        EXPECT_GT(change.changedShare, 0.9);
        EXPECT_EQ(image->HasAlphaChannel(), withAlpha);
        if (withAlpha) {
          TVXBitmap& alpha = *image->AlphaChannel();
          const CipherChange alphaChange = cipherCompare(originalAlpha, cipherRaw(alpha), cipherPixelBytes(alpha));
          EXPECT_FALSE(alphaChange.paddingTouched);
          EXPECT_GT(alphaChange.changedShare, 0.9);
        }
        const CipherRows encrypted = cipherRaw(*image);
        const CipherRows encryptedAlpha = withAlpha ? cipherRaw(*image->AlphaChannel()) : CipherRows{};

        cipherDecrypt(*image, wrongKey, algorithm);
        EXPECT_GT(cipherCompare(original, cipherRaw(*image), pixelBytes).changedShare, 0.5);

        // Back to the encrypted bytes, then the right key.
        cipherEncrypt(*image, wrongKey, algorithm);
        ASSERT_EQ(cipherRaw(*image), encrypted);
        if (withAlpha) {
          ASSERT_EQ(cipherRaw(*image->AlphaChannel()), encryptedAlpha);
        }
        cipherDecrypt(*image, kCipherKey, algorithm);
        EXPECT_EQ(cipherRaw(*image), original);
        if (withAlpha) {
          EXPECT_EQ(cipherRaw(*image->AlphaChannel()), originalAlpha);
        }
      }
}

// ---- an independent implementation of the stored cipher, written straight
// from its description, for the fixed vectors ----

uint32_t cipherWord(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }

std::array<uint8_t, 8> cipherReference(std::array<uint8_t, 8> Block, const uint32_t k[4]) {
  uint32_t L = cipherWord(Block.data()), R = cipherWord(Block.data() + 4), sum = 0;
  for (int i = 0; i < 32; ++i) {
    sum = sum + 0x9E3779B9u;
    L = L + (((((R << 4) + k[0]) ^ R) + sum) ^ (R >> 5)) + k[1];
    R = R + (((((L << 4) + k[2]) ^ L) + sum) ^ (L >> 5)) + k[3];
  }
  for (int i = 0; i < 4; ++i) {
    Block[size_t(i)] = uint8_t(L >> (8 * i));
    Block[size_t(4 + i)] = uint8_t(R >> (8 * i));
  }
  return Block;
}

// One 8-byte row of a vx8g image: exactly one block.
std::array<uint8_t, 8> cipherOneBlock(const std::array<uint8_t, 8>& Plain, TVXEncryptionAlgorithm Algorithm) {
  auto image = cipherImage(8, 1, vx8g);
  std::memcpy(image->ScanLine(0), Plain.data(), 8);
  cipherEncrypt(*image, kCipherKey, Algorithm);
  std::array<uint8_t, 8> out{};
  std::memcpy(out.data(), image->ScanLine(0), 8);
  return out;
}

TEST(PixelCipher, FixedVectorsOfBothAlgorithms) {
  const std::array<uint8_t, 8> plain{0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
  const uint32_t k[4] = {cipherWord(&kCipherKey[0]), cipherWord(&kCipherKey[4]), cipherWord(&kCipherKey[8]),
                         cipherWord(&kCipherKey[12])};
  // vxeaTEA: the block under the key itself.
  const std::array<uint8_t, 8> tea{0x4E, 0xD5, 0x6F, 0x82, 0x1C, 0x77, 0x36, 0xA5};
  EXPECT_EQ(cipherReference(plain, k), tea);
  EXPECT_EQ(cipherOneBlock(plain, vxeaTEA), tea);

  // vxeaTEA2: the first block's key is the first four draws of xorshift128
  // seeded with the key words.
  uint32_t x = k[0], y = k[1], z = k[2], w = k[3];
  uint32_t blockKey[4];
  for (uint32_t& word : blockKey) {
    const uint32_t t = x ^ (x << 11);
    x = y;
    y = z;
    z = w;
    w = w ^ (w >> 19) ^ t ^ (t >> 8);
    word = w;
  }
  const std::array<uint8_t, 8> tea2{0x9C, 0x30, 0x9F, 0x24, 0x98, 0x9A, 0x68, 0x9A};
  EXPECT_EQ(cipherReference(plain, blockKey), tea2);
  EXPECT_EQ(cipherOneBlock(plain, vxeaTEA2), tea2);

  // The pass-phrase multipliers are part of every key a phrase gives.
  const std::array<uint8_t, 16> phraseKey{0x7A, 0x39, 0xB5, 0x45, 0x9C, 0xDF, 0xE1, 0x9D,
                                          0x82, 0x57, 0x58, 0xE1, 0x7C, 0x43, 0x86, 0x88};
  EXPECT_EQ(VXPassphraseToKey("open sesame"), phraseKey);
  EXPECT_EQ(VXPassphraseToKey(""), (std::array<uint8_t, 16>{}));
}

// vxeaTEA gives equal blocks at equal places equal results; vxeaTEA2 keys
// every block anew, so two equal rows differ. The short last piece is the
// pixel bytes combined with the first key bytes either way.
TEST(PixelCipher, BlockKeysAndTheShortPiece) {
  for (TVXEncryptionAlgorithm algorithm : {vxeaTEA, vxeaTEA2}) {
    // vx24RGB, 3 pixels: 9 bytes a row, one block and one byte.
    auto image = cipherImage(3, 2, vx24RGB);
    for (int32_t y = 0; y < 2; ++y) std::memset(image->ScanLine(y), 0x5C, 9);
    cipherEncrypt(*image, kCipherKey, algorithm);
    const CipherRows rows = cipherRaw(*image);
    const bool sameBlocks = std::equal(rows[0].begin(), rows[0].begin() + 8, rows[1].begin());
    EXPECT_EQ(sameBlocks, algorithm == vxeaTEA) << int(algorithm);
    EXPECT_EQ(rows[0][8], 0x5C ^ kCipherKey[0]);
    EXPECT_EQ(rows[1][8], 0x5C ^ kCipherKey[0]);
  }
  // vx1g, 20 pixels: three bytes a row, all combined with the key.
  auto bits = cipherImage(20, 1, vx1g);
  std::memset(bits->ScanLine(0), 0xF0, 3);
  cipherEncrypt(*bits, kCipherKey, vxeaTEA2);
  const auto* row = static_cast<const uint8_t*>(bits->ScanLine(0));
  EXPECT_EQ(row[0], 0xF0 ^ kCipherKey[0]);
  EXPECT_EQ(row[1], 0xF0 ^ kCipherKey[1]);
  EXPECT_EQ(row[2], 0xF0 ^ kCipherKey[2]);
}

TEST(PixelCipher, ProgressByRowAndNothingForEmptyImagesOrUnknownAlgorithms) {
  auto image = cipherImage(16, 4, vx8g);
  cipherFill(*image, 9);
  const CipherRows original = cipherRaw(*image);
  std::vector<int32_t> heard;
  TProgressRec progress;
  progress.fOnProgress = [&](TObject*, int32_t per) { heard.push_back(per); };
  VXEncryptBitmap(image.get(), kCipherKey, vxeaTEA, progress);
  EXPECT_EQ(heard, (std::vector<int32_t>{0, 25, 50, 75}));

  VXDecryptBitmap(image.get(), kCipherKey, vxeaTEA, progress);
  EXPECT_EQ(cipherRaw(*image), original);
  VXEncryptBitmap(image.get(), kCipherKey, static_cast<TVXEncryptionAlgorithm>(7), progress);
  EXPECT_EQ(cipherRaw(*image), original);
  TVXBitmap empty;
  VXEncryptBitmap(&empty, kCipherKey, vxeaTEA2, progress);
  VXEncryptBitmap(nullptr, kCipherKey, vxeaTEA2, progress);
  EXPECT_TRUE(empty.IsEmpty());
}

}  // namespace
}  // namespace varnexa::testing
