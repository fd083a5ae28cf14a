// The channel routines: channel images against ImageMagick's separation and
// combination and by exact round trips, channel shifts and reorders, colour
// range casts, HSV range matches and red-eye removal against values worked
// out by hand.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "processing/channels.h"
#include "tests/support/exceptions.h"
#include "tests/support/files.h"
#include "tests/support/reference_image.h"
#include "tests/support/tools.h"

namespace varnexa::testing {
namespace {

// Leaves the samples for the caller to write; tests that depend on pixel values set or fill them
// first.
std::unique_ptr<TVXBitmap> channelsImage(int32_t Width, int32_t Height, TVXPixelFormat Format = vx24RGB) {
  auto b = std::make_unique<TVXBitmap>();
  (void)b->SetLocation(vxMemory);
  EXPECT_TRUE(b->Allocate(Width, Height, Format));
  return b;
}

// Every pixel distinct in every channel, by position.
std::unique_ptr<TVXBitmap> channelsPattern(int32_t Width, int32_t Height) {
  auto b = channelsImage(Width, Height);
  // TRGB lists blue first, so blue is 7x + 3y, green 250 - 11x + 5y and red 40y + x. The casts
  // wrap modulo 256: green at (0, 2) is 260 and is stored as 4. The values depend on position
  // alone, so a second call with the same size serves as the untouched original.
  for (int32_t y = 0; y < Height; ++y)
    for (int32_t x = 0; x < Width; ++x)
      b->SetPixels_vx24RGB(x, y, TRGB{uint8_t(7 * x + 3 * y), uint8_t(250 - 11 * x + 5 * y), uint8_t(40 * y + x)});
  return b;
}

// The width comes from the first row, so there must be at least one row, and no row may be longer
// than the first.
std::unique_ptr<TVXBitmap> channelsFromRows(const std::vector<std::vector<TRGB>>& Rows) {
  auto b = channelsImage(int32_t(Rows[0].size()), int32_t(Rows.size()));
  for (size_t y = 0; y < Rows.size(); ++y)
    for (size_t x = 0; x < Rows[y].size(); ++x) b->SetPixels_vx24RGB(int32_t(x), int32_t(y), Rows[y][x]);
  return b;
}

// TRGB's fields stand in the order blue, green, red. This takes the colour in the usual order, so
// the tables below can be read as red, green, blue.
TRGB channelsRGB(uint8_t r, uint8_t g, uint8_t b) { return TRGB{b, g, r}; }

::testing::AssertionResult channelsSameRGB(TVXBitmap& Actual, TVXBitmap& Expected) {
  // Size and format are settled before a pixel is read, as the loops use Actual's size for both
  // images. Only Actual's format is checked, so Expected must be vx24RGB already.
  if (Actual.PixelFormat() != vx24RGB || Actual.Width() != Expected.Width() || Actual.Height() != Expected.Height())
    return ::testing::AssertionFailure() << "format or size differs";
  for (int32_t y = 0; y < Actual.Height(); ++y)
    for (int32_t x = 0; x < Actual.Width(); ++x) {
      const TRGB a = Actual.GetPixels_vx24RGB(x, y), e = Expected.GetPixels_vx24RGB(x, y);
      if (a.r != e.r || a.g != e.g || a.b != e.b)
        return ::testing::AssertionFailure()
               << "pixel (" << x << ", " << y << ") is " << int(a.r) << "," << int(a.g) << "," << int(a.b)
               << ", expected " << int(e.r) << "," << int(e.g) << "," << int(e.b);
    }
  return ::testing::AssertionSuccess();
}

// The gray level of a channel image, failing when its samples differ.
int32_t channelsGray(TVXBitmap& Image, int32_t x, int32_t y) {
  // A mismatch is recorded without ending the test, and the red sample is returned even then.
  const TRGB p = Image.GetPixels_vx24RGB(x, y);
  EXPECT_TRUE(p.r == p.g && p.g == p.b) << "at (" << x << ", " << y << ")";
  return p.r;
}

std::string channelsWritePpm(const TempFolder& Folder, const std::string& Name, TVXBitmap& Image) {
  // Writes a binary P6 file: a text header with the highest value 255, then the samples as red,
  // green, blue with nothing between the rows.
  std::string bytes = "P6\n" + std::to_string(Image.Width()) + " " + std::to_string(Image.Height()) + "\n255\n";
  for (int32_t y = 0; y < Image.Height(); ++y)
    for (int32_t x = 0; x < Image.Width(); ++x) {
      const TRGB p = Image.GetPixels_vx24RGB(x, y);
      bytes += char(p.r);
      bytes += char(p.g);
      bytes += char(p.b);
    }
  return Folder.write(Name, bytes);
}

TEST(ChannelsTest, ChannelImagesMatchImageMagicksSeparation) {
  TempFolder folder("vxchannels");
  auto image = channelsPattern(13, 7);
  const std::string source = channelsWritePpm(folder, "source.ppm", *image);
  // ImageMagick numbers the separated images 0 for red, 1 for green and 2 for blue and puts that
  // number in place of %d. This is the reverse of the memory positions that VXGetRGBChannel takes.
  ASSERT_TRUE(runImageMagick({source, "-separate", "PGM:" + folder.path("channel-%d.pgm")}));

  TVXBitmap r, g, b;
  VXGetRGBChannelAll(image.get(), &r, &g, &b, nullptr, {});
  const std::vector<TVXBitmap*> all{&r, &g, &b};
  for (int32_t channel = 0; channel < 3; ++channel) {
    SCOPED_TRACE("channel " + std::to_string(channel));
    const ReferenceImage reference =
        readPnm(readFile(folder.path("channel-" + std::to_string(channel) + ".pgm")));
    ASSERT_EQ(reference.Width, 13);
    // The single-channel routine takes memory positions: red is 2.
    auto single = VXGetRGBChannel(image.get(), 2 - channel, nullptr, {});
    ASSERT_NE(single, nullptr);
    for (int32_t y = 0; y < 7; ++y)
      for (int32_t x = 0; x < 13; ++x) {
        // Both ways of extracting are held to the same reference, so a mix-up of positions in just
        // one of them is seen.
        ASSERT_EQ(channelsGray(*all[size_t(channel)], x, y), reference.at(x, y)[0]) << x << "," << y;
        ASSERT_EQ(channelsGray(*single, x, y), reference.at(x, y)[0]) << x << "," << y;
      }
  }
}

TEST(ChannelsTest, RecombinationMatchesImageMagicksCombinationAndRoundTrips) {
  TempFolder folder("vxchannels");
  auto image = channelsPattern(11, 6);
  // Channel images with unequal samples: each becomes its samples' average.
  auto r = channelsPattern(11, 6), g = channelsImage(11, 6), b = channelsImage(11, 6);
  for (int32_t y = 0; y < 6; ++y)
    for (int32_t x = 0; x < 11; ++x) {
      // Green varies only across and blue only down, each with three equal samples. Averaging
      // leaves them as they are, so their files can go to ImageMagick directly; only red needs the
      // gray version.
      g->SetPixels_vx24RGB(x, y, channelsRGB(uint8_t(20 * x), uint8_t(20 * x), uint8_t(20 * x)));
      b->SetPixels_vx24RGB(x, y, channelsRGB(uint8_t(255 - 30 * y), uint8_t(255 - 30 * y), uint8_t(255 - 30 * y)));
    }
  const std::string files[3] = {channelsWritePpm(folder, "r.ppm", *r), channelsWritePpm(folder, "g.ppm", *g),
                                channelsWritePpm(folder, "b.ppm", *b)};
  // ImageMagick combines gray images, so it is given the red source made
  // gray by the rule (r + g + b) div 3.
  auto redGray = channelsImage(11, 6);
  for (int32_t y = 0; y < 6; ++y)
    for (int32_t x = 0; x < 11; ++x) {
      const TRGB p = r->GetPixels_vx24RGB(x, y);
      // Integer division cuts the fraction: the pattern's first pixel, red 0, green 250, blue 0,
      // gives 250 / 3 = 83.
      const auto v = uint8_t((p.r + p.g + p.b) / 3);
      redGray->SetPixels_vx24RGB(x, y, channelsRGB(v, v, v));
    }
  const std::string redFile = channelsWritePpm(folder, "rgray.ppm", *redGray);
  // The depth of 8 keeps the output at one byte per sample, so that it compares directly with the
  // bitmap's bytes.
  ASSERT_TRUE(runImageMagick({redFile, files[1], files[2], "-combine", "-depth", "8",
                              "PPM:" + folder.path("combined.ppm")}));
  const ReferenceImage combined = readPnm(readFile(folder.path("combined.ppm")));

  VXSetFromRGBChannels(image.get(), r.get(), g.get(), b.get(), nullptr, {});
  ASSERT_EQ(combined.Width, 11);
  for (int32_t y = 0; y < 6; ++y)
    for (int32_t x = 0; x < 11; ++x) {
      const TRGB p = image->GetPixels_vx24RGB(x, y);
      ASSERT_EQ(p.r, combined.at(x, y)[0]);
      ASSERT_EQ(p.g, combined.at(x, y)[1]);
      ASSERT_EQ(p.b, combined.at(x, y)[2]);
    }

  // Taking an image apart and putting it back restores it exactly, also
  // when the image itself is one of the channel images given back.
  auto original = channelsPattern(11, 6);
  auto copy = channelsPattern(11, 6);
  TVXBitmap cr, cg, cb;
  VXGetRGBChannelAll(copy.get(), &cr, &cg, &cb, nullptr, {});
  // The round trip is exact because a channel image holds its value three times, and (v + v + v) /
  // 3 is v again.
  VXSetFromRGBChannels(copy.get(), &cr, &cg, &cb, nullptr, {});
  EXPECT_TRUE(channelsSameRGB(*copy, *original));
  auto red = VXGetRGBChannel(original.get(), 2, nullptr, {});
  // The red channel image is both source and target here. Its samples for a pixel have to be
  // averaged before that pixel is overwritten, or the red would be lost.
  VXSetFromRGBChannels(red.get(), red.get(), &cg, &cb, nullptr, {});
  EXPECT_TRUE(channelsSameRGB(*red, *original));
}

TEST(ChannelsTest, RecombinationRefusesOddChannelImagesBeforeChangingAnything) {
  auto image = channelsPattern(4, 3);
  auto original = channelsPattern(4, 3);
  auto ok = channelsImage(4, 3), gray = channelsImage(4, 3, vx8g), taller = channelsImage(4, 5);
  // Each call has just one bad argument, in turn an 8-bit image, a null pointer, which counts as
  // not being 24-bit, and an image of another height. A single comparison at the end shows that
  // none of the refusals came after a partial write.
  EXPECT_TRUE(raises<EVXException>([&] { VXSetFromRGBChannels(image.get(), ok.get(), gray.get(), ok.get(), nullptr, {}); },
                                   "Bitmaps are not 24bit"));
  EXPECT_TRUE(raises<EVXException>([&] { VXSetFromRGBChannels(image.get(), ok.get(), nullptr, ok.get(), nullptr, {}); },
                                   "Bitmaps are not 24bit"));
  EXPECT_TRUE(raises<EVXException>([&] { VXSetFromRGBChannels(image.get(), ok.get(), ok.get(), taller.get(), nullptr, {}); },
                                   "Bitmaps are not same size"));
  EXPECT_TRUE(channelsSameRGB(*image, *original));
}

TEST(ChannelsTest, HSVChannelImagesScaleTheIntegerHSVToBytes) {
  // Hue 0..359, saturation and value 0..99 from the pack's integer HSV,
  // then Trunc(h / 359 x 255), Trunc(s / 99 x 255), Trunc(v / 99 x 255).
  struct Case {
    TRGB colour;
    int32_t h, s, v;
  };
  // Both steps lose precision, so the results aren't the plain HSV bytes. The gray 128 has value
  // 50 on the 0..99 scale, and 50 / 99 x 255 = 128.8 is cut to 128. For the last colour, hue 260
  // gives 260 / 359 x 255 = 184.7, stored as 184.
  const std::vector<Case> cases = {
      {channelsRGB(255, 0, 0), 0, 255, 255},   {channelsRGB(0, 255, 0), 85, 255, 255},
      {channelsRGB(0, 0, 255), 170, 255, 255}, {channelsRGB(128, 128, 128), 0, 0, 128},
      {channelsRGB(255, 128, 0), 21, 255, 255},  // hue 30
      {channelsRGB(100, 50, 200), 184, 190, 200},  // hue 260, saturation 74, value 78
  };
  auto image = channelsImage(int32_t(cases.size()), 1);
  for (size_t i = 0; i < cases.size(); ++i) image->SetPixels_vx24RGB(int32_t(i), 0, cases[i].colour);
  TVXBitmap h, s, v;
  VXGetHSVChannelAll(image.get(), &h, &s, &v, nullptr, {});
  auto single = VXGetHSVChannel(image.get(), 2, nullptr, {});
  // An unknown channel number falls back to hue here, while VXGetRGBChannel holds its number to
  // 0..2, so the two treat a 7 differently.
  auto other = VXGetHSVChannel(image.get(), 7, nullptr, {});  // counts as hue
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    const auto x = int32_t(i);
    EXPECT_EQ(channelsGray(h, x, 0), cases[i].h);
    EXPECT_EQ(channelsGray(s, x, 0), cases[i].s);
    EXPECT_EQ(channelsGray(v, x, 0), cases[i].v);
    EXPECT_EQ(channelsGray(*single, x, 0), cases[i].v);
    EXPECT_EQ(channelsGray(*other, x, 0), cases[i].h);
  }
}

TEST(ChannelsTest, ExtractionLeavesOtherFormatsEmptyImagesAndTheImageItselfAlone) {
  auto gray = channelsImage(3, 3, vx8g);
  TVXBitmap empty;
  EXPECT_EQ(VXGetRGBChannel(gray.get(), 0, nullptr, {}), nullptr);
  EXPECT_EQ(VXGetHSVChannel(&empty, 0, nullptr, {}), nullptr);
  EXPECT_EQ(VXGetRGBChannel(nullptr, 0, nullptr, {}), nullptr);
  auto image = channelsPattern(3, 3);
  auto original = channelsPattern(3, 3);
  TVXBitmap g, b;
  // The source may not be one of its own targets, and no target may be null. In both cases the
  // call must stop before it writes: the source stays whole and g is still empty after the two
  // calls.
  VXGetRGBChannelAll(image.get(), image.get(), &g, &b, nullptr, {});
  VXGetRGBChannelAll(image.get(), nullptr, &g, &b, nullptr, {});
  EXPECT_TRUE(channelsSameRGB(*image, *original));
  EXPECT_TRUE(g.IsEmpty());
  // Out-of-range positions are held to 0..2.
  auto low = VXGetRGBChannel(image.get(), -4, nullptr, {});
  // Position 9 is held to 2 and gives red, just as -4 above is held to 0 and gives blue.
  auto high = VXGetRGBChannel(image.get(), 9, nullptr, {});
  EXPECT_EQ(channelsGray(*low, 1, 1), image->GetPixels_vx24RGB(1, 1).b);
  EXPECT_EQ(channelsGray(*high, 1, 1), image->GetPixels_vx24RGB(1, 1).r);
}

TEST(ChannelsTest, ShiftMovesOneChannelAndFillsOrRepeatsTheUncoveredEdge) {
  struct Case {
    const char* name;
    int32_t dx, dy, position, fill;
  };
  // Position 0 is blue, 1 green and 2 red. A fill of 0 or more is written to uncovered pixels by
  // its low byte, so 0x1FF writes 255; a negative fill repeats the edge instead. The extreme
  // offsets leave no source pixel inside, so the whole red channel becomes 9.
  const std::vector<Case> cases = {
      {"red right, zero fill", 5, 0, 2, 0},       {"red right, edge repeated", 5, 0, 2, -1},
      {"green up-left, fill 77", -2, -3, 1, 77},  {"blue down, fill's low byte", 0, 2, 0, 0x1FF},
      {"far outside", INT32_MIN, INT32_MAX, 2, 9}, {"no move", 0, 0, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto image = channelsPattern(9, 6);
    auto original = channelsPattern(9, 6);
    VXShiftChannel(image.get(), c.dx, c.dy, c.position, c.fill, {}, nullptr);
    for (int32_t y = 0; y < 6; ++y)
      for (int32_t x = 0; x < 9; ++x) {
        // Computed in 64 bits, since x minus INT32_MIN doesn't fit 32. The source is the target
        // less the offset: with dx 5, column 7 reads column 2, and columns 0 to 4 read from
        // outside.
        const int64_t sx = int64_t(x) - c.dx, sy = int64_t(y) - c.dy;
        const bool inside = sx >= 0 && sx < 9 && sy >= 0 && sy < 6;
        const TRGB here = original->GetPixels_vx24RGB(x, y);
        TRGB expected = here;
        uint8_t moved = uint8_t(c.fill & 0xFF);
        if (inside || c.fill < 0) {
          // Clamping gives the nearest edge pixel when the fill is negative; for a source inside
          // the image it changes nothing.
          const TRGB from = original->GetPixels_vx24RGB(int32_t(std::clamp<int64_t>(sx, 0, 8)),
                                                        int32_t(std::clamp<int64_t>(sy, 0, 5)));
          moved = c.position == 0 ? from.b : (c.position == 1 ? from.g : from.r);
        }
        (c.position == 0 ? expected.b : (c.position == 1 ? expected.g : expected.r)) = moved;
        const TRGB got = image->GetPixels_vx24RGB(x, y);
        ASSERT_TRUE(got.r == expected.r && got.g == expected.g && got.b == expected.b) << x << "," << y;
      }
  }
  // The worked example: red five to the right, the first five columns' red
  // 0, or, repeating, the first column's red.
  auto image = channelsPattern(9, 2);
  VXShiftChannel(image.get(), 5, 0, 2, 0, {}, nullptr);
  EXPECT_EQ(image->GetPixels_vx24RGB(4, 1).r, 0);
  // The expected red is 40, from the pattern's pixel (0, 1). It differs from the fill of 0, so
  // moved and filled pixels can't be confused.
  EXPECT_EQ(image->GetPixels_vx24RGB(5, 1).r, channelsPattern(9, 2)->GetPixels_vx24RGB(0, 1).r);
}

TEST(ChannelsTest, ShiftAndReorderWorkOnSixteenBitWordsByColour) {
  auto image = channelsImage(4, 2, vx48RGB);
  // The 48-bit pixel holds red first, the reverse of the 24-bit order. Channel positions must
  // still go by colour, so position 2 means red here too, although it is the first word.
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 4; ++x)
      image->SetPixels_vx48RGB(x, y, TRGB48{uint16_t(1000 * x + 1), uint16_t(2000 + y), uint16_t(60000 - x)});
  // Reads the image at the time of each call, so it shows the state after the reorder and then
  // after the shift.
  auto words = [&](int32_t x, int32_t y) {
    const auto* p = static_cast<const uint16_t*>(image->ScanLine(y)) + 3 * x;
    return std::vector<int32_t>{p[0], p[1], p[2]};  // red, green, blue
  };
  VXDisposeChannels(image.get(), "rgb", nullptr, {});  // red and blue exchanged
  EXPECT_EQ(words(2, 1), (std::vector<int32_t>{59998, 2001, 2001}));
  VXShiftChannel(image.get(), 1, 0, 2, 0x12345, {}, nullptr);  // red (now 60000 - x) moves right
  // The fill is cut to 16 bits here, 0x12345 to 0x2345, not to a byte. Blue is 1, the red written
  // at first, because the exchange came before the shift.
  EXPECT_EQ(words(0, 0), (std::vector<int32_t>{0x2345, 2000, 1}));
  // Red comes from column 2, where the exchange had put 60000 - 2 = 59998. Blue stays at column
  // 3's own 3 x 1000 + 1.
  EXPECT_EQ(words(3, 0), (std::vector<int32_t>{59998, 2000, 3001}));
}

TEST(ChannelsTest, ReorderFollowsTheOrderString) {
  struct Case {
    const char* order;
    TRGB expected;  // of the pixel r 10, g 20, b 30
  };
  // The letters name the sources for blue, green and red in memory order, so BGR changes nothing
  // and RGB exchanges red and blue. A 0 clears the channel, case doesn't matter, and letters after
  // the third are ignored. Too short a string or an unknown letter among the first three leaves
  // the pixels alone.
  const std::vector<Case> cases = {
      {"BGR", channelsRGB(10, 20, 30)}, {"bgr", channelsRGB(10, 20, 30)}, {"RGB", channelsRGB(30, 20, 10)},
      {"0GR", channelsRGB(10, 20, 0)},  {"GGG", channelsRGB(20, 20, 20)}, {"R00extra", channelsRGB(0, 0, 10)},
      // Strings the routine does not read leave the image alone.
      {"RG", channelsRGB(10, 20, 30)},  {"RXB", channelsRGB(10, 20, 30)}, {"", channelsRGB(10, 20, 30)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.order);
    auto image = channelsFromRows({{channelsRGB(10, 20, 30), channelsRGB(10, 20, 30)}});
    VXDisposeChannels(image.get(), c.order, nullptr, {});
    // The second of two equal pixels is looked at, so a loop that stops after the first one would
    // be noticed.
    const TRGB p = image->GetPixels_vx24RGB(1, 0);
    EXPECT_EQ(p.r, c.expected.r);
    EXPECT_EQ(p.g, c.expected.g);
    EXPECT_EQ(p.b, c.expected.b);
  }
}

TEST(ChannelsTest, ReorderAgreesWithImageMagicksChannelOperations) {
  TempFolder folder("vxchannels");
  auto image = channelsPattern(8, 5);
  const std::string source = channelsWritePpm(folder, "source.ppm", *image);
  struct Case {
    const char* order;
    std::vector<std::string> magick;
  };
  // ImageMagick works in the order red, green, blue, so the orders have to be turned round. BRG
  // means blue from blue, green from red and red from green; the clones are therefore made as 1,
  // 0, 2, and the three separated originals are deleted before combining.
  const std::vector<Case> cases = {
      {"RGB", {"-separate", "-swap", "0,2", "-combine"}},
      {"0GR", {"-channel", "B", "-evaluate", "set", "0", "+channel"}},
      {"BRG", {"-separate", "(", "-clone", "1", ")", "(", "-clone", "0", ")", "(", "-clone", "2", ")", "-delete",
               "0-2", "-combine"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.order);
    std::vector<std::string> args{source};
    args.insert(args.end(), c.magick.begin(), c.magick.end());
    args.insert(args.end(), {"-depth", "8", "PPM:" + folder.path("out.ppm")});
    ASSERT_TRUE(runImageMagick(args));
    const ReferenceImage reference = readPnm(readFile(folder.path("out.ppm")));
    auto ours = channelsPattern(8, 5);
    VXDisposeChannels(ours.get(), c.order, nullptr, {});
    ASSERT_EQ(reference.Width, 8);
    for (int32_t y = 0; y < 5; ++y)
      for (int32_t x = 0; x < 8; ++x) {
        const TRGB p = ours->GetPixels_vx24RGB(x, y);
        ASSERT_EQ(p.r, reference.at(x, y)[0]) << x << "," << y;
        ASSERT_EQ(p.g, reference.at(x, y)[1]) << x << "," << y;
        ASSERT_EQ(p.b, reference.at(x, y)[2]) << x << "," << y;
      }
  }
}

TEST(ChannelsTest, CastColorRangeRecoloursTheBoxWithinTheRectangle) {
  // Box 50..100 red, 0..60 green, 200..255 blue, inclusive.
  const TRGB begin = channelsRGB(50, 0, 200), end = channelsRGB(100, 60, 255), cast = channelsRGB(1, 2, 3);
  struct Case {
    TRGB colour;
    bool cast;
  };
  // The first two colours are the box's own corners and show that both ends belong to it. Each of
  // the last four is a single step outside in one channel, so a check that skipped a channel or an
  // end would recolour it.
  const std::vector<Case> cases = {
      {channelsRGB(50, 0, 200), true},   {channelsRGB(100, 60, 255), true}, {channelsRGB(75, 30, 220), true},
      {channelsRGB(49, 30, 220), false}, {channelsRGB(101, 30, 220), false}, {channelsRGB(75, 61, 220), false},
      {channelsRGB(75, 30, 199), false},
  };
  std::vector<TRGB> row;
  for (const Case& c : cases) row.push_back(c.colour);
  auto image = channelsFromRows({row, row, row});
  // Rows 1 and 2 only; the rectangle's right end lies past the image.
  VXCastColorRange(image.get(), 0, 1, 1000, 3, begin, end, cast, {}, nullptr);
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    for (int32_t y = 0; y < 3; ++y) {
      const TRGB p = image->GetPixels_vx24RGB(int32_t(i), y);
      // Row 0 lies above the rectangle and keeps its colours even where they are in the box. The
      // bottom value 3 is exclusive, so row 2 is the last one changed.
      const TRGB e = y > 0 && cases[i].cast ? cast : cases[i].colour;
      EXPECT_TRUE(p.r == e.r && p.g == e.g && p.b == e.b) << "row " << y;
    }
  }
}

TEST(ChannelsTest, RectanglesOutsideTheImageAndOtherFormatsChangeNothing) {
  const TRGB all0 = channelsRGB(0, 0, 0), all255 = channelsRGB(255, 255, 255), cast = channelsRGB(9, 9, 9);
  struct Rect {
    int32_t x1, y1, x2, y2;
  };
  // In turn: a left edge at the width, a top edge at the height, a rectangle that ends at 0 and so
  // holds no pixel, one with its ends before its starts, and one whose ends would overflow if 1
  // were taken off before they are held.
  for (const Rect r : {Rect{5, 0, 9, 4}, Rect{0, 4, 5, 9}, Rect{-10, -10, 0, 0}, Rect{3, 3, 1, 1},
                       Rect{INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN}}) {
    auto image = channelsPattern(5, 4);
    auto original = channelsPattern(5, 4);
    // The box spans every colour and the HSV ranges take in all hues, saturations and values, so
    // only the rectangle can keep the pixels from changing.
    VXCastColorRange(image.get(), r.x1, r.y1, r.x2, r.y2, all0, all255, cast, {}, nullptr);
    VXRemoveRedEyes(image.get(), r.x1, r.y1, r.x2, r.y2, {}, nullptr);
    EXPECT_EQ(VXMatchHSVRange(image.get(), 0, 359, 0, 99, 0, 99, true, cast, true, cast, r.x1, r.y1, r.x2, r.y2, {},
                              nullptr),
              0);
    EXPECT_TRUE(channelsSameRGB(*image, *original));
  }
  // A rectangle reaching out on the left and top works on the part inside.
  auto image = channelsPattern(5, 4);
  // Held to the image, this leaves columns 0 and 1 of row 0. The pattern's red is 2 at (2, 0) and
  // 41 at (1, 1), so a 9 there could only come from the cast.
  VXCastColorRange(image.get(), -3, -3, 2, 1, all0, all255, cast, {}, nullptr);
  EXPECT_EQ(image->GetPixels_vx24RGB(1, 0).r, 9);
  EXPECT_NE(image->GetPixels_vx24RGB(2, 0).r, 9);
  EXPECT_NE(image->GetPixels_vx24RGB(1, 1).r, 9);
  for (TVXPixelFormat format : {vx8g, vx32RGB, vx48RGB}) {
    auto other = channelsImage(3, 2, format);
    // Black lies inside the box and all the ranges, so a routine that took on one of these formats
    // would write a 9 into the first byte.
    other->Fill(0.0);
    VXCastColorRange(other.get(), 0, 0, 3, 2, all0, all255, cast, {}, nullptr);
    VXRemoveRedEyes(other.get(), 0, 0, 3, 2, {}, nullptr);
    EXPECT_EQ(VXMatchHSVRange(other.get(), 0, 359, 0, 99, 0, 99, true, cast, false, cast, 0, 0, 3, 2, {}, nullptr), 0);
    EXPECT_EQ(static_cast<const uint8_t*>(other->ScanLine(0))[0], 0);
  }
  TVXBitmap empty;
  VXShiftChannel(&empty, 1, 1, 2, 0, {}, nullptr);
  VXDisposeChannels(&empty, "RGB", nullptr, {});
  EXPECT_TRUE(empty.IsEmpty());
}

TEST(ChannelsTest, MatchHSVRangeCountsAndRecoloursByTheIntegerHSV) {
  // Hues 0 (red), 120 (green), 240 (blue), 30 (orange) and a gray.
  auto image = channelsFromRows({{channelsRGB(255, 0, 0), channelsRGB(0, 255, 0), channelsRGB(0, 0, 255),
                                  channelsRGB(255, 128, 0), channelsRGB(128, 128, 128)}});
  const TRGB mark = channelsRGB(1, 1, 1), other = channelsRGB(2, 2, 2);
  struct Case {
    const char* name;
    int32_t hue1, hue2, sat1, sat2, val1, val2;
    const char* matches;  // per pixel
  };
  // Ranges include both ends. The gray has hue 0 like red, so the first case needs its saturation
  // floor of 50 to leave it out. A range from 350 to 10 holds no hue at all, not even 0. The
  // gray's value is exactly 50, which puts it on the edge of the fourth case.
  const std::vector<Case> cases = {
      {"reds and oranges", 0, 30, 50, 99, 0, 99, "10010"},
      {"no wrap past 360", 350, 10, 0, 99, 0, 99, "00000"},
      {"grays by saturation", 0, 359, 0, 0, 0, 99, "00001"},
      {"value 50 and below", 0, 359, 0, 99, 0, 50, "00001"},
      {"hue 120 exactly", 120, 120, 0, 99, 0, 99, "01000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Rebuilt for each case, since the second call below recolours every pixel.
    auto work = channelsFromRows({{image->GetPixels_vx24RGB(0, 0), image->GetPixels_vx24RGB(1, 0),
                                   image->GetPixels_vx24RGB(2, 0), image->GetPixels_vx24RGB(3, 0),
                                   image->GetPixels_vx24RGB(4, 0)}});
    const std::string matches = c.matches;
    const int64_t expectedCount = std::count(matches.begin(), matches.end(), '1');
    // With both flags off the routine only counts. The second call sets them, and then matches
    // turn to 1 and all others to 2, with the same count returned.
    EXPECT_EQ(VXMatchHSVRange(work.get(), c.hue1, c.hue2, c.sat1, c.sat2, c.val1, c.val2, false, mark, false, other,
                              0, 0, 5, 1, {}, nullptr),
              expectedCount);
    EXPECT_TRUE(channelsSameRGB(*work, *image));
    EXPECT_EQ(VXMatchHSVRange(work.get(), c.hue1, c.hue2, c.sat1, c.sat2, c.val1, c.val2, true, mark, true, other, 0,
                              0, 5, 1, {}, nullptr),
              expectedCount);
    for (int32_t x = 0; x < 5; ++x) EXPECT_EQ(work->GetPixels_vx24RGB(x, 0).r, matches[size_t(x)] == '1' ? 1 : 2);
  }
}

TEST(ChannelsTest, RedEyeRemovalFollowsTheRednessFormula) {
  // Worked by hand: s = max(G + B, 1), f = Sqrt(B / G, or B when G < 2) held
  // to 0.5..1.5, redness = R / s x f; above 0.7, t = max(1.775 - (0.75
  // redness + 0.25), 0)^2, R x t, B x (1 - (1 - t) / 2), G x (1 - (1 - t) /
  // 4), rounded half to even.
  struct Case {
    TRGB in, out;
  };
  // The limits in the formula guard its divisions. Pure red has G + B = 0, so s is 1, f rises from
  // 0 to 0.5 and redness is 255 x 0.5 = 127.5; black gets redness 0 in the same way. In the third
  // case s is 120 and redness 0.833, so t is (1.775 - 0.875)² = 0.81 and green becomes 60 x (1 -
  // 0.19 / 4) = 57.15, stored as 57.
  const std::vector<Case> cases = {
      {channelsRGB(255, 0, 0), channelsRGB(0, 0, 0)},       // redness 127.5, t 0
      {channelsRGB(200, 40, 40), channelsRGB(0, 30, 20)},    // redness 2.5, t 0
      {channelsRGB(100, 60, 60), channelsRGB(81, 57, 54)},   // redness 5/6, t 0.81
      {channelsRGB(90, 60, 60), channelsRGB(83, 59, 58)},    // redness 0.75, t 0.92640625
      {channelsRGB(100, 1, 9), channelsRGB(0, 1, 4)},        // f 1.5 (from 3), blue 4.5 to 4
      {channelsRGB(80, 60, 60), channelsRGB(80, 60, 60)},    // redness 2/3: untouched
      // f = Sqrt(1.5), redness 0.857, t = 0.7779: R 54.46, G 37.78, B 53.34.
      {channelsRGB(70, 40, 60), channelsRGB(54, 38, 53)},
      {channelsRGB(0, 0, 0), channelsRGB(0, 0, 0)},
  };
  const std::vector<Case>& table = cases;
  std::vector<TRGB> row;
  for (const Case& c : table) row.push_back(c.in);
  auto image = channelsFromRows({row});
  std::vector<int32_t> progress;
  VXRemoveRedEyes(image.get(), 0, 0, int32_t(row.size()), 1, [&](TObject*, int32_t per) { progress.push_back(per); },
                  nullptr);
  for (size_t i = 0; i < table.size(); ++i) {
    SCOPED_TRACE(i);
    const TRGB p = image->GetPixels_vx24RGB(int32_t(i), 0);
    EXPECT_EQ(p.r, table[i].out.r);
    EXPECT_EQ(p.g, table[i].out.g);
    EXPECT_EQ(p.b, table[i].out.b);
  }
  // One row under the rectangle scheme reports 200.
  EXPECT_EQ(progress, std::vector<int32_t>{200});
}

TEST(ChannelsTest, ProgressFollowsEachRoutinesScheme) {
  std::vector<int32_t> got;
  // Adds to one shared list, which is why the list is cleared before each further routine.
  const TVXProgressEvent record = [&](TObject*, int32_t per) { got.push_back(per); };
  auto image = channelsPattern(4, 7);
  // Extraction: Trunc(r x (100 / 7)).
  (void)VXGetRGBChannel(image.get(), 0, nullptr, record);
  // Reports come with the row index, starting at 0, so the last of the seven rows gives 6 x 14.29
  // = 85 and 100 isn't reached.
  EXPECT_EQ(got, (std::vector<int32_t>{0, 14, 28, 42, 57, 71, 85}));
  // Shift and reorder: Trunc(r / 7 x 100).
  got.clear();
  VXDisposeChannels(image.get(), "BGR", nullptr, record);
  EXPECT_EQ(got, (std::vector<int32_t>{0, 14, 28, 42, 57, 71, 85}));
  // Rectangle rows 2..4: Trunc(k x 100 / 2.5).
  got.clear();
  VXCastColorRange(image.get(), 1, 2, 3, 5, channelsRGB(0, 0, 0), channelsRGB(0, 0, 0), channelsRGB(0, 0, 0), record,
                   nullptr);
  // Here the count starts at 1 and is divided by the rows less a half: three rows step by 100 /
  // 2.5 = 40, so the last report is 120. A progress display has to cope with values above 100.
  EXPECT_EQ(got, (std::vector<int32_t>{40, 80, 120}));
}

}  // namespace
}  // namespace varnexa::testing
