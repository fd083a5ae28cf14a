/*
 * Turns the pixel bytes of a bitmap and of its alpha channel into noise and back, in place. Both
 * public entry points go through cipherBitmap, which loads the key into four words and runs
 * cipherPlane once per plane. That walks the rows from the top, passes whole 8-byte blocks through
 * encipher or decipher and masks the leftover bytes with the key. Both directions must visit
 * blocks in the same order, because under vxeaTEA2 a block's key depends on how many draws came
 * before it.
 */
#include "processing/pixel_cipher.h"

#include <string.h>  // explicit_bzero

#include <optional>

#include "bitmap/bitmap.h"
#include "foundation/pixel_formats.h"
#include "foundation/random_generator.h"
#include "processing/pixel_area_p.h"

namespace varnexa {

namespace {

constexpr uint32_t kDelta = 0x9E3779B9u;
// 32 x kDelta (mod 2^32): where decryption starts its sum.
constexpr uint32_t kDecryptionSum = 0xC6EF3720u;
constexpr int32_t kCycles = 32;
static_assert(static_cast<uint32_t>(kDelta * kCycles) == kDecryptionSum);

// The pass-phrase multipliers m0..m3. Fixed forever: changing any of them
// changes the key every phrase gives, and images encrypted under a phrase
// before could no longer be decrypted.
constexpr std::array<uint32_t, 4> kPhraseMultipliers{0x01000193u, 0x5BD1E995u, 0x85EBCA6Bu, 0xC2B2AE35u};
// Strict ordering proves the multipliers distinct; two equal ones would always give two equal key
// words.
static_assert(kPhraseMultipliers[0] < kPhraseMultipliers[1] && kPhraseMultipliers[1] < kPhraseMultipliers[2] &&
              kPhraseMultipliers[2] < kPhraseMultipliers[3]);
// Odd multipliers are invertible mod 2^32. An even one would push the early bytes of a long phrase
// out of the word.
static_assert((kPhraseMultipliers[0] & kPhraseMultipliers[1] & kPhraseMultipliers[2] & kPhraseMultipliers[3] & 1u) ==
              1u);

using KeyWords = std::array<uint32_t, 4>;

// Assembling the word byte by byte gives the same value on any host byte order and needs no
// alignment of p.
uint32_t loadLE(const uint8_t* p) {
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

void storeLE(uint8_t* p, uint32_t v) {
  for (int32_t i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// The round function the stored images depend on; it is not published
// TEA's ((x << 4) + a) ^ (x + sum) ^ ((x >> 5) + b).
inline uint32_t roundF(uint32_t x, uint32_t a, uint32_t b, uint32_t sum) {
  // This need not be invertible: each half is changed only by adding a value computed from the
  // other half, which decipher can recompute and subtract.
  return (((((x << 4) + a) ^ x) + sum) ^ (x >> 5)) + b;
}

inline void encipher(uint32_t& L, uint32_t& R, const KeyWords& k) {
  uint32_t sum = 0;
  for (int32_t i = 0; i < kCycles; ++i) {
    sum += kDelta;
    L += roundF(R, k[0], k[1], sum);
    R += roundF(L, k[2], k[3], sum);
  }
}

// Undoes encipher backwards: R before L, with sum falling from its final value, so each roundF
// call sees the same inputs as in encryption.
inline void decipher(uint32_t& L, uint32_t& R, const KeyWords& k) {
  uint32_t sum = kDecryptionSum;
  for (int32_t i = 0; i < kCycles; ++i) {
    R -= roundF(L, k[2], k[3], sum);
    L -= roundF(R, k[0], k[1], sum);
    sum -= kDelta;
  }
}

// One bitmap (the image or its alpha channel) through the cipher, row by
// row; only the bytes that hold pixels are read or written.
void cipherPlane(TVXBitmap& Plane, std::span<const uint8_t, 16> Key, const KeyWords& Words, bool Tea2,
                 bool Encrypt, const detail::RowProgress& Progress) {
  if (Plane.IsEmpty()) return;
  int64_t pixelBytes = VXCalcRowLen(Plane.Width(), Plane.BitCount(), 8);
  // Keeps the loops inside the row. For example, 9 pixel bytes make one block and a tail of 1.
  if (pixelBytes > Plane.RowLen()) pixelBytes = Plane.RowLen();
  if (pixelBytes <= 0) return;
  const int64_t blocks = pixelBytes / 8;
  const int64_t tail = pixelBytes % 8;
  std::optional<TVXRandomGenerator> generator;
  if (Tea2) generator.emplace(Words[0], Words[1], Words[2], Words[3]);
  KeyWords blockKey = Words;
  const int32_t height = Plane.Height();
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* row = detail::rowAt(&Plane, y);
    for (int64_t b = 0; b < blocks; ++b) {
      if (generator)
        for (uint32_t& word : blockKey) word = generator->NextDWORD();
      if (row == nullptr) continue;  // the generator still moves, so the next rows keep their keys
      uint8_t* p = row + b * 8;
      uint32_t L = loadLE(p);
      uint32_t R = loadLE(p + 4);
      if (Encrypt)
        encipher(L, R, blockKey);
      else
        decipher(L, R, blockKey);
      storeLE(p, L);
      storeLE(p + 4, R);
    }
    if (row != nullptr) {
      uint8_t* p = row + blocks * 8;
      // Exclusive or undoes itself, so Encrypt is not consulted. The tail uses Key itself even
      // under vxeaTEA2, and at most 7 of its bytes.
      for (int64_t i = 0; i < tail; ++i) p[i] ^= Key[size_t(i)];
    }
    Progress.wholeRow(y, height);
  }
  // Unlike a plain memset, explicit_bzero is not optimised away as a dead store.
  explicit_bzero(blockKey.data(), sizeof(blockKey));
}

void cipherBitmap(TVXBitmap* Bitmap, std::span<const uint8_t, 16> Key, TVXEncryptionAlgorithm Algorithm,
                  bool Encrypt, TProgressRec& Progress) {
  if (Bitmap == nullptr || Bitmap->IsEmpty()) return;
  if (Algorithm != vxeaTEA && Algorithm != vxeaTEA2) return;
  KeyWords words{loadLE(Key.data()), loadLE(Key.data() + 4), loadLE(Key.data() + 8), loadLE(Key.data() + 12)};
  const detail::RowProgress progress(Progress.fOnProgress, Progress.Sender);
  const bool tea2 = Algorithm == vxeaTEA2;
  cipherPlane(*Bitmap, Key, words, tea2, Encrypt, progress);
  if (Bitmap->HasAlphaChannel()) {
    if (TVXBitmap* alpha = Bitmap->GetAlphaChannelOpt(); alpha != nullptr)
      cipherPlane(*alpha, Key, words, tea2, Encrypt, progress);
  }
  explicit_bzero(words.data(), sizeof(words));
}

}  // namespace

std::array<uint8_t, 16> VXPassphraseToKey(std::string_view Phrase) {
  KeyWords words{};
  // The cast keeps bytes above 127 from being sign-extended where char is signed. The phrase "a"
  // leaves all four words at 97; they part from the second byte on.
  for (const char c : Phrase)
    for (size_t i = 0; i < words.size(); ++i)
      words[i] = words[i] * kPhraseMultipliers[i] + static_cast<uint8_t>(c);
  std::array<uint8_t, 16> key{};
  for (size_t i = 0; i < words.size(); ++i) storeLE(key.data() + 4 * i, words[i]);
  explicit_bzero(words.data(), sizeof(words));
  return key;
}

void VXEncryptBitmap(TVXBitmap* Bitmap, std::span<const uint8_t, 16> Key, TVXEncryptionAlgorithm Algorithm,
                     TProgressRec& Progress) {
  cipherBitmap(Bitmap, Key, Algorithm, true, Progress);
}

void VXDecryptBitmap(TVXBitmap* Bitmap, std::span<const uint8_t, 16> Key, TVXEncryptionAlgorithm Algorithm,
                     TProgressRec& Progress) {
  cipherBitmap(Bitmap, Key, Algorithm, false, Progress);
}

}  // namespace varnexa
