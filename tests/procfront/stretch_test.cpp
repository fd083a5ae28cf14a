// The quick resampling engines: nearest pixel for every format, the bilevel
// area average, fast linear, projections, bilevel linear and the row depth
// converter.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "coders/quantizer/quantizer.h"
#include "foundation/pixel_formats.h"
#include "procfront/stretch.h"
#include "procfront_fixture.h"

namespace varnexa::testing {
namespace {


// Goes through ScanLine and the row length and needs no knowledge of the pixel format. The tests
// use it to mark a destination, so that pixels an engine should leave alone can be recognised
// afterwards.
void fillBytes(TVXBitmap& Bitmap, uint8_t Value) {
  for (int32_t y = 0; y < Bitmap.GetHeight(); ++y)
    std::memset(Bitmap.ScanLine(y), Value, static_cast<size_t>(Bitmap.GetRowLen()));
}

// A grey image from rows of values; vx24RGB gets the value in all channels.
std::unique_ptr<TVXBitmap> greyImage(TVXPixelFormat Format, const std::vector<std::vector<int32_t>>& Rows) {
  // The first row sets the width, so there must be at least one row and none may be longer than
  // the first.
  auto image = makeImage(static_cast<int32_t>(Rows[0].size()), static_cast<int32_t>(Rows.size()), Format);
  for (size_t y = 0; y < Rows.size(); ++y)
    for (size_t x = 0; x < Rows[y].size(); ++x) {
      const auto xi = static_cast<int32_t>(x), yi = static_cast<int32_t>(y);
      const int32_t v = Rows[y][x];
      // Any nonzero value becomes a white bit in vx1g. Formats not named here are written through
      // the 8-bit setter, so only 8-bit formats may reach the last branch.
      if (Format == vx16g)
        image->SetPixels_vx16g(xi, yi, static_cast<uint16_t>(v));
      else if (Format == vx24RGB)
        image->SetPixels_vx24RGB(xi, yi, rgb(uint8_t(v), uint8_t(v), uint8_t(v)));
      else if (Format == vx1g)
        image->SetPixels_vx1g(xi, yi, v != 0);
      else
        image->SetPixels_vx8(xi, yi, static_cast<uint8_t>(v));
    }
  return image;
}

// The image's values as rows; vx24RGB must be grey (checked).
std::vector<std::vector<int32_t>> greyRows(TVXBitmap& Image) {
  std::vector<std::vector<int32_t>> rows(static_cast<size_t>(Image.GetHeight()));
  for (int32_t y = 0; y < Image.GetHeight(); ++y)
    for (int32_t x = 0; x < Image.GetWidth(); ++x) {
      int32_t v = 0;
      switch (Image.GetPixelFormat()) {
        case vx16g: v = Image.GetPixels_vx16g(x, y); break;
        case vx24RGB: {
          const TRGB p = Image.GetPixels_vx24RGB(x, y);
          // EXPECT and not ASSERT, because ASSERT returns without a value and does not compile in
          // a function that returns one.
          EXPECT_TRUE(p.r == p.g && p.g == p.b) << "at " << x << "," << y;
          v = p.r;
          break;
        }
        // Anything but vx16g and vx24RGB is read as 8-bit. One-bit results are compared through
        // bitRows instead.
        default: v = Image.GetPixels_vx8(x, y);
      }
      rows[static_cast<size_t>(y)].push_back(v);
    }
  return rows;
}

using Rows = std::vector<std::vector<int32_t>>;

// ---- nearest pixel -------------------------------------------------------------

struct NearestCase {
  int32_t srcW, srcH, dstW, dstH;
  std::vector<int32_t> columns, rows;  // source column and row per destination one
};

// Each index is Trunc(i * source / destination). From 3 to 5 columns the positions are 0, 0.6,
// 1.2, 1.8 and 2.4, giving 0, 0, 1, 1, 2. From 19 to 9 the last is 16.89 and gives 16, not 17.
// That case also makes one-bit rows longer than a byte on both sides, so bits must be fetched and
// stored across byte boundaries.
const NearestCase kNearestCases[] = {
    {3, 2, 5, 3, {0, 0, 1, 1, 2}, {0, 0, 1}},
    {5, 3, 2, 2, {0, 2}, {0, 1}},
    {3, 1, 2, 1, {0, 1}, {0}},  // Trunc(1 * 1.5) = 1
    {1, 1, 5, 1, {0, 0, 0, 0, 0}, {0}},
    {19, 2, 9, 2, {0, 2, 4, 6, 8, 10, 12, 14, 16}, {0, 1}},
};

// Nearest pixel copies whole pixels and never mixes them, so the bytes must match exactly in every
// format. The caller sets the destination's size and format; the engine only fills it.
TEST(StretchNearest, EveryPixelFormatTakesTheMappedSourcePixel) {
  for (TVXPixelFormat format : {vx1g, vx8p, vx8g, vx16g, vx24RGB, vx32f, vxCMYK, vx48RGB, vxCIELab, vx32RGB})
    for (const NearestCase& c : kNearestCases) {
      SCOPED_TRACE(::testing::Message() << "format " << int(format) << " " << c.srcW << "x" << c.srcH << " -> "
                                        << c.dstW << "x" << c.dstH);
      auto src = makeImage(c.srcW, c.srcH, format);
      fillPattern(*src, 5);
      auto dst = makeImage(c.dstW, c.dstH, format);
      _VXBmpStretchEx(src.get(), dst.get(), nullptr, nullptr);
      for (int32_t y = 0; y < c.dstH; ++y)
        for (int32_t x = 0; x < c.dstW; ++x)
          ASSERT_EQ(pixelAt(*dst, x, y), pixelAt(*src, c.columns[size_t(x)], c.rows[size_t(y)])) << x << "," << y;
    }
}

TEST(StretchNearest, PalettedSourceGivesItsPaletteAndProgressRisesOnChange) {
  auto src = makeImage(4, 4, vx8p);
  fillPattern(*src, 5);
  // Each entry gets a colour of its own, so a palette copied only in part or shifted by an entry
  // would be found.
  for (int32_t i = 0; i < 256; ++i) src->SetPalette(i, rgb(uint8_t(i), uint8_t(255 - i), uint8_t(i / 2)));
  auto dst = makeImage(7, 9, vx8p);
  std::vector<int32_t> reports;
  _VXBmpStretchEx(src.get(), dst.get(), [&](TObject*, int32_t per) { reports.push_back(per); }, nullptr);
  for (int32_t i = 0; i < 256; ++i) EXPECT_EQ(dst->GetPalette(i), src->GetPalette(i)) << i;
  ASSERT_FALSE(reports.empty());
  // Row y reports Trunc(y * 100 / 9.5) for the nine rows: 0, 10, 21 and so on up to 84. The engine
  // itself never reaches 100.
  EXPECT_EQ(reports.front(), 0);
  EXPECT_EQ(reports.back(), 84);  // Trunc(8 * 100 / 9.5)
  for (size_t i = 1; i < reports.size(); ++i) EXPECT_GT(reports[i], reports[i - 1]);
}

// File-backed images map one row at a time; the access modes are set for
// the run and put back afterwards.
TEST(StretchNearest, FileBackedImagesGiveTheSameResultAndKeepTheirAccess) {
  // Location and minimum file size are set before Allocate, which is when the pixels get their
  // place. The checks are EXPECTs because the lambda returns a value.
  auto onFile = [](int32_t W, int32_t H) {
    auto b = std::make_unique<TVXBitmap>();
    b->SetMinFileSize(0);
    b->SetLocation(vxFile);
    EXPECT_TRUE(b->Allocate(W, H, vx24RGB));
    EXPECT_EQ(b->Location(), vxFile);
    return b;
  };
  auto src = onFile(13, 11);
  // The same size, format and pattern argument give both sources the same picture, so the memory
  // result can serve as the reference.
  fillPattern(*src, 5);
  auto memSrc = makeImage(13, 11, vx24RGB);
  fillPattern(*memSrc, 5);
  auto dst = onFile(29, 7);
  auto memDst = makeImage(29, 7, vx24RGB);
  // Both bitmaps are given an access mode of read and write beforehand; the equality checks after
  // the run show that the engine put back whatever it had set for itself.
  src->SetAccess(TVXDataAccess{vxdRead, vxdWrite});
  dst->SetAccess(TVXDataAccess{vxdRead, vxdWrite});
  _VXBmpStretchEx(src.get(), dst.get(), nullptr, nullptr);
  _VXBmpStretchEx(memSrc.get(), memDst.get(), nullptr, nullptr);
  EXPECT_EQ(src->Access(), (TVXDataAccess{vxdRead, vxdWrite}));
  EXPECT_EQ(dst->Access(), (TVXDataAccess{vxdRead, vxdWrite}));
  for (int32_t y = 0; y < 7; ++y)
    for (int32_t x = 0; x < 29; ++x) ASSERT_EQ(dst->GetPixels_vx24RGB(x, y), memDst->GetPixels_vx24RGB(x, y));
}

TEST(StretchNearest, MismatchedFormatRaisesAndNothingHappensWithoutPixels) {
  auto src = makeImage(4, 4, vx24RGB);
  auto wrong = makeImage(4, 4, vx8g);
  EXPECT_THROW(_VXBmpStretchEx(src.get(), wrong.get(), nullptr, nullptr), EVXException);
  // A null image on either side ends the call quietly, unlike a wrong format, which raises.
  EXPECT_NO_THROW(_VXBmpStretchEx(nullptr, wrong.get(), nullptr, nullptr));
  EXPECT_NO_THROW(_VXBmpStretchEx(src.get(), nullptr, nullptr, nullptr));
}

// Every engine leaves the destination as it was when either image is empty.
TEST(StretchEngines, EmptyImagesLeaveTheDestinationUnchanged) {
  struct Engine {
    const char* name;
    TVXPixelFormat srcFormat, dstFormat;
    std::function<void(TVXBitmap*, TVXBitmap*)> run;
  };
  const Engine engines[] = {
      {"nearest", vx24RGB, vx24RGB, [](TVXBitmap* s, TVXBitmap* d) { _VXBmpStretchEx(s, d, nullptr, nullptr); }},
      {"area", vx1g, vx24RGB, [](TVXBitmap* s, TVXBitmap* d) { VXStretchRect(s, 0, 0, 3, 3, d); }},
      {"linear24", vx24RGB, vx24RGB,
       [](TVXBitmap* s, TVXBitmap* d) { VXResampleFastLinear(s, d, nullptr, nullptr, nullptr); }},
      {"linear8", vx8g, vx8g, [](TVXBitmap* s, TVXBitmap* d) { VXResampleFastLinear8(s, d, nullptr, nullptr, nullptr); }},
      {"linear16", vx16g, vx16g, [](TVXBitmap* s, TVXBitmap* d) { VXResampleFastLinear16(s, d, nullptr, nullptr); }},
      {"project", vx24RGB, vx8g, [](TVXBitmap* s, TVXBitmap* d) { VXResampleProject(s, d, false, nullptr, nullptr); }},
      {"project1", vx1g, vx8g, [](TVXBitmap* s, TVXBitmap* d) { VXResampleProject1Bit(s, d, true, nullptr, nullptr); }},
      {"linear1", vx1g, vx24RGB, [](TVXBitmap* s, TVXBitmap* d) { VXResample1BitLinear(s, d, nullptr, nullptr); }},
  };
  for (const Engine& e : engines) {
    SCOPED_TRACE(e.name);
    auto emptySrc = std::make_unique<TVXBitmap>();
    auto dst = makeImage(5, 4, e.dstFormat);
    // All bytes are equal, so every pixel looks the same in any format and a single write by the
    // engine can be seen.
    fillBytes(*dst, 0x5A);
    e.run(emptySrc.get(), dst.get());
    EXPECT_EQ(dst->GetPixelFormat(), e.dstFormat);
    // Comparing two pixels of a row with each other works for every format alike; the byte check
    // after it pins down the value itself.
    for (int32_t y = 0; y < 4; ++y) EXPECT_EQ(pixelAt(*dst, 1, y), pixelAt(*dst, 4, y));
    EXPECT_EQ(static_cast<const uint8_t*>(dst->ScanLine(2))[0], 0x5A);

    auto src = makeImage(4, 4, e.srcFormat);
    auto emptyDst = std::make_unique<TVXBitmap>();
    // A destination without pixels tells the engine no size, so it must stay empty and not be
    // allocated.
    e.run(src.get(), emptyDst.get());
    EXPECT_TRUE(emptyDst->IsEmpty());
    e.run(nullptr, dst.get());
    e.run(src.get(), nullptr);
  }
}

// ---- bilevel area average ---------------------------------------------------------

TEST(StretchRect, AveragesSetBitsOfEachSpan) {
  // Columns 0 and 1 white, 2 and 3 black.
  auto src = greyImage(vx1g, Rows(4, {1, 1, 0, 0}));
  auto dst = makeImage(2, 2, vx24RGB);
  // The rectangle's corners are inclusive: 0 .. 3 is the full side of four pixels. The spans share
  // column 1. The first holds two white pixels of two, 255; the second one white of three, 255 / 3
  // = 85.
  VXStretchRect(src.get(), 0, 0, 3, 3, dst.get());
  // Column 0 spans source columns 0..1 (all white), column 1 spans 1..3.
  EXPECT_EQ(greyRows(*dst), (Rows{{255, 85}, {255, 85}}));

  // The rectangle's own offset: columns 2..3 spread to 1..3.
  auto one = makeImage(1, 1, vx24RGB);
  VXStretchRect(src.get(), 2, 0, 3, 3, one.get());
  // Of columns 1 .. 3 only column 1 is white, hence 85 again; a span held strictly to the
  // rectangle, 2 .. 3, would give 0.
  EXPECT_EQ(greyRows(*one), (Rows{{85}}));

  // Enlarging a single white pixel of a black image.
  auto dot = greyImage(vx1g, {{0, 0}, {0, 1}});
  auto big = makeImage(4, 4, vx24RGB);
  // The rectangle is the white pixel alone. A result below 255 anywhere would mean that black
  // neighbours from outside it were blended in.
  VXStretchRect(dot.get(), 1, 1, 1, 1, big.get());
  for (const auto& row : greyRows(*big))
    for (int32_t v : row) EXPECT_EQ(v, 255);
}

TEST(StretchRect, RectanglesBeyondTheSourceAreHeldToItAndWrongFormatsRaise) {
  auto src = greyImage(vx1g, Rows(3, {1, 1, 1}));
  auto dst = makeImage(5, 5, vx24RGB);
  // Cut back to the 3 x 3 source, the rectangle covers white only. Positions outside must not
  // count as black, which would darken the edges.
  VXStretchRect(src.get(), -4, -4, 9, 9, dst.get());
  for (const auto& row : greyRows(*dst))
    for (int32_t v : row) EXPECT_EQ(v, 255);
  auto grey = makeImage(3, 3, vx8g);
  // The source has to be one-bit and the destination 24-bit; each of the two calls breaks one of
  // these rules.
  EXPECT_THROW(VXStretchRect(grey.get(), 0, 0, 2, 2, dst.get()), EVXException);
  EXPECT_THROW(VXStretchRect(src.get(), 0, 0, 2, 2, grey.get()), EVXException);
}

// ---- fast linear ---------------------------------------------------------------------

using FastLinearFn = std::function<void(TVXBitmap*, TVXBitmap*, const TRect*)>;

struct FastLinearEngine {
  const char* name;
  TVXPixelFormat format;
  int32_t scale;  // sample multiplier, so 16 bits use their range
  FastLinearFn run;
};

// The order matters: tests index this table alongside their own values, and the rectangle test
// runs the first two entries only. The 16-bit entry drops the rectangle, as its engine takes none.
const FastLinearEngine kFastLinear[] = {
    {"24", vx24RGB, 1, [](TVXBitmap* s, TVXBitmap* d, const TRect* r) { VXResampleFastLinear(s, d, nullptr, nullptr, r); }},
    {"8", vx8g, 1, [](TVXBitmap* s, TVXBitmap* d, const TRect* r) { VXResampleFastLinear8(s, d, nullptr, nullptr, r); }},
    {"16", vx16g, 100, [](TVXBitmap* s, TVXBitmap* d, const TRect*) { VXResampleFastLinear16(s, d, nullptr, nullptr); }},
};

// Takes its argument by value, so the shared tables stay unchanged. Times 100, a 15 becomes 1500
// and the 16-bit engine is tested beyond the range of a byte with the same tables.
Rows scaled(Rows Values, int32_t Scale) {
  for (auto& row : Values)
    for (int32_t& v : row) v *= Scale;
  return Values;
}

struct FastLinearCase {
  const char* what;
  Rows source;
  int32_t dstW, dstH;
  Rows expected;
};

// Round takes halves to the even number, so 0.5 goes to 0 and 1.5 to 2, and the expected values
// depend on that. In the reductions the first result is (0 + 100 + 200) / 3 = 100. The second is
// 200 alone: the final 40 goes unused, and averaging it in would give 120.
const FastLinearCase kFastLinearCases[] = {
    // Column 1: x0 = Round(0.5) = 0, frac 0.5; column 3: Round(1.5) = 2 held to 1.
    {"enlarge row", {{10, 20}}, 4, 1, {{10, 15, 20, 20}}},
    {"enlarge column", {{10}, {20}}, 1, 4, {{10}, {15}, {20}, {20}}},
    // Column 0 averages x0 = 0 ... x1 = Round(2) = 2; column 1 is pixel 2 alone.
    {"reduce row", {{0, 100, 200, 40}}, 2, 1, {{100, 200}}},
    {"reduce column", {{0}, {100}, {200}, {40}}, 1, 2, {{100}, {200}}},
    // Enlarging by 3 rounds x0, so frac goes negative: column 2 is
    // 60 + (90 - 60) * -1/3; column 5 rounds to the last pixel, which has no
    // right neighbour.
    {"enlarge by three", {{30, 60, 90}}, 9, 1, {{30, 40, 50, 60, 70, 90, 90, 90, 90}}},
};

// Each table is a single row or a single column, so it exercises one direction at a time and a
// wrong value points to the horizontal or the vertical rule.
TEST(StretchFastLinear, InterpolatesAndAveragesByTheTableRules) {
  for (const FastLinearEngine& e : kFastLinear)
    for (const FastLinearCase& c : kFastLinearCases) {
      SCOPED_TRACE(::testing::Message() << e.name << " " << c.what);
      auto src = greyImage(e.format, scaled(c.source, e.scale));
      auto dst = makeImage(c.dstW, c.dstH, e.format);
      e.run(src.get(), dst.get(), nullptr);
      EXPECT_EQ(greyRows(*dst), scaled(c.expected, e.scale));
    }
}

TEST(StretchFastLinear, ConstantImagesStayConstantWhenReducedAndEnlarged) {
  // One value per entry of kFastLinear, in its order. 51234 is above 32767, so arithmetic in
  // signed 16 bits would break it.
  const int32_t values[] = {200, 200, 51234};
  for (size_t k = 0; k < std::size(kFastLinear); ++k) {
    const FastLinearEngine& e = kFastLinear[k];
    // The sizes reduce both sides, enlarge both sides, and enlarge the width while reducing the
    // height. Weights that do not add up to one would shift the constant in one of them.
    for (auto [sw, sh, dw, dh] : {std::array{37, 23, 10, 7}, std::array{7, 5, 20, 13}, std::array{9, 6, 30, 2}}) {
      SCOPED_TRACE(::testing::Message() << e.name << " " << sw << "x" << sh << " -> " << dw << "x" << dh);
      auto src = greyImage(e.format, Rows(size_t(sh), std::vector<int32_t>(size_t(sw), values[k])));
      // The 24-bit image is refilled with three different channel values, so that swapped or mixed
      // channels are noticed, which grey would hide.
      if (e.format == vx24RGB)
        for (int32_t y = 0; y < sh; ++y)
          for (int32_t x = 0; x < sw; ++x) src->SetPixels_vx24RGB(x, y, rgb(12, 130, 250));
      auto dst = makeImage(dw, dh, e.format);
      e.run(src.get(), dst.get(), nullptr);
      for (int32_t y = 0; y < dh; ++y)
        for (int32_t x = 0; x < dw; ++x)
          if (e.format == vx24RGB)
            ASSERT_EQ(dst->GetPixels_vx24RGB(x, y), rgb(12, 130, 250)) << x << "," << y;
          else
            ASSERT_EQ(e.format == vx16g ? dst->GetPixels_vx16g(x, y) : dst->GetPixels_vx8(x, y), values[k])
                << x << "," << y;
    }
  }
}

TEST(StretchFastLinear, DestinationRectangleLeavesTheRestUnchanged) {
  for (size_t k = 0; k < 2; ++k) {  // the 16-bit engine always does the whole image
    const FastLinearEngine& e = kFastLinear[k];
    SCOPED_TRACE(e.name);
    auto src = makeImage(50, 50, e.format);
    fillPattern(*src, 5);
    auto whole = makeImage(100, 100, e.format);
    e.run(src.get(), whole.get(), nullptr);
    auto part = makeImage(100, 100, e.format);
    fillBytes(*part, 0xC3);
    // Right and bottom are inclusive: this is a block of 10 x 10 pixels, which must equal the same
    // block of the full run and not be scaled to the rectangle.
    const TRect rect{0, 0, 9, 9};
    e.run(src.get(), part.get(), &rect);
    const std::vector<uint8_t> marker(static_cast<size_t>(VXBitsPerPixelOf(e.format) / 8), 0xC3);
    for (int32_t y = 0; y < 100; ++y)
      for (int32_t x = 0; x < 100; ++x)
        if (x <= 9 && y <= 9)
          ASSERT_EQ(pixelAt(*part, x, y), pixelAt(*whole, x, y)) << x << "," << y;
        else
          ASSERT_EQ(pixelAt(*part, x, y), marker) << x << "," << y;

    // A rectangle reaching outside is held to the image; (0, 0, -1, -1) is all of it.
    auto held = makeImage(100, 100, e.format);
    fillBytes(*held, 0xC3);
    // Held to the 100 x 100 image this leaves columns 95 .. 99 and rows 0 .. 3. The four probes
    // sit on both sides of its left and lower edges.
    const TRect outside{95, -20, 300, 3};
    e.run(src.get(), held.get(), &outside);
    EXPECT_EQ(pixelAt(*held, 99, 3), pixelAt(*whole, 99, 3));
    EXPECT_EQ(pixelAt(*held, 95, 0), pixelAt(*whole, 95, 0));
    EXPECT_EQ(pixelAt(*held, 94, 0), marker);
    EXPECT_EQ(pixelAt(*held, 99, 4), marker);
    const TRect all{0, 0, -1, -1};
    e.run(src.get(), held.get(), &all);
    // (50, 50) lies outside the rectangle of the previous run and still held the marker, so a
    // match shows that the whole image was done this time.
    EXPECT_EQ(pixelAt(*held, 50, 50), pixelAt(*whole, 50, 50));
  }
}

TEST(StretchFastLinear, EqualSizesCopyAndProgressCoversBothPasses) {
  auto src = makeImage(6, 4, vx24RGB);
  fillPattern(*src, 5);
  // Made 8-bit on purpose: with equal sizes the engine takes a plain copy, which brings the
  // source's format along.
  auto dst = makeImage(6, 4, vx8g);
  VXResampleFastLinear(src.get(), dst.get(), nullptr, nullptr, nullptr);
  EXPECT_EQ(dst->GetPixelFormat(), vx24RGB);
  EXPECT_EQ(pixelAt(*dst, 5, 3), pixelAt(*src, 5, 3));

  auto big = makeImage(12, 16, vx24RGB);
  std::vector<int32_t> reports;
  VXResampleFastLinear(src.get(), big.get(), nullptr, [&](TObject*, int32_t per) { reports.push_back(per); }, nullptr);
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports.front(), 0);
  // The steps of both passes are counted together, 4 source rows and 16 destination rows, so the
  // last of them is number 19: 1900 / 20.5 = 92.7.
  EXPECT_EQ(reports.back(), 92);  // Trunc((15 + 4) * 100 / 20.5)
  for (size_t i = 1; i < reports.size(); ++i) EXPECT_GT(reports[i], reports[i - 1]);

  auto grey = makeImage(3, 3, vx8g);
  // The sizes differ in all three calls, so the copy for equal sizes cannot apply and the wrong
  // source format has to raise.
  EXPECT_THROW(VXResampleFastLinear(grey.get(), big.get(), nullptr, nullptr, nullptr), EVXException);
  EXPECT_THROW(VXResampleFastLinear8(src.get(), grey.get(), nullptr, nullptr, nullptr), EVXException);
  EXPECT_THROW(VXResampleFastLinear16(grey.get(), big.get(), nullptr, nullptr), EVXException);
}

// ---- projections ----------------------------------------------------------------------

struct ProjectionCase {
  const char* what;
  // Passed to the engine as its mode. True makes a destination pixel white when its span holds any
  // light pixel; false makes it black when the span holds any dark one.
  bool whiteOnBlack;
  bool lineIsWhite;  // a white line on black, else black on white
  bool vertical;     // a column line, else a row line
  int32_t at;        // the line's column or row in a 100 x 100 image
  int32_t lineLevel; // of a 24-bit line
  std::vector<int32_t> expected;  // destination columns or rows that show the line
};

// At 100 to 25, column c covers source columns 4(c - 1) .. 4c, both ends included. Column 50
// therefore falls into 13 alone, while column 0 is seen by 0 and 1. That rule would end column 24
// at 96, and the two "reaches" cases demand that the last span runs on to 99. A level of 128
// counts as neither dark nor light.
const ProjectionCase kProjectionCases[] = {
    {"black line kept", false, false, true, 50, 0, {13}},  // column 13 covers 48 ... 52
    {"black line lost in WB", true, false, true, 50, 0, {}},
    {"white line kept", true, true, true, 50, 255, {13}},
    {"white line lost in BW", false, true, true, 50, 255, {}},
    {"last column reaches", false, false, true, 99, 0, {24}},
    {"last row reaches", false, false, false, 99, 0, {24}},
    {"first column", false, false, true, 0, 0, {0, 1}},  // column 1 covers 0 ... 4
    {"127 is dark", false, false, true, 50, 127, {13}},
    {"128 is not dark", false, false, true, 50, 128, {}},
    {"128 is not light", true, true, true, 50, 128, {}},
    {"129 is light", true, true, true, 50, 129, {13}},
};

TEST(StretchProject, ThinLinesSurviveTheReductionTheirModeKeeps) {
  for (TVXPixelFormat format : {vx24RGB, vx1g})
    for (const ProjectionCase& c : kProjectionCases) {
      // A one-bit image cannot hold the levels 127, 128 and 129, so the threshold cases run in 24
      // bits only.
      if (format == vx1g && c.lineLevel != 0 && c.lineLevel != 255) continue;
      SCOPED_TRACE(::testing::Message() << (format == vx1g ? "1-bit " : "24-bit ") << c.what);
      const int32_t background = c.lineIsWhite ? 0 : 255;
      Rows rows(100, std::vector<int32_t>(100, background));
      // Draws the line over the full height or width, so it crosses every span in the other
      // direction and the result does not vary along it.
      for (int32_t i = 0; i < 100; ++i)
        (c.vertical ? rows[size_t(i)][size_t(c.at)] : rows[size_t(c.at)][size_t(i)]) = c.lineLevel;
      if (format == vx1g)
        for (auto& row : rows)
          for (int32_t& v : row) v = v != 0;
      auto src = greyImage(format, rows);
      auto dst = makeImage(25, 25, vx24RGB);  // made bilevel by the engine
      if (format == vx1g)
        VXResampleProject1Bit(src.get(), dst.get(), c.whiteOnBlack, nullptr, nullptr);
      else
        VXResampleProject(src.get(), dst.get(), c.whiteOnBlack, nullptr, nullptr);
      ASSERT_EQ(dst->GetPixelFormat(), vx1g);
      // A lost line leaves the background everywhere.
      const bool lineBit = c.lineIsWhite;
      for (int32_t y = 0; y < 25; ++y)
        for (int32_t x = 0; x < 25; ++x) {
          // With an empty list no position is on the line, and the whole result must be
          // background.
          const bool onLine = std::find(c.expected.begin(), c.expected.end(), c.vertical ? x : y) != c.expected.end();
          ASSERT_EQ(dst->GetPixels_vx1g(x, y), onLine ? lineBit : !lineBit) << x << "," << y;
        }
    }
}

TEST(StretchProject, EnlargingCopiesEachPixelAndOneColumnSeesAll) {
  auto src = greyImage(vx1g, {{1, 0, 1}, {1, 1, 1}});
  auto dst = makeImage(6, 4, vx1g);
  VXResampleProject1Bit(src.get(), dst.get(), false, nullptr, nullptr);
  // Columns: 0 -> 0..0, 1 -> 0..0, 2 -> 0..1, 3 -> 1..1, 4 -> 1..2, 5 -> 2..2;
  // rows: 0 -> 0, 1 -> 0, 2 -> 0..1, 3 -> 1.
  EXPECT_EQ(bitRows(*dst), (std::vector<std::string>{"110001", "110001", "110001", "111111"}));

  auto column = makeImage(1, 1, vx1g);
  // The single destination pixel sees the whole source. In this mode its one black pixel is enough
  // to turn the result black.
  VXResampleProject1Bit(src.get(), column.get(), false, nullptr, nullptr);
  EXPECT_EQ(bitRows(*column), (std::vector<std::string>{"0"}));
  auto grey = makeImage(3, 3, vx8g);
  EXPECT_THROW(VXResampleProject(grey.get(), dst.get(), false, nullptr, nullptr), EVXException);
  EXPECT_THROW(VXResampleProject1Bit(grey.get(), dst.get(), false, nullptr, nullptr), EVXException);
}

// ---- bilevel linear ----------------------------------------------------------------------

TEST(StretchBilevelLinear, InterpolatesWithSeventeenBitWeights) {
  // One is 2^17 = 131072. For "thirds" the weight of 1/3 is cut to 43690, and 255 * 43690 / 131072
  // = 84.999 becomes 84, not 85; 2/3 gives 169 in the same way. Expected values one below the
  // exact fraction are thus the result of truncating twice.
  const struct {
    const char* what;
    Rows source;
    int32_t dstW, dstH;
    Rows expected;
  } cases[] = {
      // w = 65536: 255 + floor(-255 * 0.5) = 127, and 0 + floor(127.5) = 127.
      {"white to black", {{1, 0}}, 4, 1, {{255, 127, 0, 0}}},
      {"black to white", {{0, 1}}, 4, 1, {{0, 127, 255, 255}}},
      {"vertical", {{0}, {1}}, 1, 4, {{0}, {127}, {255}, {255}}},
      {"thirds", {{0, 1}}, 6, 1, {{0, 84, 169, 255, 255, 255}}},
      // Narrower but taller: still interpolation, columns by Trunc(i / xs).
      {"mixed", {{1, 0, 1, 0}}, 2, 2, {{255, 255}, {255, 255}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto src = greyImage(vx1g, c.source);
    auto dst = makeImage(c.dstW, c.dstH, vx24RGB);
    VXResample1BitLinear(src.get(), dst.get(), nullptr, nullptr);
    // In "mixed" both output columns read white source columns, 0 and 2. An area average would
    // have taken in the black ones between them, so 255 shows that growing in one direction is
    // enough to choose interpolation.
    EXPECT_EQ(greyRows(*dst), c.expected);
  }
}

TEST(StretchBilevelLinear, EqualSizesCopyAndReductionsAverage) {
  auto src = greyImage(vx1g, Rows(4, {1, 1, 0, 0}));
  auto same = makeImage(4, 4, vx24RGB);
  // With equal sizes the destination becomes a one-bit copy, although it was made 24-bit.
  VXResample1BitLinear(src.get(), same.get(), nullptr, nullptr);
  EXPECT_EQ(same->GetPixelFormat(), vx1g);
  EXPECT_EQ(bitRows(*same), bitRows(*src));

  auto reduced = makeImage(2, 2, vx24RGB);
  // Smaller in both directions: the values are those VXStretchRect gives for the same source in
  // the test above.
  VXResample1BitLinear(src.get(), reduced.get(), nullptr, nullptr);
  EXPECT_EQ(greyRows(*reduced), (Rows{{255, 85}, {255, 85}}));

  auto grey = makeImage(8, 8, vx8g);
  EXPECT_THROW(VXResample1BitLinear(src.get(), grey.get(), nullptr, nullptr), EVXException);
}

// ---- row depth conversion -------------------------------------------------------------------

TEST(StretchRowDepth, ConvertsEverySupportedPairAndNothingElse) {
  // All twelve components differ, so a wrong entry or a wrong channel order shows in the output.
  // With four entries, a 4-bit index can point past the end.
  const std::vector<TRGB> palette = {rgb(1, 2, 3), rgb(4, 5, 6), rgb(7, 8, 9), rgb(10, 11, 12)};
  // A quantizer whose palette is the exact list of three colours.
  auto colours = makeImage(3, 1, vx24RGB);
  // The expected indices follow the pixel order: red 0, green 1, blue 2.
  colours->SetPixels_vx24RGB(0, 0, rgb(200, 0, 0));
  colours->SetPixels_vx24RGB(1, 0, rgb(0, 200, 0));
  colours->SetPixels_vx24RGB(2, 0, rgb(0, 0, 200));
  std::vector<TRGB> map(256);
  TVXQuantizer quantizer(colours.get(), map, 16);

  using Bytes = std::vector<uint8_t>;
  // Pixels are packed from the high bits down. The bits 10101 of 0xA8 become the nibbles 1 0 1 0
  // 1, hence 0x10 three times with the last nibble zero. Going from 8 bits to 1, the pixels 1 0 0
  // 1 1 0 0 0 give 0x98. Colours are written blue first, so entry 0 appears as 3, 2, 1.
  const struct {
    uint16_t srcBits, dstBits, width;
    Bytes source, expected;
  } cases[] = {
      {1, 1, 10, {0xA5, 0xC0}, {0xA5, 0xC0}},
      {1, 4, 5, {0xA8}, {0x10, 0x10, 0x10}},
      {1, 8, 5, {0xA8}, {1, 0, 1, 0, 1}},
      {1, 24, 3, {0x40}, {3, 2, 1, 6, 5, 4, 3, 2, 1}},
      {4, 4, 3, {0x12, 0x30}, {0x12, 0x30}},
      {4, 8, 3, {0x12, 0x30}, {1, 2, 3}},
      {4, 24, 2, {0x31}, {12, 11, 10, 6, 5, 4}},
      {4, 24, 1, {0x90}, {0, 0, 0}},  // beyond the palette: black
      {8, 1, 10, {1, 0, 0, 1, 1, 0, 0, 0, 0, 1}, {0x98, 0x40}},
      {8, 8, 3, {7, 8, 9}, {7, 8, 9}},
      {8, 24, 2, {2, 0}, {9, 8, 7, 3, 2, 1}},
      {24, 4, 3, {0, 0, 200, 0, 200, 0, 200, 0, 0}, {0x01, 0x20}},
      {24, 8, 3, {200, 0, 0, 0, 0, 200, 0, 200, 0}, {2, 0, 1}},
      {24, 24, 2, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}},
      {32, 24, 2, {1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 5, 6, 7}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.srcBits << " -> " << c.dstBits);
    // Four spare bytes of 0xEE follow the expected row and must survive, which catches a
    // conversion that writes more than the length it returns.
    Bytes out(c.expected.size() + 4, 0xEE);
    const int32_t len = VXConvertRowDepth(c.source.data(), out.data(), c.srcBits, c.dstBits, c.width, palette, &quantizer);
    EXPECT_EQ(len, static_cast<int32_t>(c.expected.size()));
    EXPECT_EQ(Bytes(out.begin(), out.begin() + len), c.expected);
    EXPECT_EQ(Bytes(out.begin() + len, out.end()), Bytes(4, 0xEE));
  }

  const std::array<std::array<uint16_t, 2>, 10> unsupported = {
      {{4, 1}, {8, 4}, {24, 1}, {32, 1}, {32, 4}, {32, 8}, {32, 32}, {16, 8}, {1, 16}, {8, 32}}};
  Bytes source(64, 0x77);
  // An unsupported pair returns 0 and writes nothing, so a caller can tell from the length alone
  // that there is no row. Eight pixels of 32 bits take 32 bytes, well within both buffers.
  for (auto [s, d] : unsupported) {
    Bytes out(64, 0xEE);
    EXPECT_EQ(VXConvertRowDepth(source.data(), out.data(), s, d, 8, palette, &quantizer), 0) << s << "->" << d;
    EXPECT_EQ(out, Bytes(64, 0xEE)) << s << "->" << d;
  }
  Bytes out(64, 0xEE);
  // Going from 24 to 8 bits needs the quantizer to find indices; without one the pair is treated
  // like an unsupported one.
  EXPECT_EQ(VXConvertRowDepth(source.data(), out.data(), 24, 8, 4, palette, nullptr), 0);
  EXPECT_EQ(out, Bytes(64, 0xEE));
  EXPECT_EQ(VXConvertRowDepth(nullptr, out.data(), 8, 8, 4, palette, nullptr), 0);
}

}  // namespace
}  // namespace varnexa::testing
