// The built-in button images: the embedded drawings themselves, and the
// image lists filled from them at toolbar and menu sizes, tinted by hue
// codes and altered by the add events.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "foundation/module_resources.h"
#include "foundation/vxsettings.h"
#include "io/format_registry.h"
#include "io/io_unit.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/image_list.h"
#include "platform/rtl/exceptions.h"
#include "processing/colour_adjust.h"
#include "tests/support/processing_services.h"
#include "uikit/button_images.h"
#include "uikit/button_images_p.h"
#include "uikit/uikit_module.h"

namespace varnexa {
namespace {

// 0xAARRGGBB.
using Rgba = uint32_t;

// Alpha sits in the top byte, so the tests read it as c >> 24; opaque red is 0xFFFF0000. The
// braces widen each byte to 32 bits before the shift, as a plain uint8_t would become an int and
// an alpha of 128 or more would run into its sign bit.
Rgba rgbaOf(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  return (Rgba{a} << 24) | (Rgba{r} << 16) | (Rgba{g} << 8) | Rgba{b};
}

// The pixels of a TVXBitmap, row by row.
std::vector<Rgba> pixelsOf(TVXBitmap& Image) {
  std::vector<Rgba> out;
  // Rows on the outside put pixel (x, y) at y * width + x, the same order as listPixels, so the
  // two results compare index by index.
  for (int32_t y = 0; y < Image.Height(); ++y)
    for (int32_t x = 0; x < Image.Width(); ++x) {
      const TRGB c = Image.GetPixels(x, y);
      out.push_back(rgbaOf(c.r, c.g, c.b, Image.GetAlpha(x, y)));
    }
  return out;
}

// Image Index of the list, read back from its 32-bit copy (alpha in the
// fourth byte).
std::vector<Rgba> listPixels(const TCustomImageList& List, int32_t Index) {
  TBitmap image;
  // EXPECT rather than ASSERT, because the fatal form returns without a value and cannot be used
  // in a function that returns a vector.
  EXPECT_TRUE(List.GetBitmap(Index, &image));
  EXPECT_EQ(image.PixelFormat(), pf32bit);
  std::vector<Rgba> out;
  for (int32_t y = 0; y < image.Height(); ++y) {
    // Each row is fetched through ScanLine, so nothing depends on how rows are ordered or padded
    // in memory. Within a pixel the bytes run blue, green, red, alpha.
    const auto* row = static_cast<const uint8_t*>(image.ScanLine(y));
    for (int32_t x = 0; x < image.Width(); ++x)
      out.push_back(rgbaOf(row[4 * x + 2], row[4 * x + 1], row[4 * x], row[4 * x + 3]));
  }
  return out;
}

// Decodes a fresh copy on each call, straight from the resource and not through an image list. It
// serves as the reference, and a caller may resample or recolour it without touching another
// test's copy.
std::unique_ptr<TVXBitmap> decoded(int32_t Id, bool Large) {
  auto image = std::make_unique<TVXBitmap>();
  if (Large)
    image->LoadFromResource(nullptr, Id, ModuleResourceId(buttonImageLargeResourceType), ioPNG);
  else
    image->LoadFromResource(nullptr, Id, ModuleResourceId(buttonImageResourceType), ioPNG);
  return image;
}

// The first pixel (as x, y) where two images differ, or "equal".
std::string firstDifference(const std::vector<Rgba>& Got, const std::vector<Rgba>& Expected, int32_t Side) {
  // Must come first: the loop indexes Expected by Got's length. Side only turns the index back
  // into a position, so index 53 with Side 24 is reported as (5, 2).
  if (Got.size() != Expected.size()) return "sizes differ";
  for (std::size_t i = 0; i < Got.size(); ++i)
    if (Got[i] != Expected[i]) {
      char text[96];
      std::snprintf(text, sizeof text, "(%d, %d): %08X, expected %08X", static_cast<int>(i % Side),
                    static_cast<int>(i / Side), Got[i], Expected[i]);
      return text;
    }
  return "equal";
}

// Hue in degrees of an 8-bit colour (HSL and HSV share it).
double hueOf(Rgba c) {
  const double r = ((c >> 16) & 255) / 255.0, g = ((c >> 8) & 255) / 255.0, b = (c & 255) / 255.0;
  const double mx = std::max({r, g, b}), mn = std::min({r, g, b}), d = mx - mn;
  // Grey has no hue and would divide by zero below. The 0 returned is also the hue of pure red, so
  // callers that care test isGrey first.
  if (d == 0) return 0;
  // The largest channel picks the sector: red around 0, green around 2, blue around 4, in units of
  // 60 degrees. Pure blue gives 0 + 4, hence 240. Reds leaning to blue come out negative and are
  // wrapped by the last line: (255, 0, 128) gives about -30, returned as 330.
  double h = mx == r ? std::fmod((g - b) / d, 6.0) : mx == g ? (b - r) / d + 2 : (r - g) / d + 4;
  h *= 60;
  return h < 0 ? h + 360 : h;
}

// Distance the short way round the colour circle: 350 and 10 differ by 340 directly, but the
// result is 20.
double hueDistance(double a, double b) {
  const double d = std::fabs(a - b);
  return std::min(d, 360 - d);
}

bool isGrey(Rgba c) { return ((c >> 16) & 255) == ((c >> 8) & 255) && ((c >> 8) & 255) == (c & 255); }

class ButtonImages : public ::testing::Test {
protected:
  // Runs once for the whole suite, since every test only reads the services and the registered
  // drawings.
  static void SetUpTestSuite() {
    // The bitmap's PNG reading and the resampler, as the pack's start-up
    // installs them.
    installIoServices();
    services = new testing::ProcessingServicesScope;
    registerButtonImageResources();
  }
  static void TearDownTestSuite() {
    delete services;
    services = nullptr;
  }
  static inline testing::ProcessingServicesScope* services = nullptr;
  // The settings object is global and outlives a test, while the handler set on it captures that
  // test's locals by reference. Clearing it here also covers a test that stops early at a failed
  // ASSERT.
  void TearDown() override { VXGetGlobalSettings()->OnAddToolbarButtonImage = nullptr; }
};

TEST_F(ButtonImages, EveryImageIsAnRgbaPngAtBothSizesWithOpaqueAndClearPixels) {
  for (int32_t id = firstButtonImageID; id <= lastButtonImageID; ++id) {
    for (const bool large : {false, true}) {
      SCOPED_TRACE("image " + std::to_string(id) + (large ? " at 48" : " at 24"));
      const auto bytes = large ? findModuleResource(ModuleResourceId(buttonImageLargeResourceType), id)
                               : findModuleResource(ModuleResourceId(buttonImageResourceType), id);
      ASSERT_TRUE(bytes.has_value());
      // The PNG signature (8 bytes) and the complete IHDR chunk (25 bytes) make 33. Width and
      // height fill bytes 16 to 23, which puts the bit depth at 24 and the colour type at 25.
      ASSERT_GT(bytes->size(), 33u);
      EXPECT_EQ((*bytes)[24], 8) << "bit depth";
      EXPECT_EQ((*bytes)[25], 6) << "colour type RGBA";

      const auto image = decoded(id, large);
      const int32_t side = large ? 48 : 24;
      ASSERT_EQ(image->Width(), side);
      ASSERT_EQ(image->Height(), side);
      ASSERT_TRUE(image->HasAlphaChannel());
      // Both counts must exceed one row's worth of pixels, so a blank or completely filled image
      // fails. Partly transparent edge pixels count for neither.
      int opaque = 0, clear = 0;
      for (const Rgba c : pixelsOf(*image)) {
        opaque += (c >> 24) == 255;
        clear += (c >> 24) == 0;
      }
      EXPECT_GT(opaque, side) << "a drawing with some solid pixels";
      EXPECT_GT(clear, side) << "a drawing on a transparent ground";
    }
  }
}

// What a list of each size holds, against the decoded drawings.
TEST_F(ButtonImages, SizesKeepCropPadOrResampleTheDrawings) {
  struct Case {
    int32_t Size;
    bool Resample;
    const char* What;
  };
  const Case cases[] = {
      {24, true, "the 24-pixel drawings unchanged"},
      {24, false, "the 24-pixel drawings unchanged"},
      {22, false, "one pixel cut from each side"},
      {30, false, "three transparent pixels added on each side"},
      {48, true, "the 48-pixel drawings unchanged"},
      {36, true, "the 48-pixel drawings scaled down"},
      {16, true, "the 24-pixel drawings scaled down"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.Size) + (c.Resample ? " resampled: " : ": ") + c.What);
    TImageList list(nullptr);
    VXFillButtonImageList(&list, c.Size, 0, nullptr, c.Resample);
    ASSERT_EQ(list.Count(), buttonImageCount);
    EXPECT_EQ(list.Width(), c.Size);
    EXPECT_EQ(list.Height(), c.Size);
    EXPECT_EQ(list.ColorDepth(), cd32Bit);
    for (const int32_t id : {2000, 2013, 2047, 2104}) {
      SCOPED_TRACE("image " + std::to_string(id));
      // Mirrors the choice expected of the fill: the 48-pixel set serves only resampled sizes
      // above 24. Size 36 therefore shrinks from 48, while 30 without resampling still starts from
      // the 24-pixel drawing and is padded.
      const bool large = c.Resample && c.Size > 24;
      auto source = decoded(id, large);
      const int32_t side = source->Width();
      const std::vector<Rgba> drawn = pixelsOf(*source);
      std::vector<Rgba> expected;
      if (c.Size == side) {
        expected = drawn;
      } else if (c.Resample) {
        // Resample changes source in place, so drawn was copied beforehand. The filter and flags
        // have to match those of the fill, because the comparison is exact.
        source->Resample(c.Size, c.Size, rfFastLinear, false, false);
        expected = pixelsOf(*source);
      } else {
        // The drawing centred on the new canvas; outside it transparent.
        const int32_t shift = (side - c.Size) / 2;
        for (int32_t y = 0; y < c.Size; ++y)
          for (int32_t x = 0; x < c.Size; ++x) {
            // For size 22 the shift is 1, so column 0 shows drawing column 1. For size 30 it is
            // -3: columns 0 to 2 fall outside, column 3 shows drawing column 0, and column 27 is
            // outside again.
            const int32_t sx = x + shift, sy = y + shift;
            const bool inside = sx >= 0 && sy >= 0 && sx < side && sy < side;
            expected.push_back(inside ? drawn[static_cast<std::size_t>(sy * side + sx)] : 0u);
          }
      }
      EXPECT_EQ(firstDifference(listPixels(list, id - firstButtonImageID), expected, c.Size), "equal");
    }
  }
}

TEST_F(ButtonImages, HueCodesRotateOrGreyTheImagesAndGreyStaysGrey) {
  struct Case {
    int32_t Hue;
    // HSL change expected for images 2000, 2001, 2012 and 2013.
    int32_t Changes[4][3];
  };
  // Ordinary codes are a hue shift in degrees, the same for every image. Codes -990, -998 and -999
  // remove the saturation and differ in lightness. Code -997 gives each image its own shift, which
  // is why the table has a column per image.
  const Case cases[] = {
      {0, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
      {120, {{120, 0, 0}, {120, 0, 0}, {120, 0, 0}, {120, 0, 0}}},
      {-45, {{-45, 0, 0}, {-45, 0, 0}, {-45, 0, 0}, {-45, 0, 0}}},
      {-990, {{0, -100, 10}, {0, -100, 10}, {0, -100, 10}, {0, -100, 10}}},
      {-998, {{0, -100, -20}, {0, -100, -20}, {0, -100, -20}, {0, -100, -20}}},
      {-999, {{0, -100, -5}, {0, -100, -5}, {0, -100, -5}, {0, -100, -5}}},
      {-997, {{-160, 0, 0}, {-133, 0, 0}, {164, 0, 0}, {-169, 0, 0}}},
  };
  // The order must match the columns of Changes, as both are indexed by i.
  const int32_t ids[4] = {2000, 2001, 2012, 2013};
  for (const Case& c : cases) {
    SCOPED_TRACE("hue code " + std::to_string(c.Hue));
    TImageList list(nullptr);
    VXFillButtonImageList(&list, 24, c.Hue, nullptr, false);
    ASSERT_EQ(list.Count(), buttonImageCount);
    for (int i = 0; i < 4; ++i) {
      SCOPED_TRACE("image " + std::to_string(ids[i]));
      auto source = decoded(ids[i], false);
      const std::vector<Rgba> drawn = pixelsOf(*source);
      const auto& change = c.Changes[i];
      // With no change the drawing is compared untouched, so hue code 0 has to leave the pixels
      // exactly as decoded.
      if (change[0] != 0 || change[1] != 0 || change[2] != 0)
        VXHSLVar(source.get(), change[0], change[1], change[2], 0, 0, 24, 24, nullptr, nullptr);
      const std::vector<Rgba> got = listPixels(list, ids[i] - firstButtonImageID);
      EXPECT_EQ(firstDifference(got, pixelsOf(*source), 24), "equal");

      // The comparison above relies on VXHSLVar for its expected pixels; this loop checks the
      // colours independently, by computing hues directly.
      for (std::size_t p = 0; p < drawn.size(); ++p) {
        if ((drawn[p] >> 24) != 255) continue;
        if (isGrey(drawn[p])) {
          EXPECT_TRUE(isGrey(got[p])) << "pixel " << p;
        } else if (c.Hue != -990 && c.Hue != -998 && c.Hue != -999 && hueDistance(hueOf(drawn[p]), 211) < 3) {
          // A pixel of the set's blue (hue about 211 degrees) turned by the rotation.
          EXPECT_LT(hueDistance(hueOf(got[p]), hueOf(drawn[p]) + change[0]), 4) << "pixel " << p;
        } else if (c.Hue == -990 || c.Hue == -998 || c.Hue == -999) {
          EXPECT_TRUE(isGrey(got[p])) << "pixel " << p << " loses its colour";
        }
      }
    }
  }
  // The blue the rotation check relies on is in the copy and paste images.
  const std::vector<Rgba> copy = pixelsOf(*decoded(2012, false));
  // Without such a pixel the rotation branch above would never run for this image and the test
  // would pass without checking it.
  EXPECT_TRUE(std::any_of(copy.begin(), copy.end(),
                          [](Rgba c) { return (c >> 24) == 255 && hueDistance(hueOf(c), 211) < 3; }));
}

TEST_F(ButtonImages, HandlersSeeEveryImageInOrderAndWhatTheyLeaveIsAdded) {
  TComponent owner(nullptr);
  // Owned by owner, which frees it. The handlers are expected to receive this owner as Sender, not
  // the list.
  auto* list = new TImageList(&owner);
  std::vector<int32_t> seen;
  std::vector<TObject*> senders;
  std::unique_ptr<TVXBitmap> replaced;
  // Kept only to compare addresses in the settings' event; the bitmap itself is handed over to the
  // fill.
  TVXBitmap* replacement = nullptr;
  const auto handler = [&](TObject* Sender, int32_t Id, TVXBitmap*& Bitmap) {
    seen.push_back(Id);
    senders.push_back(Sender);
    if (Id == 2005) {
      // The handler takes the old bitmap and leaves a red square.
      replaced.reset(Bitmap);
      replacement = new TVXBitmap();
      // TColor keeps red in its low byte, so 0x0000FF is red here and reads back as 0xFFFF0000 in
      // the Rgba order.
      ASSERT_TRUE(replacement->Allocate(24, 24, TColor{0x0000FF}, 255));
      Bitmap = replacement;
    } else if (Id == 2010) {
      // Taking the bitmap away: a transparent image keeps the place.
      delete Bitmap;
      Bitmap = nullptr;
    }
  };
  int globalCalls = 0;
  bool globalAfterOwn = true;
  VXGetGlobalSettings()->OnAddToolbarButtonImage = [&](TObject* Sender, int32_t Id, TVXBitmap*& Bitmap) {
    ++globalCalls;
    // The last Id in seen equals this one only if the handler passed to the fill has already run
    // for the same image. The flag stays false after a single miss.
    globalAfterOwn = globalAfterOwn && !seen.empty() && seen.back() == Id && Sender == &owner;
    if (Id == 2005) {
      EXPECT_EQ(Bitmap, replacement) << "the settings' event sees the replacement";
    }
  };
  VXFillButtonImageList(list, 24, 0, handler, false);

  ASSERT_EQ(list->Count(), buttonImageCount);
  // ASSERT, because the next line indexes seen up to buttonImageCount.
  ASSERT_EQ(seen.size(), static_cast<std::size_t>(buttonImageCount));
  for (int32_t i = 0; i < buttonImageCount; ++i) EXPECT_EQ(seen[static_cast<std::size_t>(i)], 2000 + i);
  EXPECT_TRUE(std::all_of(senders.begin(), senders.end(), [&](TObject* s) { return s == &owner; }));
  EXPECT_EQ(globalCalls, buttonImageCount);
  EXPECT_TRUE(globalAfterOwn);

  const std::vector<Rgba> red = listPixels(*list, 5);
  EXPECT_TRUE(std::all_of(red.begin(), red.end(), [](Rgba c) { return c == 0xFFFF0000u; }));
  const std::vector<Rgba> blank = listPixels(*list, 10);
  EXPECT_TRUE(std::all_of(blank.begin(), blank.end(), [](Rgba c) { return (c >> 24) == 0; }));
  // The images after a replacement are loaded into the replacement (freed by
  // the routine at the end) and come out as drawn.
  for (const int32_t id : {2006, 2011, 2104})
    EXPECT_EQ(firstDifference(listPixels(*list, id - 2000), pixelsOf(*decoded(id, false)), 24), "equal");
  ASSERT_NE(replaced, nullptr) << "the handler owns the bitmap it replaced";
}

TEST_F(ButtonImages, AbsurdSizesAreRefused) {
  TImageList list(nullptr);
  // Covers zero, a negative size, one just past 1024, and one whose square does not fit in 32
  // bits.
  for (const int32_t size : {0, -24, 1025, 1 << 30}) {
    EXPECT_THROW(VXFillButtonImageList(&list, size, 0, nullptr, true), EVXException) << size;
  }
  // A null list is accepted without an exception when the size is valid.
  EXPECT_NO_THROW(VXFillButtonImageList(nullptr, 24, 0, nullptr, true));
}

TEST_F(ButtonImages, PopupMenuListIsBuiltAt22PixelsPerHue) {
  installButtonImageListBuilder();
  TVXVarnexaGlobalSettings& settings = *VXGetGlobalSettings();
  // Set explicitly, as the settings are shared and another test may have left a different hue.
  settings.PopupMenuImageHue = 0;
  TImageList* plain = settings.PopupMenuImageList();
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->Width(), 22);
  EXPECT_EQ(plain->Count(), buttonImageCount);
  // The Tag carries the hue code the list was built with.
  EXPECT_EQ(plain->Tag(), 0);
  EXPECT_EQ(settings.PopupMenuImageList(), plain) << "the same hue keeps the list";
  // Not resampled: the drawing with one pixel cut from each side.
  const std::vector<Rgba> drawn = pixelsOf(*decoded(2027, false));
  const std::vector<Rgba> got = listPixels(*plain, 27);
  // With one pixel cut from each side, list pixel (0, 0) is drawing pixel (1, 1), index 24 + 1 =
  // 25. The opposite corner (21, 21) is drawing pixel (22, 22).
  EXPECT_EQ(got[0], drawn[25]);
  EXPECT_EQ(got[22 * 21 + 21], drawn[24 * 22 + 22]);

  settings.PopupMenuImageHue = -998;
  // A changed hue takes effect on the next request, so the list is fetched again; plain is not
  // used from here on.
  TImageList* grey = settings.PopupMenuImageList();
  ASSERT_NE(grey, nullptr);
  EXPECT_EQ(grey->Tag(), -998);
  const std::vector<Rgba> greyed = listPixels(*grey, 27);
  EXPECT_TRUE(std::all_of(greyed.begin(), greyed.end(), isGrey));

  // A hue code for which no list is built: the caller gets null and has to allow for it.
  settings.PopupMenuImageHue = -900;
  EXPECT_EQ(settings.PopupMenuImageList(), nullptr);
  // Puts the shared settings back to the plain hue before the builder is removed.
  settings.PopupMenuImageHue = 0;
  uninstallButtonImageListBuilder();
}

}  // namespace
}  // namespace varnexa
