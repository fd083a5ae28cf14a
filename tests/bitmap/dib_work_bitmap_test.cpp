// The DIB-section bitmap (section and memory context over the same bytes) and
// the work bitmap (one block or row fragments).

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>

#include "bitmap/dib_bitmap.h"
#include "bitmap/work_bitmap.h"
#include "bitmap_fixture.h"
#include "foundation/vxsettings.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/gdi.h"
#include "platform/rtl/exceptions.h"

namespace varnexa::testing {
namespace {

// Gives null for a row outside the bitmap, so the tests index the result for existing rows alone.
uint8_t* rowOf(TVXDibbitmap& Dib, int32_t Row) { return static_cast<uint8_t*>(Dib.GetScanLine(Row)); }

// ---- TVXDibbitmap ------------------------------------------------------------

TEST(DIBBitmap, AllocatesBottomUpRowsPaddedToFourBytes) {
  struct Case {
    uint32_t width, height, bits;
    TVXPixelFormat format;
    int64_t rowLen;
  };
  // Row lengths are rounded up to 32 bits: 33 one-bit pixels need two units, hence 8 bytes, and
  // five 24-bit pixels take 15 bytes, padded to 16.
  for (const Case& c : {Case{1, 3, 1, vx1g, 4}, Case{33, 2, 1, vx1g, 8}, Case{5, 4, 24, vx24RGB, 16},
                        Case{1, 1, 24, vx24RGB, 4}}) {
    TVXDibbitmap dib;
    ASSERT_TRUE(dib.AllocateBits(c.width, c.height, c.bits)) << c.width << "x" << c.bits;
    EXPECT_EQ(dib.Width(), static_cast<int32_t>(c.width));
    EXPECT_EQ(dib.Height(), static_cast<int32_t>(c.height));
    EXPECT_EQ(dib.PixelFormat(), c.format);
    EXPECT_EQ(dib.RowLen(), c.rowLen);
    ASSERT_NE(dib.Bits(), nullptr);
    EXPECT_NE(dib.HDC(), nullptr);
    EXPECT_NE(dib.DIB(), nullptr);
    auto* bits = static_cast<uint8_t*>(dib.Bits());
    // The image's top row is the last one in memory. For 5 by 4 pixels at 24 bits, row 0 starts at
    // 3 * 16 = 48 bytes and row 3 at the first byte.
    EXPECT_EQ(rowOf(dib, 0), bits + (c.height - 1) * c.rowLen);
    EXPECT_EQ(rowOf(dib, static_cast<int32_t>(c.height) - 1), bits);
    EXPECT_EQ(dib.GetScanLine(static_cast<int32_t>(c.height)), nullptr);
    EXPECT_EQ(dib.GetScanLine(-1), nullptr);
  }
}

TEST(DIBBitmap, DrawingOnTheContextShowsInTheBits) {
  TVXDibbitmap dib;
  ASSERT_TRUE(dib.Allocate(4, 3, vx24RGB));
  // Top-left pixel: row 0, which is the last row in memory.
  ASSERT_NE(SetPixel(dib.HDC(), 0, 0, RGB(10, 20, 30)), CLR_INVALID);
  // Pixels are stored blue first, so RGB(10, 20, 30) reads back as 30, 20, 10.
  const uint8_t* top = rowOf(dib, 0);
  EXPECT_EQ(top[0], 30);
  EXPECT_EQ(top[1], 20);
  EXPECT_EQ(top[2], 10);
  // And the context reads what is written into the bits.
  uint8_t* bottom = rowOf(dib, 2);
  // Pixel 3 starts at byte 3 * 3 = 9 of its row.
  bottom[3 * 3] = 7;
  bottom[3 * 3 + 1] = 8;
  bottom[3 * 3 + 2] = 9;
  EXPECT_EQ(GetPixel(dib.HDC(), 3, 2), RGB(9, 8, 7));
}

TEST(DIBBitmap, OneBitPixelOneIsWhite) {
  TVXDibbitmap dib;
  ASSERT_TRUE(dib.Allocate(8, 1, vx1g));
  // The most significant bit is the leftmost pixel, so 0x80 sets pixel 0 and leaves pixel 1 black.
  rowOf(dib, 0)[0] = 0x80;
  EXPECT_EQ(GetPixel(dib.HDC(), 0, 0), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(dib.HDC(), 1, 0), RGB(0, 0, 0));
}

TEST(DIBBitmap, RefusedAllocationsKeepThePreviousImage) {
  TVXDibbitmap dib;
  ASSERT_TRUE(dib.Allocate(3, 2, vx24RGB));
  // The address and the marker byte below show that a refused request is turned down before the
  // existing section is given up.
  void* bits = dib.Bits();
  rowOf(dib, 1)[0] = 42;
  EXPECT_FALSE(dib.Allocate(5, 5, vx8g));
  EXPECT_FALSE(dib.Allocate(5, 5, vx32RGB));
  EXPECT_FALSE(dib.AllocateBits(0, 5, 24));
  EXPECT_FALSE(dib.AllocateBits(5, 0, 1));
  EXPECT_FALSE(dib.Allocate(-1, 5, vx1g));
  // A height that does not fit the header's signed field must not turn the
  // rows top-down.
  EXPECT_FALSE(dib.AllocateBits(1, 0x80000000u, 1));
  // About 2^31 rows of 3 * 2^31 bytes come to 3 * 2^62, more than a signed 64-bit size can hold,
  // so the size must be checked before it is multiplied out.
  EXPECT_FALSE(dib.AllocateBits(0x7FFFFFFFu, 0x7FFFFFFFu, 24));
  EXPECT_EQ(dib.Bits(), bits);
  EXPECT_EQ(dib.Width(), 3);
  EXPECT_EQ(dib.PixelFormat(), vx24RGB);
  EXPECT_EQ(rowOf(dib, 1)[0], 42);
}

TEST(DIBBitmap, ReallocationGivesFreshZeroedPixels) {
  TVXDibbitmap dib;
  ASSERT_TRUE(dib.Allocate(2, 2, vx24RGB));
  rowOf(dib, 0)[0] = 99;
  // Even the same shape gives new pixels here, unlike TVXWorkBitmap, which keeps its block when
  // the shape is unchanged.
  ASSERT_TRUE(dib.Allocate(2, 2, vx24RGB));
  EXPECT_EQ(rowOf(dib, 0)[0], 0);
}

TEST(DIBBitmap, ResizingAndFillAllocationRaise) {
  TVXDibbitmap dib;
  ASSERT_TRUE(dib.Allocate(2, 2, vx1g));
  EXPECT_THROW(dib.SetWidth(3), EVXException);
  EXPECT_THROW(dib.SetHeight(3), EVXException);
  // Checks the message text. A call that did not throw would slip through this block, but the
  // EXPECT_THROW above covers that.
  try {
    dib.SetWidth(3);
  } catch (const EVXException& e) {
    EXPECT_STREQ(e.what(), "Cannot resize TVXDibBitmap");
  }
  EXPECT_THROW((void)dib.Allocate(2, 2, clWhite, 255), EVXException);
  EXPECT_EQ(dib.Width(), 2);
}

TEST(DIBBitmap, PaletteSlotsExposeNoPalette) {
  TVXDibbitmap dib;
  ASSERT_TRUE(dib.Allocate(2, 2, vx1g));
  // The call is accepted without effect: the getters go on reporting an empty palette.
  dib.SetPalette(1, TRGB{1, 2, 3});
  EXPECT_EQ(dib.GetPaletteBuffer(), nullptr);
  EXPECT_EQ(dib.GetPalette(1), TRGB{});
  EXPECT_EQ(dib.PaletteLength(), 0);
  EXPECT_EQ(dib.PaletteUsed(), 0);
}

TEST(DIBBitmap, AssignCopiesAnotherSectionOnly) {
  TVXDibbitmap source;
  ASSERT_TRUE(source.Allocate(3, 2, vx24RGB));
  // Byte i of row y holds 10 * y + i, so byte 4 of row 1 is 14, the value looked for after each
  // ignored assignment.
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t i = 0; i < 9; ++i) rowOf(source, y)[i] = static_cast<uint8_t>(10 * y + i);

  TVXDibbitmap dest;
  // Starts with another size and format, so Assign has to replace the section and not just copy
  // pixels.
  ASSERT_TRUE(dest.Allocate(1, 1, vx1g));
  dest.Assign(&source);
  ASSERT_EQ(dest.Width(), 3);
  ASSERT_EQ(dest.PixelFormat(), vx24RGB);
  EXPECT_NE(dest.Bits(), source.Bits());
  EXPECT_EQ(std::memcmp(dest.Bits(), source.Bits(), static_cast<size_t>(source.RowLen() * 2)), 0);

  // Empty sections, other objects and the bitmap itself change nothing.
  TVXDibbitmap empty;
  TObject other;
  // The sources are an empty section, an object of another class, the bitmap itself and null.
  // Self-assignment matters because freeing the target first would destroy the pixels to be
  // copied.
  for (TObject* s : {static_cast<TObject*>(&empty), &other, static_cast<TObject*>(&dest), (TObject*)nullptr}) {
    dest.Assign(s);
    ASSERT_EQ(dest.Width(), 3);
    EXPECT_EQ(rowOf(dest, 1)[4], 14);
  }
  dest.AssignImage(&empty);
  EXPECT_EQ(rowOf(dest, 1)[4], 14);
}

TEST(DIBBitmap, CopyToTBitmapGivesIndependentIdenticalRows) {
  struct Case {
    TVXPixelFormat format;
    TPixelFormat expected;
  };
  for (const Case& c : {Case{vx1g, pf1bit}, Case{vx24RGB, pf24bit}}) {
    TVXDibbitmap dib;
    ASSERT_TRUE(dib.Allocate(13, 3, c.format));
    // Fills the padding bytes as well, because whole rows are compared below: 13 pixels at 24 bits
    // use 39 of 40 bytes.
    for (int32_t y = 0; y < 3; ++y)
      for (int64_t i = 0; i < dib.RowLen(); ++i) rowOf(dib, y)[i] = static_cast<uint8_t>(31 * y + i + 1);
    // Size and format differ from the source in both cases, so the copy must set each of them.
    TBitmap dest(40, 40);
    dest.SetPixelFormat(pf8bit);
    dib.CopyToTBitmap(&dest);
    ASSERT_EQ(dest.PixelFormat(), c.expected);
    ASSERT_EQ(dest.Width(), 13);
    ASSERT_EQ(dest.Height(), 3);
    ASSERT_EQ(dest.RowBytes(), dib.RowLen());
    // Compared by row number, which makes no assumption about how the two bitmaps order their rows
    // in memory.
    for (int32_t y = 0; y < 3; ++y)
      EXPECT_EQ(std::memcmp(dest.ScanLine(y), dib.GetScanLine(y), static_cast<size_t>(dib.RowLen())), 0) << y;
    // Flips every bit of one source byte. If the copy shared its memory, the two bytes would still
    // be equal.
    rowOf(dib, 0)[0] ^= 0xFF;
    EXPECT_NE(static_cast<uint8_t*>(dest.ScanLine(0))[0], rowOf(dib, 0)[0]);
  }
}

TEST(DIBBitmap, FreeBitsEmptiesAndAllowsAnotherAllocation) {
  TVXDibbitmap dib;
  ASSERT_TRUE(dib.Allocate(4, 4, vx24RGB));
  dib.FreeBits();
  EXPECT_EQ(dib.Bits(), nullptr);
  EXPECT_EQ(dib.HDC(), nullptr);
  EXPECT_EQ(dib.DIB(), nullptr);
  EXPECT_EQ(dib.Width(), 0);
  EXPECT_EQ(dib.PixelFormat(), vxnull);
  EXPECT_EQ(dib.GetScanLine(0), nullptr);
  ASSERT_TRUE(dib.Allocate(2, 2, vx1g));
  EXPECT_EQ(dib.RowLen(), 4);
}

// ---- TVXWorkBitmap -------------------------------------------------------------

class WorkBitmap : public BitmapTest {};

TEST_F(WorkBitmap, WithoutSizeAllocatesNothing) {
  // Constructing with an empty or negative size gives an empty bitmap and does not raise, whereas
  // AllocateBits raises for a negative width.
  for (auto [w, h] : {std::pair{0, 5}, std::pair{5, 0}, std::pair{-3, 5}}) {
    TVXWorkBitmap work(w, h, 8);
    EXPECT_EQ(work.Bits(), nullptr);
    EXPECT_EQ(work.Width(), 0);
    EXPECT_EQ(work.Height(), 0);
    EXPECT_EQ(work.Rowlen(), 0);
  }
}

TEST_F(WorkBitmap, BlockRowsAreBottomUpAndThirtyTwoBitAligned) {
  struct Case {
    int32_t width, bits;
    int64_t rowLen;
  };
  for (const Case& c : {Case{1, 1, 4}, Case{33, 1, 8}, Case{3, 8, 4}, Case{5, 24, 16}, Case{3, 64, 24}}) {
    TVXWorkBitmap work(c.width, 4, c.bits);
    ASSERT_NE(work.Bits(), nullptr);
    EXPECT_EQ(work.Rowlen(), c.rowLen) << c.width << "x" << c.bits;
    // With four rows, row 0 lies three row lengths above the start of the block.
    EXPECT_EQ(work.GetScanline(0), work.Bits() + 3 * c.rowLen);
    EXPECT_EQ(work.GetScanline(3), work.Bits());
  }
}

TEST_F(WorkBitmap, TypedAddressesStepByTheirSize) {
  // Four 64-bit pixels make a 32-byte row, so the widest access, the double at index 3, ends
  // exactly at the row's end.
  TVXWorkBitmap work(4, 2, 64);
  uint8_t* row = work.GetScanline(1);
  EXPECT_EQ(work.GetPByte(1, 3), row + 3);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(work.GetPWord(1, 3)), row + 6);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(work.GetPRGB(1, 3)), row + 9);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(work.GetPSingle(1, 3)), row + 12);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(work.GetPInteger(1, 3)), row + 12);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(work.GetPDouble(1, 3)), row + 24);
}

TEST_F(WorkBitmap, SetBitIsMostSignificantBitFirst) {
  TVXWorkBitmap work(16, 1, 1);
  // The row is cleared first, so the test does not depend on what a new block contains.
  std::memset(work.GetScanline(0), 0, 4);
  // Bit 9 is the second bit of byte 1: 0x80 >> 1 = 0x40.
  work.SetBit(0, 9, 1);
  EXPECT_EQ(work.GetScanline(0)[1], 0x40);
  // A value other than 0 or 1 still sets just the one bit. Together with bit 15, byte 1 then holds
  // 0x40 + 0x01 = 0x41.
  work.SetBit(0, 0, 5);
  work.SetBit(0, 15, 1);
  EXPECT_EQ(work.GetScanline(0)[0], 0x80);
  EXPECT_EQ(work.GetScanline(0)[1], 0x41);
  work.SetBit(0, 9, 0);
  EXPECT_EQ(work.GetScanline(0)[1], 0x01);
}

TEST_F(WorkBitmap, ReallocationKeepsPixelsOnlyForTheSameShape) {
  TVXWorkBitmap work(4, 4, 8);
  *work.GetPByte(2, 1) = 77;
  uint8_t* bits = work.Bits();
  // The same width, height and depth keep the block, address and content included. Any code that
  // needs cleared pixels must clear them itself.
  work.AllocateBits(4, 4, 8);
  EXPECT_EQ(work.Bits(), bits);
  EXPECT_EQ(*work.GetPByte(2, 1), 77);
  work.AllocateBits(4, 4, 16);
  EXPECT_EQ(work.BitCount(), 16);
  EXPECT_EQ(work.Rowlen(), 8);
  // A zero height releases the pixels without raising.
  work.AllocateBits(4, 0, 16);
  EXPECT_EQ(work.Bits(), nullptr);
  EXPECT_EQ(work.Width(), 0);
}

TEST_F(WorkBitmap, BadSizesRaise) {
  TVXWorkBitmap work(2, 2, 8);
  EXPECT_THROW(work.AllocateBits(-1, 2, 8), EVXException);
  EXPECT_THROW(work.AllocateBits(2, 2, 0), EVXException);
  EXPECT_THROW(TVXWorkBitmap(2, 2, -8), EVXException);
}

TEST_F(WorkBitmap, FallsBackToTopDownFragments) {
  // Must be in place before the constructor runs, so that the 4000-byte block is refused and the
  // rows are allocated in fragments.
  RefuseMemory refuse(1000);
  TVXWorkBitmap work(4, 1000, 8);
  // In fragments there is no single block, so Bits() is null although the bitmap has pixels. Rows
  // must be reached through GetScanline or the typed accessors.
  EXPECT_EQ(work.Bits(), nullptr);
  const int64_t rowLen = work.Rowlen();
  // Four fragments of 250 rows, each top-down.
  for (int32_t row : {1, 249}) EXPECT_EQ(work.GetScanline(row), work.GetScanline(0) + row * rowLen);
  // Row 499 lies 249 row lengths after row 250, the first row of its fragment. Address arithmetic
  // holds within a fragment but not across its border.
  for (int32_t row : {251, 499}) EXPECT_EQ(work.GetScanline(row), work.GetScanline(250) + (row - 250) * rowLen);
  EXPECT_NE(work.GetScanline(250), work.GetScanline(249) + rowLen);
  // Every row is usable and distinct.
  for (int32_t row = 0; row < 1000; ++row) *work.GetPInteger(row, 0) = row;
  // Read back after the last write, so two rows sharing memory would show up as an overwritten
  // number.
  for (int32_t row = 0; row < 1000; ++row) ASSERT_EQ(*work.GetPInteger(row, 0), row);
  EXPECT_EQ(work.GetScanline(999), work.GetScanline(750) + 249 * rowLen);
}

TEST_F(WorkBitmap, WithoutBlockOrFragmentsRaisesOutOfMemory) {
  struct Case {
    bool autoFragment;
    int64_t fragmentLimit;
  };
  // Two ways to be left without pixels: fragments switched off, or fragments allowed but refused
  // as well by a limit of 1.
  for (const Case& c : {Case{false, INT64_MAX}, Case{true, 1}}) {
    VXGetGlobalSettings()->AutoFragmentBitmap = c.autoFragment;
    RefuseMemory refuse(1000, c.fragmentLimit);
    // Constructed without a size, so that the exception comes from AllocateBits and the object
    // survives to be inspected.
    TVXWorkBitmap work(0, 0, 8);
    EXPECT_THROW(work.AllocateBits(4, 1000, 8), EOutOfMemory);
    EXPECT_EQ(work.Bits(), nullptr);
    // The height remains recorded after the failure, so a matching shape alone does not prove that
    // there are pixels.
    EXPECT_EQ(work.Height(), 1000);
    // The recorded shape holds no pixels, so asking for it again allocates.
    EXPECT_THROW(work.AllocateBits(4, 1000, 8), EOutOfMemory);
    work.FreeBits();
    EXPECT_EQ(work.Height(), 0);
    // A later, smaller request succeeds.
    work.AllocateBits(4, 10, 8);
    EXPECT_NE(work.Bits(), nullptr);
  }
}

}  // namespace
}  // namespace varnexa::testing
