// CMYK images read pixel by pixel and converted whole must give, bit for bit,
// what converting each pixel on its own gives: through the CMYK profile and
// through the formula, with and without a profile attached to the image, and
// when pixels or images change between reads.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bitmap/bitmap.h"
#include "bitmap/cmyk_conversion.h"
#include "bitmap/color_profile.h"
#include "bitmap/virtual_bitmaps.h"
#include "foundation/vxsettings.h"

namespace varnexa {
namespace {

class CMYKRows : public ::testing::Test {
protected:
  void SetUp() override { fUseProfile = VXGetGlobalSettings()->UseCMYKProfile; }
  void TearDown() override { VXGetGlobalSettings()->UseCMYKProfile = fUseProfile; }
  static void useProfile(bool On) { VXGetGlobalSettings()->UseCMYKProfile = On; }

private:
  bool fUseProfile = true;
};

using Generator = std::function<TCMYK(int32_t x, int32_t y)>;

struct Image {
  std::string name;
  int32_t width;
  int32_t height;
  Generator pixel;
};

// Widths below, at and past the length of a run converted ahead, so runs
// end inside rows and at their ends; values that repeat, alternate and vary
// at every pixel.
std::vector<Image> images() {
  auto noise = [](uint32_t Seed) {
    return [Seed](int32_t x, int32_t y) {
      std::mt19937 gen(Seed + static_cast<uint32_t>(y) * 100003u + static_cast<uint32_t>(x));
      const uint32_t v = gen();
      return TCMYK{uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    };
  };
  return {
      {"noise past a run", 613, 5, noise(1)},
      {"noise of one run", 256, 3, noise(2)},
      {"gradient", 300, 4,
       [](int32_t x, int32_t y) { return TCMYK{uint8_t(x), uint8_t(255 - x), uint8_t(x * 3 + y), uint8_t(y * 60)}; }},
      {"flat", 70, 3, [](int32_t, int32_t) { return TCMYK{200, 30, 90, 128}; }},
      {"alternating", 401, 2,
       [](int32_t x, int32_t) { return x % 2 ? TCMYK{255, 255, 255, 255} : TCMYK{0, 0, 0, 0}; }},
      {"runs of repeats", 530, 3,
       [](int32_t x, int32_t y) { return TCMYK{uint8_t(x / 17 * 9), uint8_t(y * 80), uint8_t(x / 5), 200}; }},
      {"one column", 1, 9, [](int32_t, int32_t y) { return TCMYK{uint8_t(y * 28), 40, 250, uint8_t(255 - y)}; }},
      {"one pixel", 1, 1, [](int32_t, int32_t) { return TCMYK{12, 34, 56, 78}; }},
  };
}

void fill(TVXBitmap& b, const Image& image) {
  ASSERT_TRUE(b.Allocate(image.width, image.height, vxCMYK));
  for (int32_t y = 0; y < image.height; ++y)
    for (int32_t x = 0; x < image.width; ++x) b.SetPixels_vxCMYK(x, y, image.pixel(x, y));
}

// Each pixel converted on its own: the one-pixel transform.
std::vector<TRGB> onePixelAtATime(TVXBitmap& b) {
  std::vector<TRGB> out;
  for (int32_t y = 0; y < b.Height(); ++y)
    for (int32_t x = 0; x < b.Width(); ++x) out.push_back(VXCMYKToRGB(b.GetPixels_vxCMYK(x, y)));
  return out;
}

std::vector<TRGB> rowWalk(TVXBitmap& b) {
  std::vector<TRGB> out;
  for (int32_t y = 0; y < b.Height(); ++y)
    for (int32_t x = 0; x < b.Width(); ++x) out.push_back(b.GetPixels(x, y));
  return out;
}

struct Mode {
  const char* name;
  bool useProfile;
  bool imageProfile;
};
constexpr Mode kModes[] = {{"CMYK profile", true, false},
                           {"CMYK profile, image with a profile", true, true},
                           {"formula", false, false},
                           {"formula, image with a profile", false, true}};

TEST_F(CMYKRows, EveryPathMatchesOnePixelAtATime) {
  for (const Mode& mode : kModes) {
    useProfile(mode.useProfile);
    for (const Image& image : images()) {
      SCOPED_TRACE(std::string(mode.name) + ": " + image.name);
      TVXBitmap b;
      fill(b, image);
      if (mode.imageProfile) {
        b.ColorProfile()->Assign_CMYKProfile();
        ASSERT_TRUE(b.ColorProfile()->IsValid());
      }
      const std::vector<TRGB> expected = onePixelAtATime(b);
      const auto at = [&](int32_t x, int32_t y) { return expected[static_cast<size_t>(y) * image.width + x]; };

      EXPECT_EQ(rowWalk(b), expected) << "walk along the rows";

      // Backwards, and down the columns: scattered reads.
      for (int32_t y = image.height - 1; y >= 0; --y)
        for (int32_t x = image.width - 1; x >= 0; --x) ASSERT_EQ(b.GetPixels(x, y), at(x, y)) << x << "," << y;
      for (int32_t x = 0; x < image.width; ++x)
        for (int32_t y = 0; y < image.height; ++y) ASSERT_EQ(b.GetPixels(x, y), at(x, y)) << x << "," << y;
      // Pairs and short walks, as an interpolating reader makes them.
      for (int32_t y = 0; y < image.height; ++y)
        for (int32_t x = 0; x < image.width; x += 7)
          for (int32_t dx = 0; dx < 1 + x % 5 && x + dx < image.width; ++dx)
            ASSERT_EQ(b.GetPixels(x + dx, y), at(x + dx, y)) << x + dx << "," << y;

      TVXBitmap rgb;
      ASSERT_TRUE(rgb.Allocate(image.width, image.height, vx24RGB));
      rgb.CopyAndConvertFormat(&b);
      TVXBitmap rgba;
      ASSERT_TRUE(rgba.Allocate(image.width, image.height, vx32RGB));
      rgba.CopyAndConvertFormat(&b);
      for (int32_t y = 0; y < image.height; ++y)
        for (int32_t x = 0; x < image.width; ++x) {
          const TRGB c = at(x, y);
          ASSERT_EQ(rgb.GetPixels_vx24RGB(x, y), c) << "to vx24RGB at " << x << "," << y;
          ASSERT_EQ(rgba.GetPixels_vx32RGB(x, y), (TRGBA{c.b, c.g, c.r, 255})) << "to vx32RGB at " << x << "," << y;
        }

      // And back: each RGB pixel to CMYK on its own, against whole rows.
      TVXBitmap back;
      ASSERT_TRUE(back.Allocate(image.width, image.height, vxCMYK));
      back.CopyAndConvertFormat(&rgb);
      for (int32_t y = 0; y < image.height; ++y)
        for (int32_t x = 0; x < image.width; ++x)
          ASSERT_EQ(back.GetPixels_vxCMYK(x, y), VXRGBToCMYK(at(x, y))) << "to vxCMYK at " << x << "," << y;

      // The format setter takes the same rows.
      ASSERT_TRUE(b.SetPixelFormat(vx24RGB));
      for (int32_t y = 0; y < image.height; ++y)
        for (int32_t x = 0; x < image.width; ++x) ASSERT_EQ(b.GetPixels_vx24RGB(x, y), at(x, y));
    }
  }
}

// Pixels read ahead of a walk are converted again when they changed before
// the walk reached them, however they were changed.
TEST_F(CMYKRows, PixelsChangedDuringAWalkReadTheirNewValue) {
  const Image image = images().front();
  const TCMYK changed{1, 2, 3, 4};
  struct Change {
    const char* name;
    std::function<void(TVXBitmap&, int32_t x, int32_t y)> write;
  };
  const Change changes[] = {
      {"pixel setter", [&](TVXBitmap& b, int32_t x, int32_t y) { b.SetPixels_vxCMYK(x, y, changed); }},
      {"colour setter", [](TVXBitmap& b, int32_t x, int32_t y) { b.SetPixels(x, y, TRGB{10, 200, 30}); }},
      {"row write", [&](TVXBitmap& b, int32_t x, int32_t y) { static_cast<TCMYK*>(b.ScanLine(y))[x] = changed; }},
  };
  for (const bool profile : {true, false}) {
    useProfile(profile);
    for (const Change& change : changes) {
      SCOPED_TRACE(std::string(change.name) + (profile ? ", CMYK profile" : ", formula"));
      TVXBitmap b;
      fill(b, image);
      for (int32_t x = 0; x < 10; ++x) (void)b.GetPixels(x, 1);
      change.write(b, 10, 1);
      change.write(b, 50, 1);
      const std::vector<TRGB> expected = onePixelAtATime(b);
      for (int32_t x = 10; x < image.width; ++x)
        ASSERT_EQ(b.GetPixels(x, 1), expected[static_cast<size_t>(image.width) + x]) << x;
    }
  }
}

// A new image in the memory of the last one, and a change of the setting in
// the middle of a walk, are read afresh.
TEST_F(CMYKRows, NewImagesAndSettingsBetweenReadsAreFollowed) {
  useProfile(true);
  const std::vector<Image> all = images();
  for (int round = 0; round < 4; ++round) {
    TVXBitmap b;
    fill(b, all[static_cast<size_t>(round % 2)]);
    for (int32_t x = 0; x < b.Width(); ++x) b.SetPixels_vxCMYK(x, 0, all[static_cast<size_t>(round)].pixel(x, 0));
    const std::vector<TRGB> expected = onePixelAtATime(b);
    ASSERT_EQ(rowWalk(b), expected) << "round " << round;
  }

  TVXBitmap b;
  fill(b, all.front());
  for (int32_t x = 0; x < 20; ++x) (void)b.GetPixels(x, 0);
  useProfile(false);
  for (int32_t x = 20; x < 40; ++x) ASSERT_EQ(b.GetPixels(x, 0), VXCMYKToRGB(b.GetPixels_vxCMYK(x, 0))) << x;
  useProfile(true);
  for (int32_t x = 40; x < 60; ++x) ASSERT_EQ(b.GetPixels(x, 0), VXCMYKToRGB(b.GetPixels_vxCMYK(x, 0))) << x;
}

// A clipped view renders one pixel per read; it reads what its source holds.
TEST_F(CMYKRows, ClippedViewsReadTheirSourcesPixels) {
  useProfile(true);
  TVXBitmap source;
  fill(source, images().front());
  const std::vector<TRGB> expected = onePixelAtATime(source);
  TVXVirtualClippedBitmap view(&source, TRect{3, 1, 400, 3}, false);
  ASSERT_EQ(view.Width(), 398);
  for (int32_t y = 0; y < view.Height(); ++y)
    for (int32_t x = 0; x < view.Width(); ++x)
      ASSERT_EQ(view.GetPixels(x, y), expected[static_cast<size_t>(y + 1) * source.Width() + x + 3]) << x << "," << y;
}

// Threads walking the same image and images of their own at once each get
// the values of their own pixels.
TEST_F(CMYKRows, ThreadsWalkingAtOnceGetTheirOwnPixels) {
  useProfile(true);
  const std::vector<Image> all = images();
  TVXBitmap shared;
  fill(shared, all[0]);
  const std::vector<TRGB> sharedExpected = onePixelAtATime(shared);
  constexpr int kThreads = 4;
  std::vector<std::unique_ptr<TVXBitmap>> own;
  std::vector<std::vector<TRGB>> ownExpected;
  for (int i = 0; i < kThreads; ++i) {
    own.push_back(std::make_unique<TVXBitmap>());
    fill(*own.back(), all[static_cast<size_t>(1 + i)]);
    ownExpected.push_back(onePixelAtATime(*own.back()));
  }
  std::vector<int> mismatches(kThreads, 0);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i)
    threads.emplace_back([&, i] {
      for (int pass = 0; pass < 5; ++pass) {
        if (rowWalk(shared) != sharedExpected) ++mismatches[static_cast<size_t>(i)];
        if (rowWalk(*own[static_cast<size_t>(i)]) != ownExpected[static_cast<size_t>(i)])
          ++mismatches[static_cast<size_t>(i)];
      }
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(mismatches, std::vector<int>(kThreads, 0));
}

}  // namespace
}  // namespace varnexa
