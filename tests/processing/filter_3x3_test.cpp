// The 3 x 3 grey filter worked out by hand on small pictures, and the
// filter presets.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "platform/rtl/exceptions.h"
#include "processing/filter_3x3.h"

namespace varnexa::testing {
namespace {

std::unique_ptr<TVXBitmap> grey(int32_t Width, int32_t Height, const std::vector<uint8_t>& Values) {
  auto b = std::make_unique<TVXBitmap>();
  EXPECT_TRUE(b->Allocate(Width, Height, vx8g));
  for (int32_t y = 0; y < Height; ++y)
    for (int32_t x = 0; x < Width; ++x) b->SetPixels_vx8(x, y, Values[size_t(y * Width + x)]);
  return b;
}

std::vector<uint8_t> values(TVXBitmap& B) {
  std::vector<uint8_t> v;
  for (int32_t y = 0; y < B.Height(); ++y)
    for (int32_t x = 0; x < B.Width(); ++x) v.push_back(B.GetPixels_vx8(x, y));
  return v;
}

TGraphFilter filter(std::array<std::array<int32_t, 3>, 3> Values, int32_t Divisor) {
  TGraphFilter f;
  f.Values = Values;
  f.Divisor = Divisor;
  return f;
}

const std::vector<uint8_t> kPicture{10, 20, 30, 40,  //
                                    50, 60, 70, 80,  //
                                    90, 100, 110, 120};

TEST(Filter3x3Gray, ResultsWorkedOutByHand) {
  struct Case {
    const char* name;
    TGraphFilter f;
    std::vector<uint8_t> expected;
  };
  const Case cases[] = {
      // Centre weight 1, divisor 0 taken as 1.
      {"identity", filter({{{0, 0, 0}, {0, 1, 0}, {0, 0, 0}}}, 0), kPicture},
      // The pixel to the left (edges repeat): column 0 keeps its own value.
      {"left", filter({{{0, 0, 0}, {1, 0, 0}, {0, 0, 0}}}, 1), {10, 10, 20, 30, 50, 50, 60, 70, 90, 90, 100, 110}},
      // The row below minus the row above, magnitude, halved (truncated).
      {"vertical", filter({{{0, -1, 0}, {0, 0, 0}, {0, 1, 0}}}, 2), {20, 20, 20, 20, 40, 40, 40, 40, 20, 20, 20, 20}},
      // Sums above 255 are clamped.
      {"bright", filter({{{10, 10, 10}, {10, 10, 10}, {10, 10, 10}}}, 1), std::vector<uint8_t>(12, 255)},
      // A negative divisor never gives a positive result.
      {"negative divisor", filter({{{0, 0, 0}, {0, 1, 0}, {0, 0, 0}}}, -1), std::vector<uint8_t>(12, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto b = grey(4, 3, kPicture);
    VXApplyFilter3x3Gray(b.get(), c.f, 0, 0, 4, 3);
    EXPECT_EQ(values(*b), c.expected);
  }
  // Blur at the top-left corner: 10,10,20 / 10,10,20 / 50,50,60 -> 240 / 9.
  auto b = grey(4, 3, kPicture);
  VXApplyFilter3x3Gray(b.get(), filter({{{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}}, 9), 0, 0, 1, 1);
  EXPECT_EQ(b->GetPixels_vx8(0, 0), 26);
  EXPECT_EQ(b->GetPixels_vx8(1, 0), 20);
}

TEST(Filter3x3Gray, EdgesGiveTheMagnitudeOfAStep) {
  // Flat left half 0, right half 100: -8 x centre + neighbours.
  auto b = grey(4, 3, {0, 0, 100, 100, 0, 0, 100, 100, 0, 0, 100, 100});
  VXApplyFilter3x3Gray(b.get(), filter({{{1, 1, 1}, {1, -8, 1}, {1, 1, 1}}}, 1), 0, 0, 4, 3);
  EXPECT_EQ(values(*b), std::vector<uint8_t>({0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0}));
}

TEST(Filter3x3Gray, KeepsToTheRectangleAndTheFormat) {
  auto b = grey(4, 3, kPicture);
  // Only column 1..2 of row 1; the rest stays. Ends past the image are cut.
  VXApplyFilter3x3Gray(b.get(), filter({{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}}, 1), 1, 1, 3, 2);
  std::vector<uint8_t> expected = kPicture;
  expected[5] = expected[6] = 0;
  EXPECT_EQ(values(*b), expected);
  VXApplyFilter3x3Gray(b.get(), filter({{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}}, 1), -5, -5, 100, 100);
  EXPECT_EQ(values(*b), std::vector<uint8_t>(12, 0));
  TVXBitmap colour;
  ASSERT_TRUE(colour.Allocate(3, 3, vx24RGB));
  colour.Fill(double(0x102030));
  VXApplyFilter3x3Gray(&colour, filter({{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}}, 1), 0, 0, 3, 3);
  EXPECT_EQ(colour.GetPixels_vx24RGB(1, 1).r, 0x30);
}

class FilterPresets : public ::testing::Test {
protected:
  void SetUp() override { VXCreateFilterPresets(); }
  void TearDown() override { VXFreeFilterPresets(); }
};

TEST_F(FilterPresets, TheNineBuiltInPresets) {
  struct Preset {
    const char* name;
    std::array<std::array<int32_t, 3>, 3> values;
    int32_t divisor;
  };
  const Preset table[] = {
      {"None", {{{0, 0, 0}, {0, 1, 0}, {0, 0, 0}}}, 0},
      {"Blur", {{{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}}, 9},
      {"Edges", {{{1, 1, 1}, {1, -8, 1}, {1, 1, 1}}}, 1},
      {"Emboss", {{{-1, 0, 1}, {-1, 1, 1}, {-1, 0, 1}}}, 1},
      {"High Pass 1", {{{0, -1, 0}, {-1, 5, -1}, {0, -1, 0}}}, 1},
      {"High Pass 2", {{{-1, -1, -1}, {-1, 9, -1}, {-1, -1, -1}}}, 1},
      {"High Pass 3", {{{1, -2, 1}, {-2, 5, -2}, {1, -2, 1}}}, 1},
      {"Low Pass 1", {{{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}}, 10},
      {"Low Pass 2", {{{1, 2, 1}, {2, 4, 2}, {1, 2, 1}}}, 16},
  };
  ASSERT_EQ(VXGetFilterPresetCount(), 9);
  for (int32_t i = 0; i < 9; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(VXGetFilterPresetName(i), table[i].name);
    EXPECT_EQ(VXGetFilterPreset(i)->Values, table[i].values);
    EXPECT_EQ(VXGetFilterPreset(i)->Divisor, table[i].divisor);
    std::string name = "x";
    VXFilterPresetDefaultName(i, name);
    EXPECT_EQ(name, table[i].name);
  }
  for (int32_t i : {-1, 9, 1000}) {
    std::string name = "x";
    VXFilterPresetDefaultName(i, name);
    EXPECT_EQ(name, "");
  }
}

TEST_F(FilterPresets, AddGetCountAndIndexErrors) {
  const TGraphFilter mine = filter({{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}}, 45);
  TGraphFilter* blur = VXGetFilterPreset(1);
  EXPECT_EQ(VXAddFilterPreset(mine, "Mine"), 9);
  EXPECT_EQ(VXAddFilterPreset(mine, "Mine again"), 10);
  EXPECT_EQ(VXGetFilterPresetCount(), 11);
  EXPECT_EQ(VXGetFilterPresetName(10), "Mine again");
  EXPECT_EQ(VXGetFilterPreset(9)->Values, mine.Values);
  EXPECT_EQ(VXGetFilterPreset(9)->Divisor, 45);
  // The list holds copies; a preset handed out stays where it was.
  EXPECT_NE(VXGetFilterPreset(9), &mine);
  EXPECT_EQ(VXGetFilterPreset(1), blur);
  // A name beyond the built-in ones has no default.
  std::string name;
  VXFilterPresetDefaultName(9, name);
  EXPECT_EQ(name, "");
  for (int32_t i : {-1, 11}) {
    EXPECT_THROW(VXGetFilterPreset(i), EListError);
    EXPECT_THROW(VXGetFilterPresetName(i), EListError);
  }
  VXFreeFilterPresets();
  EXPECT_EQ(VXGetFilterPresetCount(), 0);
  EXPECT_THROW(VXGetFilterPreset(0), EListError);
  // Creating again starts from the nine.
  VXCreateFilterPresets();
  EXPECT_EQ(VXGetFilterPresetCount(), 9);
}

}  // namespace
}  // namespace varnexa::testing
