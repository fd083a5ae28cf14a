// The 3 x 3 filter worked out by hand on small grey pictures and held to
// the rule computed in the test on colour ones, the filter presets, and the
// filter files.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/rtl_math.h"
#include "processing/filter_3x3.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/files.h"

namespace varnexa::testing {
namespace {

// Holds a 3 x 3 convolution to known answers on grey and 24-bit colour pictures, and checks the
// preset list, the binary filter files and the text form. The filters work in place, so a test
// builds a fresh picture, runs the filter over a rectangle and reads the pixels back. Grey results
// are compared with lists worked out by hand, colour results with a slow recomputation that must
// be made before the filter overwrites its input. The presets live in one list shared by the whole
// program, so a fixture creates and frees it around each test that uses it.
std::unique_ptr<TVXBitmap> grey(int32_t Width, int32_t Height, const std::vector<uint8_t>& Values) {
  auto b = std::make_unique<TVXBitmap>();
  EXPECT_TRUE(b->Allocate(Width, Height, vx8g));
  // Values is read row by row without a bounds check, so it must hold at least Width x Height
  // entries.
  for (int32_t y = 0; y < Height; ++y)
    for (int32_t x = 0; x < Width; ++x) b->SetPixels_vx8(x, y, Values[size_t(y * Width + x)]);
  return b;
}

// Reads the pixels in the order grey() takes them, so a result compares directly with a list
// written out as rows.
std::vector<uint8_t> values(TVXBitmap& B) {
  std::vector<uint8_t> v;
  for (int32_t y = 0; y < B.Height(); ++y)
    for (int32_t x = 0; x < B.Width(); ++x) v.push_back(B.GetPixels_vx8(x, y));
  return v;
}

// Weights are given as [row][column], row 0 lying above the pixel and column 0 to its left. The
// divisor is stored unchanged, so a test can pass 0 or a negative one.
TGraphFilter filter(std::array<std::array<int32_t, 3>, 3> Values, int32_t Divisor) {
  TGraphFilter f;
  f.Values = Values;
  f.Divisor = Divisor;
  return f;
}

// Four wide and three high: a step right adds 10 and a step down adds 40, which keeps the sums
// easy to work out by hand.
const std::vector<uint8_t> kPicture{10, 20, 30, 40,  //
                                    50, 60, 70, 80,  //
                                    90, 100, 110, 120};

TEST(Filter3x3Gray, ResultsWorkedOutByHand) {
  struct Case {
    const char* name;
    TGraphFilter f;
    std::vector<uint8_t> expected;
  };
  // In the "vertical" case the top row has no row above it and repeats itself: (50 - 10) / 2 = 20.
  // The middle row gives (90 - 10) / 2 = 40. In "bright" even the smallest sum, at the top-left
  // corner, is 10 x 240 = 2400, so the whole picture reaches 255.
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
    // A new picture for each case, because the filter overwrites the one it is given.
    auto b = grey(4, 3, kPicture);
    VXApplyFilter3x3Gray(b.get(), c.f, 0, 0, 4, 3);
    EXPECT_EQ(values(*b), c.expected);
  }
  // Blur at the top-left corner: 10,10,20 / 10,10,20 / 50,50,60 -> 240 / 9.
  auto b = grey(4, 3, kPicture);
  // The rectangle 0, 0, 1, 1 covers a single pixel since the ends are exclusive. 240 / 9 = 26.67
  // is cut to 26, and the neighbour at column 1 must keep its 20.
  VXApplyFilter3x3Gray(b.get(), filter({{{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}}, 9), 0, 0, 1, 1);
  EXPECT_EQ(b->GetPixels_vx8(0, 0), 26);
  EXPECT_EQ(b->GetPixels_vx8(1, 0), 20);
}

TEST(Filter3x3Gray, EdgesGiveTheMagnitudeOfAStep) {
  // Flat left half 0, right half 100: -8 x centre + neighbours.
  auto b = grey(4, 3, {0, 0, 100, 100, 0, 0, 100, 100, 0, 0, 100, 100});
  // Column 1 sums to 3 x 100 = 300 and column 2 to 500 - 800 = -300. Both become 255, the second
  // only because the magnitude is taken before clamping. In columns 0 and 3 all nine inputs are
  // equal and cancel to 0.
  VXApplyFilter3x3Gray(b.get(), filter({{{1, 1, 1}, {1, -8, 1}, {1, 1, 1}}}, 1), 0, 0, 4, 3);
  EXPECT_EQ(values(*b), std::vector<uint8_t>({0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0}));
}

TEST(Filter3x3Gray, KeepsToTheRectangleAndTheFormat) {
  auto b = grey(4, 3, kPicture);
  // Only column 1..2 of row 1; the rest stays. Ends past the image are cut.
  VXApplyFilter3x3Gray(b.get(), filter({{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}}, 1), 1, 1, 3, 2);
  std::vector<uint8_t> expected = kPicture;
  // Row 1 starts at index 4, so its columns 1 and 2 are entries 5 and 6.
  expected[5] = expected[6] = 0;
  EXPECT_EQ(values(*b), expected);
  // A start before the image is cut as well, so this rectangle covers exactly the twelve pixels.
  VXApplyFilter3x3Gray(b.get(), filter({{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}}, 1), -5, -5, 100, 100);
  EXPECT_EQ(values(*b), std::vector<uint8_t>(12, 0));
  TVXBitmap colour;
  ASSERT_TRUE(colour.Allocate(3, 3, vx24RGB));
  colour.Fill(double(0x102030));
  // All-zero weights would blacken any pixel the filter touched, so the surviving red value shows
  // that the grey filter passes over a 24-bit picture. Red is the low byte of the fill value,
  // hence 0x30.
  VXApplyFilter3x3Gray(&colour, filter({{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}}, 1), 0, 0, 3, 3);
  EXPECT_EQ(colour.GetPixels_vx24RGB(1, 1).r, 0x30);
}

// Starts each test from a newly created list and frees it afterwards, so presets added by one test
// cannot change the counts or indices seen by the next.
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
  // The order matters as much as the values: presets are addressed by index, and other tests here
  // rely on 0 being "None", 1 "Blur" and 2 "Edges".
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
    // Starts as "x" so that a call which left the string untouched would be noticed.
    std::string name = "x";
    VXFilterPresetDefaultName(i, name);
    EXPECT_EQ(name, table[i].name);
  }
  // Unlike the lookups by index, which throw, asking for a default name out of range empties the
  // string.
  for (int32_t i : {-1, 9, 1000}) {
    std::string name = "x";
    VXFilterPresetDefaultName(i, name);
    EXPECT_EQ(name, "");
  }
}

TEST_F(FilterPresets, AddGetCountAndIndexErrors) {
  const TGraphFilter mine = filter({{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}}, 45);
  // Taken before the two additions, so the comparison below covers a list that has grown in the
  // meantime.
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
  // With two presets added the valid indices are 0 to 10, so 11 is the first one past the end.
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

// ---- 24-bit colour ------------------------------------------------------------------

std::unique_ptr<TVXBitmap> filter3x3Colour(int32_t Width, int32_t Height, uint32_t Seed) {
  auto b = std::make_unique<TVXBitmap>();
  EXPECT_TRUE(b->Allocate(Width, Height, vx24RGB));
  // The sequence of this generator is fixed by the standard, so a seed gives the same picture on
  // every run and a failure can be repeated.
  std::mt19937 random(Seed);
  for (int32_t y = 0; y < Height; ++y) {
    auto* row = static_cast<uint8_t*>(b->ScanLine(y));
    // Each draw is cut to its low 8 bits. Stopping at Width x 3 leaves any padding at the end of
    // the row alone.
    for (int32_t i = 0; i < Width * 3; ++i) row[i] = static_cast<uint8_t>(random());
  }
  return b;
}

// Packs the rows without padding, so channel byte c of pixel (x, y) lies at (y x width + x) x 3 +
// c. The expected-value function below indexes by this layout.
std::vector<uint8_t> filter3x3Bytes(TVXBitmap& B) {
  std::vector<uint8_t> bytes;
  for (int32_t y = 0; y < B.Height(); ++y) {
    const auto* row = static_cast<const uint8_t*>(B.ScanLine(y));
    bytes.insert(bytes.end(), row, row + int64_t{B.Width()} * 3);
  }
  return bytes;
}

// The rule pixel by pixel from the original bytes: neighbours clamped into
// the image, |sum| div divisor (0 taken as 1), clamped; x2 and y2 exclusive.
std::vector<uint8_t> filter3x3Expected(TVXBitmap& Source, const TGraphFilter& F, int32_t x1, int32_t y1, int32_t x2,
                                       int32_t y2) {
  const std::vector<uint8_t> original = filter3x3Bytes(Source);
  // Starting from a copy keeps the bytes outside the rectangle. The sums read the untouched
  // original, so a pixel already filtered never feeds its neighbour.
  std::vector<uint8_t> result = original;
  const int32_t w = Source.Width(), h = Source.Height();
  const int64_t divisor = F.Divisor == 0 ? 1 : F.Divisor;
  for (int32_t y = std::max(y1, 0); y < std::min(y2, h); ++y)
    for (int32_t x = std::max(x1, 0); x < std::min(x2, w); ++x)
      for (int32_t c = 0; c < 3; ++c) {
        int64_t sum = 0;
        for (int32_t r = 0; r < 3; ++r)
          for (int32_t k = 0; k < 3; ++k) {
            // At x = 0 the left neighbour would be -1 and is clamped to 0, which repeats the edge
            // pixel. The same holds at the other three sides.
            const int32_t sx = std::clamp(x - 1 + k, 0, w - 1), sy = std::clamp(y - 1 + r, 0, h - 1);
            // Widened before multiplying: a weight of 1 << 30 times a byte as small as 2 already
            // passes the 32-bit range.
            sum += int64_t{F.Values[size_t(r)][size_t(k)]} * original[(size_t(sy) * w + sx) * 3 + c];
          }
        // The sign is removed from the sum but not from the divisor, so a negative divisor gives a
        // quotient of at most 0, which clamps to 0.
        result[(size_t(y) * w + x) * 3 + c] = uint8_t(std::clamp<int64_t>((sum < 0 ? -sum : sum) / divisor, 0, 255));
      }
  return result;
}

TEST_F(FilterPresets, ColourResultsFollowTheRule) {
  std::vector<std::pair<std::string, TGraphFilter>> filters;
  for (int32_t i = 0; i < VXGetFilterPresetCount(); ++i) filters.emplace_back(VXGetFilterPresetName(i), *VXGetFilterPreset(i));
  filters.emplace_back("negative divisor", filter({{{1, 2, 1}, {2, 4, 2}, {1, 2, 1}}}, -16));
  // Equals twice the difference between the centre and its lower-right neighbour: 100 and 60 give
  // 40 x 2^30 / 2^29 = 80. Sums kept in 32 bits would go wrong here.
  filters.emplace_back("weights whose products pass 32 bits", filter({{{0, 0, 0}, {0, 1 << 30, 0}, {0, 0, -(1 << 30)}}}, 1 << 29));
  // INT_MIN has no positive counterpart in 32 bits, so the divisor cannot simply be negated in
  // that type. The expected result is black inside the rectangle.
  filters.emplace_back("smallest divisor", filter({{{INT_MAX, 0, 0}, {0, 0, 0}, {0, 0, INT_MAX}}}, INT_MIN));
  struct Area {
    int32_t x1, y1, x2, y2;
  };
  // The whole picture, an inner part, a rectangle reaching past the left, right and bottom sides,
  // and the single pixel in the top-right corner.
  for (const Area& a : {Area{0, 0, 23, 17}, Area{5, 3, 11, 16}, Area{-4, 15, 90, 90}, Area{22, 0, 23, 1}}) {
    for (const auto& [name, f] : filters) {
      SCOPED_TRACE(::testing::Message() << name << " over " << a.x1 << "," << a.y1 << "-" << a.x2 << "," << a.y2);
      auto image = filter3x3Colour(23, 17, 4);
      // Must be computed before the call below, which overwrites the image it reads.
      const auto expected = filter3x3Expected(*image, f, a.x1, a.y1, a.x2, a.y2);
      TProgressRec progress;
      VXApplyFilter3x3(image.get(), f, a.x1, a.y1, a.x2, a.y2, progress);
      EXPECT_EQ(filter3x3Bytes(*image), expected);
    }
  }
  // "None" changes nothing; "Edges" turns a flat picture black; a negative
  // divisor turns everything black.
  auto picture = filter3x3Colour(9, 7, 8);
  const auto before = filter3x3Bytes(*picture);
  TProgressRec progress;
  VXApplyFilter3x3(picture.get(), *VXGetFilterPreset(0), 0, 0, 9, 7, progress);
  EXPECT_EQ(filter3x3Bytes(*picture), before);
  VXApplyFilter3x3(picture.get(), filter({{{0, 0, 0}, {0, 1, 0}, {0, 0, 0}}}, -1), 0, 0, 9, 7, progress);
  EXPECT_EQ(filter3x3Bytes(*picture), std::vector<uint8_t>(before.size(), 0));
  TVXBitmap flat;
  ASSERT_TRUE(flat.Allocate(6, 5, vx24RGB));
  flat.Fill(double(0x5080C0));
  // With equal neighbours each channel gives 8c - 8c = 0, at the borders too because the edge
  // pixels repeat.
  VXApplyFilter3x3(&flat, *VXGetFilterPreset(2), 0, 0, 6, 5, progress);
  EXPECT_EQ(filter3x3Bytes(flat), std::vector<uint8_t>(6 * 5 * 3, 0));
}

TEST(Filter3x3Colour, OtherFormatsAreLeftAlone) {
  auto b = grey(4, 3, kPicture);
  TProgressRec progress;
  VXApplyFilter3x3(b.get(), filter({{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}}, 1), 0, 0, 4, 3, progress);
  EXPECT_EQ(values(*b), kPicture);
  TVXBitmap empty;
  // For an empty bitmap and for a null pointer the only requirement is that the call returns.
  VXApplyFilter3x3(&empty, filter({{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}}, 1), 0, 0, 4, 3, progress);
  VXApplyFilter3x3(nullptr, filter({{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}}, 1), 0, 0, 4, 3, progress);
}

// Trunc((y - y1 + 1) x 100 / (rows - 1 + 0.5)), each value once: ten rows
// end at 105, one row at 200.
TEST(Filter3x3Colour, ProgressByTheRecord) {
  struct Case {
    int32_t y1, y2;
    std::vector<int32_t> expected;
  };
  // Ten rows advance by 100 / 9.5 = 10.53 each, giving 10, 21 and so on up to 105. A single row
  // advances by 100 / 0.5 = 200. A handler must therefore accept values above 100.
  const Case cases[] = {{3, 13, {10, 21, 31, 42, 52, 63, 73, 84, 94, 105}}, {5, 6, {200}}};
  for (const Case& c : cases) {
    auto image = filter3x3Colour(8, 20, 1);
    TObject sender;
    std::vector<int32_t> reports;
    TProgressRec progress;
    progress.Sender = &sender;
    progress.fOnProgress = [&](TObject* Sender, int32_t per) {
      EXPECT_EQ(Sender, &sender);
      reports.push_back(per);
    };
    VXApplyFilter3x3(image.get(), filter({{{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}}, 9), 0, c.y1, 8, c.y2, progress);
    EXPECT_EQ(reports, c.expected);
    // The step per row stays in the caller's record after the run.
    EXPECT_DOUBLE_EQ(progress.per1, 100.0 / ((c.y2 - 1 - c.y1) + 0.5));
  }
}

// ---- filter files and text -----------------------------------------------------------

TEST(FilterFiles, RoundTripInTheFortyThreeByteLayout) {
  TempFolder folder("vxfilterfile");
  const std::string file = folder.path("my.flt");
  // 70000 needs more than two bytes and the negative numbers need their sign, so a field stored
  // too narrow would not survive the round trip.
  const TGraphFilter saved = filter({{{-1, 2, -3}, {4, 70000, -6}, {7, -8, 9}}}, -300);
  VXSaveFilterToFile(file, saved);
  const Bytes bytes = readFile(file);
  // Three header bytes, nine weights of four bytes and a four-byte divisor: 3 + 36 + 4 = 43.
  ASSERT_EQ(bytes.size(), 43u);
  EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 7), (Bytes{1, 3, 3, 0xFF, 0xFF, 0xFF, 0xFF}));
  // 70000 = 0x11170 and -300 = 0xFFFFFED4, low byte first.
  EXPECT_EQ(Bytes(bytes.begin() + 19, bytes.begin() + 23), (Bytes{0x70, 0x11, 0x01, 0x00}));
  EXPECT_EQ(Bytes(bytes.begin() + 39, bytes.end()), (Bytes{0xD4, 0xFE, 0xFF, 0xFF}));
  TGraphFilter loaded;
  EXPECT_TRUE(VXLoadFilterFromFile(file, loaded));
  EXPECT_EQ(loaded.Values, saved.Values);
  EXPECT_EQ(loaded.Divisor, saved.Divisor);
  EXPECT_EQ(folderEntries(folder.path()), std::set<std::string>{"my.flt"});
}

TEST(FilterFiles, DamagedFilesChangeNothing) {
  TempFolder folder("vxfilterbad");
  Bytes good{1, 3, 3};
  // Bytes 1 to 40 follow the header, so each field reads as a different number: the first weight
  // is 0x04030201 and the divisor, made of bytes 37 to 40, is 0x28272625.
  for (int32_t i = 0; i < 40; ++i) good.push_back(uint8_t(i + 1));
  struct Case {
    const char* name;
    Bytes content;
  };
  // "record cut" keeps the header and five whole weights, and "divisor cut" lacks only the last
  // byte. Both would expose a loader that fills the caller's filter before the whole record has
  // been read.
  const Case cases[] = {
      {"empty", {}},
      {"header cut", {1, 3}},
      {"other version", [&] { Bytes b = good; b[0] = 2; return b; }()},
      {"5 x 5", [&] { Bytes b = good; b[1] = b[2] = 5; return b; }()},
      {"record cut", Bytes(good.begin(), good.begin() + 23)},
      {"divisor cut", Bytes(good.begin(), good.end() - 1)},
  };
  const TGraphFilter mine = filter({{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}}, 45);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TGraphFilter f = mine;
    EXPECT_FALSE(VXLoadFilterFromFile(folder.write("bad.flt", c.content), f));
    EXPECT_EQ(f.Values, mine.Values);
    EXPECT_EQ(f.Divisor, mine.Divisor);
  }
  // Bytes after the record are not read.
  Bytes longer = good;
  longer.push_back(0xEE);
  TGraphFilter f = mine;
  EXPECT_TRUE(VXLoadFilterFromFile(folder.write("long.flt", longer), f));
  EXPECT_EQ(f.Values[0][0], 0x04030201);
  EXPECT_EQ(f.Divisor, 0x28272625);
}

TEST(FilterFiles, MissingFileRaisesTheOpenError) {
  TempFolder folder("vxfiltermissing");
  TGraphFilter f = filter({{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}}, 45);
  // A file that cannot be opened throws, whereas one with damaged content returns false. Callers
  // have to handle both, and the filter keeps its values either way.
  EXPECT_THROW((void)VXLoadFilterFromFile(folder.path("none.flt"), f), EFOpenError);
  EXPECT_THROW((void)VXLoadFilterFromFile(folder.path(), f), EFOpenError);
  EXPECT_EQ(f.Divisor, 45);
}

TEST(FilterFiles, FailedSaveLeavesTheOldFile) {
  TempFolder folder("vxfiltersafe");
  const std::string file = folder.path("keep.flt");
  VXSaveFilterToFile(file, filter({{{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}}, 9));
  const Bytes original = readFile(file);
  // The limit of 20 bytes is below the 43 a filter needs, so the save cannot complete. The old
  // file must stay byte for byte, with no partial file left beside it.
  const int status = saveUnderFileSizeLimit(
      20, [&] { VXSaveFilterToFile(file, filter({{{5, 5, 5}, {5, 5, 5}, {5, 5, 5}}}, 1)); });
  EXPECT_EQ(status, 0) << "1: the save reported success, 255: no limit";
  EXPECT_EQ(readFile(file), original);
  EXPECT_EQ(folderEntries(folder.path()), std::set<std::string>{"keep.flt"});
  // A folder in the way is refused the same way.
  EXPECT_THROW(VXSaveFilterToFile(folder.path(), filter({{{0, 0, 0}, {0, 1, 0}, {0, 0, 0}}}, 0)), EFCreateError);
}

TEST(FilterFiles, TextForm) {
  struct Case {
    TGraphFilter f;
    const char* text;
  };
  // Each weight is written as weight/divisor, row by row, with nothing between the entries: 1/9
  // followed by 1/9 reads "1/91/9". A divisor of 0 appears as 0, although filtering takes it as 1.
  const Case cases[] = {
      {filter({{{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}}, 9), "1/91/91/91/91/91/91/91/91/9"},
      {filter({{{-1, 0, 1}, {-1, 1, 1}, {-1, 0, 1}}}, 1), "-1/10/11/1-1/11/11/1-1/10/11/1"},
      {filter({{{0, 0, 0}, {0, 1, 0}, {0, 0, 0}}}, 0), "0/00/00/00/01/00/00/00/00/0"},
      {filter({{{12, 0, 0}, {0, 0, 0}, {0, 0, -3}}}, -16), "12/-160/-160/-160/-160/-160/-160/-160/-16-3/-16"},
  };
  for (const Case& c : cases) {
    // Old content shows that the text is replaced, not appended to.
    std::string text = "old";
    VXFilterToText(c.f, text);
    EXPECT_EQ(text, c.text);
  }
}

}  // namespace
}  // namespace varnexa::testing
