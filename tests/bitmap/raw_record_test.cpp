// The raw bitmap record (layout, round trips, damaged and hostile records)
// and the image digest.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "bitmap/raw_record.h"
#include "bitmap_fixture.h"
#include "foundation/hash_stream.h"
#include "platform/gui/clipboard.h"
#include "platform/rtl/streams.h"
#include "tests/support/streams.h"
#include "tests/support/truncation.h"

namespace varnexa {
namespace {

using testing::BitmapTest;
using testing::SequentialStream;

// The tests share one path: memoryBitmap allocates an image, fillPattern gives it recognisable
// bytes, recordOf serialises it, and packedRows compares pixels without the row padding.
class RawRecordTest : public BitmapTest {};

// Writes the whole row length, padding included, whatever the pixel format. Values wrap at 256;
// with seed 1, byte 3 of row 2 is 1 + 62 + 21 = 84. The steps of 31 and 7 make shifted bytes and
// swapped neighbouring rows show up.
void fillPattern(TVXBitmap& b, uint8_t seed) {
  for (int32_t y = 0; y < b.Height(); ++y) {
    auto* row = static_cast<uint8_t*>(b.ScanLine(y));
    for (int64_t i = 0; i < b.RowLen(); ++i) row[i] = static_cast<uint8_t>(seed + y * 31 + i * 7);
  }
}

std::vector<uint8_t> packedRows(TVXBitmap& b) {
  std::vector<uint8_t> bytes;
  // Rounds up to whole bytes: 5 pixels of 24 bits give 15, and 7 pixels of 1 bit give 1. The
  // unused low bit of such a last byte is compared along with the pixels.
  const int64_t n = (int64_t{b.Width()} * b.BitCount() + 7) / 8;
  for (int32_t y = 0; y < b.Height(); ++y) {
    const auto* row = static_cast<const uint8_t*>(b.ScanLine(y));
    bytes.insert(bytes.end(), row, row + n);
  }
  return bytes;
}

std::vector<uint8_t> recordOf(TVXBitmap& b) {
  // The buffer is exactly as long as CalcRAWSize says, so that call and the save must agree to the
  // byte.
  std::vector<uint8_t> record(static_cast<size_t>(b.CalcRAWSize()));
  b.SaveRAWToBufferOrStream(record.data(), nullptr, false);
  return record;
}

std::unique_ptr<TVXBitmap> memoryBitmap(int32_t w, int32_t h, TVXPixelFormat f) {
  auto b = std::make_unique<TVXBitmap>();
  b->SetLocation(vxMemory);
  // A failed allocation gives a null pointer, so callers check the result before using it where a
  // failure should end the test cleanly.
  if (!b->Allocate(w, h, f)) return nullptr;
  return b;
}

TEST_F(RawRecordTest, SmallColourImageHasTheDocumentedSizeAndLayout) {
  auto b = memoryBitmap(1, 1, vx24RGB);
  ASSERT_TRUE(b);
  b->SetPixels_vx24RGB(0, 0, TRGB{1, 2, 3});
  // 75 bytes of header, one 3-byte pixel padded to a 4-byte row, and the one-byte alpha flag make
  // 80.
  EXPECT_EQ(b->CalcRAWSize(), 80);
  TMemoryStream stream;
  b->SaveRAWToBufferOrStream(nullptr, &stream, true);
  ASSERT_EQ(stream.Size(), 80);
  const auto* p = static_cast<const uint8_t*>(stream.Memory());
  EXPECT_EQ(std::memcmp(p, "TVXBITMAPRAW", 12), 0);
  // The fields are packed without alignment, the row alignment at offset 71 for instance, so they
  // are copied out rather than read through an int32_t pointer.
  int32_t width = 0, height = 0, align = 0;
  std::memcpy(&width, p + 20, 4);
  std::memcpy(&height, p + 24, 4);
  std::memcpy(&align, p + 71, 4);
  EXPECT_EQ(width, 1);
  EXPECT_EQ(height, 1);
  EXPECT_EQ(p[28], vx24RGB);
  EXPECT_EQ(align, 32);
  EXPECT_EQ(p[75], 1);
  EXPECT_EQ(p[77], 3);
  EXPECT_EQ(p[79], 0);  // no alpha

  // Merely asking for the channel creates it. The record then grows by one padded 4-byte alpha row
  // and the channel's own Full byte: 80 + 4 + 1 = 85.
  b->AlphaChannel();
  EXPECT_EQ(b->CalcRAWSize(), 85);
  EXPECT_EQ(recordOf(*b).size(), 85u);
}

// What lies in a row's padding (never written by anyone) is not copied out:
// the record of one image is the same whatever memory it was given.
TEST_F(RawRecordTest, RowPaddingIsWrittenAsZeros) {
  for (const TVXPixelFormat format : {vx24RGB, vx8g, vx1g}) {
    SCOPED_TRACE(int(format));
    auto b = memoryBitmap(5, 2, format);
    ASSERT_TRUE(b);
    b->AlphaChannel();
    fillPattern(*b, 0xA5);
    fillPattern(*b->AlphaChannel(), 0x5A);
    // Taken while the padding still holds pattern bytes. The loop below clears the padding in
    // place, and the second record must equal this one.
    const std::vector<uint8_t> record = recordOf(*b);
    for (TVXBitmap* image : {b.get(), b->AlphaChannel()}) {
      const int64_t bits = int64_t{image->Width()} * image->BitCount();
      const int64_t used = (bits + 7) / 8;
      // Width 5 leaves padding in each format tried: 15 of 16 bytes at 24 bits, 5 of 8 at 8 bits,
      // 1 of 4 at 1 bit. Without padding the test would prove nothing, hence the assertion.
      ASSERT_LT(used, image->RowLen());
      for (int32_t y = 0; y < image->Height(); ++y) {
        auto* row = static_cast<uint8_t*>(image->ScanLine(y));
        std::memset(row + used, 0, size_t(image->RowLen() - used));
      }
    }
    EXPECT_EQ(record, recordOf(*b));
  }
}

TEST_F(RawRecordTest, PaletteImageStoresAllItsEntries) {
  auto b = memoryBitmap(2, 1, vx8p);
  ASSERT_TRUE(b);
  const std::vector<uint8_t> record = recordOf(*b);
  int32_t count = 0;
  std::memcpy(&count, record.data() + 16, 4);
  EXPECT_EQ(count, 256);
  // Header, 256 entries of 3 bytes, one row of 2 pixels padded to 4 bytes, and the alpha flag. The
  // whole palette is stored even though the image has only two pixels.
  EXPECT_EQ(record.size(), 75u + 768 + 4 + 1);
}

TEST_F(RawRecordTest, RoundTripKeepsPixelsPaletteAlphaAndSettingsInEveryFormat) {
  // Each format runs with and without alpha, through a buffer and through a stream, which makes 40
  // round trips. Seven pixels per row leave a partly used byte at 1 bit.
  for (const TVXPixelFormat format : {vx1g, vx8p, vx8g, vx16g, vx24RGB, vx32f, vxCMYK, vx48RGB, vxCIELab, vx32RGB}) {
    for (const bool withAlpha : {false, true}) {
      for (const bool viaStream : {false, true}) {
        SCOPED_TRACE(::testing::Message() << "format " << int(format) << " alpha " << withAlpha << " stream "
                                          << viaStream);
        auto b = memoryBitmap(7, 3, format);
        ASSERT_TRUE(b);
        fillPattern(*b, static_cast<uint8_t>(format));
        if (format == vx8p) b->SetPalette(5, TRGB{1, 2, 3});
        if (withAlpha) {
          fillPattern(*b->AlphaChannel(), 9);
          // The channel's flag is set opposite to the image's own, set to true below, so mixing up
          // the two stored bytes would be noticed.
          b->AlphaChannel()->SetFull(false);
        }
        b->SetBlackValue(100);
        b->SetWhiteValue(4000);
        b->SetContrast(-7);
        // Setting an offset also switches the channel offsets on; the reader is expected to report
        // EnableChannelOffset as true although nothing here sets it directly.
        b->SetChannelOffset(2, 11);
        b->SetFull(true);

        TVXBitmap r;
        r.SetLocation(vxMemory);
        if (viaStream) {
          TMemoryStream stream;
          stream.WriteValue<int32_t>(12345);  // records may follow other data
          b->SaveRAWToBufferOrStream(nullptr, &stream, true);
          // Skips the 4-byte integer: reading starts at the stream's current position, not at its
          // beginning.
          stream.SetPosition(4);
          ASSERT_TRUE(r.LoadRAWFromBufferOrStream(nullptr, 0, &stream));
          // The reader must stop exactly behind the record, so that a caller can go on with
          // whatever follows it.
          EXPECT_EQ(stream.Position(), stream.Size());
        } else {
          const std::vector<uint8_t> record = recordOf(*b);
          ASSERT_TRUE(r.LoadRAWFromBufferOrStream(record.data(), static_cast<int64_t>(record.size()), nullptr));
        }
        EXPECT_FALSE(r.Modified());
        EXPECT_EQ(r.PixelFormat(), format);
        EXPECT_EQ(r.Width(), 7);
        EXPECT_EQ(r.Height(), 3);
        EXPECT_EQ(packedRows(r), packedRows(*b));
        EXPECT_EQ(r.BlackValue(), 100);
        EXPECT_EQ(r.WhiteValue(), 4000);
        EXPECT_EQ(r.Contrast(), -7);
        EXPECT_EQ(r.GetChannelOffset(2), 11);
        EXPECT_TRUE(r.EnableChannelOffset());
        EXPECT_TRUE(r.Full());
        if (format == vx8p) {
          EXPECT_EQ(r.GetPalette(5), (TRGB{1, 2, 3}));
        }
        // Has to come before the channel is touched, since AlphaChannel() would create a missing
        // one and hide the loss.
        ASSERT_EQ(r.HasAlphaChannel(), withAlpha);
        if (withAlpha) {
          EXPECT_EQ(packedRows(*r.AlphaChannel()), packedRows(*b->AlphaChannel()));
          EXPECT_FALSE(r.AlphaChannel()->Full());
        }
      }
    }
  }
}

TEST_F(RawRecordTest, ReadingDropsAnAlphaChannelTheRecordDoesNotHave) {
  auto b = memoryBitmap(2, 2, vx8g);
  ASSERT_TRUE(b);
  const std::vector<uint8_t> record = recordOf(*b);
  auto r = memoryBitmap(3, 3, vx24RGB);
  // Gives the target a channel of its own, along with another size and format, which the read must
  // replace.
  r->AlphaChannel();
  ASSERT_TRUE(r->LoadRAWFromBufferOrStream(record.data(), static_cast<int64_t>(record.size()), nullptr));
  EXPECT_FALSE(r->HasAlphaChannel());
}

TEST_F(RawRecordTest, BitAlignmentIsRestoredBeforeAllocating) {
  TVXBitmap b;
  b.SetLocation(vxMemory);
  ASSERT_TRUE(b.SetBitAlignment(8));
  ASSERT_TRUE(b.Allocate(5, 2, vx24RGB));
  fillPattern(b, 3);
  // With 8-bit alignment the rows have no padding: 5 x 3 = 15 bytes, where the default of 32 bits
  // would give 16. The record shrinks with them, to 75 + 30 + 1 = 106 bytes.
  EXPECT_EQ(b.RowLen(), 15);
  const std::vector<uint8_t> record = recordOf(b);
  EXPECT_EQ(record.size(), 75u + 30 + 1);
  TVXBitmap r;
  r.SetLocation(vxMemory);
  ASSERT_TRUE(r.LoadRAWFromBufferOrStream(record.data(), static_cast<int64_t>(record.size()), nullptr));
  EXPECT_EQ(r.BitAlignment(), 8);
  // The target began with default alignment. Had the stored value been applied only after
  // allocating, its rows would still be 16 bytes long.
  EXPECT_EQ(r.RowLen(), 15);
  EXPECT_EQ(packedRows(r), packedRows(b));
}

TEST_F(RawRecordTest, VersionZeroOrMoreIsReadNegativeIsRefused) {
  auto b = memoryBitmap(2, 2, vx8g);
  std::vector<uint8_t> record = recordOf(*b);
  // The version is a little-endian integer at offset 12, so this makes it 5. Filling all four
  // bytes with 0xFF further down makes it -1.
  record[12] = 5;
  TVXBitmap r;
  ASSERT_TRUE(r.LoadRAWFromBufferOrStream(record.data(), static_cast<int64_t>(record.size()), nullptr));
  std::memset(record.data() + 12, 0xFF, 4);
  auto kept = memoryBitmap(1, 1, vx24RGB);
  // Set beforehand so that the effect of the refused read is visible: it clears Modified although
  // the image itself stays as it was.
  kept->SetModified(true);
  EXPECT_FALSE(kept->LoadRAWFromBufferOrStream(record.data(), static_cast<int64_t>(record.size()), nullptr));
  EXPECT_FALSE(kept->Modified());
  EXPECT_EQ(kept->Width(), 1);
}

TEST_F(RawRecordTest, DamagedRecordsFailWithoutTouchingTheImage) {
  auto source = memoryBitmap(3, 2, vx24RGB);
  fillPattern(*source, 1);
  fillPattern(*source->AlphaChannel(), 2);
  const std::vector<uint8_t> good = recordOf(*source);
  // Three 24-bit pixels are 9 bytes, padded to 12 per row, so the two rows end at 99 and the flag
  // follows them.
  const size_t alphaFlag = 75 + 2 * 12;
  const auto put32 = [](std::vector<uint8_t>& r, size_t at, int32_t v) { std::memcpy(r.data() + at, &v, 4); };
  // Each entry spoils a single field of an otherwise good record, so a refusal can only come from
  // the check on that field.
  const std::vector<std::pair<std::string, std::function<void(std::vector<uint8_t>&)>>> cases = {
      {"magic", [](auto& r) { r[0] = 'X'; }},
      {"palette count negative", [&](auto& r) { put32(r, 16, -1); }},
      {"palette count too large", [&](auto& r) { put32(r, 16, 257); }},
      {"negative width", [&](auto& r) { put32(r, 20, -3); }},
      {"huge width", [&](auto& r) { put32(r, 20, std::numeric_limits<int32_t>::max()); }},
      {"huge height", [&](auto& r) { put32(r, 24, std::numeric_limits<int32_t>::max()); }},
      {"pixel format past the enumeration", [](auto& r) { r[28] = 11; }},
      {"pixels without a format", [](auto& r) { r[28] = vxnull; }},
      {"Full neither 0 nor 1", [](auto& r) { r[29] = 2; }},
      {"PaletteUsed too large", [&](auto& r) { put32(r, 30, 100000); }},
      {"BlackValue not a number", [](auto& r) {
         // Each ordered comparison with a NaN is false, so a check written as "below the minimum
         // or above the maximum" would let it through.
         const double nan = std::numeric_limits<double>::quiet_NaN();
         std::memcpy(r.data() + 34, &nan, 8);
       }},
      {"EnableChannelOffset 7", [](auto& r) { r[66] = 7; }},
      {"alignment 0", [&](auto& r) { put32(r, 71, 0); }},
      {"alignment 12", [&](auto& r) { put32(r, 71, 12); }},
      {"huge alignment", [&](auto& r) { put32(r, 71, 1 << 30); }},
      {"HasAlpha 2", [=](auto& r) { r[alphaFlag] = 2; }},
      {"alpha Full 9", [](auto& r) { r.back() = 9; }},
  };
  for (const auto& [what, damage] : cases) {
    SCOPED_TRACE(what);
    std::vector<uint8_t> record = good;
    damage(record);
    for (const bool viaStream : {false, true}) {
      auto r = memoryBitmap(2, 2, vx8g);
      fillPattern(*r, 5);
      // The digest covers the pixels but not the format name, which is why the format is checked
      // separately afterwards.
      const std::string before = r->GetHash(CALG_MD5);
      bool ok;
      if (viaStream) {
        TBytesStream stream;
        stream.WriteBuffer(record.data(), static_cast<int64_t>(record.size()));
        // Writing left the position at the end, and the reader starts from the current position.
        stream.SetPosition(0);
        ok = r->LoadRAWFromBufferOrStream(nullptr, 0, &stream);
      } else {
        ok = r->LoadRAWFromBufferOrStream(record.data(), static_cast<int64_t>(record.size()), nullptr);
      }
      EXPECT_FALSE(ok);
      EXPECT_EQ(r->PixelFormat(), vx8g);
      // The spoilt alpha Full flag is the very last byte of the record. The image can only survive
      // that case if nothing is handed over to it before the whole record has been read and
      // checked.
      EXPECT_EQ(r->GetHash(CALG_MD5), before);
    }
  }
}

TEST_F(RawRecordTest, EveryTruncationFails) {
  // A palette image with alpha has all the parts a record can have: 75 header bytes, 768 of
  // palette, 24 of pixels, the alpha flag, 24 of alpha and its Full byte, 893 in all. Cuts
  // therefore fall inside each part.
  auto source = memoryBitmap(5, 3, vx8p);
  fillPattern(*source, 1);
  source->AlphaChannel();
  const std::vector<uint8_t> good = recordOf(*source);
  testing::forEachPrefix(good, [](const std::vector<uint8_t>& Prefix) {
    TVXBitmap r;
    r.SetLocation(vxMemory);
    ASSERT_FALSE(r.LoadRAWFromBufferOrStream(Prefix.data(), static_cast<int64_t>(Prefix.size()), nullptr));
    TBytesStream stream(Prefix);
    ASSERT_FALSE(r.LoadRAWFromBufferOrStream(nullptr, 0, &stream));
  });
}

TEST_F(RawRecordTest, StreamsThatCannotTellTheirSizeAreReadOrRefused) {
  auto source = memoryBitmap(4, 4, vx24RGB);
  fillPattern(*source, 8);
  fillPattern(*source->AlphaChannel(), 9);
  const std::vector<uint8_t> good = recordOf(*source);
  {
    SequentialStream stream(good);
    TVXBitmap r;
    r.SetLocation(vxMemory);
    ASSERT_TRUE(r.LoadRAWFromBufferOrStream(nullptr, 0, &stream));
    EXPECT_EQ(packedRows(r), packedRows(*source));
    EXPECT_EQ(packedRows(*r.AlphaChannel()), packedRows(*source->AlphaChannel()));
  }
  {
    // A header claiming a huge image over a few bytes allocates nothing large.
    std::vector<uint8_t> hostile = good;
    // A million pixels each way at 3 bytes would be about 3 TiB. The stream cannot tell how little
    // it holds, so the reader has to find out by reading before it trusts the claimed size.
    const int32_t big = 1 << 20;
    std::memcpy(hostile.data() + 20, &big, 4);
    std::memcpy(hostile.data() + 24, &big, 4);
    SequentialStream stream(hostile);
    TVXBitmap r;
    EXPECT_FALSE(r.LoadRAWFromBufferOrStream(nullptr, 0, &stream));
  }
}

TEST_F(RawRecordTest, DigestDependsOnPackedPixelsOnly) {
  TVXBitmap a, b;
  for (TVXBitmap* x : {&a, &b}) x->SetLocation(vxMemory);
  // The two images hold equal pixels but differ in row length (16 and 15 bytes), origin and alpha;
  // the digest must ignore all three.
  ASSERT_TRUE(b.SetBitAlignment(8));
  ASSERT_TRUE(a.Allocate(5, 3, vx24RGB));
  ASSERT_TRUE(b.Allocate(5, 3, vx24RGB));
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 5; ++x) {
      const TRGB c{uint8_t(x * 10), uint8_t(y * 20), uint8_t(x + y)};
      a.SetPixels_vx24RGB(x, y, c);
      b.SetPixels_vx24RGB(x, y, c);
    }
  b.SetOrigin(vxboTOPLEFT);
  b.AlphaChannel()->Fill(3);
  const std::string digest = a.GetHash(CALG_MD5);
  EXPECT_EQ(digest.size(), 32u);
  EXPECT_EQ(digest.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(a.GetHash(CALG_MD5), digest);
  EXPECT_EQ(b.GetHash(CALG_MD5), digest);
  // The pixel was {40, 40, 6}; changing this one, the last of the last row, must be enough to
  // alter the digest.
  b.SetPixels_vx24RGB(4, 2, TRGB{1, 1, 1});
  EXPECT_NE(b.GetHash(CALG_MD5), digest);

  auto p = memoryBitmap(2, 2, vx8p);
  fillPattern(*p, 0);
  const std::string paletteDigest = p->GetHash(CALG_MD5);
  // The pixels hold only the indexes 0, 7, 31 and 38, so entry 200 colours none of them. The
  // digest changes all the same, because for palette images it takes in the palette itself.
  p->SetPalette(200, TRGB{9, 9, 9});
  EXPECT_NE(p->GetHash(CALG_MD5), paletteDigest);
}

TEST_F(RawRecordTest, DigestOfAFixedImageIsKnown) {
  // The digest covers the packed rows from the bottom row up; the expected
  // value is the MD5 of bytes 7..12 then 1..6, computed independently.
  TVXBitmap image;
  // Rows of 6 pixel bytes are stored in 8. The expected digest covers 12 bytes, so the padding is
  // not hashed.
  ASSERT_TRUE(image.Allocate(2, 2, vx24RGB));
  image.SetPixels_vx24RGB(0, 0, TRGB{1, 2, 3});
  image.SetPixels_vx24RGB(1, 0, TRGB{4, 5, 6});
  image.SetPixels_vx24RGB(0, 1, TRGB{7, 8, 9});
  image.SetPixels_vx24RGB(1, 1, TRGB{10, 11, 12});
  EXPECT_EQ(image.GetHash(CALG_MD5), "6b070fabd254845767c42b777bd81c9a");
}

TEST_F(RawRecordTest, ClipboardFormatIsRegisteredByName) {
  const uint32_t id = rawClipboardFormat();
  // Registered clipboard formats get numbers from 0xC000 up, above the predefined ones.
  EXPECT_GE(id, 0xC000u);
  EXPECT_EQ(rawClipboardFormat(), id);
  // Names are matched without regard to case, so the lower-case spelling finds the same number,
  // while the name read back keeps the spelling first registered.
  EXPECT_EQ(RegisterClipboardFormat("varnexa raw format"), id);
  EXPECT_EQ(GetClipboardFormatName(id), "VARNEXA RAW FORMAT");
}

}  // namespace
}  // namespace varnexa
