// WMF drawings played by our player and by libwmf's independent renderer
// (wmf2gd), compared pixel by pixel: away from the figures' edges, where
// two rasterizers may differ by a pixel, the pictures must agree.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/gui/bitmap.h"
#include "platform/gui/canvas.h"
#include "platform/gui/metafile.h"
#include "platform/rtl/streams.h"
#include "tests/support/files.h"
#include "tests/support/metafile_writer.h"
#include "tests/support/reference_image.h"
#include "tests/support/tools.h"

namespace varnexa {
namespace {

using testing::appendLE16;
using testing::appendLE32;
using testing::Bytes;
using testing::WmfWriter;

constexpr int32_t kSize = 96;

// Pixels of ours that match no pixel of theirs within one pixel's distance
// (each channel within 64): the two rasterizers may round an edge either way.
int32_t differingPixels(TBitmap& ours, const testing::ReferenceImage& theirs) {
  int32_t n = 0;
  for (int32_t y = 0; y < kSize; ++y) {
    const auto* row = static_cast<const uint8_t*>(ours.ScanLine(y));
    for (int32_t x = 0; x < kSize; ++x) {
      const int r = row[3 * x + 2], g = row[3 * x + 1], b = row[3 * x];
      bool matched = false;
      for (int32_t dy = -1; dy <= 1 && !matched; ++dy)
        for (int32_t dx = -1; dx <= 1 && !matched; ++dx) {
          const int32_t tx = x + dx, ty = y + dy;
          if (tx < 0 || ty < 0 || tx >= kSize || ty >= kSize) continue;
          const uint8_t* p = theirs.at(tx, ty);
          matched = std::abs(r - p[0]) <= 64 && std::abs(g - p[1]) <= 64 && std::abs(b - p[2]) <= 64;
        }
      n += !matched;
    }
  }
  return n;
}

void brush(WmfWriter& w, int32_t colorRef) {
  w.words(0x02FC, {0, colorRef & 0xFFFF, colorRef >> 16, 0});
}

TEST(MetafileLibwmf, FiguresBitmapsAndClipsAgreeWithWmf2gd) {
  WmfWriter w = WmfWriter::placeable(0, 0, 960, 960, 960);  // one inch
  w.words(0x020B, {0, 0});
  w.words(0x020C, {960, 960});
  brush(w, 0xFFFFFF);  // 0: white background
  w.words(0x012D, {0});
  w.words(0x02FA, {5, 0, 0, 0, 0});  // 1: null pen
  w.words(0x012D, {1});
  w.words(0x041B, {970, 970, 0, 0});  // past the box: a pen-less rectangle leaves its last pixels out
  brush(w, 0x0000FF);  // 2: red
  w.words(0x012D, {2});
  w.words(0x041B, {400, 400, 100, 100});
  // An outline only: wmf2gd leaves filled ellipses unfilled.
  w.words(0x02FC, {1, 0, 0, 0});  // 3: hollow brush
  w.words(0x012D, {3});
  w.words(0x02FA, {0, 1, 0, 0, 0});  // 4: black pen
  w.words(0x012D, {4});
  w.words(0x0418, {900, 900, 500, 500});
  w.words(0x012D, {1});
  brush(w, 0x00FF00);  // 5: green
  w.words(0x012D, {5});
  w.words(0x0324, {3, 500, 100, 900, 100, 900, 400});
  // A 40 x 40 bitmap in the lower-left quarter, drawn one to one (a
  // stretched one would be smoothed by wmf2gd): four coloured quarters.
  Bytes dib = testing::dibHeader(40, 40, 24);
  for (int32_t y = 0; y < 40; ++y)  // bottom-up: y = 0 is the bottom row
    for (int32_t x = 0; x < 40; ++x) {
      const bool right = x >= 20, top = y >= 20;
      const uint32_t bgr = top ? (right ? 0x008080 : 0xFF00FF) : (right ? 0x00FFFF : 0x000000);
      dib.push_back(uint8_t(bgr >> 16));
      dib.push_back(uint8_t(bgr >> 8));
      dib.push_back(uint8_t(bgr));
    }
  Bytes params;
  appendLE32(params, 0x00CC0020);
  for (int32_t v : {0, 40, 40, 0, 0, 400, 400, 500, 100}) appendLE16(params, uint16_t(v));
  params.insert(params.end(), dib.begin(), dib.end());
  w.bytes(0x0F43, params);
  // Only the top half of a band across the picture shows.
  w.words(0x001E, {});
  w.words(0x0416, {460, 960, 0, 0});
  w.words(0x012D, {2});
  w.words(0x041B, {480, 960, 420, 0});
  w.words(0x0127, {-1});
  const Bytes file = w.finish();

  testing::TempFolder dir;
  const std::string wmf = dir.write("picture.wmf", file);
  const std::string png = dir.path("picture.png");
  ASSERT_TRUE(testing::runProgram({"/usr/bin/wmf2gd", "-t", "png", "--maxwidth=96", "--maxheight=96", "--maxsize",
                                   "-o", png, wmf}));
  const testing::ReferenceImage theirs = testing::decodeWithImageMagick(png);
  ASSERT_EQ(theirs.Width, kSize);
  ASSERT_EQ(theirs.Height, kSize);

  TBytesStream stream(file);
  TMetafile m;
  m.LoadFromStream(&stream);
  TBitmap ours;
  ours.SetPixelFormat(pf24bit);
  ours.SetSize(kSize, kSize);
  ours.Canvas()->StretchDraw(TRect{0, 0, kSize, kSize}, &m);
  EXPECT_LT(differingPixels(ours, theirs), kSize * kSize / 100);
}

}  // namespace
}  // namespace varnexa
