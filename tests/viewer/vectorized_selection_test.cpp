// The outline half of the selection: polygons, breaks and intensities, the
// rectangle test, moves kept inside the image, the outline record.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bitmap/mask.h"
#include "foundation/definitions.h"
#include "platform/rtl/streams.h"
#include "tests/viewer/int32_patches.h"
#include "viewer/vectorized_selection.h"

namespace varnexa {
namespace {

using Points = std::vector<TPoint>;

// Builds a selection of one or two polygons, each opened by BeginNewPolygon before its points are
// added. With an empty Second the second polygon is never opened and SecondIntensity goes unused.
TVXVectorizedSelection outline(const Points& First, int32_t FirstIntensity = 255, const Points& Second = {},
                               int32_t SecondIntensity = 0) {
  TVXVectorizedSelection s(nullptr, 0, 0xFFFFFF, true, true);
  s.BeginNewPolygon(FirstIntensity);
  for (const TPoint& p : First) s.AddPt(p.X, p.Y);
  if (!Second.empty()) {
    s.BeginNewPolygon(SecondIntensity);
    for (const TPoint& p : Second) s.AddPt(p.X, p.Y);
  }
  return s;
}

const Points kTriangle{{0, 0}, {10, 0}, {0, 10}};
const Points kOther{{20, 20}, {30, 20}, {20, 30}};

TEST(VectorizedSelection, PolygonsAreSeparatedByOneBreakAndKeepTheirIntensities) {
  TVXVectorizedSelection s = outline(kTriangle, 255, kOther, 0);
  // Three points, one break and three points make 7, so the break sits at index 3. The first
  // BeginNewPolygon, on an empty selection, adds no break.
  EXPECT_EQ(s.Count(), 7);
  EXPECT_EQ(s.CountPolygons(), 2);
  EXPECT_EQ(s.Intensities(), (std::vector<int32_t>{255, 0}));
  EXPECT_TRUE(s.IsBreak(3));
  // The box spans both polygons: the left and top come from the first triangle, while 30 and 30
  // come from two different corners of the second.
  EXPECT_EQ((TPoint{s.X1(), s.Y1()}), (TPoint{0, 0}));
  EXPECT_EQ((TPoint{s.X2(), s.Y2()}), (TPoint{30, 30}));
  s.RemoveLastPolygon();
  // Going from 7 entries to 3 means the break went along with the second triangle's three points.
  EXPECT_EQ(s.Count(), 3);
  EXPECT_EQ(s.CountPolygons(), 1);
}

TEST(VectorizedSelection, RemovingPointsTakesTheBreakThatWouldTrail) {
  // Right after BeginNewPolygon only the break goes.
  TVXVectorizedSelection s = outline(kTriangle);
  s.BeginNewPolygon(0);
  ASSERT_EQ(s.Count(), 4);
  s.RemoveLastPoint();
  EXPECT_EQ(s.Count(), 3);
  // The first point of a second polygon takes the break before it along.
  s.BeginNewPolygon(0);
  s.AddPt(5, 5);
  ASSERT_EQ(s.Count(), 5);
  s.RemoveLastPoint();
  EXPECT_EQ(s.Count(), 3);
  EXPECT_FALSE(s.IsBreak(s.Count() - 1));
}

TEST(VectorizedSelection, ShapeKindIsResetByEveryEdit) {
  TVXVectorizedSelection s = outline(kTriangle);
  // The edits run in turn on the same selection, so their order matters: a point is added and
  // taken off again, then the only polygon goes, and Clear meets an empty selection. The last edit
  // adds a point first so that BeginNewPolygon has a polygon to close.
  for (auto edit : std::vector<void (*)(TVXVectorizedSelection&)>{
           [](TVXVectorizedSelection& v) { v.AddPt(1, 1); }, [](TVXVectorizedSelection& v) { v.RemoveLastPoint(); },
           [](TVXVectorizedSelection& v) { v.RemoveLastPolygon(); }, [](TVXVectorizedSelection& v) { v.Clear(); },
           [](TVXVectorizedSelection& v) {
             v.AddPt(1, 1);
             v.BeginNewPolygon(1);
           }}) {
    s.OutlineKind = 1;
    edit(s);
    EXPECT_EQ(s.OutlineKind, 0);
  }
  s = outline(kTriangle);
  s.OutlineKind = 2;
  // A move changes the position but not the shape, so unlike the edits above it must leave the
  // kind alone.
  s.Move(3, 3, 100, 100, false);
  EXPECT_EQ(s.OutlineKind, 2);
}

TEST(VectorizedSelection, RectangleTest) {
  struct Case {
    const char* name;
    Points points;
    bool rectangle;
  };
  const Case cases[] = {
      {"axis-aligned", {{0, 0}, {10, 0}, {10, 5}, {0, 5}}, true},
      {"started on a vertical edge", {{0, 0}, {0, 5}, {10, 5}, {10, 0}}, true},
      {"five points", {{0, 0}, {10, 0}, {10, 5}, {0, 5}, {0, 0}}, false},
      {"a diagonal edge", {{0, 0}, {10, 0}, {10, 10}, {1, 9}}, false},
      {"a square turned on its corner", {{5, 0}, {10, 5}, {5, 10}, {0, 5}}, false},
      {"a zero-length edge", {{0, 0}, {0, 0}, {10, 5}, {0, 5}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The outline closes itself from the last point to the first, so a rectangle is exactly four
    // points; repeating the start as a fifth makes the answer false.
    EXPECT_EQ(outline(c.points).IsRectangle(), c.rectangle);
  }
}

TEST(VectorizedSelection, MovesStayInsideTheArea) {
  struct Case {
    const char* name;
    int32_t ox, oy;
    bool cut;
    TPoint topLeft, bottomRight;
  };
  const Case cases[] = {
      {"left edge limits the offset", -10, 0, false, {0, 5}, {15, 20}},
      {"right edge limits the offset", 200, 0, false, {85, 5}, {100, 20}},
      {"a plain move", 7, -3, false, {12, 2}, {27, 17}},
      {"cut may hang over an edge", 90, 0, true, {95, 5}, {110, 20}},
      {"cut still comes back when wholly outside", 300, 0, true, {85, 5}, {100, 20}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TVXVectorizedSelection s = outline({{5, 5}, {20, 5}, {20, 20}, {5, 20}});
    // The box starts at 5..20 on both axes. An offset of -10 is cut to -5, giving 0..15, and 200
    // is cut to 80, giving 85..100. With cut, 90 is taken whole and gives 95..110, but 300 would
    // leave nothing inside and ends at 85..100 as well.
    s.Move(c.ox, c.oy, 100, 100, c.cut);
    EXPECT_EQ((TPoint{s.X1(), s.Y1()}), c.topLeft);
    EXPECT_EQ((TPoint{s.X2(), s.Y2()}), c.bottomRight);
    // Points are held to the area even when the box is not: in the overhanging cut case X2 is 110
    // while no point may read above 100. A single polygon has no breaks to skip here.
    for (int32_t i = 0; i < s.Count(); ++i) {
      EXPECT_GE(s.Point(i).X, 0);
      EXPECT_LE(s.Point(i).X, 100);
    }
  }
}

std::string record(const TVXVectorizedSelection& s) {
  TStringStream out;
  s.SavePointsToStream(&out);
  return out.DataString();
}

TEST(VectorizedSelection, OutlineRecordRoundTripsAndOldRecordsGetIntensityOne) {
  TVXVectorizedSelection s = outline(kTriangle, 200, kOther, 0);
  TStringStream in(record(s));
  TVXVectorizedSelection back(nullptr, 0, 0, true, true);
  back.LoadPointsFromStream(&in, kSelectionStreamVersion);
  ASSERT_EQ(back.Count(), s.Count());
  // Break entries are compared too, so the separator has to survive the round trip as well as the
  // corners.
  for (int32_t i = 0; i < s.Count(); ++i) EXPECT_EQ(back.Point(i), s.Point(i));
  EXPECT_EQ(back.Intensities(), s.Intensities());
  // Loading makes room for exactly the points in the record, with no spare capacity.
  EXPECT_EQ(back.Capacity(), s.Count());

  // An old record: the same without the intensity list.
  std::string old = record(s);
  // The list closes the record: a 4-byte count and two 4-byte intensities, 12 bytes in all.
  old.resize(old.size() - 4 * 3);
  TStringStream oldIn(old);
  // Reuses a filled selection, so loading has to replace the earlier intensities rather than
  // append to them. Version 0 must not look for the list, and the position check below shows that
  // the rest was read to its end.
  back.LoadPointsFromStream(&oldIn, 0);
  EXPECT_EQ(back.Intensities(), (std::vector<int32_t>{1, 1}));
  EXPECT_EQ(oldIn.Position(), oldIn.Size());
}

TEST(VectorizedSelection, DamagedOutlineRecordsAreRefused) {
  TVXVectorizedSelection s = outline(kTriangle, 200, kOther, 0);
  const std::string good = record(s);
  // Each case overwrites one 32-bit value at a byte offset: the point count opens the record, and
  // the intensity count lies 12 bytes before its end.
  const testing::Int32Patch cases[] = {
      {"negative point count", 0, -1},
      {"more points than the stream holds", 0, 1 << 28},
      {"more intensities than the stream holds", good.size() - 12, 0x7FFFFFFF},
  };
  for (const testing::Int32Patch& c : cases) {
    SCOPED_TRACE(c.name);
    TStringStream in(testing::patched(good, c));
    TVXVectorizedSelection back(nullptr, 0, 0, true, true);
    // The refusal has to be an EVXException; a failed allocation from a huge count would not pass.
    EXPECT_THROW(back.LoadPointsFromStream(&in, kSelectionStreamVersion), EVXException);
  }
  // A short intensity list is completed so every polygon has its value.
  std::string shortList = good.substr(0, good.size() - 12);
  // A count of 1 followed by the value 7, both little-endian. The length 8 is needed because the
  // literal contains zero bytes and would otherwise end at the first one.
  shortList += std::string("\x01\0\0\0\x07\0\0\0", 8);
  TStringStream in(shortList);
  TVXVectorizedSelection back(nullptr, 0, 0, true, true);
  back.LoadPointsFromStream(&in, kSelectionStreamVersion);
  EXPECT_EQ(back.Intensities(), (std::vector<int32_t>{7, 1}));
}

TEST(VectorizedSelection, StoredBoxesAtTheLimitsMoveWithoutWrapping) {
  // The bounding box is stored beside the points; a damaged one may sit at
  // either end of the 32-bit range and still be moved.
  const std::string good = record(outline(kTriangle, 200, kOther, 0));
  // Counting back from the end keeps the offset independent of how many points come before. The
  // box is four 32-bit values: left, top, right, bottom.
  const size_t box = good.size() - 12 - 16;  // before the intensity count and two intensities
  const testing::Int32Patch cases[] = {
      {"left at the lowest value", box, INT32_MIN},
      {"top at the lowest value", box + 4, INT32_MIN},
      {"right at the highest value", box + 8, INT32_MAX},
      {"bottom at the highest value", box + 12, INT32_MAX},
  };
  for (const testing::Int32Patch& c : cases) {
    for (const bool cut : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (cut ? ", cut" : ""));
      TStringStream in(testing::patched(good, c));
      TVXVectorizedSelection s(nullptr, 0, 0, true, true);
      s.LoadPointsFromStream(&in, kSelectionStreamVersion);
      // Moving both ways pushes every case past its limit once: INT32_MIN - 2 and INT32_MAX + 3 do
      // not fit in 32 bits.
      s.Move(-2, -2, 100, 100, cut);
      s.Move(3, 3, 100, 100, cut);
      for (int32_t i = 0; i < s.Count(); ++i) {
        // A break is a marker kept among the points, so its coordinates are no position and need
        // not lie in the area.
        if (s.IsBreak(i)) continue;
        EXPECT_GE(s.Point(i).X, 0);
        EXPECT_LE(s.Point(i).X, 100);
        EXPECT_GE(s.Point(i).Y, 0);
        EXPECT_LE(s.Point(i).Y, 100);
      }
    }
  }
}

TEST(VectorizedSelection, RasterizeWritesEachPolygonWithItsIntensity) {
  TVXMask mask;
  mask.AllocateBits(40, 40, 8);
  // Polygons are written in order, so the inner square's 0 replaces the 200 already there; the
  // other way round the hole would be filled.
  TVXVectorizedSelection s = outline({{0, 0}, {30, 0}, {30, 30}, {0, 30}}, 200, {{10, 10}, {20, 10}, {20, 20}, {10, 20}}, 0);
  s.Rasterize(&mask);
  EXPECT_EQ(mask.GetPixel(5, 5), 200);
  EXPECT_EQ(mask.GetPixel(15, 15), 0);  // the subtracted hole
  EXPECT_EQ(mask.GetPixel(29, 29), 200);
  EXPECT_EQ(mask.GetPixel(30, 30), 0);  // right and bottom edges are not filled
}

}  // namespace
}  // namespace varnexa
