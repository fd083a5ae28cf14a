// The selection mask: values, box and Full, shapes, translation, masked
// copies and the shading of the unselected area.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "bitmap/bitmap.h"
#include "bitmap/mask.h"
#include "bitmap_fixture.h"
#include "platform/gui/bitmap.h"

namespace varnexa {
namespace {

using testing::BitmapTest;

// Corners are inclusive: a mask of 20 by 10 that is wholly covered has the box 0, 0, 19, 9.
struct Box {
  int32_t x1, y1, x2, y2;
  friend bool operator==(const Box&, const Box&) = default;
};

// Reads the box the mask has stored, without looking at its pixels; syncedBox gives the
// counterpart to compare it with.
Box boxOf(const TVXMask& m) { return {m.X1(), m.Y1(), m.X2(), m.Y2()}; }

// The box the pixels really span.
Box syncedBox(TVXMask& m) {
  // SyncRect replaces the stored box, so it runs on a copy and the mask under test keeps the box
  // that is being checked.
  TVXMask copy;
  copy.Assign(&m);
  copy.SyncRect();
  return boxOf(copy);
}

// Values are reduced to 0 or 1 because GetPixel on a 1-bit mask returns the bit at its place in
// the byte, such as 16 or 128. The mask is not const since a first GetPixel may allocate its bits.
std::vector<int32_t> rowValues(TVXMask& m, int32_t y) {
  std::vector<int32_t> v;
  for (int32_t x = 0; x < m.Width(); ++x) v.push_back(m.GetPixel(x, y) != 0 ? 1 : 0);
  return v;
}

class MaskTest : public BitmapTest {};

TEST_F(MaskTest, NewMaskIsEmptyAndAllocatesNothingUntilUsed) {
  TVXMask m;
  m.AllocateBits(20, 10, 8);
  EXPECT_TRUE(m.IsEmpty());
  EXPECT_FALSE(m.Full());
  EXPECT_EQ(m.Rowlen(), 20);
  EXPECT_FALSE(m.IsPointInside(3, 3));
  // This must come before GetPixel, which allocates the plane even though it only reads.
  EXPECT_FALSE(m.HasBits());
  EXPECT_EQ(m.GetPixel(3, 3), 0);
  EXPECT_TRUE(m.HasBits());
}

TEST_F(MaskTest, BoxOfAMaskWithoutColumnsIsFoundWithoutWalkingItsRows) {
  // A damaged selection record may claim no columns but billions of rows:
  // such rows hold no bit, so the box is empty at once instead of after a
  // walk over every row.
  for (const int32_t depth : {1, 8}) {
    SCOPED_TRACE(depth);
    TVXMask m;
    // Zero columns by 2147483647 rows, the largest 32-bit count.
    m.AllocateBits(0, 0x7FFFFFFF, depth);
    m.SyncRect();
    EXPECT_TRUE(m.IsEmpty());
  }
}

TEST_F(MaskTest, SetPixelGrowsTheBoxOnlyForNonZeroValues) {
  TVXMask m;
  m.AllocateBits(20, 10, 8);
  m.SetPixel(5, 6, 0);
  EXPECT_TRUE(m.IsEmpty());
  m.SetPixel(5, 6, 7);
  m.SetPixel(9, 2, 255);
  EXPECT_EQ(boxOf(m), (Box{5, 2, 9, 6}));
  EXPECT_EQ(m.GetPixel(5, 6), 7);
  // Columns run from 0 to 19, so both calls fall just outside; they are ignored and the box stays
  // as it was.
  m.SetPixel(-1, 0, 255);
  m.SetPixel(20, 0, 255);
  EXPECT_EQ(boxOf(m), (Box{5, 2, 9, 6}));
}

TEST_F(MaskTest, OneBitGetPixelLeavesTheBitInPlace) {
  TVXMask m;
  m.AllocateBits(16, 2, 1);
  m.SetPixel(3, 1, 255);
  m.SetPixel(8, 1, 1);
  // The leftmost pixel is the highest bit. Column 3 is 128 shifted right by 3, which is 16, and
  // column 8 is the first bit of the second byte, 128.
  EXPECT_EQ(m.GetPixel(3, 1), 16);
  EXPECT_EQ(m.GetPixel(8, 1), 128);
  EXPECT_EQ(m.GetPixel(4, 1), 0);
  // Bottom-up plane: image row 1 of two is the first stored row.
  EXPECT_EQ(m.Bits()[0], 0x10);
}

TEST_F(MaskTest, FillSetsEveryByteAndFullOnlyAtTheMaximum) {
  struct Case {
    int32_t bpp, alpha;
    bool full;
    int32_t x0, x1;  // GetPixel != 0 at x = 0 and x = 7
  };
  // Fill stores the value as a whole byte even at 1 bit per pixel. Alpha 1 thus sets just the
  // lowest bit of the byte, leaving column 0 clear and column 7 set, and 254 at 8 bits selects
  // each pixel without making the mask full.
  for (const Case c : {Case{1, 1, false, 0, 1}, Case{1, 255, true, 1, 1}, Case{1, 0, false, 0, 0},
                       Case{8, 255, true, 1, 1}, Case{8, 254, false, 1, 1}, Case{8, 0, false, 0, 0}}) {
    SCOPED_TRACE(::testing::Message() << "bpp " << c.bpp << " alpha " << c.alpha);
    TVXMask m;
    m.AllocateBits(8, 2, c.bpp);
    m.Fill(c.alpha);
    EXPECT_EQ(m.Full(), c.full);
    EXPECT_EQ(m.GetPixel(0, 0) != 0, c.x0 != 0);
    EXPECT_EQ(m.GetPixel(7, 1) != 0, c.x1 != 0);
    EXPECT_TRUE(m.IsEmpty());  // the box is not touched
  }
}

TEST_F(MaskTest, SyncFullLooksAtEveryPixelIncludingAPartialLastByte) {
  TVXMask m;
  // Ten columns use two bits of the second byte, so the unused bits there must not count against a
  // full mask.
  m.AllocateBits(10, 3, 1);
  m.SetRectangle(0, 0, 9, 2, 1);
  m.SyncFull();
  EXPECT_TRUE(m.Full());
  // Clearing one pixel ends Full at once, without a SyncFull.
  m.SetPixel(9, 2, 0);
  EXPECT_FALSE(m.Full());
  m.SetPixel(9, 2, 1);
  m.SyncFull();
  EXPECT_TRUE(m.Full());
  // A mask without pixels has none that is unselected, so it counts as full.
  TVXMask sizeless;
  sizeless.SyncFull();
  EXPECT_TRUE(sizeless.Full());
}

// A span with any non-zero value sets a 1-bit mask, as SetPixel does.
TEST_F(MaskTest, OneBitRectangleSetsForAnyNonZeroAlphaAndClearsForZero) {
  for (const int32_t alpha : {1, 255, 128}) {
    SCOPED_TRACE(alpha);
    TVXMask m;
    m.AllocateBits(12, 6, 1);
    // Both corners are included, so columns 2 to 5 give four set pixels.
    m.SetRectangle(2, 1, 5, 3, alpha);
    EXPECT_EQ(rowValues(m, 2), (std::vector<int32_t>{0, 0, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(rowValues(m, 0), std::vector<int32_t>(12, 0));
    EXPECT_EQ(boxOf(m), (Box{2, 1, 5, 3}));
    // Clearing the inner columns 3 and 4 leaves the neighbours in the same byte set, so the change
    // is made bit by bit and not by whole bytes.
    m.SetRectangle(3, 2, 4, 2, 0);
    EXPECT_EQ(rowValues(m, 2), (std::vector<int32_t>{0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0}));
  }
}

TEST_F(MaskTest, RectangleIsClippedToTheMask) {
  TVXMask m;
  m.AllocateBits(6, 4, 8);
  // The corners -3, -2 and 10, 1 are cut to 0, 0 and 5, 1, and the box follows the cut rectangle.
  m.SetRectangle(-3, -2, 10, 1, 200);
  EXPECT_EQ(boxOf(m), (Box{0, 0, 5, 1}));
  EXPECT_EQ(m.GetPixel(5, 1), 200);
  EXPECT_EQ(m.GetPixel(0, 2), 0);
}

TEST_F(MaskTest, EllipseCoversTwoHalfAxesPlusOne) {
  TVXMask m;
  m.AllocateBits(20, 20, 8);
  // The last two sizes are full axes around the centre 10, 10. Half of 4 is 2, so the shape
  // reaches from 8 to 12, which is 2 * 2 + 1 = 5 pixels across the middle row.
  m.SetEllipse(10, 10, 4, 4, 255);
  for (int32_t y = 0; y < 20; ++y) {
    int32_t count = 0;
    for (int32_t x = 0; x < 20; ++x) count += m.GetPixel(x, y) != 0;
    EXPECT_EQ(count > 0, y >= 8 && y <= 12) << y;
    if (y == 10) {
      EXPECT_EQ(count, 5);
    }
  }
  EXPECT_EQ(m.GetPixel(8, 10), 255);
  EXPECT_EQ(m.GetPixel(12, 10), 255);
  EXPECT_EQ(boxOf(m), (Box{8, 8, 12, 12}));
}

TEST_F(MaskTest, PolygonPartsAreFilledEachWithItsOwnValue) {
  TVXMask m;
  m.AllocateBits(20, 10, 8);
  // A point whose x is kPolygonBreak separates two parts. It counts in the 9 points passed to
  // DrawPolygon, and the alphas array has one value for each part, used in place of the 255.
  const TPoint poly[] = {{1, 1}, {5, 1}, {5, 5}, {1, 5}, {TVXMask::kPolygonBreak, 0},
                         {10, 2}, {14, 2}, {14, 6}, {10, 6}};
  const int32_t alphas[] = {100, 200};
  m.DrawPolygon(255, alphas, poly, 9);
  // Right and bottom boundaries are not painted.
  EXPECT_EQ(m.GetPixel(1, 1), 100);
  EXPECT_EQ(m.GetPixel(4, 4), 100);
  EXPECT_EQ(m.GetPixel(5, 4), 0);
  EXPECT_EQ(m.GetPixel(4, 5), 0);
  EXPECT_EQ(m.GetPixel(10, 2), 200);
  EXPECT_EQ(m.GetPixel(13, 5), 200);
  EXPECT_EQ(m.GetPixel(7, 3), 0);
  EXPECT_EQ(boxOf(m), (Box{1, 1, 13, 5}));
  EXPECT_EQ(boxOf(m), syncedBox(m));
}

TEST_F(MaskTest, TrianglePaintsItsInteriorOnly) {
  TVXMask m;
  m.AllocateBits(12, 12, 1);
  // The slanted side runs where x + y = 10. The point 1, 8 sums to 9 and lies inside, while 8, 8
  // and 9, 9 lie beyond it.
  const TPoint tri[] = {{0, 0}, {10, 0}, {0, 10}};
  m.DrawPolygon(1, tri, 3);
  EXPECT_NE(m.GetPixel(0, 0), 0);
  EXPECT_NE(m.GetPixel(1, 8), 0);
  EXPECT_EQ(m.GetPixel(9, 9), 0);
  EXPECT_EQ(m.GetPixel(8, 8), 0);
}

// A polygon that paints nothing leaves the box of the pixels already there.
TEST_F(MaskTest, ZeroAreaPolygonKeepsBoxAndPixelsInAgreement) {
  TVXMask m;
  m.AllocateBits(20, 20, 8);
  m.SetRectangle(2, 2, 6, 6, 255);
  // The three points lie on one diagonal and enclose no area.
  const TPoint line[] = {{10, 10}, {15, 15}, {12, 12}};
  m.DrawPolygon(255, line, 3);
  EXPECT_FALSE(m.IsEmpty());
  EXPECT_EQ(boxOf(m), (Box{2, 2, 6, 6}));
  EXPECT_EQ(boxOf(m), syncedBox(m));

  TVXMask fresh;
  fresh.AllocateBits(20, 20, 8);
  // On a mask without pixels the same polygon must not create a box either.
  fresh.DrawPolygon(255, line, 3);
  EXPECT_TRUE(fresh.IsEmpty());
}

TEST_F(MaskTest, NegativeGivesTheExactComplement) {
  TVXMask m;
  m.AllocateBits(6, 3, 8);
  // With an empty box this changes nothing. Had it filled the mask with 255, the second call would
  // turn the outer columns to 0 instead of 255.
  m.Negative(255);
  EXPECT_TRUE(m.IsEmpty());
  m.SetRectangle(1, 0, 2, 2, 90);
  // The partly selected value 90 becomes 0, not 165: a pixel that was selected at all ends up
  // unselected. The box grows to the whole mask because columns 0 and 5 are now set.
  m.Negative(255);
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 6; ++x) EXPECT_EQ(m.GetPixel(x, y), (x == 1 || x == 2) ? 0 : 255) << x << "," << y;
  EXPECT_EQ(boxOf(m), (Box{0, 0, 5, 2}));
}

TEST_F(MaskTest, IntersectClearsOutsideTheRectangle) {
  TVXMask m;
  m.AllocateBits(10, 10, 1);
  m.SetRectangle(0, 0, 9, 9, 1);
  // The rectangle passed is inclusive as well: columns 3 to 5 and rows 4 to 6 remain, and the
  // mask, full before in its pixels, is no longer so.
  m.Intersect(3, 4, 5, 6);
  EXPECT_EQ(boxOf(m), (Box{3, 4, 5, 6}));
  EXPECT_EQ(m.GetPixel(2, 5), 0);
  EXPECT_NE(m.GetPixel(3, 4), 0);
  EXPECT_FALSE(m.Full());
}

TEST_F(MaskTest, TranslateMovesContentAndBoxForBothDepths) {
  for (const int32_t bpp : {1, 8}) {
    SCOPED_TRACE(bpp);
    TVXMask m;
    m.AllocateBits(20, 10, bpp);
    m.SetRectangle(3, 2, 6, 4, bpp == 1 ? 1 : 255);
    int32_t ox = 5, oy = 3;
    // The offsets are passed by reference, since the call may change them. Here the shape fits, so
    // they stay: columns 3 to 6 become 8 to 11 and rows 2 to 4 become 5 to 7.
    m.TranslateBitmap(ox, oy, false);
    EXPECT_EQ(ox, 5);
    EXPECT_EQ(boxOf(m), (Box{8, 5, 11, 7}));
    EXPECT_EQ(boxOf(m), syncedBox(m));
    EXPECT_EQ(m.GetPixel(3, 2), 0);
    EXPECT_NE(m.GetPixel(11, 7), 0);
  }
}

TEST_F(MaskTest, TranslateWithoutCutLimitsTheOffsets) {
  TVXMask m;
  m.AllocateBits(20, 10, 8);
  m.SetRectangle(0, 2, 4, 4, 255);
  int32_t ox = -5, oy = 20;
  // Without cutting, the box has to stay inside the mask. It already touches column 0, so -5
  // becomes 0; its last row 4 can move to 9 at most, so 20 becomes 5. The caller reads the offsets
  // really used from its own variables.
  m.TranslateBitmap(ox, oy, false);
  EXPECT_EQ(ox, 0);
  EXPECT_EQ(oy, 5);
  EXPECT_EQ(boxOf(m), (Box{0, 7, 4, 9}));
}

TEST_F(MaskTest, TranslateWithCutDropsWhatLeavesTheMask) {
  TVXMask m;
  m.AllocateBits(10, 4, 1);
  m.SetRectangle(0, 0, 3, 3, 1);
  int32_t ox = -2, oy = 0;
  // With cutting the offset is kept as given. Columns 0 and 1 leave the mask and columns 2 and 3
  // land on 0 and 1, so the box shrinks with them.
  m.TranslateBitmap(ox, oy, true);
  EXPECT_EQ(ox, -2);
  EXPECT_EQ(rowValues(m, 1), (std::vector<int32_t>{1, 1, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(boxOf(m), (Box{0, 0, 1, 3}));
}

TEST_F(MaskTest, ResizeKeepsTheTopLeftAndHoldsTheBox) {
  TVXMask m;
  m.AllocateBits(10, 10, 8);
  m.SetRectangle(1, 1, 8, 8, 77);
  m.Resize(5, 4);
  // Rows of an 8-bit mask are padded to a multiple of four bytes, so 5 columns take 8 bytes.
  EXPECT_EQ(m.Rowlen(), 8);
  EXPECT_EQ(m.GetPixel(1, 1), 77);
  EXPECT_EQ(m.GetPixel(4, 3), 77);
  EXPECT_EQ(m.GetPixel(0, 0), 0);
  // The old corner 8, 8 is held to the last pixel of the new size, 4, 3.
  EXPECT_EQ(boxOf(m), (Box{1, 1, 4, 3}));
}

TEST_F(MaskTest, ResampledMaskTakesTheNearestValues) {
  TVXMask m;
  m.AllocateBits(4, 2, 1);
  m.SetPixel(1, 0, 1);
  m.SetPixel(3, 1, 1);
  // Doubling both sides turns each source pixel into a block of two by two: pixel 1, 0 fills
  // columns 2 and 3 of rows 0 and 1, and pixel 3, 1 fills columns 6 and 7 of rows 2 and 3.
  std::unique_ptr<TVXMask> big = m.CreateResampledMask(8, 4);
  EXPECT_EQ(big->BitsPerPixel(), 1);
  EXPECT_EQ(rowValues(*big, 0), (std::vector<int32_t>{0, 0, 1, 1, 0, 0, 0, 0}));
  EXPECT_EQ(rowValues(*big, 3), (std::vector<int32_t>{0, 0, 0, 0, 0, 0, 1, 1}));
  EXPECT_EQ(boxOf(*big), (Box{2, 0, 6, 2}));
}

TEST_F(MaskTest, CombineWithAlphaLimitsByTheSourcePlane) {
  TVXBitmap alpha;
  alpha.SetLocation(vxMemory);
  ASSERT_TRUE(alpha.Allocate(4, 1, vx8g));
  const uint8_t values[4] = {0, 50, 200, 255};
  for (int32_t x = 0; x < 4; ++x) alpha.SetPixels_vx8(x, 0, values[x]);
  TVXMask m;
  m.AllocateBits(6, 2, 8);
  m.SetRectangle(0, 0, 5, 1, 100);
  // The plane is laid at 1, 1, so its four values meet columns 1 to 4 of row 1. Each result is the
  // smaller of the two: 100 against 50 gives 50, and 100 against 200 stays 100. Pixels beside the
  // plane keep their 100.
  m.CombineWithAlpha(&alpha, 1, 1, true);
  EXPECT_EQ(m.GetPixel(1, 1), 0);
  EXPECT_EQ(m.GetPixel(2, 1), 50);
  EXPECT_EQ(m.GetPixel(3, 1), 100);
  EXPECT_EQ(m.GetPixel(0, 1), 100);
  EXPECT_EQ(m.GetPixel(1, 0), 100);
}

// The grey level of a colour pixel is the mask value, in its full range.
TEST_F(MaskTest, CopyToMaskFromColourKeepsTheFullGreyRange) {
  TVXBitmap image;
  image.SetLocation(vxMemory);
  ASSERT_TRUE(image.Allocate(3, 1, vx24RGB));
  image.SetPixels_vx24RGB(0, 0, TRGB{255, 255, 255});
  image.SetPixels_vx24RGB(1, 0, TRGB{100, 100, 100});
  image.SetPixels_vx24RGB(2, 0, TRGB{0, 0, 0});
  TVXMask m;
  // The mask has no size yet; the copy gives it the size of the image and 8 bits per pixel.
  image.CopyToTVXMask(&m);
  EXPECT_EQ(m.BitsPerPixel(), 8);
  EXPECT_EQ(m.GetPixel(0, 0), 255);
  EXPECT_EQ(m.GetPixel(1, 0), 100);
  EXPECT_EQ(m.GetPixel(2, 0), 0);
}

TEST_F(MaskTest, MaskAndBitmapRoundTripForBothDepths) {
  for (const int32_t bpp : {1, 8}) {
    SCOPED_TRACE(bpp);
    TVXMask m;
    // Thirteen columns leave a partly used last byte at 1 bit per pixel, which the round trip has
    // to carry over too.
    m.AllocateBits(13, 5, bpp);
    m.SetRectangle(2, 1, 10, 3, bpp == 1 ? 1 : 180);
    TVXBitmap image;
    image.SetLocation(vxMemory);
    image.CopyFromTVXMask(&m);
    EXPECT_EQ(image.PixelFormat(), bpp == 1 ? vx1g : vx8g);
    TVXMask back;
    image.CopyToTVXMask(&back);
    EXPECT_EQ(back.BitsPerPixel(), bpp);
    for (int32_t y = 0; y < 5; ++y)
      for (int32_t x = 0; x < 13; ++x) EXPECT_EQ(back.GetPixel(x, y), m.GetPixel(x, y));
  }
}

TEST_F(MaskTest, AssignFromBitmapCoversTheWholeMask) {
  TVXBitmap image;
  image.SetLocation(vxMemory);
  ASSERT_TRUE(image.Allocate(4, 2, vx8g));
  image.Fill(0);
  image.SetPixels_vx8(3, 1, 200);
  TVXMask m;
  m.AllocateBits(8, 4, 8);
  // The image of 4 by 2 is stretched over the existing 8 by 4 mask instead of resizing it, so its
  // last pixel 3, 1 shows up at 7, 3. The box covers the whole mask although many of its pixels
  // are 0.
  m.Assign(&image, true);
  EXPECT_EQ(m.Width(), 8);
  EXPECT_EQ(m.GetPixel(7, 3), 200);
  EXPECT_EQ(m.GetPixel(5, 1), 0);
  EXPECT_EQ(boxOf(m), (Box{0, 0, 7, 3}));
}

TEST_F(MaskTest, MaskedCopyMovesOnlySelectedPixels) {
  TVXBitmap src, dst;
  for (TVXBitmap* b : {&src, &dst}) {
    b->SetLocation(vxMemory);
    ASSERT_TRUE(b->Allocate(6, 4, vx24RGB));
  }
  src.Fill(TRGBA{200, 200, 200, 0});
  dst.Fill(TRGBA{10, 10, 10, 0});
  TVXMask m;
  m.AllocateBits(6, 4, 1);
  m.SetRectangle(1, 1, 2, 2, 1);
  // Source and destination have the same size here, so selected pixels keep their position; column
  // 3 is the first one right of the selection.
  m.CopyVXBitmap(&dst, &src, false, false, false);
  EXPECT_EQ(dst.GetPixels_vx24RGB(1, 1).r, 200);
  EXPECT_EQ(dst.GetPixels_vx24RGB(2, 2).r, 200);
  EXPECT_EQ(dst.GetPixels_vx24RGB(3, 2).r, 10);
  EXPECT_EQ(dst.GetPixels_vx24RGB(0, 0).r, 10);
}

TEST_F(MaskTest, EightBitMaskBlendsByItsValue) {
  struct Case {
    uint8_t m, d, s, expected;
  };
  // The expected values agree with d + ((s - d) * m >> 8), rounded down. For 255, 10, 200 that is
  // 190 * 255 = 48450, shifted to 189, plus 10, giving 199: a mask of 255 does not quite reach a
  // brighter source. For 128, 0, 200 it is 25600 >> 8 = 100.
  for (const Case c : {Case{255, 10, 200, 199}, Case{255, 200, 10, 10}, Case{0, 10, 200, 10},
                       Case{128, 0, 200, 100}}) {
    TVXBitmap src, dst;
    for (TVXBitmap* b : {&src, &dst}) {
      b->SetLocation(vxMemory);
      ASSERT_TRUE(b->Allocate(1, 1, vx8g));
    }
    src.SetPixels_vx8(0, 0, c.s);
    dst.SetPixels_vx8(0, 0, c.d);
    TVXMask m;
    m.AllocateBits(1, 1, 8);
    m.SetRectangle(0, 0, 0, 0, c.m);
    // The box is set by hand so that it covers the pixel whatever the mask value is, including the
    // case with value 0.
    m.SetX1(0), m.SetY1(0), m.SetX2(0), m.SetY2(0);
    m.CopyVXBitmap(&dst, &src, false, false, false);
    EXPECT_EQ(dst.GetPixels_vx8(0, 0), c.expected) << int(c.m) << " " << int(c.d) << " " << int(c.s);
  }
}

TEST_F(MaskTest, MaskedCopyIntoBoxSizedBitmapAndNeverPastASmallerOne) {
  TVXBitmap src, part;
  src.SetLocation(vxMemory);
  part.SetLocation(vxMemory);
  ASSERT_TRUE(src.Allocate(10, 10, vx8g));
  ASSERT_TRUE(part.Allocate(3, 2, vx8g));
  src.Fill(0);
  src.SetPixels_vx8(5, 4, 99);
  part.Fill(1);
  TVXMask m;
  m.AllocateBits(10, 10, 1);
  m.SetRectangle(4, 3, 9, 9, 1);
  // The destination holds only the box, and is smaller than it.
  m.CopyVXBitmap(&part, &src, true, false, false);
  EXPECT_EQ(part.GetPixels_vx8(1, 1), 99);
  // The 1 filled in before has been replaced by the source's 0, which shows that the corner was
  // really copied.
  EXPECT_EQ(part.GetPixels_vx8(0, 0), 0);
}

TEST_F(MaskTest, MaskedAlphaCopyWritesZeroOutsideTheSelection) {
  TVXBitmap src, dst;
  for (TVXBitmap* b : {&src, &dst}) {
    b->SetLocation(vxMemory);
    ASSERT_TRUE(b->Allocate(4, 1, vx24RGB));
  }
  src.AlphaChannel()->Fill(180);
  TVXMask m;
  m.AllocateBits(4, 1, 8);
  // The three cases lie side by side: the mask gives 100, 255 and 0 against a source alpha of 180.
  // The result is the smaller value each time, so 100, 180 and 0.
  m.SetRectangle(0, 0, 3, 0, 100);
  m.SetPixel(3, 0, 0);
  m.SetPixel(1, 0, 255);
  m.CopyVXBitmap(&dst, &src, false, false, true);
  ASSERT_TRUE(dst.HasAlphaChannel());
  EXPECT_EQ(dst.GetAlpha(0, 0), 100);
  EXPECT_EQ(dst.GetAlpha(1, 0), 180);
  EXPECT_EQ(dst.GetAlpha(3, 0), 0);
  EXPECT_FALSE(dst.AlphaChannel()->Full());
}

TEST_F(MaskTest, DrawOuterShadesOnlyUnselectedPixels) {
  struct Case {
    int32_t blend;
    uint8_t outside;
  };
  for (const Case c : {Case{255, 0}, Case{0, 40}, Case{-1, 97}}) {
    SCOPED_TRACE(c.blend);
    TBitmap dest;
    dest.SetPixelFormat(pf24bit);
    dest.SetSize(8, 8);
    // Eight pixels of three bytes make 24 bytes per row.
    for (int32_t y = 0; y < 8; ++y) std::memset(dest.ScanLine(y), 40, 24);
    TVXMask m;
    m.AllocateBits(8, 8, 8);
    m.SetRectangle(2, 2, 5, 5, 255);
    // A blend of 255 replaces unselected pixels by the colour, 0 leaves them at 40, and -1 draws a
    // checkerboard that changes pixel 0 of the first row but not pixel 1.
    m.DrawOuter(&dest, 0, 0, 8, 8, 0, 0, 8, 8, c.blend, TColor(0));
    const auto* row0 = static_cast<const uint8_t*>(dest.ScanLine(0));
    const auto* row3 = static_cast<const uint8_t*>(dest.ScanLine(3));
    EXPECT_EQ(row0[0], c.outside);
    EXPECT_EQ(row3[3 * 3], 40);  // selected
    if (c.blend == -1) {
      EXPECT_EQ(row0[3], 40);  // odd square of the checkerboard
    }
  }
}

}  // namespace
}  // namespace varnexa
