// Storage kinds, their thresholds and moves, borrowing, row mappings, and the
// failures that must leave an image as it was.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bitmap/vxxBitmaps.h"
#include "bitmap_fixture.h"
#include "tests/support/pixels.h"
#include "foundation/system_info.h"
#include "foundation/vxsettings.h"
#include "platform/gui/bitmap.h"

namespace varnexa::testing {
namespace {

// Builds small images in memory, in temporary files and on platform bitmaps, then moves, resizes,
// borrows, assigns or saves them and checks what is left. Pixels are written with a value that
// depends on their position and read back by the same formula, so a shifted row, a wrong row
// length or a flipped origin shows as a mismatch. MinFileSize and the requested location together
// decide the storage, so tests set them before Allocate. Shortage is staged with a RefuseMemory
// object and the global settings, which stay in force while the operation under test runs.
uint8_t levelAt(int32_t x, int32_t y) { return static_cast<uint8_t>(x * 13 + y * 7 + 1); }

// Goes through the vx8 accessor, so the image must already be allocated in a format of one byte
// per pixel. levelAt(2, 3) is 26 + 21 + 1 = 48, and larger sums wrap at 256.
void writeLevels(TVXBitmap& b) {
  for (int32_t y = 0; y < b.Height(); ++y)
    for (int32_t x = 0; x < b.Width(); ++x) b.SetPixels_vx8(x, y, levelAt(x, y));
}

// True when the top-left Width x Height pixels hold the levels.
bool holdsLevels(TVXBitmap& b, int32_t Width, int32_t Height) {
  // Only the given area is compared, so after an image has grown callers pass the old size: the
  // content of the added rows is left open.
  for (int32_t y = 0; y < Height; ++y)
    for (int32_t x = 0; x < Width; ++x)
      if (b.GetPixels_vx8(x, y) != levelAt(x, y)) return false;
  return true;
}

// The channels come from x, y and both, so swapped coordinates show: (5, 3) gives 5, 3, 6 and (3,
// 5) gives 3, 5, 6.
TRGB colourAt(int32_t x, int32_t y) {
  return TRGB{static_cast<uint8_t>(x), static_cast<uint8_t>(y), static_cast<uint8_t>(x ^ y)};
}

class BitmapStorage : public BitmapTest {};

TEST_F(BitmapStorage, ANewBitmapStartsEmptyWithTheDocumentedDefaults) {
  // Set before the bitmap is constructed, so that the 12345 expected below can only have come from
  // the setting.
  VXGetGlobalSettings()->DefMinFileSize = 12345;
  TVXBitmap b;
  EXPECT_EQ(b.Location(), vxFile);
  EXPECT_EQ(b.PixelFormat(), vxnull);
  EXPECT_EQ(b.PaletteUsed(), 256);
  EXPECT_EQ(b.BitAlignment(), 32);
  EXPECT_EQ(b.MemoryAllocator(), vxmaAuto);
  EXPECT_EQ(b.DefaultDitherMethod(), vxThreshold);
  EXPECT_EQ(b.Origin(), vxboBOTTOMLEFT);
  EXPECT_EQ(b.Access(), (TVXDataAccess{vxdRead, vxdWrite}));
  EXPECT_EQ(b.MinFileSize(), 12345);
  EXPECT_TRUE(b.IsEmpty());
  EXPECT_FALSE(b.Modified());
  EXPECT_FALSE(b.HasAlphaChannel());

  // A setting of -1 makes the limit depend on the machine: physical memory divided by 1.1, or 32
  // MiB when the amount is reported as 0. It is read by a second bitmap, since the first already
  // holds its own limit.
  VXGetGlobalSettings()->DefMinFileSize = -1;
  TVXBitmap derived;
  const uint64_t total = VXGetPhysicalMemory(false);
  EXPECT_EQ(derived.MinFileSize(), total ? static_cast<int64_t>(static_cast<double>(total) / 1.1) : 33554432);
}

TEST_F(BitmapStorage, MinFileSizeDecidesBetweenMemoryAndATemporaryFile) {
  // 10 x 10 vx8g: rows of 12 bytes, 120 bytes in all.
  struct Case {
    int64_t minFileSize;
    TVXLocation asked;
    TVXLocation expected;
  };
  // An image goes to a file when it is larger than the limit: 120 bytes exceed 119 but not 120.
  // The size rule wins over the requested location in both directions, as the second and fourth
  // cases show.
  const Case cases[] = {
      {0, vxFile, vxFile},     {0, vxMemory, vxFile},     {119, vxFile, vxFile},
      {120, vxFile, vxMemory}, {120, vxMemory, vxMemory}, {INT64_MAX, vxFile, vxMemory},
  };
  for (const Case& c : cases) {
    TVXBitmap b;
    b.SetMinFileSize(c.minFileSize);
    ASSERT_TRUE(b.SetLocation(c.asked));
    ASSERT_TRUE(b.Allocate(10, 10, vx8g));
    EXPECT_EQ(b.Location(), c.expected) << c.minFileSize;
    // The bitmap of the previous pass is gone by now. Had its file stayed behind, the count would
    // be too high here.
    EXPECT_EQ(imageStoresIn(fFolder).size(), c.expected == vxFile ? 1u : 0u) << c.minFileSize;
  }
}

TEST_F(BitmapStorage, TheImageFileGoesWithTheImage) {
  auto b = std::make_unique<TVXBitmap>();
  b->SetMinFileSize(0);
  ASSERT_TRUE(b->Allocate(16, 16, vx24RGB));
  EXPECT_EQ(imageStoresIn(fFolder).size(), 1u);
  b->FreeImage(true);
  EXPECT_TRUE(imageStoresIn(fFolder).empty());
  ASSERT_TRUE(b->Allocate(16, 16, vx24RGB));
  b->SetPixels_vx24RGB(3, 3, TRGB{1, 2, 3});
  // The limit has to be raised before the move. With it still at 0 the size rule would keep the
  // image in its file, whatever location is asked for.
  b->SetMinFileSize(INT64_MAX);
  ASSERT_TRUE(b->SetLocation(vxMemory));
  EXPECT_TRUE(imageStoresIn(fFolder).empty());
  EXPECT_EQ(b->GetPixels_vx24RGB(3, 3), (TRGB{1, 2, 3}));
  // The same order for the way back: the limit drops to 0 first, or the image would stay in
  // memory.
  b->SetMinFileSize(0);
  ASSERT_TRUE(b->SetLocation(vxFile));
  EXPECT_EQ(imageStoresIn(fFolder).size(), 1u);
  b.reset();
  EXPECT_TRUE(imageStoresIn(fFolder).empty());
}

TEST_F(BitmapStorage, AllocatingTheSameImageAgainKeepsItsPixelsUntilAMoveOrAnAssign) {
  // 1 MiB and more comes zero-filled from the system heap, so a fresh block
  // shows as zeros.
  TVXBitmap b;
  b.SetMinFileSize(INT64_MAX);
  int changes = 0;
  // Counts notifications. The counter is set back to 0 just before the second Allocate, so the 1
  // expected after it belongs to that call alone, even though the block and its pixels are kept.
  b.OnChanged = [&](TObject*) { ++changes; };
  ASSERT_TRUE(b.Allocate(1024, 1024, vx8g));
  b.SetPixels_vx8(5, 5, 9);
  changes = 0;
  ASSERT_TRUE(b.Allocate(1024, 1024, vx8g));
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(b.GetPixels_vx8(5, 5), 9);

  // The size rule keeps the image in memory, but the next allocation is a
  // fresh one all the same.
  ASSERT_TRUE(b.SetLocation(vxFile));
  EXPECT_EQ(b.Location(), vxMemory);
  EXPECT_EQ(b.GetPixels_vx8(5, 5), 9);
  // Size and format are the same as before, so only the SetLocation call above can be the reason
  // for a new block. The 0 read next shows that the old 9 was not carried over.
  ASSERT_TRUE(b.Allocate(1024, 1024, vx8g));
  EXPECT_EQ(b.GetPixels_vx8(5, 5), 0);

  // Same size and format as b, so that nothing but the Assign can make the following Allocate give
  // up the block.
  TVXBitmap other;
  other.SetMinFileSize(INT64_MAX);
  ASSERT_TRUE(other.Allocate(1024, 1024, vx8g));
  b.SetPixels_vx8(5, 5, 9);
  b.Assign(&other);
  // Assign has replaced the pixels with those of the other image, so the mark is set again.
  // Otherwise a 0 at the end would prove nothing.
  b.SetPixels_vx8(5, 5, 9);
  ASSERT_TRUE(b.Allocate(1024, 1024, vx8g));
  EXPECT_EQ(b.GetPixels_vx8(5, 5), 0);
}

TEST_F(BitmapStorage, ScanLinesOfAMemoryBlockFollowTheOrigin) {
  TVXBitmap b;
  b.SetMinFileSize(INT64_MAX);
  ASSERT_TRUE(b.Allocate(10, 5, vx24RGB));
  // A row of 10 pixels takes 30 bytes, padded to 32. With the bottom-left origin row 0 is the last
  // in the block, at 4 * 32 = 128 bytes, and row 4 is the first.
  auto* memory = static_cast<uint8_t*>(b.Memory());
  ASSERT_NE(memory, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(memory) % 64, 0u);
  EXPECT_EQ(b.ScanLine(0), memory + 4 * b.RowLen());
  EXPECT_EQ(b.ScanLine(4), memory);
  EXPECT_EQ(b.ScanLine(5), nullptr);
  EXPECT_EQ(b.ScanLine(-1), nullptr);
  for (int32_t y = 0; y < 5; ++y)
    for (int32_t x = 0; x < 10; ++x) b.SetPixels_vx24RGB(x, y, colourAt(x, y));

  // Changing the origin keeps both the block and the picture. Row 0 is now at the start of the
  // same memory and every pixel still reads as before, so the rows themselves have changed places.
  b.SetOrigin(vxboTOPLEFT);
  EXPECT_EQ(b.ScanLine(0), memory);
  EXPECT_EQ(b.ScanLine(4), memory + 4 * b.RowLen());
  for (int32_t y = 0; y < 5; ++y)
    for (int32_t x = 0; x < 10; ++x) ASSERT_EQ(b.GetPixels_vx24RGB(x, y), colourAt(x, y));
}

TEST_F(BitmapStorage, FileRowsFromScanLineLastUntilTheNextWhileGetRowRowsLastUntilFreed) {
  TVXBitmap b;
  b.SetMinFileSize(0);
  ASSERT_TRUE(b.Allocate(8, 6, vx8g));
  ASSERT_EQ(b.Location(), vxFile);
  // Each pointer is used at once and not kept, because the next ScanLine call ends the mapping of
  // a file row. The value written must reach the file by then, which the two reads below confirm.
  static_cast<uint8_t*>(b.ScanLine(0))[0] = 11;
  static_cast<uint8_t*>(b.ScanLine(1))[0] = 22;
  EXPECT_EQ(static_cast<uint8_t*>(b.ScanLine(0))[0], 11);
  EXPECT_EQ(b.GetPixels_vx8(0, 1), 22);

  // Rows from GetRow can be held side by side, each until its own FreeRow. They are written after
  // the ScanLine call and released in the opposite order to show that neither matters.
  auto* row2 = static_cast<uint8_t*>(b.GetRow(2));
  auto* row3 = static_cast<uint8_t*>(b.GetRow(3));
  ASSERT_NE(row2, nullptr);
  ASSERT_NE(row3, nullptr);
  // ScanLine in between does not disturb them.
  EXPECT_NE(b.ScanLine(4), nullptr);
  row2[1] = 33;
  row3[1] = 44;
  b.FreeRow(3);
  b.FreeRow(2);
  // Row 2 is already released, so this second call finds nothing to do.
  b.FreeRow(2);
  EXPECT_EQ(b.GetPixels_vx8(1, 2), 33);
  EXPECT_EQ(b.GetPixels_vx8(1, 3), 44);

  // A read-only access reads rows but writes nothing back.
  b.SetAccess(TVXDataAccess{vxdRead});
  // The 99 goes into the mapped row only. Asking for row 4 ends that mapping while access is still
  // read-only, so the value is dropped and the later read finds the 0 the row held before.
  static_cast<uint8_t*>(b.ScanLine(5))[0] = 99;
  EXPECT_NE(b.ScanLine(4), nullptr);
  b.SetAccess(TVXDataAccess{vxdRead, vxdWrite});
  EXPECT_EQ(b.GetPixels_vx8(0, 5), 0);
}

TEST_F(BitmapStorage, FragmentsAreTriedFourThenEightOnlyWhenEachIsAtLeastTenMiB) {
  TVXVarnexaGlobalSettings* settings = VXGetGlobalSettings();
  // Without this a refused allocation would fall back to a temporary file, and the cases expected
  // to fail would succeed.
  settings->AutoLocateOnDisk = false;
  struct Case {
    int32_t width;          // vx8g, so also the row length
    int64_t fragmentLimit;  // fragments of this size or more are refused
    bool fragmentsAllowed;
    int32_t expectedFragments;  // 0: the allocation fails
  };
  // With 1000 rows, four fragments hold 250 rows each and eight hold 125. At width 4000 that is
  // 1,000,000 or 500,000 bytes; at 84000 it is 21,000,000 or 10,500,000, just above 10 MiB
  // (10,485,760). The limit of 15,000,000 therefore refuses the first split and lets the second
  // through.
  const Case cases[] = {
      {4000, INT64_MAX, true, 4},   // 4 x 250 rows
      {4000, 1000000, true, 0},     // 250 rows refused; 125 rows would be below 10 MiB
      {84000, 15000000, true, 8},   // 250 rows refused; 125 rows are 10.5 MB
      {4000, INT64_MAX, false, 0},  // fragments switched off
  };
  for (const Case& c : cases) {
    settings->AutoFragmentBitmap = c.fragmentsAllowed;
    // The 0 refuses any single block, so only fragments below the limit can hold the image.
    RefuseMemory refuse(0, c.fragmentLimit);
    TVXBitmap b;
    b.SetMinFileSize(INT64_MAX);
    const bool allocated = b.Allocate(c.width, 1000, vx8g);
    EXPECT_EQ(allocated, c.expectedFragments > 0) << c.width << " " << c.fragmentLimit;
    EXPECT_EQ(b.FragmentsCount(), c.expectedFragments);
    if (!allocated) {
      EXPECT_TRUE(b.IsEmpty());
      continue;
    }
    // A fragmented image has no single start address, so code that uses Memory() must be ready for
    // null.
    EXPECT_EQ(b.Memory(), nullptr);
    // The rows lie on both sides of the possible seams, 124/125 for eight fragments and 249/250
    // for four. All are written before any is read, so two rows sharing one place would overwrite
    // each other; the stored values differ, with 999 becoming 231.
    for (int32_t y : {0, 124, 125, 249, 250, 999}) b.SetPixels_vx8(c.width - 1, y, static_cast<uint8_t>(y));
    for (int32_t y : {0, 124, 125, 249, 250, 999}) EXPECT_EQ(b.GetPixels_vx8(c.width - 1, y), static_cast<uint8_t>(y));
  }
}

TEST_F(BitmapStorage, WithoutMemoryTheImageGoesToDiskOnlyWhenTheSettingsAllow) {
  TVXVarnexaGlobalSettings* settings = VXGetGlobalSettings();
  settings->AutoFragmentBitmap = false;
  RefuseMemory refuse(0);
  for (bool onDisk : {true, false}) {
    settings->AutoLocateOnDisk = onDisk;
    TVXBitmap b;
    // Rules out the size rule as a reason for a file: if the image lands on disk, it is through
    // the fallback for missing memory.
    b.SetMinFileSize(INT64_MAX);
    ASSERT_TRUE(b.SetLocation(vxMemory));
    EXPECT_EQ(b.Allocate(20, 20, vx24RGB), onDisk);
    EXPECT_EQ(b.Location(), onDisk ? vxFile : vxMemory);
    EXPECT_EQ(b.IsEmpty(), !onDisk);
  }
}

TEST_F(BitmapStorage, EveryMemoryAllocatorHoldsTheImageAndChangingItDiscardsTheImage) {
  for (TVXMemoryAllocator allocator : {vxmaVCL, vxmaSystem, vxmaAuto}) {
    TVXBitmap b;
    b.SetMinFileSize(INT64_MAX);
    b.SetMemoryAllocator(allocator);
    ASSERT_TRUE(b.Allocate(30, 20, vx8g));
    writeLevels(b);
    EXPECT_TRUE(holdsLevels(b, 30, 20));
    // Setting the allocator the bitmap already has discards the image too, so the allocator must
    // be chosen before Allocate.
    b.SetMemoryAllocator(allocator);
    EXPECT_TRUE(b.IsEmpty());
    EXPECT_EQ(b.MemoryAllocator(), allocator);
  }
}

TEST_F(BitmapStorage, SwitchToMovesTheImageAndLeavesTheSourceEmptyInItsLocation) {
  TVXBitmap source;
  source.SetMinFileSize(INT64_MAX);
  ASSERT_TRUE(source.SetLocation(vxMemory));
  ASSERT_TRUE(source.Allocate(12, 7, vx8g));
  writeLevels(source);
  source.SetAlpha(1, 1, 50);
  // Kept to show that the block itself changes hands: the target must report this very address,
  // not that of a copy.
  void* memory = source.Memory();

  TVXBitmap target;
  // By its own limit of 0 the target would hold any image in a file. The image arriving through
  // SwitchTo stays in memory all the same, as the size rule is not applied to it.
  target.SetMinFileSize(0);
  ASSERT_TRUE(target.Allocate(3, 3, vx24RGB));
  source.SwitchTo(&target);

  EXPECT_TRUE(source.IsEmpty());
  EXPECT_EQ(source.PixelFormat(), vxnull);
  EXPECT_EQ(source.Location(), vxMemory);
  EXPECT_FALSE(source.HasAlphaChannel());
  EXPECT_EQ(target.Memory(), memory);
  EXPECT_EQ(target.Location(), vxMemory);
  EXPECT_EQ(target.PixelFormat(), vx8g);
  EXPECT_TRUE(holdsLevels(target, 12, 7));
  EXPECT_EQ(target.GetAlpha(1, 1), 50);
  // The target's own temporary file went with its old image.
  EXPECT_TRUE(imageStoresIn(fFolder).empty());
}

TEST_F(BitmapStorage, APlatformBitmapHoldsSixteenBitGreyAsItsHighBytes) {
  TVXBitmap b;
  b.SetMinFileSize(INT64_MAX);
  ASSERT_TRUE(b.Allocate(9, 4, vx16g));
  // For (1, 1) the level is 21 and the stored value 21 * 256 + 127 = 5503, whose high byte is 21
  // again. A low byte of 0x7F stays below half, so rounding to the nearest level would give the
  // same result.
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 9; ++x) b.SetPixels_vx16g(x, y, static_cast<uint16_t>(levelAt(x, y) * 256 + 0x7F));
  ASSERT_TRUE(b.SetLocation(vxTBitmap));
  EXPECT_EQ(b.Location(), vxTBitmap);
  EXPECT_EQ(b.PixelFormat(), vx8g);
  EXPECT_TRUE(holdsLevels(b, 9, 4));

  // The format is replaced at allocation as well, and Allocate still reports success. Callers have
  // to ask for PixelFormat afterwards instead of relying on the one they passed.
  TVXBitmap direct;
  ASSERT_TRUE(direct.SetLocation(vxTBitmap));
  ASSERT_TRUE(direct.Allocate(9, 4, vx16g));
  EXPECT_EQ(direct.PixelFormat(), vx8g);
  EXPECT_EQ(direct.BitCount(), 8);
}

TEST_F(BitmapStorage, ResizingKeepsTheTopLeftPartAndTheAlphaChannelFollows) {
  for (TVXLocation location : {vxMemory, vxFile, vxTBitmap}) {
    TVXBitmap b;
    // The limit is matched to the wanted location, or the size rule would put the image elsewhere.
    b.SetMinFileSize(location == vxFile ? 0 : INT64_MAX);
    ASSERT_TRUE(b.SetLocation(location));
    ASSERT_TRUE(b.Allocate(20, 10, vx8g));
    writeLevels(b);
    // The marked pixel lies inside the part that survives both resizes. The alpha channel is an
    // image of its own and has to be resized along with the pixels.
    b.SetAlpha(2, 3, 40);

    ASSERT_TRUE(b.SetWidth(15));
    EXPECT_EQ(b.Width(), 15);
    EXPECT_EQ(b.Location(), location);
    EXPECT_TRUE(holdsLevels(b, 15, 10)) << location;
    ASSERT_TRUE(b.SetHeight(14));
    EXPECT_EQ(b.Height(), 14);
    EXPECT_TRUE(holdsLevels(b, 15, 10)) << location;
    EXPECT_EQ(b.AlphaChannel()->Width(), 15);
    EXPECT_EQ(b.AlphaChannel()->Height(), 14);
    EXPECT_EQ(b.GetAlpha(2, 3), 40);
    // A negative width is refused before anything is given up, so the image keeps its 15 columns.
    EXPECT_FALSE(b.SetWidth(-1));
    EXPECT_EQ(b.Width(), 15);

    b.Clear();
    EXPECT_TRUE(b.IsEmpty()) << location;
    EXPECT_EQ(b.Width(), 0);
    EXPECT_EQ(b.Height(), 0);
  }
}

TEST_F(BitmapStorage, BitAlignmentReLaysMemoryRowsOnly) {
  TVXBitmap b;
  b.SetMinFileSize(INT64_MAX);
  ASSERT_TRUE(b.Allocate(5, 3, vx8g));
  writeLevels(b);
  // Five pixels of one byte are padded to 8 bytes at 32-bit alignment and take exactly 5 at 8-bit
  // alignment. The rows have to be moved for that, which holdsLevels checks.
  EXPECT_EQ(b.RowLen(), 8);
  EXPECT_TRUE(b.SetBitAlignment(8));
  EXPECT_EQ(b.BitAlignment(), 8);
  EXPECT_EQ(b.RowLen(), 5);
  EXPECT_TRUE(holdsLevels(b, 5, 3));
  EXPECT_FALSE(b.SetBitAlignment(12));
  EXPECT_FALSE(b.SetBitAlignment(0));
  EXPECT_EQ(b.BitAlignment(), 8);

  TVXBitmap file;
  file.SetMinFileSize(0);
  ASSERT_TRUE(file.Allocate(5, 3, vx8g));
  // Rows in a file stay at 32 bits: the request is refused and the old alignment is still
  // reported.
  EXPECT_FALSE(file.SetBitAlignment(8));
  EXPECT_EQ(file.BitAlignment(), 32);
}

TEST_F(BitmapStorage, BorrowedMemoryIsReadInPlaceAndNeverReleased) {
  constexpr int32_t kWidth = 6, kHeight = 4;
  constexpr int64_t kRowLen = 8;  // 6 bytes padded to 32 bits
  // The vector owns the memory and outlives each bitmap. The second pass uses the same rows after
  // the first bitmap has let go of them.
  std::vector<uint8_t> rows(kRowLen * kHeight);
  for (TVXBitmapOrigin origin : {vxboTOPLEFT, vxboBOTTOMLEFT}) {
    TVXBitmap b;
    ASSERT_TRUE(b.EncapsulateMemory(rows.data(), kWidth, kHeight, vx8g, true, origin));
    EXPECT_TRUE(b.EncapsulatedFromMemory());
    EXPECT_EQ(b.Location(), vxMemory);
    EXPECT_EQ(b.RowLen(), kRowLen);
    // With the bottom-left origin the top row is the last one in memory, at 3 * 8 = 24 bytes.
    uint8_t* first = origin == vxboTOPLEFT ? rows.data() : rows.data() + (kHeight - 1) * kRowLen;
    EXPECT_EQ(b.ScanLine(0), first);
    b.SetPixels_vx8(2, 0, 77);
    EXPECT_EQ(first[2], 77);
    b.FreeImage(true);
    EXPECT_FALSE(b.EncapsulatedFromMemory());
  }
  TVXBitmap b;
  // Each refused call has one fault: no memory, no width, no format, or a size whose byte count
  // overflows. The last would need about 2.8e19 bytes, more than 64 bits can hold.
  EXPECT_FALSE(b.EncapsulateMemory(nullptr, kWidth, kHeight, vx8g, true, vxboTOPLEFT));
  EXPECT_FALSE(b.EncapsulateMemory(rows.data(), 0, kHeight, vx8g, true, vxboTOPLEFT));
  EXPECT_FALSE(b.EncapsulateMemory(rows.data(), kWidth, kHeight, vxnull, true, vxboTOPLEFT));
  EXPECT_FALSE(b.EncapsulateMemory(rows.data(), 0x7FFFFFFF, 0x7FFFFFFF, vx48RGB, true, vxboTOPLEFT));
  EXPECT_TRUE(b.IsEmpty());
}

TEST_F(BitmapStorage, ABorrowedPlatformBitmapIsSharedAndOutlivesTheBitmap) {
  TBitmap platform;
  platform.SetPixelFormat(pf24bit);
  platform.SetSize(8, 6);
  static_cast<uint8_t*>(platform.ScanLine(2))[3 * 4 + 2] = 200;  // red of (4, 2)
  {
    TVXBitmap b;
    ASSERT_TRUE(b.EncapsulateTBitmap(&platform, true));
    EXPECT_TRUE(b.EncapsulatedFromTBitmap());
    EXPECT_EQ(b.Location(), vxTBitmap);
    EXPECT_EQ(b.PixelFormat(), vx24RGB);
    EXPECT_EQ(b.Width(), 8);
    EXPECT_EQ(b.GetPixels_vx24RGB(4, 2).r, 200);
    b.SetPixels_vx24RGB(1, 5, TRGB{10, 20, 30});
    // Borrowing the same bitmap again keeps it.
    ASSERT_TRUE(b.EncapsulateTBitmap(&platform, true));
    EXPECT_EQ(b.GetPixels_vx24RGB(1, 5), (TRGB{10, 20, 30}));
  }
  EXPECT_EQ(platform.Width(), 8);
  // Read after the borrowing bitmap is destroyed, so the write went into the platform bitmap
  // itself. Pixels are stored blue, green, red, which puts the red of (1, 5) at byte 3 + 2.
  EXPECT_EQ(static_cast<uint8_t*>(platform.ScanLine(5))[3 + 2], 30);

  TBitmap paletted;
  paletted.SetPixelFormat(pf8bit);
  paletted.SetSize(4, 4);
  const TRGBQuad colours[2] = {{1, 2, 3, 0}, {4, 5, 6, 0}};
  paletted.SetPalette(colours);
  TVXBitmap b;
  ASSERT_TRUE(b.EncapsulateTBitmap(&paletted, true));
  EXPECT_EQ(b.PixelFormat(), vx8p);
  // Only two colours were set, yet the palette read from an 8-bit platform bitmap has the full 256
  // entries.
  EXPECT_EQ(b.PaletteLength(), 256);
  EXPECT_EQ(b.GetPalette(1), (TRGB{4, 5, 6}));

  TBitmap sixteen;
  sixteen.SetPixelFormat(pf16bit);
  sixteen.SetSize(4, 4);
  TVXBitmap refused;
  // A 16-bit bitmap is refused at the time of borrowing and left in its own format, so the
  // caller's bitmap is not converted as a side effect.
  EXPECT_FALSE(refused.EncapsulateTBitmap(&sixteen, true));
  EXPECT_TRUE(refused.IsEmpty());
  EXPECT_EQ(sixteen.PixelFormat(), pf16bit);

  // No pixel format is chosen here. The view takes it as 24-bit and uses the platform's own row
  // length.
  TBitmap device;
  device.SetSize(3, 3);
  TVXBitmap deviceView;
  ASSERT_TRUE(deviceView.EncapsulateTBitmap(&device, true));
  EXPECT_EQ(deviceView.PixelFormat(), vx24RGB);
  EXPECT_EQ(deviceView.RowLen(), device.RowBytes());
}

TEST_F(BitmapStorage, APlatformBitmapChangedBehindTheBitmapsBackIsReadAgain) {
  TBitmap platform;
  platform.SetPixelFormat(pf24bit);
  platform.SetSize(8, 6);
  TVXBitmap b;
  ASSERT_TRUE(b.EncapsulateTBitmap(&platform, true));
  // The bitmap is not told about this. It notices when next asked, so widths, heights and row
  // pointers taken before such a change must not be used after it.
  platform.SetSize(12, 3);
  EXPECT_EQ(b.Width(), 12);
  EXPECT_EQ(b.Height(), 3);
  EXPECT_EQ(b.TBitmapScanlines().size(), 3u);
  b.SetPixels_vx24RGB(11, 2, TRGB{7, 8, 9});
  EXPECT_EQ(static_cast<uint8_t*>(platform.ScanLine(2))[33], 7);

  // Rows of 16 bits read as 24-bit ones would run past their end: they are
  // converted to 24 bits first.
  platform.SetPixelFormat(pf16bit);
  // This query comes first because it triggers the conversion. Unlike a refusal at borrowing time,
  // it changes the format of the owner's bitmap, as the next check shows.
  EXPECT_EQ(b.PixelFormat(), vx24RGB);
  EXPECT_EQ(platform.PixelFormat(), pf24bit);
  EXPECT_EQ(b.RowLen(), platform.RowBytes());
}

TEST_F(BitmapStorage, AssignCopiesPixelsAlphaAndLayoutIntoAnyStorage) {
  struct Case {
    TVXLocation source, target;
    TVXPixelFormat format;
    TVXLocation expected;
  };
  const Case cases[] = {
      {vxFile, vxFile, vx8g, vxFile},          // one temporary file copied into the other
      {vxMemory, vxTBitmap, vx8g, vxTBitmap},  // a format the platform bitmap holds
      {vxMemory, vxTBitmap, vx16g, vxMemory},  // one it does not: the copy stays exact, in memory
      {vxTBitmap, vxFile, vx8g, vxFile},
  };
  for (const Case& c : cases) {
    TVXBitmap source;
    source.SetMinFileSize(c.source == vxFile ? 0 : INT64_MAX);
    ASSERT_TRUE(source.SetLocation(c.source));
    ASSERT_TRUE(source.Allocate(11, 7, c.format));
    // Differs from the bottom-left default of the target, so the origin expected after Assign must
    // have come from the source.
    source.SetOrigin(vxboTOPLEFT);
    for (int32_t y = 0; y < 7; ++y)
      for (int32_t x = 0; x < 11; ++x) source.SetPixels(x, y, TRGB{levelAt(x, y), levelAt(x, y), levelAt(x, y)});
    source.SetAlpha(4, 4, 90);

    TVXBitmap target;
    target.SetMinFileSize(c.target == vxFile ? 0 : INT64_MAX);
    ASSERT_TRUE(target.SetLocation(c.target));
    target.Assign(&source);
    EXPECT_EQ(target.Location(), c.expected);
    EXPECT_EQ(target.PixelFormat(), c.format);
    EXPECT_EQ(target.Origin(), vxboTOPLEFT);
    ASSERT_TRUE(samePixels(target, source));
    EXPECT_EQ(target.GetAlpha(4, 4), 90);

    // An image without alpha is assigned over one that has it. The old channel must go, or it
    // would be applied to pixels it does not belong to.
    TVXBitmap opaque;
    opaque.SetMinFileSize(INT64_MAX);
    ASSERT_TRUE(opaque.Allocate(2, 2, c.format));
    target.Assign(&opaque);
    EXPECT_FALSE(target.HasAlphaChannel());
  }
}

// ---- failures ---------------------------------------------------------------

class BitmapFaults : public BitmapTest {};

TEST_F(BitmapFaults, AbsurdSizesFailCleanlyInEveryStorage) {
  struct Case {
    int32_t width, height;
    TVXPixelFormat format;
    TVXLocation location;
  };
  // The sizes fail for different reasons. At 48 bits the byte count overflows 64 bits, at 1 bit it
  // fits (about 5.8e17) but cannot be stored, and 100000 x 100000 at 24 bits is 30 GB. Negative
  // sides have to be refused before any size is computed.
  const Case cases[] = {
      {0x7FFFFFFF, 0x7FFFFFFF, vx48RGB, vxMemory},
      {0x7FFFFFFF, 0x7FFFFFFF, vx48RGB, vxFile},
      {0x7FFFFFFF, 0x7FFFFFFF, vx24RGB, vxTBitmap},
      {0x7FFFFFFF, 0x7FFFFFFF, vx1g, vxMemory},
      {0x7FFFFFFF, 0x7FFFFFFF, vx1g, vxFile},
      {100000, 100000, vx24RGB, vxTBitmap},
      {-5, 10, vx8g, vxMemory},
      {10, -5, vx8g, vxFile},
  };
  for (const Case& c : cases) {
    TVXBitmap b;
    ASSERT_TRUE(b.SetLocation(c.location));
    EXPECT_FALSE(b.Allocate(c.width, c.height, c.format)) << c.width << " x " << c.height;
    EXPECT_TRUE(b.IsEmpty());
    EXPECT_EQ(b.ScanLine(0), nullptr);
    EXPECT_EQ(b.GetPixels_vx8(0, 0), 0);
  }
}

TEST_F(BitmapFaults, AVeryLargeImageIsEitherThereOrNotThere) {
  for (TVXLocation location : {vxMemory, vxFile}) {
    TVXBitmap b;
    if (location == vxMemory) b.SetMinFileSize(INT64_MAX);
    ASSERT_TRUE(b.SetLocation(location));
    // The image takes 600,000 bytes a row and 60 GB in all, so the outcome depends on the machine.
    // Both are accepted, but success must mean a usable image and failure an empty one.
    if (b.Allocate(100000, 100000, vx48RGB)) {
      EXPECT_EQ(b.Width(), 100000);
      EXPECT_EQ(b.Height(), 100000);
      EXPECT_EQ(b.RowLen(), 600000);
      // Opposite corners are used because one of them lies nearly 60 GB from the start whichever
      // origin applies, so an offset cut to 32 bits would miss it. Both are written before either
      // is read.
      b.SetPixels_vx48RGB(99999, 99999, TRGB48{1, 2, 3});
      b.SetPixels_vx48RGB(0, 0, TRGB48{4, 5, 6});
      EXPECT_EQ(b.GetPixels_vx48RGB(99999, 99999), (TRGB48{1, 2, 3}));
      EXPECT_EQ(b.GetPixels_vx48RGB(0, 0), (TRGB48{4, 5, 6}));
    } else {
      EXPECT_TRUE(b.IsEmpty());
    }
  }
}

// Operations that need new storage for an existing image: when it cannot be
// had they report false and the image stays exactly as it was.
TEST_F(BitmapFaults, AMoveThatCannotGetItsStorageKeepsTheImage) {
  struct Case {
    const char* name;
    TVXLocation start;
    std::function<bool(TVXBitmap&)> operation;
  };
  const Case cases[] = {
      {"Location file to memory", vxFile,
       [](TVXBitmap& b) {
         // Without this the size rule would leave the image in its file and SetLocation would
         // report success, so no memory would be asked for.
         b.SetMinFileSize(INT64_MAX);
         return b.SetLocation(vxMemory);
       }},
      {"Width", vxMemory, [](TVXBitmap& b) { return b.SetWidth(40); }},
      {"Height", vxFile, [](TVXBitmap& b) { return b.SetHeight(40); }},
      {"BitAlignment", vxMemory, [](TVXBitmap& b) { return b.SetBitAlignment(64); }},
      {"PixelFormat", vxMemory, [](TVXBitmap& b) { return b.SetPixelFormat(vx24RGB); }},
      {"SaveState", vxMemory, [](TVXBitmap& b) { return b.SaveState(); }},
  };
  TVXVarnexaGlobalSettings* settings = VXGetGlobalSettings();
  // Both fallbacks are switched off, since either could supply the storage that is meant to be
  // missing.
  settings->AutoFragmentBitmap = false;
  settings->AutoLocateOnDisk = false;
  for (const Case& c : cases) {
    // Set anew on each pass, because the previous one left the path pointing to the missing folder
    // and a file image could not be created.
    settings->DefTempPath = fFolder + "/";
    TVXBitmap b;
    b.SetMinFileSize(c.start == vxFile ? 0 : INT64_MAX);
    ASSERT_TRUE(b.SetLocation(c.start));
    ASSERT_TRUE(b.Allocate(20, 10, vx8g));
    writeLevels(b);
    b.SetAlpha(3, 3, 60);
    // No pixel block and no new temporary file can be had (the rows mapped
    // from an existing file are still served).
    RefuseMemory refuse(0);
    settings->DefTempPath = fFolder + "/missing/";
    EXPECT_FALSE(c.operation(b)) << c.name;
    EXPECT_EQ(b.Location(), c.start) << c.name;
    EXPECT_EQ(b.Width(), 20) << c.name;
    EXPECT_EQ(b.Height(), 10) << c.name;
    EXPECT_EQ(b.PixelFormat(), vx8g) << c.name;
    EXPECT_EQ(b.BitAlignment(), 32) << c.name;
    EXPECT_TRUE(holdsLevels(b, 20, 10)) << c.name;
    EXPECT_EQ(b.GetAlpha(3, 3), 60) << c.name;
    // The alpha channel must not have been resized ahead of the pixels: after a failure both still
    // have the old size.
    EXPECT_EQ(b.AlphaChannel()->Width(), 20) << c.name;
  }
}

TEST_F(BitmapFaults, AFormatAPlatformBitmapCannotHoldStaysWhereItWas) {
  TVXBitmap b;
  b.SetMinFileSize(INT64_MAX);
  ASSERT_TRUE(b.Allocate(6, 5, vxCMYK));
  b.SetPixels_vxCMYK(5, 4, TCMYK{1, 2, 3, 4});
  // vx16g is reduced to 8 bits for a platform bitmap, but vxCMYK is not converted: the move is
  // refused and all four components stay exact.
  EXPECT_FALSE(b.SetLocation(vxTBitmap));
  EXPECT_EQ(b.Location(), vxMemory);
  EXPECT_EQ(b.PixelFormat(), vxCMYK);
  EXPECT_EQ(b.GetPixels_vxCMYK(5, 4), (TCMYK{1, 2, 3, 4}));
}

TEST_F(BitmapStorage, AnEmptyImageCanBeSavedAndRestored) {
  TVXBitmap b;
  // Saving an empty image counts as success and does leave a state behind, so the restore below
  // discards the 4 x 4 image.
  ASSERT_TRUE(b.SaveState());
  ASSERT_TRUE(b.Allocate(4, 4, vx8g));
  b.RestoreState();
  EXPECT_TRUE(b.IsEmpty());
}

TEST_F(BitmapFaults, AFailedSaveStateSavesNothing) {
  TVXBitmap b;
  b.SetMinFileSize(INT64_MAX);
  VXGetGlobalSettings()->AutoFragmentBitmap = false;
  VXGetGlobalSettings()->AutoLocateOnDisk = false;
  ASSERT_TRUE(b.Allocate(20, 10, vx8g));
  writeLevels(b);
  ASSERT_TRUE(b.SaveState());
  // Wipes the pixels after the good save, so that only the saved state can bring the levels back.
  b.Fill(0);
  {
    // The refusal covers the second save only and ends before RestoreState. Had the failed call
    // left an entry behind, the restore would take that one and not the levels saved first.
    RefuseMemory refuse(0);
    EXPECT_FALSE(b.SaveState());
  }
  b.RestoreState();
  EXPECT_TRUE(holdsLevels(b, 20, 10));
}

}  // namespace
}  // namespace varnexa::testing
