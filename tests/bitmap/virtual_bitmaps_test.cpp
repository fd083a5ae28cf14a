// The rotated and clipped views of a bitmap.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <numbers>
#include <string>

#include "bitmap/vxxVirtualBitmaps.h"
#include "bitmap_fixture.h"
#include "foundation/gray_level.h"
#include "foundation/pixel_formats.h"
#include "platform/rtl/rtl_math.h"

namespace varnexa {
namespace {

using testing::BitmapTest;

class VirtualBitmaps : public BitmapTest {};

// Gives each position its own colour, so a pixel taken from the wrong place shows. The bytes wrap
// at 256, but 17 and 29 are odd, so blue still differs for any two columns below 256 and green for
// any two such rows.
TRGB pixelOf(int32_t x, int32_t y) {
  return TRGB{static_cast<uint8_t>(x * 17 + 3), static_cast<uint8_t>(y * 29 + 5), static_cast<uint8_t>(x * y + 7)};
}

std::unique_ptr<TVXBitmap> source24(int32_t Width, int32_t Height, TVXLocation Location = vxMemory) {
  auto b = std::make_unique<TVXBitmap>();
  // Without this a small image need not go to a file. With the minimum at 0 even the few bytes of
  // a test image do, which the file row test asserts.
  if (Location == vxFile) b->SetMinFileSize(0);
  b->SetLocation(Location);
  EXPECT_TRUE(b->Allocate(Width, Height, vx24RGB));
  for (int32_t y = 0; y < Height; ++y)
    for (int32_t x = 0; x < Width; ++x) b->SetPixels_vx24RGB(x, y, pixelOf(x, y));
  return b;
}

// Fills an 8-bit image with values that differ from pixel to pixel in the small sizes used here:
// the last pixel of 5 x 4 is 4 x 10 + 3 x 3 + 1 = 50.
std::unique_ptr<TVXBitmap> source8(int32_t Width, int32_t Height, TVXPixelFormat Format) {
  auto b = std::make_unique<TVXBitmap>();
  b->SetLocation(vxMemory);
  EXPECT_TRUE(b->Allocate(Width, Height, Format));
  for (int32_t y = 0; y < Height; ++y)
    for (int32_t x = 0; x < Width; ++x) b->SetPixels_vx8(x, y, static_cast<uint8_t>(x * 10 + y * 3 + 1));
  return b;
}

// Reads three bytes through ScanLine. A missing row reads as black, so a black result alone does
// not show that the row exists.
TRGB viewPixel(TVXBitmap& View, int32_t x, int32_t y) {
  const auto* row = static_cast<const uint8_t*>(View.ScanLine(y));
  TRGB p{};
  if (row) std::memcpy(&p, row + 3 * x, 3);
  return p;
}

// A bitmap that tells when it is destroyed.
class WatchedBitmap : public TVXBitmap {
 public:
  // Clears the flag on construction, so one flag can serve several bitmaps in turn. The flag is
  // held by reference and must outlive the bitmap.
  explicit WatchedBitmap(bool& Destroyed) : fDestroyed(Destroyed) {
    fDestroyed = false;
    SetLocation(vxMemory);
    EXPECT_TRUE(Allocate(6, 4, vx24RGB));
  }
  ~WatchedBitmap() override { fDestroyed = true; }

 private:
  bool& fDestroyed;
};

// ---- rotated view ------------------------------------------------------------------------

struct RotatedSizeCase {
  double angle;
  int32_t width, height;
};

// The view is as large as the box around the turned source, rounded. For 4 x 2 at 30 degrees the
// width is 3.46 + 1 = 4.46, so 4, and the height 2 + 1.73 = 3.73, so 4.
TEST_F(VirtualBitmaps, RotatedViewTakesTheTurnedSizeAndDescribesItsRows) {
  auto source = source24(4, 2);
  const RotatedSizeCase cases[] = {{0, 4, 2},   {90, 2, 4}, {180, 4, 2}, {-90, 2, 4},
                                   {270, 2, 4}, {45, 4, 4}, {30, 4, 4}};
  for (const RotatedSizeCase& c : cases) {
    SCOPED_TRACE(c.angle);
    TVXVirtualRotatedBitmap view(source.get(), c.angle, 0, false);
    const double r = c.angle * std::numbers::pi / 180;
    const auto w = static_cast<int32_t>(Round(std::fabs(std::cos(r) * 4) + std::fabs(std::sin(r) * 2)));
    const auto h = static_cast<int32_t>(Round(std::fabs(std::sin(r) * 4) + std::fabs(std::cos(r) * 2)));
    // The formula is first checked against the table, so a slip in the test's own numbers is not
    // blamed on the view.
    ASSERT_EQ(w, c.width);
    ASSERT_EQ(h, c.height);
    EXPECT_EQ(view.Width(), c.width);
    EXPECT_EQ(view.Height(), c.height);
    EXPECT_TRUE(view.IsVirtual());
    EXPECT_EQ(view.PixelFormat(), vx24RGB);
    EXPECT_EQ(view.BitCount(), 24);
    // Rows carry no padding: a view 2 pixels wide has rows of 6 bytes.
    EXPECT_EQ(view.RowLen(), 3 * c.width);
    EXPECT_EQ(view.ChannelCount(), 3);
    EXPECT_FALSE(view.Modified());
  }
}

TEST_F(VirtualBitmaps, RotatedViewOfAnAlphaChannelIsGreyAndOfAnythingElseRGB) {
  // None of these is an alpha channel. Even vx8g, the format an alpha view itself has, gives a
  // 24-bit view, so the choice follows IsAlpha and not the pixel format.
  for (const TVXPixelFormat format : {vx8g, vx1g, vx8p, vx16g, vx24RGB}) {
    SCOPED_TRACE(format);
    TVXBitmap source;
    source.SetLocation(vxMemory);
    ASSERT_TRUE(source.Allocate(5, 3, format));
    TVXVirtualRotatedBitmap view(&source, 10, 0, false);
    EXPECT_EQ(view.PixelFormat(), vx24RGB);
    EXPECT_FALSE(view.IsAlpha());
  }
  auto image = source24(5, 3);
  TVXBitmap* alpha = image->AlphaChannel();
  TVXVirtualRotatedBitmap alphaView(alpha, 10, 0, false);
  EXPECT_TRUE(alphaView.IsAlpha());
  EXPECT_EQ(alphaView.PixelFormat(), vx8g);
  EXPECT_EQ(alphaView.BitCount(), 8);
  EXPECT_EQ(alphaView.RowLen(), alphaView.Width());
  EXPECT_EQ(alphaView.ChannelCount(), 1);
}

struct TurnCase {
  // In degrees, positive for counter-clockwise. The functions below capture nothing, which lets
  // plain function pointers hold them.
  double angle;
  // Source column and row of view pixel (x, y), for a W x H source.
  int32_t (*sx)(int32_t x, int32_t y, int32_t W, int32_t H);
  int32_t (*sy)(int32_t x, int32_t y, int32_t W, int32_t H);
};

// Quarter turns of even and odd sizes map every view pixel onto exactly one
// source pixel: no row or column is lost or doubled.
TEST_F(VirtualBitmaps, RotatedViewOfQuarterTurnsIsExact) {
  // At 90 degrees view pixel (0, 0) of a 4 x 2 source reads column 4 - 1 - 0 = 3 of row 0: the top
  // right corner moves to the top left.
  const TurnCase turns[] = {
      {0, [](int32_t x, int32_t, int32_t, int32_t) { return x; },
       [](int32_t, int32_t y, int32_t, int32_t) { return y; }},
      {90, [](int32_t, int32_t y, int32_t W, int32_t) { return W - 1 - y; },
       [](int32_t x, int32_t, int32_t, int32_t) { return x; }},
      {180, [](int32_t x, int32_t, int32_t W, int32_t) { return W - 1 - x; },
       [](int32_t, int32_t y, int32_t, int32_t H) { return H - 1 - y; }},
      {-90, [](int32_t, int32_t y, int32_t, int32_t) { return y; },
       [](int32_t x, int32_t, int32_t, int32_t H) { return H - 1 - x; }},
  };
  for (const TVXLocation location : {vxMemory, vxFile})
    for (const auto& size : {std::pair{4, 2}, std::pair{5, 3}, std::pair{6, 6}, std::pair{7, 4}})
      for (const TurnCase& t : turns) {
        const int32_t W = size.first, H = size.second;
        SCOPED_TRACE(std::to_string(W) + "x" + std::to_string(H) + " at " + std::to_string(t.angle));
        auto source = source24(W, H, location);
        // No source pixel of these sizes is white, so a view pixel wrongly taken as outside the
        // source shows up as the white background.
        TVXVirtualRotatedBitmap view(source.get(), t.angle, 0x00FFFFFF, false);
        for (int32_t y = 0; y < view.Height(); ++y)
          for (int32_t x = 0; x < view.Width(); ++x) {
            const TRGB want = pixelOf(t.sx(x, y, W, H), t.sy(x, y, W, H));
            ASSERT_EQ(viewPixel(view, x, y), want) << x << "," << y;
          }
      }
}

TEST_F(VirtualBitmaps, RotatedViewTurnsCounterClockwiseAndShowsTheBackgroundOutside) {
  // A 9 x 9 source with one red pixel right of the centre: a quarter turn
  // counter-clockwise brings it above the centre.
  TVXBitmap source;
  source.SetLocation(vxMemory);
  ASSERT_TRUE(source.Allocate(9, 9, TColor{0}, 255));
  source.SetPixels_vx24RGB(7, 4, TRGB{0, 0, 255});
  TVXVirtualRotatedBitmap quarter(&source, 90, 0, false);
  // View pixel (4, 1) reads source column 9 - 1 - 1 = 7 and row 4, the red pixel.
  EXPECT_EQ(viewPixel(quarter, 4, 1), (TRGB{0, 0, 255}));

  // At 45 degrees the corners of the view lie outside the source.
  TVXVirtualRotatedBitmap turned(&source, 45, 0x00332211, false);
  // 9 x (cos 45 + sin 45) = 12.73, rounded to 13.
  ASSERT_EQ(turned.Width(), 13);
  // The background is a colour number with red in its lowest byte, so 00332211h gives blue 33h,
  // green 22h and red 11h.
  EXPECT_EQ(viewPixel(turned, 0, 0), (TRGB{0x33, 0x22, 0x11}));
  EXPECT_EQ(turned.GetPixels(12, 12), (TRGB{0x33, 0x22, 0x11}));
  TVXVirtualRotatedBitmap black(&source, 45, 0, false);
  EXPECT_EQ(viewPixel(black, 0, 0), (TRGB{0, 0, 0}));

  // An alpha view is transparent there with background 0, its lowest byte
  // otherwise.
  TVXBitmap* alpha = source.AlphaChannel();
  alpha->Fill(200.0);
  TVXVirtualRotatedBitmap alphaView(alpha, 45, 0, false);
  EXPECT_EQ(static_cast<const uint8_t*>(alphaView.ScanLine(0))[0], 0);
  // Pixel (6, 6) is the centre of the 13 x 13 view and falls on the centre of the source at any
  // angle, so it shows the fill and not the background.
  EXPECT_EQ(static_cast<const uint8_t*>(alphaView.ScanLine(6))[6], 200);
  EXPECT_EQ(alphaView.GetPixels_vx8(6, 6), 200);
  TVXVirtualRotatedBitmap lowByte(alpha, 45, 0x00332211, false);
  EXPECT_EQ(static_cast<const uint8_t*>(lowByte.ScanLine(0))[0], 0x11);
}

TEST_F(VirtualBitmaps, RotatedViewReadsOtherFormatsAsRGBAndCopiesIntoABitmap) {
  auto grey = source8(5, 4, vx8g);
  TVXVirtualRotatedBitmap greyView(grey.get(), 180, 0, false);
  // Half a turn brings the last pixel, (4, 3), to the first place. Its grey 50 must appear in all
  // three colour bytes.
  const uint8_t g = grey->GetPixels_vx8(4, 3);
  EXPECT_EQ(viewPixel(greyView, 0, 0), (TRGB{g, g, g}));

  TVXBitmap bits;
  bits.SetLocation(vxMemory);
  ASSERT_TRUE(bits.Allocate(10, 2, vx1g));
  bits.Fill(0.0);
  bits.SetPixels_vx1g(9, 1, true);
  // The background is red, so neither the white nor the black expected below can come from outside
  // the source.
  TVXVirtualRotatedBitmap bitsView(&bits, 180, 0x0000FF, false);
  EXPECT_EQ(viewPixel(bitsView, 0, 0), (TRGB{255, 255, 255}));
  EXPECT_EQ(viewPixel(bitsView, 1, 0), (TRGB{0, 0, 0}));

  // The pack copies a view into a vx24RGB bitmap pixel by pixel.
  auto source = source24(6, 3);
  // Half a turn keeps the size at 6 x 3, so the copy covers the whole view and reads the source
  // backwards in both directions.
  TVXVirtualRotatedBitmap view(source.get(), 180, 0, false);
  TVXBitmap copy;
  copy.SetLocation(vxMemory);
  ASSERT_TRUE(copy.Allocate(6, 3, vx24RGB));
  view.CopyRectTo(&copy, 0, 0, 0, 0, 6, 3, false);
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 6; ++x) ASSERT_EQ(copy.GetPixels(x, y), pixelOf(5 - x, 2 - y));
}

TEST_F(VirtualBitmaps, ViewsCopyTheSourceLevelSettings) {
  auto source = source24(6, 4);
  source->SetContrast(12);
  // The offsets are -3, 2, 7 and 12, all different, so a view that mixed up the channels or copied
  // only one of them would fail.
  for (int32_t i = 0; i < 4; ++i) source->SetChannelOffset(i, i * 5 - 3);
  source->SetBlackValue(3.5);
  source->SetWhiteValue(250.25);
  TVXVirtualRotatedBitmap rotated(source.get(), 30, 0, false);
  TVXVirtualClippedBitmap clipped(source.get(), TRect{1, 1, 3, 2}, false);
  // Both views are read through the base class, the way code that takes a plain TVXBitmap sees
  // them.
  for (TVXBitmap* view : {static_cast<TVXBitmap*>(&rotated), static_cast<TVXBitmap*>(&clipped)}) {
    EXPECT_EQ(view->Contrast(), 12);
    for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(view->GetChannelOffset(i), i * 5 - 3);
    EXPECT_TRUE(view->EnableChannelOffset());
    EXPECT_EQ(view->BlackValue(), 3.5);
    EXPECT_EQ(view->WhiteValue(), 250.25);
  }
}

TEST_F(VirtualBitmaps, RotatedViewRefusesBadArgumentsAndSurvivesAResizedView) {
  EXPECT_THROW(TVXVirtualRotatedBitmap(nullptr, 0, 0, false), EVXException);
  auto source = source24(4, 4);
  // NaN and infinity have no sine or cosine to build a view from, so the constructor throws
  // instead of making one.
  EXPECT_THROW(TVXVirtualRotatedBitmap(source.get(), std::nan(""), 0, false), EVXException);
  EXPECT_THROW(TVXVirtualRotatedBitmap(source.get(), std::numeric_limits<double>::infinity(), 0, false), EVXException);

  // Columns the tables do not cover (the view made wider afterwards) show
  // the background instead of reading past the tables.
  TVXVirtualRotatedBitmap view(source.get(), 0, 0x000000FF, false);
  // The view was made for 4 columns; columns 4 to 7 have no entry in its tables. The row length is
  // raised to 8 x 3 = 24 bytes so that a row can hold them.
  ASSERT_TRUE(view.SetWidth(8));
  view.SetRowLen(24);
  EXPECT_EQ(viewPixel(view, 3, 0), pixelOf(3, 0));
  EXPECT_EQ(viewPixel(view, 7, 0), (TRGB{0, 0, 255}));

  // A source that shrank since reads black where its pixels are gone.
  ASSERT_TRUE(source->SetWidth(2));
  EXPECT_EQ(viewPixel(view, 1, 1), pixelOf(1, 1));
  EXPECT_EQ(viewPixel(view, 3, 1), (TRGB{0, 0, 0}));
}

// The last constructor argument decides who owns the source: false leaves it to the caller, true
// makes the view delete it in its destructor. Both kinds of view are tried with both values.
TEST_F(VirtualBitmaps, ViewsFreeTheirSourceOnlyWhenHandedIt) {
  bool destroyed = false;
  for (const bool rotated : {true, false}) {
    SCOPED_TRACE(rotated ? "rotated" : "clipped");
    auto* kept = new WatchedBitmap(destroyed);
    {
      std::unique_ptr<TVXBitmap> view;
      if (rotated)
        view = std::make_unique<TVXVirtualRotatedBitmap>(kept, 30, 0, false);
      else
        view = std::make_unique<TVXVirtualClippedBitmap>(kept, TRect{0, 0, 2, 2}, false);
    }
    EXPECT_FALSE(destroyed);
    // The test still owns this bitmap after the view is gone. A view that had deleted it anyway
    // would have set the flag before this point.
    delete kept;
    EXPECT_TRUE(destroyed);

    auto* handed = new WatchedBitmap(destroyed);
    {
      std::unique_ptr<TVXBitmap> view;
      if (rotated) {
        view = std::make_unique<TVXVirtualRotatedBitmap>(handed, 30, 0, true);
      } else {
        auto clipped = std::make_unique<TVXVirtualClippedBitmap>(handed, TRect{0, 0, 2, 2}, true);
        // Asking for the alpha channel makes a second view inside the first. The handed source
        // must still be freed when the outer view goes, and the check after this block covers
        // that.
        ASSERT_NE(clipped->AlphaChannel(), nullptr);
        view = std::move(clipped);
      }
      EXPECT_FALSE(destroyed);
    }
    EXPECT_TRUE(destroyed);
  }
}

// ---- clipped view -------------------------------------------------------------------------

TEST_F(VirtualBitmaps, ClippedViewRowsAreTheSourceRowsFromTheCorner) {
  // The row numbers below are the same for both origins: row y of the view is row y + 20 of the
  // source wherever the source puts its first row.
  for (const TVXBitmapOrigin origin : {vxboBOTTOMLEFT, vxboTOPLEFT}) {
    SCOPED_TRACE(origin);
    auto source = source24(40, 40);
    source->SetOrigin(origin);
    // The rectangle includes its right and bottom edges: 10 to 19 is 10 columns, 20 to 29 is 10
    // rows.
    TVXVirtualClippedBitmap view(source.get(), TRect{10, 20, 19, 29}, false);
    EXPECT_TRUE(view.IsVirtual());
    EXPECT_EQ(view.Width(), 10);
    EXPECT_EQ(view.Height(), 10);
    EXPECT_EQ(view.PixelFormat(), vx24RGB);
    EXPECT_EQ(view.BitCount(), 24);
    EXPECT_EQ(view.ChannelCount(), 3);
    // The length describes 10 columns, not the distance between rows of the 40-column source. Rows
    // must therefore be fetched one by one, not reached by adding RowLen to a pointer.
    EXPECT_EQ(view.RowLen(), VXCalcRowLen(10, 24, source->BitAlignment()));
    EXPECT_FALSE(view.IsAlpha());
    for (int32_t y = 0; y < 10; ++y) {
      auto* sourceRow = static_cast<uint8_t*>(source->ScanLine(y + 20));
      // The pointers are equal, so nothing is copied: the row starts 10 columns x 3 bytes into the
      // source row.
      EXPECT_EQ(view.ScanLine(y), sourceRow + 30);
      // Segment columns count from the view's left edge, so column 4 is source column 14.
      EXPECT_EQ(view.GetSegment(y, 4, 3), sourceRow + 3 * 14);
      EXPECT_EQ(view.GetRow(y), sourceRow + 30);
      view.FreeRow(y);
    }
    EXPECT_EQ(view.GetPixels_vx24RGB(2, 3), pixelOf(12, 23));
    // Rows run from 0 to 9. A row or column outside the view gives a null pointer, which callers
    // must check for.
    EXPECT_EQ(view.ScanLine(-1), nullptr);
    EXPECT_EQ(view.ScanLine(10), nullptr);
    EXPECT_EQ(view.GetSegment(0, 10, 1), nullptr);
    EXPECT_EQ(view.GetRow(10), nullptr);

    // Writes through the view reach the source.
    static_cast<uint8_t*>(view.ScanLine(0))[0] = 0xAB;
    EXPECT_EQ(source->GetPixels_vx24RGB(10, 20).b, 0xAB);
  }
}

TEST_F(VirtualBitmaps, ClippedViewKeepsSeveralFileRowsAtOnceUntilFreed) {
  auto source = source24(12, 8, vxFile);
  ASSERT_EQ(source->Location(), vxFile);
  // View row 0 is source row 1 and view column 0 is source column 2, hence the positions compared
  // below.
  TVXVirtualClippedBitmap view(source.get(), TRect{2, 1, 9, 6}, false);
  auto* first = static_cast<uint8_t*>(view.GetRow(0));
  auto* second = static_cast<uint8_t*>(view.GetRow(1));
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  // The first row is looked at only after the second was fetched. If both shared one buffer, the
  // first would already hold the second's pixels.
  TRGB a{}, b{};
  std::memcpy(&a, first, 3);
  std::memcpy(&b, second, 3);
  EXPECT_EQ(a, pixelOf(2, 1));
  EXPECT_EQ(b, pixelOf(2, 2));
  first[0] = 0x11;
  second[0] = 0x22;
  // Each GetRow is matched by one FreeRow. The edits are read back from the source only after both
  // rows are freed; nothing here depends on what the source shows before that.
  view.FreeRow(0);
  view.FreeRow(1);
  EXPECT_EQ(source->GetPixels_vx24RGB(2, 1).b, 0x11);
  EXPECT_EQ(source->GetPixels_vx24RGB(2, 2).b, 0x22);
}

TEST_F(VirtualBitmaps, ClippedViewForwardsThePaletteButKeepsItsOwnWrites) {
  auto source = source8(8, 6, vx8p);
  for (int32_t i = 0; i < 256; ++i) source->SetPalette(i, TRGB{static_cast<uint8_t>(i), 1, 2});
  source->SetPaletteUsed(40);
  TVXVirtualClippedBitmap view(source.get(), TRect{1, 1, 4, 4}, false);
  // The view hands out the source's own palette buffer, so a later change to the source's palette
  // is seen through the view as well.
  EXPECT_EQ(view.GetPaletteBuffer(), source->GetPaletteBuffer());
  EXPECT_EQ(view.PaletteLength(), 256);
  EXPECT_EQ(view.PaletteUsed(), 40);
  EXPECT_EQ(view.GetPalette(77).b, 77);
  // Writes through the view must not reach the source, and the view's own count still reads 40
  // afterwards because it is asked of the source.
  view.SetPalette(77, TRGB{9, 9, 9});
  view.SetPaletteUsed(3);
  EXPECT_EQ(source->GetPalette(77).b, 77);
  EXPECT_EQ(view.PaletteUsed(), 40);
}

TEST_F(VirtualBitmaps, ClippedViewMakesItsAlphaViewOnlyWhenAskedFor) {
  auto source = source24(10, 8);
  source->AlphaChannel()->Fill(90.0);
  source->SetAlpha(4, 3, 17);
  TVXVirtualClippedBitmap view(source.get(), TRect{3, 2, 7, 6}, false);
  // Asking with AlphaChannelOpt creates nothing. The first call of AlphaChannel makes the view,
  // and later calls return the same one.
  EXPECT_EQ(view.AlphaChannelOpt(), nullptr);
  TVXBitmap* alpha = view.AlphaChannel();
  ASSERT_NE(alpha, nullptr);
  EXPECT_EQ(view.AlphaChannelOpt(), alpha);
  EXPECT_EQ(view.AlphaChannel(), alpha);
  EXPECT_TRUE(alpha->IsAlpha());
  EXPECT_EQ(alpha->PixelFormat(), vx8g);
  EXPECT_EQ(alpha->Width(), 5);
  EXPECT_EQ(alpha->Height(), 5);
  // Source pixel (4, 3) is view pixel (1, 1), since the corner lies at (3, 2). Its alpha 17 stands
  // out from the fill of 90.
  EXPECT_EQ(static_cast<const uint8_t*>(alpha->ScanLine(1))[1], 17);
  EXPECT_EQ(static_cast<const uint8_t*>(alpha->ScanLine(0))[0], 90);

  // A source without an alpha channel is given one, fully opaque.
  auto plain = source24(6, 6);
  TVXVirtualClippedBitmap plainView(plain.get(), TRect{1, 1, 3, 3}, false);
  // Asking the view changes the source: the alpha channel is added to the source itself, and the
  // view shows a part of it.
  ASSERT_NE(plainView.AlphaChannel(), nullptr);
  EXPECT_TRUE(plain->HasAlphaChannel());
  EXPECT_EQ(static_cast<const uint8_t*>(plainView.AlphaChannel()->ScanLine(2))[2], 255);

  // A view of an alpha channel has none of its own.
  TVXVirtualClippedBitmap alphaOfAlpha(source->AlphaChannel(), TRect{0, 0, 2, 2}, false);
  EXPECT_TRUE(alphaOfAlpha.IsAlpha());
  EXPECT_EQ(alphaOfAlpha.AlphaChannel(), nullptr);
}

// One rectangle handed to the view and the one it should report after limiting it to the 40 x 40
// source.
struct ClipCase {
  const char* name;
  TRect rect;
  TRect shown;  // inclusive; Right < Left for an empty view
};

TEST_F(VirtualBitmaps, ClippedViewLimitsTheRectangleToTheSource) {
  // An empty result keeps the requested corner and sets Right and Bottom one less than Left and
  // Top. The inverted case fails only in its columns, yet its bottom also goes from 9 to 4.
  const ClipCase cases[] = {
      {"over the top left", {-5, -3, 4, 4}, {0, 0, 4, 4}},
      {"over the bottom right", {35, 36, 50, 60}, {35, 36, 39, 39}},
      {"around", {-1, -1, 40, 40}, {0, 0, 39, 39}},
      {"outside", {50, 0, 60, 5}, {50, 0, 49, -1}},
      {"inverted", {5, 5, 4, 9}, {5, 5, 4, 4}},
  };
  auto source = source24(40, 40);
  for (const ClipCase& c : cases) {
    SCOPED_TRACE(c.name);
    TVXVirtualClippedBitmap view(source.get(), c.rect, false);
    EXPECT_EQ(view.Rect(), c.shown);
    const int32_t w = std::max(c.shown.Right - c.shown.Left + 1, 0);
    const int32_t h = std::max(c.shown.Bottom - c.shown.Top + 1, 0);
    EXPECT_EQ(view.Width(), w == 0 || h == 0 ? 0 : w);
    EXPECT_EQ(view.Height(), w == 0 || h == 0 ? 0 : h);
    // An empty view can be created and asked for rows; it answers with null pointers instead of
    // throwing.
    if (view.Width() == 0) {
      EXPECT_EQ(view.ScanLine(0), nullptr);
      EXPECT_EQ(view.GetRow(0), nullptr);
      continue;
    }
    EXPECT_EQ(view.ScanLine(0), static_cast<uint8_t*>(source->ScanLine(c.shown.Top)) + 3 * c.shown.Left);
    EXPECT_EQ(view.GetPixels_vx24RGB(w - 1, h - 1), pixelOf(c.shown.Right, c.shown.Bottom));
  }
  EXPECT_THROW(TVXVirtualClippedBitmap(nullptr, TRect{0, 0, 1, 1}, false), EVXException);

  // A source that no longer holds the rectangle gives no rows.
  auto shrinking = source24(10, 10);
  TVXVirtualClippedBitmap view(shrinking.get(), TRect{2, 2, 8, 8}, false);
  // Columns 2 to 4 of the rectangle still exist after this, but 5 to 8 do not. The view then
  // refuses whole rows, and even a segment of column 0 alone.
  ASSERT_TRUE(shrinking->SetWidth(5));
  EXPECT_EQ(view.ScanLine(0), nullptr);
  EXPECT_EQ(view.GetSegment(0, 0, 1), nullptr);
  EXPECT_EQ(view.GetRow(0), nullptr);
}

TEST_F(VirtualBitmaps, ClippedViewOfOneBitRowsShowsTheRightColumns) {
  TVXBitmap source;
  source.SetLocation(vxMemory);
  ASSERT_TRUE(source.Allocate(30, 3, vx1g));
  // The pattern repeats after 3 columns, which does not divide 8, so a row that starts one bit or
  // one byte off does not match.
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 30; ++x) source.SetPixels_vx1g(x, y, (x * 7 + y) % 3 == 0);
  // 0 and 8 start on a byte, so the view can point into the source. 3 and 13 start inside a byte,
  // and the bits must be shifted: column 13 is the sixth bit of byte 1 and has to become the first
  // bit of the row.
  for (const int32_t left : {0, 8, 3, 13}) {
    SCOPED_TRACE(left);
    TVXVirtualClippedBitmap view(&source, TRect{left, 1, left + 11, 2}, false);
    ASSERT_EQ(view.Width(), 12);
    if (left % 8 == 0) {
      EXPECT_EQ(view.ScanLine(0), static_cast<uint8_t*>(source.ScanLine(1)) + left / 8);
    }
    for (int32_t y = 0; y < 2; ++y) {
      const auto* row = static_cast<const uint8_t*>(view.ScanLine(y));
      ASSERT_NE(row, nullptr);
      // The highest bit of a byte is the leftmost pixel. The view starts at source row 1, hence
      // the y + 1 in the expected pattern.
      for (int32_t x = 0; x < 12; ++x)
        ASSERT_EQ((row[x >> 3] & (0x80 >> (x & 7))) != 0, ((x + left) * 7 + y + 1) % 3 == 0) << x << "," << y;
      // Both calls return the same address for shifted rows too, so a caller must not treat the
      // two results as separate copies.
      EXPECT_EQ(view.GetRow(y), view.ScanLine(y));
      view.FreeRow(y);
    }
  }
}

}  // namespace
}  // namespace varnexa
