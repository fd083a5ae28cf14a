// Contour tracing, chain codes and object separation on small masks and
// pages whose outlines follow by hand from the walk's rules.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "bitmap/mask.h"
#include "processing/contours.h"

namespace varnexa::testing {
namespace {

// A 1-bit or 8-bit mask from rows of '#' (set) and '.'.
std::unique_ptr<TVXMask> contoursMask(const std::vector<std::string>& Rows, int32_t Bits = 1) {
  auto mask = std::make_unique<TVXMask>();
  mask->AllocateBits(static_cast<int32_t>(Rows[0].size()), static_cast<int32_t>(Rows.size()), Bits);
  mask->Fill(0);
  for (size_t y = 0; y < Rows.size(); ++y)
    for (size_t x = 0; x < Rows[y].size(); ++x)
      if (Rows[y][x] == '#') mask->SetPixel(static_cast<int32_t>(x), static_cast<int32_t>(y), 255);
  return mask;
}

constexpr TPoint contoursSep{kContourSeparator, kContourSeparator};

// The contours of a list without its separators, and a check that every
// contour starts with one and the list ends with one.
std::vector<std::vector<TPoint>> contoursSplit(const std::vector<TPoint>& List) {
  std::vector<std::vector<TPoint>> out;
  EXPECT_FALSE(List.empty());
  if (List.empty()) return out;
  EXPECT_EQ(List.front().X, kContourSeparator);
  EXPECT_EQ(List.back().X, kContourSeparator);
  for (size_t i = 0; i + 1 < List.size(); ++i) {
    if (List[i].X == kContourSeparator)
      out.emplace_back();
    else
      out.back().push_back(List[i]);
  }
  return out;
}

std::string contoursPost(const std::string& Code, int32_t Scale) {
  TVXChainCode chain(Scale);
  for (char c : Code) chain.add(c);
  const std::unique_ptr<TVXChainCode> simple = chain.postProcess();
  EXPECT_EQ(simple->SCALE, Scale);
  EXPECT_EQ(std::strlen(simple->code), static_cast<size_t>(simple->alength));
  return std::string(simple->code, static_cast<size_t>(simple->alength));
}

TEST(ChainCode, GrowsByDoublingAndStaysTerminated) {
  TVXChainCode chain(4);
  EXPECT_EQ(chain.length, 512);
  EXPECT_EQ(chain.alength, 0);
  EXPECT_STREQ(chain.code, "");
  for (int32_t i = 0; i < 2000; ++i) chain.add(static_cast<char>('0' + i % 8));
  EXPECT_EQ(chain.alength, 2000);
  EXPECT_EQ(chain.length, 2048);
  EXPECT_EQ(std::strlen(chain.code), 2000u);
  EXPECT_EQ(chain.code[1999], '7');
}

TEST(ChainCode, PostProcessBringsRunsBackToPixels) {
  struct Case {
    const char* code;
    int32_t scale;
    const char* expected;
  };
  const Case cases[] = {
      {"0000000", 4, "0"},            // a side of two pixels
      {"000", 4, ""},                 // a side of one pixel
      {"00000000000", 4, "00"},       // three pixels: 11 steps
      {"0007666544432221", 4, "7531"},  // the one-pixel hole
      {"0123", 1, "0123"},            // SCALE 1 copies
      {"0012", 2, "0"},               // SCALE 2 drops a lone symbol
      {"", 4, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(contoursPost(c.code, c.scale), c.expected) << c.code << " / " << c.scale;
}

TEST(TraceContour, KnownShapesGiveTheirCodesAndVertices) {
  struct Case {
    const char* name;
    std::vector<std::string> rows;
    TRect area;  // inclusive
    std::vector<std::string> codes;
    std::vector<std::vector<TPoint>> contours;
  };
  const std::vector<Case> cases = {
      {"single pixel", {".....", "..#..", "....."}, {0, 0, 4, 2}, {""}, {{}}},
      {"square 3x3 at (2, 2)",
       {"......", "......", "..###.", "..###.", "..###.", "......"},
       {0, 0, 5, 5},
       {"00664422"},
       {{{2, 2}, {4, 2}, {4, 4}, {2, 4}, {2, 3}}}},
      {"ring with a hole at (3, 3)",
       {".......", ".#####.", ".#####.", ".##.##.", ".#####.", ".#####.", "......."},
       {0, 0, 6, 6},
       {"0000666644442222", "7531"},
       {{{1, 1}, {5, 1}, {5, 5}, {1, 5}, {1, 2}}, {{3, 2}, {4, 3}, {3, 4}, {2, 3}}}},
      {"L shape",
       {"#...", "#...", "###.", "...."},
       {0, 0, 3, 3},
       // The inner corner is cut by one diagonal step.
       {"6704422"},
       {{{0, 0}, {0, 1}, {1, 2}, {2, 2}, {0, 2}, {0, 1}}}},
      {"touching the mask's corner", {"##..", "##..", "...."}, {0, 0, 3, 2}, {"0642"},
       {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}}},
      // The area cuts a larger block: only its part inside is outlined, in
      // the mask's coordinates.
      {"cut by the area",
       {"####..", "####..", "####..", "####..", "......", "......"},
       {2, 2, 5, 5},
       {"0642"},
       {{{2, 2}, {3, 2}, {3, 3}, {2, 3}}}},
  };
  for (const Case& c : cases) {
    for (int32_t bits : {1, 8}) {
      SCOPED_TRACE(std::string(c.name) + (bits == 1 ? " (1-bit)" : " (8-bit)"));
      auto mask = contoursMask(c.rows, bits);
      std::vector<std::string> codes;
      const std::vector<TPoint> list =
          detail::traceContourCodes(mask.get(), c.area.Left, c.area.Top, c.area.Right, c.area.Bottom, 4, codes);
      EXPECT_EQ(codes, c.codes);
      EXPECT_EQ(contoursSplit(list), c.contours);
      EXPECT_EQ(VXTraceContour(mask.get(), c.area.Left, c.area.Top, c.area.Right, c.area.Bottom, 4), list);
    }
  }
}

TEST(TraceContour, NothingToTraceGivesOneSeparator) {
  auto empty = contoursMask({"....", "...."});
  const std::vector<TPoint> one{contoursSep};
  EXPECT_EQ(VXTraceContour(empty.get(), 0, 0, 3, 1, 4), one);
  auto set = contoursMask({"##", "##"});
  EXPECT_EQ(VXTraceContour(set.get(), 5, 5, 9, 9, 4), one);          // area beyond the mask
  EXPECT_EQ(VXTraceContour(set.get(), 1, 1, 0, 0, 4), one);          // inverted area
  EXPECT_EQ(VXTraceContour(nullptr, 0, 0, 1, 1, 4), one);
  TVXMask planeless;
  planeless.AllocateBits(4, 4, 8);
  EXPECT_EQ(VXTraceContour(&planeless, 0, 0, 3, 3, 4), one);
  EXPECT_FALSE(planeless.HasBits());  // tracing did not allocate it
}

// A scale of 0 or less counts as 1; an absurd one is lowered to what keeps
// the map small, which leaves straight outlines as they are.
TEST(TraceContour, ScaleIsHeldToWhatTheMapAllows) {
  auto mask = contoursMask({"......", ".####.", ".####.", ".####.", "......"});
  const std::vector<TPoint> atFour = VXTraceContour(mask.get(), 0, 0, 5, 4, 4);
  const std::vector<std::vector<TPoint>> expected{{{1, 1}, {4, 1}, {4, 3}, {1, 3}, {1, 2}}};
  EXPECT_EQ(contoursSplit(atFour), expected);
  EXPECT_EQ(VXTraceContour(mask.get(), 0, 0, 5, 4, 1000000), atFour);
  EXPECT_EQ(VXTraceContour(mask.get(), 0, 0, 5, 4, INT32_MAX), atFour);
  for (int32_t scale : {0, -5, INT32_MIN}) {
    std::vector<std::string> codes, codesAtOne;
    EXPECT_EQ(detail::traceContourCodes(mask.get(), 0, 0, 5, 4, scale, codes),
              detail::traceContourCodes(mask.get(), 0, 0, 5, 4, 1, codesAtOne));
    EXPECT_EQ(codes, codesAtOne);
  }
  // Every boundary pixel is walked once at SCALE 1: 3 + 2 + 3 + 1 steps
  // and the closing one.
  std::vector<std::string> codes;
  (void)detail::traceContourCodes(mask.get(), 0, 0, 5, 4, 1, codes);
  EXPECT_EQ(codes, std::vector<std::string>{"0006644422"});
}

// A large filled mask: the walk is iterative, so a single contour of
// thousands of cells needs no deep stack.
TEST(TraceContour, LargeBlobIsTracedWithoutRecursion) {
  TVXMask mask;
  mask.AllocateBits(900, 700, 8);
  mask.Fill(0);
  mask.SetRectangle(10, 10, 889, 689, 255);
  const std::vector<std::vector<TPoint>> contours = contoursSplit(VXTraceContour(&mask, 0, 0, 899, 699, 4));
  const std::vector<std::vector<TPoint>> expected{{{10, 10}, {889, 10}, {889, 689}, {10, 689}, {10, 11}}};
  EXPECT_EQ(contours, expected);
}

// ---- object separation ------------------------------------------------------------

// A white vx1g page with black rectangles (inclusive bounds).
std::unique_ptr<TVXBitmap> contoursPage(int32_t Width, int32_t Height, const std::vector<TRect>& Blobs,
                                        TVXPixelFormat Format = vx1g) {
  auto page = std::make_unique<TVXBitmap>();
  (void)page->SetLocation(vxMemory);
  EXPECT_TRUE(page->Allocate(Width, Height, Format));
  for (int32_t y = 0; y < Height; ++y)
    for (int32_t x = 0; x < Width; ++x) page->SetPixels(x, y, TRGB{255, 255, 255});
  for (const TRect& r : Blobs)
    for (int32_t y = r.Top; y <= r.Bottom; ++y)
      for (int32_t x = r.Left; x <= r.Right; ++x) page->SetPixels(x, y, TRGB{0, 0, 0});
  return page;
}

TEST(SeparateObjects, FindsTheBoundsOfEachBlob) {
  // In the order of their top rows.
  const std::vector<TRect> blobs{{20, 3, 24, 20}, {3, 4, 10, 9}, {5, 15, 14, 22}};
  for (TVXPixelFormat format : {vx1g, vx24RGB, vx8g}) {
    SCOPED_TRACE(static_cast<int>(format));
    auto page = contoursPage(40, 30, blobs, format);
    std::vector<TRect> rects = VXSeparateObjects(page.get(), 4, false, false, TRGB{}, TRGB{});
    EXPECT_EQ(rects, blobs);
    rects = VXSeparateObjects(page.get(), 4, true, false, TRGB{}, TRGB{});
    EXPECT_EQ(rects, blobs);
  }
}

// A dot whose box pokes out of an L's box stays apart without merging and
// joins it with merging; a dot inside the L's box, and a hole inside a
// blob, are merged either way.
TEST(SeparateObjects, MergesOverlappingBoundsOnlyWhenAsked) {
  const std::vector<TRect> parts{{2, 4, 4, 20}, {2, 18, 20, 20}, {10, 8, 13, 11}, {16, 1, 18, 10}, {30, 5, 45, 30}};
  auto page = contoursPage(50, 40, parts);
  for (int32_t y = 10; y <= 20; ++y)
    for (int32_t x = 35; x <= 40; ++x) page->SetPixels(x, y, TRGB{255, 255, 255});  // the hole
  std::vector<TRect> rects = VXSeparateObjects(page.get(), 4, false, false, TRGB{}, TRGB{});
  EXPECT_EQ(rects, (std::vector<TRect>{{16, 1, 18, 10}, {2, 4, 20, 20}, {30, 5, 45, 30}}));
  rects = VXSeparateObjects(page.get(), 4, true, false, TRGB{}, TRGB{});
  EXPECT_EQ(rects, (std::vector<TRect>{{2, 1, 20, 20}, {30, 5, 45, 30}}));
}

TEST(SeparateObjects, BackgroundRangeDecidesWhatIsLight) {
  // Green objects on a blue page; the background range is the blue.
  auto page = contoursPage(30, 20, {}, vx24RGB);
  for (int32_t y = 0; y < 20; ++y)
    for (int32_t x = 0; x < 30; ++x) page->SetPixels(x, y, TRGB{20, 30, 200});
  for (int32_t y = 5; y <= 12; ++y)
    for (int32_t x = 4; x <= 9; ++x) page->SetPixels(x, y, TRGB{30, 220, 40});
  const std::vector<TRect> rects =
      VXSeparateObjects(page.get(), 4, false, true, TRGB{0, 0, 150}, TRGB{60, 60, 255});
  EXPECT_EQ(rects, (std::vector<TRect>{{4, 5, 9, 12}}));
}

TEST(SeparateObjects, NothingSeparableGivesAnEmptyList) {
  auto light = contoursPage(30, 20, {});
  EXPECT_TRUE(VXSeparateObjects(light.get(), 4, false, false, TRGB{}, TRGB{}).empty());
  EXPECT_TRUE(VXSeparateObjects(nullptr, 4, false, false, TRGB{}, TRGB{}).empty());
  TVXBitmap empty;
  EXPECT_TRUE(VXSeparateObjects(&empty, 4, false, false, TRGB{}, TRGB{}).empty());
  // Out-of-range qualities are held, not trusted.
  auto page = contoursPage(30, 20, {{5, 5, 12, 14}});
  for (int32_t quality : {0, -3, 1, 1000000})
    EXPECT_EQ(VXSeparateObjects(page.get(), quality, false, false, TRGB{}, TRGB{}),
              (std::vector<TRect>{{5, 5, 12, 14}}))
        << quality;
}

}  // namespace
}  // namespace varnexa::testing
