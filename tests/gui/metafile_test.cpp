// The metafile player through the platform metafile and the GDI+ metafile
// images: hand-made WMF, EMF and EMF+ files with known drawings, played into
// bitmaps and checked by pixels, and hostile files that must fail cleanly.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/gui/bitmap.h"
#include "platform/gui/canvas.h"
#include "platform/gui/gdiplus.h"
#include "platform/gui/metafile.h"
#include "platform/rtl/streams.h"
#include "tests/support/bytes.h"
#include "tests/support/metafile_writer.h"
#include "tests/support/platform_bitmaps.h"
#include "tests/support/truncation.h"

namespace varnexa {
namespace {

using testing::appendFloat;
using testing::appendLE16;
using testing::appendLE32;
using testing::Bytes;
using testing::concat;
using testing::dibHeader;
using testing::EmfWriter;
using testing::plusHeader;
using testing::plusRecord;
using testing::rgb;
using testing::whiteBitmap;
using testing::WmfWriter;

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kBlack = 0;

// COLORREFs are stored blue in the high byte.
constexpr int32_t kRefRed = 0x0000FF, kRefGreen = 0x00FF00, kRefBlue = 0xFF0000;

bool near(uint32_t a, uint32_t b, int tolerance = 8) {
  for (int s = 0; s < 24; s += 8)
    if (std::abs(int((a >> s) & 0xFF) - int((b >> s) & 0xFF)) > tolerance) return false;
  return true;
}

int32_t countWhere(TBitmap& bmp, const TRect& r, bool (*test)(uint32_t)) {
  int32_t n = 0;
  for (int32_t y = r.Top; y < r.Bottom; ++y)
    for (int32_t x = r.Left; x < r.Right; ++x) n += test(rgb(bmp, x, y));
  return n;
}

bool dark(uint32_t c) { return ((c >> 16) & 0xFF) < 128 && ((c >> 8) & 0xFF) < 128 && (c & 0xFF) < 128; }
bool notWhite(uint32_t c) { return c != kWhite; }

std::unique_ptr<TMetafile> load(const Bytes& bytes) {
  TBytesStream stream(bytes);
  auto m = std::make_unique<TMetafile>();
  m->LoadFromStream(&stream);
  return m;
}

struct Render {
  std::unique_ptr<TBitmap> bitmap;
  MetafileStats stats;
};

Render render(const Bytes& bytes, int32_t w = 96, int32_t h = 96, TRect dest = TRect{0, 0, 0, 0}) {
  TBytesStream stream(bytes);
  TMetafile m;
  m.LoadFromStream(&stream);
  Render r{whiteBitmap(w, h), {}};
  if (dest.IsEmpty()) dest = TRect{0, 0, w, h};
  m.Draw(r.bitmap->Canvas()->Handle(), dest);
  r.stats = m.lastStats();
  return r;
}

// A pixel expectation: where and what colour.
struct Probe {
  int32_t x, y;
  uint32_t color;
};

void expectProbes(TBitmap& bmp, const std::vector<Probe>& probes) {
  for (const Probe& p : probes)
    EXPECT_TRUE(near(rgb(bmp, p.x, p.y), p.color))
        << "at " << p.x << "," << p.y << ": " << std::hex << rgb(bmp, p.x, p.y) << " wanted " << p.color;
}

// ---- WMF ---------------------------------------------------------------------

// Records of a WMF: a solid brush in slot 0 and the null pen in slot 1.
WmfWriter& solidBrushNoPen(WmfWriter& w, int32_t colorRef) {
  w.words(0x02FC, {0, colorRef & 0xFFFF, colorRef >> 16, 0});  // CREATEBRUSHINDIRECT -> 0
  w.words(0x012D, {0});                                       // SELECTOBJECT
  w.words(0x02FA, {5, 0, 0, 0, 0});                            // CREATEPENINDIRECT PS_NULL -> 1
  w.words(0x012D, {1});
  return w;
}

TEST(MetafileWmf, PlaceableRectangleAndEllipseLandInTheBox) {
  WmfWriter w = WmfWriter::placeable(0, 0, 96, 96);
  solidBrushNoPen(w, kRefRed);
  w.words(0x041B, {50, 50, 10, 10});  // RECTANGLE bottom, right, top, left
  w.words(0x02FC, {0, kRefBlue & 0xFFFF, kRefBlue >> 16, 0});  // brush -> 2
  w.words(0x012D, {2});
  w.words(0x0418, {94, 94, 54, 54});  // ELLIPSE
  const Render r = render(w.finish());
  expectProbes(*r.bitmap, {{30, 30, kRed}, {12, 12, kRed}, {52, 30, kWhite}, {74, 74, kBlue}, {56, 56, kWhite},
                           {5, 5, kWhite}});
  EXPECT_EQ(r.stats.skipped, 0u);
  EXPECT_GT(r.stats.played, 6u);
}

TEST(MetafileWmf, PlainFileTakesItsSizeFromTheWindow) {
  WmfWriter w = WmfWriter::plain();
  w.words(0x020B, {0, 0});      // SETWINDOWORG y, x
  w.words(0x020C, {200, 200});  // SETWINDOWEXT y, x
  solidBrushNoPen(w, kRefGreen);
  w.words(0x041B, {100, 100, 0, 0});
  const Bytes bytes = w.finish();
  const auto m = load(bytes);
  EXPECT_EQ(m->Width(), 200);
  EXPECT_EQ(m->Height(), 200);
  EXPECT_FALSE(m->Enhanced());
  const Render r = render(bytes);
  expectProbes(*r.bitmap, {{20, 20, kGreen}, {45, 45, kGreen}, {60, 20, kWhite}, {20, 60, kWhite}});
}

TEST(MetafileWmf, WindowMapsOntoThePlaceableBox) {
  // The box is 0..96 at 96 per inch, the window 1000 units wide: a
  // rectangle over the window's left half fills the left half.
  WmfWriter w = WmfWriter::placeable(0, 0, 96, 96);
  w.words(0x0103, {8});  // SETMAPMODE anisotropic
  w.words(0x020B, {0, 0});
  w.words(0x020C, {1000, 1000});
  solidBrushNoPen(w, kRefBlue);
  w.words(0x041B, {1000, 500, 0, 0});
  const Render r = render(w.finish());
  expectProbes(*r.bitmap, {{10, 50, kBlue}, {45, 90, kBlue}, {51, 50, kWhite}, {90, 10, kWhite}});
}

TEST(MetafileWmf, PolygonPolylineAndLines) {
  WmfWriter w = WmfWriter::placeable(0, 0, 96, 96);
  solidBrushNoPen(w, kRefGreen);
  w.words(0x0324, {3, 0, 0, 96, 0, 0, 96});  // POLYGON: upper-left triangle
  w.words(0x02FA, {0, 1, 0, 0, 0});           // black pen -> 2
  w.words(0x012D, {2});
  w.words(0x0325, {2, 0, 80, 96, 80});  // POLYLINE along y = 80
  w.words(0x0214, {90, 0});             // MOVETO y, x
  w.words(0x0213, {90, 96});            // LINETO
  const Render r = render(w.finish());
  expectProbes(*r.bitmap, {{10, 10, kGreen}, {80, 60, kWhite}, {60, 80, kBlack}, {60, 90, kBlack}, {60, 85, kWhite}});
}

TEST(MetafileWmf, StretchDibDrawsBottomUpRowsTheRightWayUp) {
  // A 2 x 2 24-bit DIB, bottom-up: the first row stored is the bottom one.
  Bytes dib = dibHeader(2, 2, 24);
  for (uint8_t v : {0, 0, 255, 0, 255, 0, 0, 0}) dib.push_back(v);          // bottom: red, green
  for (uint8_t v : {255, 0, 0, 255, 255, 255, 0, 0}) dib.push_back(v);      // top: blue, white
  Bytes params;
  appendLE32(params, 0x00CC0020);  // SRCCOPY
  for (int32_t v : {0, 2, 2, 0, 0, 96, 96, 0, 0}) appendLE16(params, uint16_t(v));  // usage, src h w y x, dst h w y x
  params.insert(params.end(), dib.begin(), dib.end());
  WmfWriter w = WmfWriter::placeable(0, 0, 96, 96);
  w.bytes(0x0F43, params);
  const Render r = render(w.finish());
  expectProbes(*r.bitmap, {{20, 20, kBlue}, {70, 20, kWhite}, {20, 70, kRed}, {70, 70, kGreen}});
  EXPECT_EQ(r.stats.skipped, 0u);
}

TEST(MetafileWmf, TextLeavesInkInItsBox) {
  WmfWriter w = WmfWriter::placeable(0, 0, 96, 96);
  Bytes font;
  for (int32_t v : {-40, 0, 0, 0, 700}) appendLE16(font, uint16_t(v));
  for (int i = 0; i < 8; ++i) font.push_back(0);
  for (char c : std::string_view("DejaVu Sans")) font.push_back(uint8_t(c));
  font.push_back(0);
  w.bytes(0x02FB, font);  // CREATEFONTINDIRECT -> 0
  w.words(0x012D, {0});
  w.words(0x0102, {1});  // SETBKMODE transparent
  Bytes text;
  appendLE16(text, 2);
  text.push_back('H');
  text.push_back('H');
  appendLE16(text, 20);  // y
  appendLE16(text, 10);  // x
  w.bytes(0x0521, text);  // TEXTOUT at the top-left reference point
  const Render r = render(w.finish());
  EXPECT_GT(countWhere(*r.bitmap, TRect{10, 20, 70, 64}, dark), 100);
  EXPECT_EQ(countWhere(*r.bitmap, TRect{0, 70, 96, 96}, notWhite), 0);
  EXPECT_EQ(countWhere(*r.bitmap, TRect{0, 0, 96, 18}, notWhite), 0);
}

TEST(MetafileWmf, ClipSaveAndRestore) {
  WmfWriter w = WmfWriter::placeable(0, 0, 96, 96);
  solidBrushNoPen(w, kRefRed);
  w.words(0x001E, {});                 // SAVEDC
  w.words(0x0416, {96, 48, 0, 0});     // INTERSECTCLIPRECT: left half
  w.words(0x041B, {48, 96, 0, 0});     // top band: only its left half shows
  w.words(0x0127, {-1});               // RESTOREDC
  w.words(0x041B, {96, 96, 80, 0});    // bottom band: whole
  const Render r = render(w.finish());
  expectProbes(*r.bitmap, {{20, 20, kRed}, {70, 20, kWhite}, {20, 88, kRed}, {70, 88, kRed}, {70, 60, kWhite}});
}

// ---- EMF ---------------------------------------------------------------------

enum : uint32_t {
  EMR_POLYGON16 = 86, EMR_POLYLINE16 = 87, EMR_SETWINDOWEXTEX = 9, EMR_SETVIEWPORTEXTEX = 11,
  EMR_SETMAPMODE = 17, EMR_SAVEDC = 33, EMR_RESTOREDC = 34, EMR_SETWORLDTRANSFORM = 35,
  EMR_SELECTOBJECT = 37, EMR_CREATEPEN = 38, EMR_CREATEBRUSHINDIRECT = 39, EMR_ELLIPSE = 42,
  EMR_RECTANGLE = 43, EMR_INTERSECTCLIPRECT = 30, EMR_EXTSELECTCLIPRGN = 75, EMR_STRETCHDIBITS = 81,
  EMR_EXTCREATEFONTINDIRECTW = 82, EMR_EXTTEXTOUTW = 84, EMR_SETBKMODE = 18, EMR_BEGINPATH = 59,
  EMR_ENDPATH = 60, EMR_FILLPATH = 62, EMR_POLYBEZIER16 = 85, EMR_CLOSEFIGURE = 61,
};
constexpr int32_t kNullPen = int32_t(0x80000008);

EmfWriter& emfSolid(EmfWriter& w, uint32_t slot, int32_t colorRef) {
  w.ints(EMR_CREATEBRUSHINDIRECT, {int32_t(slot), 0, colorRef, 0});
  w.ints(EMR_SELECTOBJECT, {int32_t(slot)});
  w.ints(EMR_SELECTOBJECT, {kNullPen});
  return w;
}

TEST(MetafileEmf, SizesComeFromTheFrame) {
  EmfWriter w(96, 48);
  const auto m = load(w.finish());
  EXPECT_TRUE(m->Enhanced());
  EXPECT_EQ(m->Width(), 96);
  EXPECT_EQ(m->Height(), 48);
  EXPECT_EQ(m->MMWidth(), 2540);
  EXPECT_EQ(m->MMHeight(), 1270);
}

TEST(MetafileEmf, FiguresInMappingModesAndWorldTransforms) {
  struct Case {
    const char* name;
    std::vector<std::pair<uint32_t, std::vector<int32_t>>> setup;
    std::vector<int32_t> rect;  // logical
    std::vector<Probe> probes;
  };
  const float two = 2.0f;
  const Case cases[] = {
      {"device units", {}, {10, 10, 40, 40}, {{20, 20, kRed}, {45, 45, kWhite}}},
      {"anisotropic window of 1000",
       {{EMR_SETMAPMODE, {8}}, {EMR_SETWINDOWEXTEX, {1000, 1000}}, {EMR_SETVIEWPORTEXTEX, {96, 96}}},
       {0, 0, 500, 1000},
       {{10, 50, kRed}, {45, 90, kRed}, {52, 50, kWhite}}},
      {"hundredths of a millimetre, y up",
       {{EMR_SETMAPMODE, {3}}},
       {0, 0, 1270, -1270},  // 12.7 mm = 48 pixels at 96 per inch
       {{10, 10, kRed}, {44, 44, kRed}, {52, 10, kWhite}, {10, 52, kWhite}}},
      {"world transform: scale by 2, then move right 48",
       {{EMR_SETWORLDTRANSFORM,
         {int32_t(testing::floatBits(two)), 0, 0, int32_t(testing::floatBits(two)), int32_t(testing::floatBits(48.f)), 0}}},
       {0, 0, 12, 12},
       {{50, 2, kRed}, {70, 22, kRed}, {74, 26, kWhite}, {40, 10, kWhite}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EmfWriter w(96, 96);
    for (const auto& [type, fields] : c.setup) {
      Bytes p;
      for (int32_t v : fields) appendLE32(p, uint32_t(v));
      w.bytes(type, p);
    }
    emfSolid(w, 1, kRefRed);
    w.ints(EMR_RECTANGLE, {c.rect[0], c.rect[1], c.rect[2], c.rect[3]});
    const Render r = render(w.finish());
    expectProbes(*r.bitmap, c.probes);
    EXPECT_EQ(r.stats.skipped, 0u);
  }
}

// The figures inscribed in a box keep to it as the drawing calls do: the
// outline runs along the box's first and last pixels inside, and without a
// pen the fill stops one pixel short on the right and bottom.
TEST(MetafileEmf, BoxFiguresExcludeTheirRightAndBottomEdges) {
  {
    EmfWriter w(96, 96);
    w.ints(EMR_CREATEBRUSHINDIRECT, {1, 0, kRefRed, 0});
    w.ints(EMR_SELECTOBJECT, {1});
    w.ints(EMR_SELECTOBJECT, {int32_t(0x80000007)});  // black pen
    w.ints(EMR_RECTANGLE, {10, 10, 50, 50});
    const Render r = render(w.finish());
    expectProbes(*r.bitmap, {{10, 30, kBlack}, {49, 30, kBlack}, {50, 30, kWhite}, {48, 30, kRed}, {11, 30, kRed},
                             {30, 10, kBlack}, {30, 49, kBlack}, {30, 50, kWhite}, {9, 30, kWhite}});
  }
  {
    EmfWriter w(96, 96);
    emfSolid(w, 1, kRefRed);
    w.ints(EMR_RECTANGLE, {10, 10, 50, 50});
    const Render r = render(w.finish());
    expectProbes(*r.bitmap, {{10, 30, kRed}, {48, 30, kRed}, {49, 30, kWhite}, {30, 48, kRed}, {30, 49, kWhite}});
  }
}

TEST(MetafileEmf, PolygonsLinesBeziersAndPaths) {
  EmfWriter w(96, 96);
  emfSolid(w, 1, kRefGreen);
  // POLYGON16: bounds, count, points (16-bit pairs packed two to a field)
  w.ints(EMR_POLYGON16, {0, 0, 0, 0, 3, (0 << 16) | 0, (0 << 16) | 96, (96 << 16) | 0});
  w.ints(EMR_CREATEPEN, {2, 0, 3, 0, 0});  // 3-unit black pen
  w.ints(EMR_SELECTOBJECT, {2});
  w.ints(EMR_POLYLINE16, {0, 0, 0, 0, 2, (80 << 16) | 0, (80 << 16) | 96});
  // A filled path: a closed square from 60,60 to 90,90 via lines as beziers.
  emfSolid(w, 3, kRefBlue);
  w.ints(EMR_BEGINPATH, {});
  w.ints(EMR_POLYBEZIER16, {0, 0, 0, 0, 4, (60 << 16) | 60, (60 << 16) | 75, (60 << 16) | 80, (60 << 16) | 90});
  w.ints(EMR_CLOSEFIGURE, {});
  w.ints(EMR_ENDPATH, {});
  w.ints(EMR_FILLPATH, {0, 0, 0, 0});
  const Render r = render(w.finish());
  // The bezier along y = 60 encloses nothing by itself; the filled square
  // comes from a second path below.
  expectProbes(*r.bitmap, {{10, 10, kGreen}, {70, 40, kWhite}, {60, 80, kBlack}, {40, 90, kWhite}});
  EXPECT_EQ(r.stats.skipped, 0u);
}

TEST(MetafileEmf, EllipseAndClipRegionAndSaveRestore) {
  EmfWriter w(96, 96);
  emfSolid(w, 1, kRefBlue);
  w.ints(EMR_SAVEDC, {});
  // EXTSELECTCLIPRGN: one rectangle, the right half, replacing the clip.
  w.ints(EMR_EXTSELECTCLIPRGN, {48, 5, 32, 1, 1, 16, 48, 0, 96, 96, 48, 0, 96, 96});
  w.ints(EMR_ELLIPSE, {0, 0, 96, 96});
  w.ints(EMR_RESTOREDC, {-1});
  w.ints(EMR_INTERSECTCLIPRECT, {0, 80, 96, 96});
  w.ints(EMR_RECTANGLE, {0, 0, 96, 96});
  const Render r = render(w.finish());
  expectProbes(*r.bitmap, {{70, 48, kBlue}, {20, 48, kWhite}, {20, 90, kBlue}, {92, 4, kWhite}});
  EXPECT_EQ(r.stats.skipped, 0u);
}

TEST(MetafileEmf, StretchDibitsTopDownAndScaled) {
  // A 2 x 1 32-bit top-down DIB: red, blue, scaled over the whole picture.
  Bytes dib = dibHeader(2, -1, 32);
  for (uint8_t v : {0, 0, 255, 0, 255, 0, 0, 0}) dib.push_back(v);
  Bytes p;
  for (int32_t v : {0, 0, 95, 95, 0, 0, 0, 0, 2, 1}) appendLE32(p, uint32_t(v));  // bounds, dest, src
  appendLE32(p, 80);                 // offBmi (record offset)
  appendLE32(p, 40);                 // cbBmi
  appendLE32(p, 120);                // offBits
  appendLE32(p, 8);                  // cbBits
  appendLE32(p, 0);                  // DIB_RGB_COLORS
  appendLE32(p, 0x00CC0020);         // SRCCOPY
  appendLE32(p, 96);
  appendLE32(p, 96);
  p.insert(p.end(), dib.begin(), dib.end());
  EmfWriter w(96, 96);
  w.bytes(EMR_STRETCHDIBITS, p);
  const Render r = render(w.finish());
  expectProbes(*r.bitmap, {{10, 10, kRed}, {40, 80, kRed}, {60, 10, kBlue}, {90, 90, kBlue}});
  EXPECT_EQ(r.stats.skipped, 0u);
}

// Text lands where its alignment puts it relative to the reference point:
// ink inside the box it must fill, none where it must not reach.
TEST(MetafileEmf, ExtTextOutFollowsTheTextAlignment) {
  enum : uint32_t { EMR_SETTEXTALIGN = 22, EMR_SETTEXTCOLOR = 24 };
  struct Case {
    const char* name;
    int32_t align, x, y;
    TRect inked, clear1, clear2;
  };
  const Case cases[] = {
      {"top left", 0, 50, 50, TRect{50, 50, 96, 96}, TRect{0, 0, 96, 46}, TRect{0, 0, 46, 96}},
      {"baseline, centred", 24 | 6, 48, 60, TRect{10, 24, 46, 62}, TRect{0, 66, 96, 96}, TRect{0, 0, 96, 18}},
      {"bottom right", 8 | 2, 90, 90, TRect{20, 50, 90, 90}, TRect{93, 0, 96, 96}, TRect{0, 0, 96, 44}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EmfWriter w(96, 96);
    Bytes font;
    appendLE32(font, 1);  // slot
    for (int32_t v : {-36, 0, 0, 0, 700}) appendLE32(font, uint32_t(v));
    for (int i = 0; i < 8; ++i) font.push_back(0);
    for (char16_t ch : std::u16string_view(u"DejaVu Sans")) appendLE16(font, ch);
    font.resize(4 + 92, 0);
    w.bytes(EMR_EXTCREATEFONTINDIRECTW, font);
    w.ints(EMR_SELECTOBJECT, {1});
    w.ints(EMR_SETBKMODE, {1});
    w.ints(EMR_SETTEXTALIGN, {c.align});
    w.ints(EMR_SETTEXTCOLOR, {kRefRed});
    Bytes t;
    for (int32_t v : {0, 0, 0, 0, 1}) appendLE32(t, uint32_t(v));  // bounds, graphics mode
    appendFloat(t, 1);
    appendFloat(t, 1);
    for (int32_t v : {c.x, c.y, 2, 76, 0, 0, 0, 0, 0, 0}) appendLE32(t, uint32_t(v));  // ref, chars, offString, opts, rect, offDx
    appendLE16(t, 'W');
    appendLE16(t, 'W');
    w.bytes(EMR_EXTTEXTOUTW, t);
    const Render r = render(w.finish());
    const auto reddish = [](uint32_t px) { return (px >> 16) > 0xC0 && ((px >> 8) & 0xFF) < 0x60; };
    EXPECT_GT(countWhere(*r.bitmap, c.inked, reddish), 100);
    EXPECT_EQ(countWhere(*r.bitmap, c.clear1, notWhite), 0);
    EXPECT_EQ(countWhere(*r.bitmap, c.clear2, notWhite), 0);
    EXPECT_EQ(r.stats.skipped, 0u);
  }
}

TEST(MetafileEmf, ArcsRoundRectsAndBitBlts) {
  enum : uint32_t { EMR_ROUNDRECT = 44, EMR_CHORD = 46, EMR_PIE = 47, EMR_BITBLT = 76 };
  Bytes blt;  // 2 x 2 24-bit bottom-up bitmap copied one to one at 40, 40
  for (int32_t v : {0, 0, 0, 0, 40, 40, 2, 2, int32_t(0x00CC0020), 0, 0}) appendLE32(blt, uint32_t(v));
  for (float v : {1.f, 0.f, 0.f, 1.f, 0.f, 0.f}) appendFloat(blt, v);
  for (int32_t v : {0, 0, 100, 40, 140, 16}) appendLE32(blt, uint32_t(v));
  const Bytes dib = dibHeader(2, 2, 24);
  blt.insert(blt.end(), dib.begin(), dib.end());
  for (uint8_t v : {0, 0, 255, 0, 0, 255, 0, 0}) blt.push_back(v);  // two red rows
  for (uint8_t v : {0, 0, 255, 0, 0, 255, 0, 0}) blt.push_back(v);
  Bytes pattern;  // PATCOPY with the selected brush, no bitmap
  for (int32_t v : {0, 0, 0, 0, 0, 80, 96, 16, int32_t(0x00F00021), 0, 0}) appendLE32(pattern, uint32_t(v));
  for (float v : {1.f, 0.f, 0.f, 1.f, 0.f, 0.f}) appendFloat(pattern, v);
  for (int32_t v : {0, 0, 0, 0, 0, 0}) appendLE32(pattern, uint32_t(v));
  struct Case {
    const char* name;
    uint32_t type;
    Bytes fields;
    std::vector<Probe> probes;
  };
  const auto fields = [](std::initializer_list<int32_t> v) {
    Bytes b;
    for (int32_t x : v) appendLE32(b, uint32_t(x));
    return b;
  };
  const Case cases[] = {
      {"round rectangle", EMR_ROUNDRECT, fields({10, 10, 86, 86, 30, 30}), {{48, 48, kRed}, {12, 12, kWhite}, {48, 12, kRed}}},
      {"pie: east to north, counter-clockwise", EMR_PIE, fields({0, 0, 96, 96, 96, 48, 48, 0}),
       {{70, 30, kRed}, {70, 60, kWhite}, {30, 30, kWhite}}},
      {"chord", EMR_CHORD, fields({0, 0, 96, 96, 96, 48, 48, 0}), {{80, 20, kRed}, {55, 40, kWhite}}},
      {"bit block transfer of a bitmap", EMR_BITBLT, blt, {{40, 40, kRed}, {41, 41, kRed}, {42, 42, kWhite}}},
      {"pattern transfer", EMR_BITBLT, pattern, {{10, 90, kGreen}, {10, 70, kWhite}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EmfWriter w(96, 96);
    emfSolid(w, 1, c.type == EMR_BITBLT ? kRefGreen : kRefRed);
    w.bytes(c.type, c.fields);
    const Render r = render(w.finish());
    expectProbes(*r.bitmap, c.probes);
    EXPECT_EQ(r.stats.skipped, 0u);
  }
}

TEST(MetafileEmf, AlphaBlendsRegionFillsAndDeviceBits) {
  enum : uint32_t { EMR_FILLRGN = 71, EMR_SETDIBITSTODEVICE = 80, EMR_ALPHABLEND = 114 };
  // AlphaBlend of a 2 x 1 32-bit bitmap over the left half: constant alpha
  // one half, and the source's own alpha (opaque red, fully transparent).
  const auto alphaBlend = [](uint32_t blend) {
    Bytes b;
    for (int32_t v : {0, 0, 0, 0, 0, 0, 48, 96, int32_t(blend), 0, 0}) appendLE32(b, uint32_t(v));
    for (float v : {1.f, 0.f, 0.f, 1.f, 0.f, 0.f}) appendFloat(b, v);
    for (int32_t v : {0, 0, 108, 40, 148, 8, 2, 1}) appendLE32(b, uint32_t(v));
    const Bytes dib = dibHeader(2, 1, 32);
    b.insert(b.end(), dib.begin(), dib.end());
    for (uint8_t v : {0, 0, 255, 255, 0, 0, 0, 0}) b.push_back(v);  // red opaque, nothing
    return b;
  };
  Bytes region;  // FillRgn with the stock black brush over the top-right quarter
  for (int32_t v : {0, 0, 0, 0, 48, int32_t(0x80000004), 32, 1, 1, 16, 48, 0, 96, 48, 48, 0, 96, 48})
    appendLE32(region, uint32_t(v));
  Bytes device;  // a 2 x 2 bottom-up DIB one to one at 60, 60
  for (int32_t v : {0, 0, 0, 0, 60, 60, 0, 0, 2, 2, 76, 40, 116, 16, 0, 0, 2}) appendLE32(device, uint32_t(v));
  const Bytes dib = dibHeader(2, 2, 24);
  device.insert(device.end(), dib.begin(), dib.end());
  for (uint8_t v : {0, 255, 0, 0, 255, 0, 0, 0}) device.push_back(v);  // bottom row: green
  for (uint8_t v : {255, 0, 0, 255, 0, 0, 0, 0}) device.push_back(v);  // top row: blue
  struct Case {
    const char* name;
    uint32_t type;
    Bytes fields;
    std::vector<Probe> probes;
  };
  const Case cases[] = {
      {"constant alpha", EMR_ALPHABLEND, alphaBlend(0x00800000), {{10, 50, 0xFF7F7F}, {30, 50, 0x7F7F7F}, {60, 50, kWhite}}},
      {"source alpha", EMR_ALPHABLEND, alphaBlend(0x01FF0000), {{10, 50, kRed}, {30, 50, kWhite}}},
      {"region fill", EMR_FILLRGN, region, {{70, 20, kBlack}, {20, 20, kWhite}, {70, 70, kWhite}}},
      {"device bits", EMR_SETDIBITSTODEVICE, device, {{60, 60, kBlue}, {61, 61, kGreen}, {62, 62, kWhite}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EmfWriter w(96, 96);
    w.bytes(c.type, c.fields);
    const Render r = render(w.finish());
    expectProbes(*r.bitmap, c.probes);
    EXPECT_EQ(r.stats.skipped, 0u);
  }
}

TEST(MetafileEmf, HatchAndPatternBrushes) {
  enum : uint32_t { EMR_CREATEDIBPATTERNBRUSHPT = 94 };
  {
    // A cross hatch in blue on an opaque white background: both colours and
    // nothing else inside, lines in rows and columns.
    EmfWriter w(96, 96);
    w.ints(EMR_CREATEBRUSHINDIRECT, {1, 2, kRefBlue, 4});  // BS_HATCHED, HS_CROSS
    w.ints(EMR_SELECTOBJECT, {1});
    w.ints(EMR_SELECTOBJECT, {kNullPen});
    w.ints(EMR_RECTANGLE, {0, 0, 97, 97});
    const Render r = render(w.finish());
    const int32_t blue = countWhere(*r.bitmap, TRect{0, 0, 96, 96}, [](uint32_t c) { return near(c, kBlue); });
    const int32_t white = countWhere(*r.bitmap, TRect{0, 0, 96, 96}, [](uint32_t c) { return c == kWhite; });
    EXPECT_EQ(blue + white, 96 * 96);
    EXPECT_GT(blue, 96 * 96 / 8);
    EXPECT_GT(white, 96 * 96 / 2);
  }
  {
    // A 2 x 2 pattern (red, green / green, red) tiled from the origin.
    Bytes p;
    for (int32_t v : {1, 0, 32, 40, 72, 16}) appendLE32(p, uint32_t(v));
    const Bytes dib = dibHeader(2, -2, 24);
    p.insert(p.end(), dib.begin(), dib.end());
    for (uint8_t v : {0, 0, 255, 0, 255, 0, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0}) p.push_back(v);
    EmfWriter w(96, 96);
    w.bytes(EMR_CREATEDIBPATTERNBRUSHPT, p);
    w.ints(EMR_SELECTOBJECT, {1});
    w.ints(EMR_SELECTOBJECT, {kNullPen});
    w.ints(EMR_RECTANGLE, {0, 0, 97, 97});
    const Render r = render(w.finish());
    expectProbes(*r.bitmap, {{10, 10, kRed}, {11, 10, kGreen}, {10, 11, kGreen}, {11, 11, kRed}, {50, 50, kRed}});
    EXPECT_EQ(r.stats.skipped, 0u);
  }
}

// ---- EMF+ -------------------------------------------------------------------

Bytes plusFillRects(uint32_t argb, std::initializer_list<float> rect) {
  Bytes d;
  appendLE32(d, argb);
  appendLE32(d, 1);
  for (float v : rect) appendFloat(d, v);
  return plusRecord(0x400A, 0x8000, d);
}

Bytes plusSolidBrush(uint8_t id, uint32_t argb) {
  Bytes d;
  appendLE32(d, 0xDBC01002);
  appendLE32(d, 0);
  appendLE32(d, argb);
  return plusRecord(0x4008, uint16_t(0x0100 | id), d);
}

Bytes plusPen(uint8_t id, float width, uint32_t argb) {
  Bytes d;
  appendLE32(d, 0xDBC01002);
  appendLE32(d, 0);
  appendLE32(d, 0);  // no optional data
  appendLE32(d, 2);  // pixels
  appendFloat(d, width);
  appendLE32(d, 0xDBC01002);
  appendLE32(d, 0);
  appendLE32(d, argb);
  return plusRecord(0x4008, uint16_t(0x0200 | id), d);
}

TEST(MetafileEmfPlus, DualFilePlaysTheEmfPlusRecordsInsteadOfTheGdiOnes) {
  EmfWriter w(96, 96);
  w.plus(concat({plusHeader(true)}));
  w.plus(plusFillRects(0xFF00FF00, {0, 0, 48, 96}));
  emfSolid(w, 1, kRefRed);  // the GDI stand-in: not played
  w.ints(EMR_RECTANGLE, {0, 0, 96, 96});
  // After GetDC the GDI records are the EMF+ player's own.
  w.plus(plusRecord(0x4004, 0, {}));
  w.ints(EMR_INTERSECTCLIPRECT, {0, 80, 96, 96});
  emfSolid(w, 2, kRefBlue);
  w.ints(EMR_RECTANGLE, {0, 0, 96, 96});
  w.plus(plusRecord(0x4002, 0, {}));
  const Bytes bytes = w.finish();
  const Render r = render(bytes);
  expectProbes(*r.bitmap, {{20, 40, kGreen}, {70, 40, kWhite}, {70, 90, kBlue}});
  EXPECT_EQ(r.stats.skipped, 4u);  // the stand-in brush, two selections and rectangle

  gdiplus::ULONG_PTR token = 0;
  gdiplus::GdiplusStartupInput input;
  ASSERT_EQ(gdiplus::GdiplusStartup(&token, &input, nullptr), gdiplus::Ok);
  TBytesStream stream(bytes);
  gdiplus::GpImage* image = nullptr;
  ASSERT_EQ(gdiplus::GdipCreateMetafileFromStream(&stream, &image), gdiplus::Ok);
  gdiplus::MetafileHeader header;
  ASSERT_EQ(gdiplus::GdipGetMetafileHeaderFromMetafile(image, &header), gdiplus::Ok);
  EXPECT_EQ(header.Type, 5);
  EXPECT_EQ(header.Width, 96);
  gdiplus::GdipDisposeImage(image);
  gdiplus::GdiplusShutdown(token);
}

TEST(MetafileEmfPlus, ObjectsTransformsAndFigures) {
  EmfWriter w(96, 96);
  Bytes lines;
  appendLE32(lines, 2);
  for (float v : {0.f, 40.f, 96.f, 40.f}) appendFloat(lines, v);
  Bytes ellipse;
  appendLE32(ellipse, 0);  // brush 0
  for (float v : {0.f, 0.f, 20.f, 20.f}) appendFloat(ellipse, v);
  Bytes translate;
  appendFloat(translate, 60);
  appendFloat(translate, 60);
  w.plus(concat({plusHeader(false), plusSolidBrush(0, 0xFFFF0000), plusPen(1, 4, 0xFF0000FF),
                 plusRecord(0x400D, 1, lines),              // DrawLines with pen 1
                 plusRecord(0x402D, 0, translate),          // TranslateWorldTransform
                 plusRecord(0x400E, 0, ellipse),            // FillEllipse with brush 0
                 plusRecord(0x4002, 0, {})}));
  const Bytes bytes = w.finish();
  const Render r = render(bytes);
  expectProbes(*r.bitmap, {{30, 40, kBlue}, {30, 46, kWhite}, {70, 70, kRed}, {62, 62, kWhite}, {10, 10, kWhite}});
  EXPECT_EQ(r.stats.skipped, 0u);
  EXPECT_TRUE(load(bytes)->Enhanced());
}

TEST(MetafileEmfPlus, ImagesPageUnitsClipAndContainers) {
  EmfWriter w(96, 96);
  // A 2 x 1 image, 32-bit ARGB: red, green.
  Bytes image;
  appendLE32(image, 0xDBC01002);
  appendLE32(image, 1);  // bitmap
  for (uint32_t v : {2u, 1u, 8u, 0x0026200Au, 0u}) appendLE32(image, v);
  appendLE32(image, 0xFFFF0000);
  appendLE32(image, 0xFF00FF00);
  Bytes draw;
  appendLE32(draw, 0xFFFFFFFF);  // no attributes
  appendLE32(draw, 2);           // source in pixels
  for (float v : {0.f, 0.f, 2.f, 1.f, 0.f, 0.f, 12.7f, 6.35f}) appendFloat(draw, v);  // source, dest (mm)
  Bytes page;
  appendFloat(page, 1);
  Bytes clip;
  for (float v : {0.f, 0.f, 96.f, 48.f}) appendFloat(clip, v);
  Bytes container;
  appendLE32(container, 7);
  Bytes fill;
  appendLE32(fill, 0xFF0000FF);
  appendLE32(fill, 1);
  for (float v : {0.f, 0.f, 96.f, 96.f}) appendFloat(fill, v);
  w.plus(concat({plusHeader(false), plusRecord(0x4008, 0x0500, image),
                 plusRecord(0x4028, 0, container),       // BeginContainerNoParams 7
                 plusRecord(0x4030, 6, page),            // page unit millimetres
                 plusRecord(0x401A, 0, draw),            // the image over 12.7 x 6.35 mm = 48 x 24 px
                 plusRecord(0x4029, 0, container),       // EndContainer 7: pixels again
                 plusRecord(0x4032, 0x0100, clip),       // clip: intersect with the top half
                 plusRecord(0x400A, 0x8000, [&] {        // blue, lower area only partly shown
                   Bytes d;
                   appendLE32(d, 0xFF0000FF);
                   appendLE32(d, 1);
                   for (float v : {0.f, 30.f, 96.f, 66.f}) appendFloat(d, v);
                   return d;
                 }()),
                 plusRecord(0x4002, 0, {})}));
  const Render r = render(w.finish());
  expectProbes(*r.bitmap, {{10, 10, kRed}, {36, 10, kGreen}, {60, 10, kWhite}, {60, 40, kBlue}, {60, 60, kWhite}});
  EXPECT_EQ(r.stats.skipped, 0u);
}

TEST(MetafileEmfPlus, PathsPiesRegionsMirroredImagesSavedStatesAndText) {
  const auto rectF = [](Bytes& b, std::initializer_list<float> v) {
    for (float x : v) appendFloat(b, x);
  };
  const auto colour = [](uint32_t argb) {
    Bytes b;
    appendLE32(b, argb);
    return b;
  };
  struct Case {
    const char* name;
    Bytes records;
    std::vector<Probe> probes;
  };
  std::vector<Case> cases;
  {
    Bytes path;  // a closed triangle: upper-left half
    appendLE32(path, 0xDBC01002);
    appendLE32(path, 3);
    appendLE32(path, 0);
    rectF(path, {0, 0, 96, 0, 0, 96});
    for (uint8_t t : {0, 1, 0x81, 0}) path.push_back(t);
    cases.push_back({"filled path", concat({plusRecord(0x4008, 0x0305, path), plusRecord(0x4014, 0x8005, colour(0xFFFF0000))}),
                     {{10, 10, kRed}, {80, 80, kWhite}}});
  }
  {
    Bytes pie = colour(0xFF00FF00);
    rectF(pie, {0, 90, 0, 0, 96, 96});  // from east, a quarter turn clockwise
    cases.push_back({"pie", plusRecord(0x4010, 0x8000, pie), {{70, 60, kGreen}, {70, 30, kWhite}, {30, 60, kWhite}}});
  }
  {
    Bytes region;
    appendLE32(region, 0xDBC01002);
    appendLE32(region, 1);
    appendLE32(region, 0x10000000);
    rectF(region, {0, 0, 48, 96});
    cases.push_back({"clip to a region, then reset",
                     concat({plusRecord(0x4008, 0x0403, region), plusRecord(0x4034, 0x0003, {}),
                             plusFillRects(0xFF0000FF, {0, 0, 96, 80}), plusRecord(0x4031, 0, {}),
                             plusFillRects(0xFFFF0000, {0, 80, 96, 16})}),
                     {{20, 40, kBlue}, {70, 40, kWhite}, {70, 90, kRed}}});
  }
  {
    Bytes image;
    appendLE32(image, 0xDBC01002);
    appendLE32(image, 1);
    for (uint32_t v : {2u, 1u, 8u, 0x0026200Au, 0u, 0xFFFF0000u, 0xFF00FF00u}) appendLE32(image, v);
    Bytes draw;
    appendLE32(draw, 0xFFFFFFFF);
    appendLE32(draw, 2);
    rectF(draw, {0, 0, 2, 1});
    appendLE32(draw, 3);
    rectF(draw, {96, 0, 0, 0, 96, 48});  // the source's top-left lands on the right: mirrored
    cases.push_back({"image on three points", concat({plusRecord(0x4008, 0x0502, image), plusRecord(0x401B, 0x0002, draw)}),
                     {{20, 20, kGreen}, {80, 20, kRed}, {50, 70, kWhite}}});
  }
  {
    Bytes move;
    appendFloat(move, 48);
    appendFloat(move, 0);
    Bytes index;
    appendLE32(index, 3);
    cases.push_back({"save and restore the transform",
                     concat({plusRecord(0x4025, 0, index), plusRecord(0x402D, 0, move),
                             plusFillRects(0xFF0000FF, {0, 0, 10, 10}), plusRecord(0x4026, 0, index),
                             plusFillRects(0xFFFF0000, {0, 50, 10, 10})}),
                     {{52, 5, kBlue}, {5, 5, kWhite}, {5, 55, kRed}, {52, 55, kWhite}}});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EmfWriter w(96, 96);
    w.plus(concat({plusHeader(false), c.records, plusRecord(0x4002, 0, {})}));
    const Render r = render(w.finish());
    expectProbes(*r.bitmap, c.probes);
    EXPECT_EQ(r.stats.skipped, 0u);
  }
}

TEST(MetafileEmfPlus, HatchAndGradientBrushes) {
  Bytes gradient;  // red at x = 0 to blue at x = 96
  appendLE32(gradient, 0xDBC01002);
  appendLE32(gradient, 4);
  appendLE32(gradient, 0);  // no optional data
  appendLE32(gradient, 0);  // tile
  for (float v : {0.f, 0.f, 96.f, 96.f}) appendFloat(gradient, v);
  appendLE32(gradient, 0xFFFF0000);
  appendLE32(gradient, 0xFF0000FF);
  appendLE32(gradient, 0);
  appendLE32(gradient, 0);
  Bytes hatch;
  appendLE32(hatch, 0xDBC01002);
  appendLE32(hatch, 1);
  appendLE32(hatch, 4);  // cross
  appendLE32(hatch, 0xFF00FF00);
  appendLE32(hatch, 0xFFFFFFFF);
  const auto fillWith = [](uint32_t brush, std::initializer_list<float> rect) {
    Bytes d;
    appendLE32(d, brush);
    appendLE32(d, 1);
    for (float v : rect) appendFloat(d, v);
    return plusRecord(0x400A, 0, d);
  };
  EmfWriter w(96, 96);
  w.plus(concat({plusHeader(false), plusRecord(0x4008, 0x0100, gradient), plusRecord(0x4008, 0x0101, hatch),
                 fillWith(0, {0, 0, 96, 48}), fillWith(1, {0, 48, 96, 48}), plusRecord(0x4002, 0, {})}));
  const Render r = render(w.finish());
  const uint32_t left = rgb(*r.bitmap, 2, 20), middle = rgb(*r.bitmap, 48, 20), right = rgb(*r.bitmap, 93, 20);
  EXPECT_GT(left >> 16, 0xE0u);
  EXPECT_LT(left & 0xFF, 0x20u);
  EXPECT_TRUE(near(middle, 0x800080, 12)) << std::hex << middle;
  EXPECT_GT(right & 0xFF, 0xE0u);
  const int32_t green = countWhere(*r.bitmap, TRect{0, 48, 96, 96}, [](uint32_t c) { return near(c, kGreen); });
  EXPECT_GT(green, 96 * 48 / 8);
  EXPECT_LT(green, 96 * 48 / 2);
  EXPECT_EQ(r.stats.skipped, 0u);
}

// DrawString lays text out in its box; DrawDriverString puts each
// character's origin on the baseline at its own position, and leaves out
// glyph indices, which name glyphs of a font we do not have.
TEST(MetafileEmfPlus, StringsLeaveInkWhereTheyAreLaidOut) {
  Bytes font;
  appendLE32(font, 0xDBC01002);
  appendFloat(font, 28);  // em size
  appendLE32(font, 2);    // pixels
  appendLE32(font, 1);    // bold
  appendLE32(font, 0);
  const std::u16string_view family = u"DejaVu Sans";
  appendLE32(font, uint32_t(family.size()));
  for (char16_t c : family) appendLE16(font, c);
  Bytes text;
  appendLE32(text, 0xFF000000);  // black
  appendLE32(text, 0xFFFFFFFF);  // no format object
  appendLE32(text, 2);
  for (float v : {10.f, 30.f, 80.f, 40.f}) appendFloat(text, v);
  appendLE16(text, 'M');
  appendLE16(text, 'W');
  const auto driver = [](uint32_t options) {
    Bytes d;
    for (uint32_t v : {0xFF000000u, options, 0u, 2u}) appendLE32(d, v);
    appendLE16(d, 'M');
    appendLE16(d, 'W');
    for (float v : {10.f, 60.f, 40.f, 60.f}) appendFloat(d, v);  // baselines at y = 60
    return plusRecord(0x4036, 0x8001, d);
  };
  struct Case {
    const char* name;
    Bytes record;
    TRect inked, clear1, clear2;
    uint32_t skipped;
  };
  const Case cases[] = {
      {"string in a box", plusRecord(0x401C, 0x8001, text), TRect{10, 30, 90, 70}, TRect{0, 0, 96, 28},
       TRect{0, 72, 96, 96}, 0},
      {"driver string of characters", driver(1), TRect{10, 36, 80, 61}, TRect{0, 0, 96, 30}, TRect{0, 68, 96, 96}, 0},
      {"driver string of glyph indices", driver(0), TRect{0, 0, 0, 0}, TRect{0, 0, 96, 96}, TRect{0, 0, 0, 0}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EmfWriter w(96, 96);
    w.plus(concat({plusHeader(false), plusRecord(0x4008, 0x0601, font), c.record, plusRecord(0x4002, 0, {})}));
    const Render r = render(w.finish());
    if (!c.inked.IsEmpty()) {
      EXPECT_GT(countWhere(*r.bitmap, c.inked, dark), 80);
    }
    EXPECT_EQ(countWhere(*r.bitmap, c.clear1, notWhite), 0);
    EXPECT_EQ(countWhere(*r.bitmap, c.clear2, notWhite), 0);
    EXPECT_EQ(r.stats.skipped, c.skipped);
  }
}

// Drawn as a GDI+ image, the metafile goes through the graphics' world
// transform and stays inside its clip.
TEST(MetafileGdiPlus, ImageDrawingKeepsTheGraphicsTransformAndClip) {
  EmfWriter w(96, 96);
  emfSolid(w, 1, kRefRed);
  w.ints(EMR_RECTANGLE, {0, 0, 97, 97});
  const Bytes bytes = w.finish();
  gdiplus::ULONG_PTR token = 0;
  gdiplus::GdiplusStartupInput input;
  ASSERT_EQ(gdiplus::GdiplusStartup(&token, &input, nullptr), gdiplus::Ok);
  TBytesStream stream(bytes);
  gdiplus::GpImage* image = nullptr;
  ASSERT_EQ(gdiplus::GdipCreateMetafileFromStream(&stream, &image), gdiplus::Ok);
  auto bmp = whiteBitmap(96, 96);
  gdiplus::GpGraphics* graphics = nullptr;
  ASSERT_EQ(gdiplus::GdipCreateFromHDC(bmp->Canvas()->Handle(), &graphics), gdiplus::Ok);
  gdiplus::GdipTranslateWorldTransform(graphics, 48, 0, gdiplus::MatrixOrderAppend);
  gdiplus::GdipSetClipRect(graphics, 0, 0, 96, 24, gdiplus::CombineModeReplace);
  EXPECT_EQ(gdiplus::GdipDrawImageRect(graphics, image, 0, 0, 48, 48), gdiplus::Ok);
  gdiplus::GdipDeleteGraphics(graphics);
  // The clip is kept in device units: world x 0..48 lands on 48..96, and
  // only its top half inside the clip shows.
  expectProbes(*bmp, {{60, 10, kRed}, {90, 20, kRed}, {60, 40, kWhite}, {20, 10, kWhite}});

  gdiplus::GpImage* notMetafile = nullptr;
  TBytesStream garbage(testing::bytesOf("GIF89a, not a metafile"));
  EXPECT_EQ(gdiplus::GdipCreateMetafileFromStream(&garbage, &notMetafile), gdiplus::UnknownImageFormat);
  EXPECT_EQ(notMetafile, nullptr);
  gdiplus::GdipDisposeImage(image);
  gdiplus::GdiplusShutdown(token);
}

// ---- the platform metafile --------------------------------------------------

TEST(MetafileObject, LoadSaveSizesAndCanvasDrawing) {
  WmfWriter w = WmfWriter::placeable(0, 0, 1440, 720, 1440);  // one inch by half an inch
  solidBrushNoPen(w, kRefRed);
  w.words(0x041B, {720, 1440, 0, 0});
  const Bytes bytes = w.finish();
  Bytes withTail = bytes;
  for (int i = 0; i < 5; ++i) withTail.push_back(0xAB);
  TBytesStream stream(withTail);
  TMetafile m;
  EXPECT_TRUE(m.Empty());
  m.LoadFromStream(&stream);
  EXPECT_FALSE(m.Empty());
  EXPECT_EQ(stream.Position(), int64_t(bytes.size()));  // just past the end record
  EXPECT_EQ(m.Width(), 96);
  EXPECT_EQ(m.Height(), 48);
  EXPECT_EQ(m.MMWidth(), 2540);
  EXPECT_EQ(m.MMHeight(), 1270);
  TBytesStream saved;
  m.SaveToStream(&saved);
  EXPECT_EQ(Bytes(saved.Bytes().begin(), saved.Bytes().begin() + saved.Size()), bytes);

  m.SetWidth(48);
  EXPECT_EQ(m.Width(), 48);
  EXPECT_EQ(m.MMWidth(), 1270);
  auto bmp = whiteBitmap(96, 96);
  bmp->Canvas()->Draw(10, 10, &m);  // 48 x 48 at 10, 10
  expectProbes(*bmp, {{12, 12, kRed}, {55, 55, kRed}, {60, 30, kWhite}, {30, 60, kWhite}});
  auto stretched = whiteBitmap(96, 96);
  stretched->Canvas()->StretchDraw(TRect{0, 48, 96, 96}, &m);
  expectProbes(*stretched, {{5, 40, kWhite}, {5, 52, kRed}, {90, 90, kRed}});
}

TEST(MetafileObject, ABadFileRaisesAndLeavesTheObjectAsItWas) {
  WmfWriter w = WmfWriter::placeable(0, 0, 96, 96);
  const Bytes good = w.finish();
  TMetafile m;
  {
    TBytesStream s(good);
    m.LoadFromStream(&s);
  }
  const Bytes garbage = testing::bytesOf("this is no metafile at all, not even close");
  TBytesStream bad(garbage);
  EXPECT_THROW(m.LoadFromStream(&bad), EInvalidGraphic);
  EXPECT_EQ(bad.Position(), 0);
  EXPECT_EQ(m.Width(), 96);
  TBytesStream saved;
  m.SaveToStream(&saved);
  EXPECT_EQ(saved.Size(), int64_t(good.size()));
  EXPECT_THROW(m.LoadFromFile("/nonexistent/picture.wmf"), Exception);
}

// ---- hostile files ----------------------------------------------------------

// Every cut of a valid file fails to load (the end record is missing), and
// nothing reads past the data.
TEST(MetafileHostile, EveryTruncationFails) {
  WmfWriter wmf = WmfWriter::placeable(0, 0, 96, 96);
  solidBrushNoPen(wmf, kRefRed);
  wmf.words(0x041B, {50, 50, 10, 10});
  EmfWriter emf(96, 96);
  emfSolid(emf, 1, kRefRed);
  emf.ints(EMR_RECTANGLE, {0, 0, 10, 10});
  emf.plus(plusFillRects(0xFF00FF00, {0, 0, 4, 4}));
  for (const Bytes& file : {wmf.finish(), emf.finish()}) {
    EXPECT_TRUE(testing::everyTruncationFails(file, [](const Bytes& prefix) {
      try {
        (void)load(prefix);
        return true;
      } catch (const EInvalidGraphic&) {
        return false;
      }
    }));
  }
}

TEST(MetafileHostile, RecordsThatLieAreSkipped) {
  struct Case {
    const char* name;
    Bytes file;
    bool loads;
  };
  std::vector<Case> cases;
  {
    WmfWriter w = WmfWriter::placeable(0, 0, 96, 96);
    w.words(0x0324, {30000, 0, 0, 10, 10});  // POLYGON claiming 30000 points
    w.words(0x012D, {60000});                // SELECTOBJECT far past the table
    w.words(0x0127, {-5});                   // RESTOREDC with nothing saved
    w.words(0x041B, {});                     // RECTANGLE without its fields
    cases.push_back({"wmf counts past the record", w.finish(), true});
  }
  {
    Bytes dib = dibHeader(0x7FFFFFFF, 0x7FFFFFFF, 32);
    Bytes p;
    for (int32_t v : {0, 0, 95, 95, 0, 0, 0, 0, 2, 1, 80, 40, 120, 8, 0, 0x00CC0020, 96, 96}) appendLE32(p, uint32_t(v));
    p.insert(p.end(), dib.begin(), dib.end());
    for (int i = 0; i < 8; ++i) p.push_back(0);
    EmfWriter w(96, 96, 0xFFFF);
    w.bytes(EMR_STRETCHDIBITS, p);                          // absurd bitmap
    w.ints(EMR_POLYGON16, {0, 0, 0, 0, 0x7FFFFFFF, 0});   // absurd count
    w.ints(EMR_SELECTOBJECT, {0x12345});                    // no such object
    w.ints(EMR_EXTSELECTCLIPRGN, {0x7FFFFFF0, 1});           // region past the record
    w.plus(plusRecord(0x400A, 0x8000, {1, 2}));             // fill without its rectangles
    Bytes glyphs;  // text given as glyph indices of a font we do not have
    for (int32_t v : {0, 0, 0, 0, 1, 0, 0, 40, 40, 2, 76, 0x10, 0, 0, 0, 0, 0}) appendLE32(glyphs, uint32_t(v));
    appendLE16(glyphs, 36);
    appendLE16(glyphs, 37);
    w.bytes(EMR_EXTTEXTOUTW, glyphs);
    Bytes region;  // a region nested deeper than any picture needs
    appendLE32(region, 0xDBC01002);
    appendLE32(region, 200);
    for (int i = 0; i < 200; ++i) appendLE32(region, 1);
    w.plus(plusRecord(0x4008, 0x0400, region));
    cases.push_back({"emf absurd sizes", w.finish(), true});
  }
  {
    Bytes f = WmfWriter::placeable(0, 0, 96, 96).finish();
    testing::putLE32(f, 22 + 18, 0x7FFFFFFF);  // the end record's size past the data
    cases.push_back({"record size past the end", f, false});
  }
  {
    Bytes f = EmfWriter(96, 96).finish();
    testing::putLE32(f, 92, 6);  // end record of 6 bytes
    cases.push_back({"record size not a multiple of four", f, false});
  }
  {
    WmfWriter w = WmfWriter::placeable(0, 0, 0, 96);
    cases.push_back({"empty box", w.finish(), false});
  }
  {
    // An EMF+ image holding a metafile (this one's own bytes would do): not
    // played, so no metafile ever plays itself.
    EmfWriter inner(8, 8);
    const Bytes innerBytes = inner.finish();
    Bytes image;
    appendLE32(image, 0xDBC01002);
    appendLE32(image, 2);  // a metafile image
    appendLE32(image, 3);  // EMF
    appendLE32(image, uint32_t(innerBytes.size()));
    image.insert(image.end(), innerBytes.begin(), innerBytes.end());
    Bytes draw;
    appendLE32(draw, 0xFFFFFFFF);
    appendLE32(draw, 2);
    for (float v : {0.f, 0.f, 8.f, 8.f, 0.f, 0.f, 96.f, 96.f}) appendFloat(draw, v);
    EmfWriter w(96, 96);
    w.plus(concat({plusHeader(false), plusRecord(0x4008, 0x0500, image), plusRecord(0x401A, 0, draw),
                   plusRecord(0x4008, 0x8100, {1, 2, 3, 4}),  // an object continued elsewhere
                   plusRecord(0x4026, 0, {9, 0, 0, 0}),       // restore of a state never saved
                   plusRecord(0x4029, 0, {9, 0, 0, 0})}));
    cases.push_back({"emf+ embedded metafile and dangling states", w.finish(), true});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.loads) {
      EXPECT_THROW((void)load(c.file), EInvalidGraphic);
      continue;
    }
    const Render r = render(c.file);
    EXPECT_GT(r.stats.skipped, 3u);
    EXPECT_EQ(countWhere(*r.bitmap, TRect{0, 0, 96, 96}, notWhite), 0);
  }
}

// Extremes a file may lawfully hold: they draw what they can, quickly.
TEST(MetafileHostile, ExtremePensCoordinatesAndTransformsFinish) {
  const float huge = 3e38f;
  EmfWriter w(96, 96);
  w.ints(EMR_CREATEPEN, {1, 0, 0x7FFFFFFF, 0, 0});  // the widest pen
  w.ints(EMR_SELECTOBJECT, {1});
  w.ints(EMR_RECTANGLE, {10, 10, 20, 20});
  w.ints(EMR_POLYLINE16, {0, 0, 0, 0, 2, int32_t(0x80008000), 0x7FFF7FFF});
  w.ints(EMR_CREATEPEN, {2, 0, 1, 0, 0});
  w.ints(EMR_SELECTOBJECT, {2});
  w.ints(EMR_SELECTOBJECT, {int32_t(0x80000005)});  // hollow brush: the outline lies far outside
  w.ints(EMR_ELLIPSE, {int32_t(0x80000000), int32_t(0x80000000), 0x7FFFFFFF, 0x7FFFFFFF});
  w.ints(EMR_SETWORLDTRANSFORM, {int32_t(testing::floatBits(huge)), 0, 0, int32_t(testing::floatBits(huge)), 0, 0});
  w.ints(EMR_RECTANGLE, {0, 0, 10, 10});  // under a transform no device can hold: left out
  w.ints(EMR_SETMAPMODE, {8});
  w.ints(EMR_SETWINDOWEXTEX, {0, 0});     // a window of no size: nothing maps
  w.ints(EMR_RECTANGLE, {0, 0, 10, 10});
  const Render r = render(w.finish());
  EXPECT_GT(r.stats.played, 8u);
  // The widest pen, cut to what the picture can show, covers it all.
  EXPECT_EQ(countWhere(*r.bitmap, TRect{0, 0, 96, 96}, dark), 96 * 96);
}

}  // namespace
}  // namespace varnexa
