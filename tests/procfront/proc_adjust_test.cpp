// The colour adjustments and tone mappings of the processing component:
// each leaves what its core makes of the image under its undo code and
// caption, and the protocol around them (undo, selection mask, progress,
// refused formats) holds for a rectangle core and a whole-bitmap core.

#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "bitmap/mask.h"
#include "fake_viewer.h"
#include "processing/colour_adjust.h"
#include "processing/image_average.h"
#include "processing/tone_mapping.h"
#include "procfront/negative.h"
#include "procfront_fixture.h"
#include "tests/support/pattern_images.h"

namespace varnexa::testing {
namespace {

// Runs each adjustment twice on identical pictures, once through the component and once through
// the core function with its arguments spelled out, and expects the same pixels. A table pairs the
// two calls with the undo code and caption the component must record. The undo and mask tests pick
// rows of that table by index, so its order is part of the tests. The remaining tests cover calls
// that change nothing, a refused format and a tint that spares a picked colour.
class ProcAdjustTest : public ProcTest {};

// A coloured picture with gray pixels in it.
std::unique_ptr<TVXBitmap> adjustPicture(TVXPixelFormat Format = vx24RGB) {
  auto image = makeImage(24, 16, Format);
  // The fixed seed makes every call return the same picture for a given format. The tests rely on
  // this and call the function again whenever they need the original.
  std::mt19937 random(21);
  // Bytes per pixel. Three bytes are written for each pixel below, so the format must have at
  // least that many; a fourth byte is stepped over.
  const int32_t step = image->BitCount() / 8;
  for (int32_t y = 0; y < 16; ++y) {
    auto* p = static_cast<uint8_t*>(image->ScanLine(y));
    for (int32_t x = 0; x < 24; ++x, p += step) {
      const auto v = static_cast<uint8_t>(random());
      p[0] = v;
      // Columns 0, 5, 10, 15 and 20 repeat the first byte and so are gray, 80 of the 384 pixels.
      // They draw one random number instead of three, so changing this condition also shifts all
      // the colours after it.
      p[1] = x % 5 == 0 ? v : static_cast<uint8_t>(random());
      p[2] = x % 5 == 0 ? v : static_cast<uint8_t>(random());
    }
  }
  return image;
}

// One row of the table: member and core must make the same pixels from the same picture, while
// code and caption are what the newest undo step must carry after member has run.
struct AdjustMember {
  const char* name;
  std::function<void(TVarnexaProc&)> member;
  std::function<void(TVXBitmap&)> core;
  int32_t code;
  const char* caption;
};

const std::vector<AdjustMember>& adjustMembers() {
  // Static, so the lambdas in the table can use it without capturing it and it stays valid as long
  // as they do. Entry 100, for example, is {50, 155, 100}.
  static const std::vector<TRGB> ramp = [] {
    std::vector<TRGB> r(256);
    for (int32_t i = 0; i < 256; ++i) r[i] = TRGB{uint8_t(i / 2), uint8_t(255 - i), uint8_t(i)};
    return r;
  }();
  // Later tests use rows 0, 3, 5 and 13 by number, so a new row belongs at the end. The two calls
  // of a row may take different units: AdjustSaturation(-40) pairs with a core value of 60, that
  // is 100 - 40.
  static const std::vector<AdjustMember> members = {
      {"HSL", [](TVarnexaProc& p) { p.HSLvar(25, -10, 5); },
       [](TVXBitmap& b) { VXHSLVar(&b, 25, -10, 5, 0, 0, 24, 16, {}, nullptr); }, 54, "Adjust HSL"},
      {"HSV", [](TVarnexaProc& p) { p.HSVvar(-40, 20, 3); },
       [](TVXBitmap& b) { VXHSVVar(&b, -40, 20, 3, 0, 0, 24, 16, {}, nullptr); }, 55, "Adjust HSV"},
      {"RGB offsets", [](TVarnexaProc& p) { p.IntensityRGBAll(30, 0, -12); },
       [](TVXBitmap& b) { VXIntensityRGBAll(&b, 30, 0, -12, 0, 0, 24, 16, {}, nullptr); }, 57, "Adjust RGB"},
      {"contrast about the means",
       [](TVarnexaProc& p) { p.Contrast(-30); },
       [](TVXBitmap& b) {
         // The component is given only the amount, so the expected side has to work out the three
         // means itself, and before the contrast alters the pixels they come from.
         int32_t r = 0, g = 0, bl = 0;
         VXCalcImageAverageRGB(&b, r, g, bl);
         VXContrast(&b, -30, r, g, bl, 0, 0, 24, 16, {}, nullptr);
       },
       23, "Contrast"},
      {"value equalisation", [](TVarnexaProc& p) { p.Contrast2(0.5); },
       [](TVXBitmap& b) { VXContrast2(&b, nullptr, 0.5f, {}); }, 24, "Contrast"},
      {"contrast about a midpoint", [](TVarnexaProc& p) { p.Contrast3(40, -10, true, false, true); },
       [](TVXBitmap& b) { VXContrast3(&b, 40, -10, true, false, true, {}, nullptr); }, 25, "Contrast"},
      // Brightness 10 % and saturation -20 % in 1/256: 281 and 204.
      {"brightness, contrast, saturation",
       [](TVarnexaProc& p) { p.AdjustBrightnessContrastSaturation(10, 20, -20); },
       [](TVXBitmap& b) { VXAdjustBrightnessContrastSaturation(&b, 281, 20, 204, {}, nullptr); }, 3,
       "Adjust Brightness/Contrast/Saturation"},
      {"saturation", [](TVarnexaProc& p) { p.AdjustSaturation(-40); },
       [](TVXBitmap& b) { VXAdjustSaturation(&b, 60, TProgressRec{}); }, 6, "Saturation"},
      {"tint", [](TVarnexaProc& p) { p.AdjustTint(45); },
       [](TVXBitmap& b) { VXAdjustTint(&b, 45, false, {}, {}, {}, nullptr); }, 8, "Adjust Tint"},
      {"tint keeping a range",
       [](TVarnexaProc& p) { p.AdjustTint(-60, TRGB{0, 0, 0}, TRGB{255, 128, 128}); },
       [](TVXBitmap& b) { VXAdjustTint(&b, -60, true, TRGB{0, 0, 0}, TRGB{255, 128, 128}, {}, nullptr); }, 8,
       "Adjust Tint"},
      {"temperature", [](TVarnexaProc& p) { p.AdjustTemperature(3400); },
       [](TVXBitmap& b) { VXAdjustTemperature(&b, 0, 0, 24, 16, 3400, {}, nullptr); }, 7, "Adjust Temperature"},
      {"intensity ramp", [](TVarnexaProc& p) { p.Intensity(20, 200, -35, true, true, true, false); },
       [](TVXBitmap& b) { VXIntensity(&b, 20, 200, -35, true, true, true, false, {}, nullptr); }, 56, "Intensity"},
      {"gamma", [](TVarnexaProc& p) { p.GammaCorrect(1.8, {vxcGreen}); },
       [](TVXBitmap& b) { VXGammaCorrect8(&b, {vxcGreen}, nullptr, 1.8, {}); }, 51, "Gamma correction"},
      {"negative", [](TVarnexaProc& p) { p.Negative(); },
       [](TVXBitmap& b) { VXNegative(&b, 0, 0, 24, 16, {}, nullptr); }, 68, "Negative"},
      {"gray", [](TVarnexaProc& p) { p.ConvertToGray(); },
       [](TVXBitmap& b) { VXConvertToGray(&b, 0, 0, 24, 16, {}, nullptr); }, 34, "Convert to Gray"},
      {"sepia", [](TVarnexaProc& p) { p.ConvertToSepia(30); },
       [](TVXBitmap& b) { VXConvertToSepia(&b, 0, 0, 24, 16, 30, {}, nullptr); }, 36, "Sepia"},
      {"colorize", [](TVarnexaProc& p) { p.Colorize(200, 60, 0.9); },
       [](TVXBitmap& b) { VXColorize(&b, 200, 60, 0.9, {}, nullptr); }, 22, "Colorize"},
      {"gray ramp", [](TVarnexaProc& p) { p.MapGrayToColor(ramp); },
       [](TVXBitmap& b) { VXMapGrayToColor(&b, ramp, 0, 0, 24, 16, {}, nullptr); }, 60, "Map Gray to Color"},
  };
  return members;
}

TEST_F(ProcAdjustTest, EachMemberLeavesWhatItsCoreMakes) {
  for (const AdjustMember& m : adjustMembers()) {
    SCOPED_TRACE(m.name);
    auto image = adjustPicture();
    auto expected = adjustPicture();
    m.core(*expected);
    auto proc = undoingProc(*image);
    m.member(*proc);
    EXPECT_TRUE(sameImage(*image, *expected));
    // Guards against an empty success: if neither call did anything, the comparison above would
    // pass as well.
    EXPECT_FALSE(sameImage(*image, *adjustPicture()));
    const UndoInfo undo = newestUndo(*proc);
    EXPECT_EQ(undo.op, m.code);
    EXPECT_EQ(undo.caption, m.caption);
  }
}

// A rectangle core and a whole-bitmap core: the undo step brings the exact
// pixels back, progress ends at 100, the work is reported done once.
TEST_F(ProcAdjustTest, UndoRestoresTheImageAndProgressEndsAt100) {
  // Row 0 is the HSL change, which takes a rectangle; row 5 is the contrast about a midpoint,
  // which takes the whole bitmap.
  for (size_t i : {size_t{0}, size_t{5}}) {
    const AdjustMember& m = adjustMembers()[i];
    SCOPED_TRACE(m.name);
    auto image = adjustPicture();
    ProcEvents events;
    auto proc = undoingProc(*image, events);
    std::vector<int32_t> progress;
    // The handler has to be in place before the member runs. It holds references to proc and
    // progress, so both must outlive the call.
    proc->OnProgress = [&](TObject* Sender, int32_t per) {
      EXPECT_EQ(Sender, proc.get());
      progress.push_back(per);
    };
    m.member(*proc);
    EXPECT_EQ(events.finishes, 1);
    // An assertion that stops the test, because front() and back() below must not be called on an
    // empty vector.
    ASSERT_GT(progress.size(), 2u);
    // The first report depends on the core, so a new row in this loop needs its own starting
    // value.
    EXPECT_EQ(progress.front(), i == 0 ? 6 : 0);
    EXPECT_EQ(progress.back(), 100);
    proc->Undo(false);
    EXPECT_TRUE(sameImage(*image, *adjustPicture()));
  }
}

// Two separate boxes selected: the pixels between them, inside the mask's
// bounding box, keep their values, also under the cores that process their
// whole bitmap.
TEST_F(ProcAdjustTest, SelectionMaskLimitsTheChange) {
  // Rows 0 and 13 have rectangle cores and row 5 a whole-bitmap core. Row 3 is here because its
  // means must not come from the selection.
  for (size_t i : {size_t{0}, size_t{5}, size_t{3}, size_t{13}}) {
    const AdjustMember& m = adjustMembers()[i];
    SCOPED_TRACE(m.name);
    FakeViewer view(adjustPicture());
    view.Mask->SetRectangle(2, 3, 7, 9, 255);
    view.Mask->SetRectangle(12, 5, 20, 12, 255);
    // Comes after both boxes are drawn and before the component gets to see the mask.
    view.Mask->SyncRect();
    auto changed = adjustPicture();
    // Row 3's own core lambda averages whatever bitmap it is given, so running it on the box would
    // give other means. This branch spells out the call on the full picture instead.
    if (i == 3) {
      // The contrast takes the means of the whole image, not of the box.
      int32_t r = 0, g = 0, b = 0;
      VXCalcImageAverageRGB(changed.get(), r, g, b);
      VXContrast(changed.get(), -30, r, g, b, 0, 0, 24, 16, {}, nullptr);
    } else {
      // The core works on the bounding box as a bitmap of its own, then the result is put back at
      // its offset: box pixel (0, 0) lands on (2, 3). Pixels between the two selected boxes change
      // here too, but they are never compared with this picture.
      TVXBitmap box(changed.get(), TRect{2, 3, 20, 12});
      m.core(box);
      for (int32_t y = 0; y < box.Height(); ++y)
        for (int32_t x = 0; x < box.Width(); ++x) changed->SetPixels(2 + x, 3 + y, box.GetPixels(x, y));
    }
    TVarnexaProc proc(nullptr);
    proc.SetAutoUndo(false);
    // The component works on the viewer's image and mask through this pointer. The viewer is
    // declared first, so it is destroyed after the component.
    proc.SetAttachedVarnexa(&view);
    m.member(proc);
    auto original = adjustPicture();
    int32_t inside = 0;
    for (int32_t y = 0; y < 16; ++y)
      for (int32_t x = 0; x < 24; ++x) {
        const bool selected = view.Mask->IsPointInside(x, y);
        inside += selected;
        const auto now = pixelAt(view.image(), x, y);
        // Outside the selection the match must be exact; the tolerance of one level applies only
        // to selected pixels.
        if (!selected) {
          EXPECT_EQ(now, pixelAt(*original, x, y)) << x << "," << y;
          continue;
        }
        // The mask's copy blends by the mask value in 1/256, so a fully
        // selected pixel may stop one level short of the core's value.
        const auto want = pixelAt(*changed, x, y);
        for (size_t c = 0; c < 3; ++c) EXPECT_NEAR(now[c], want[c], 1) << x << "," << y;
      }
    // Both edges of a mask rectangle count: columns 2 to 7 by rows 3 to 9 give 42, columns 12 to
    // 20 by rows 5 to 12 give 72. The total of 114 also proves that the comparison of selected
    // pixels was not skipped.
    EXPECT_EQ(inside, 6 * 7 + 9 * 8);
  }
}

TEST_F(ProcAdjustTest, NoChangeStillLeavesAStepAndEndsTheWork) {
  auto image = adjustPicture();
  ProcEvents events;
  auto proc = undoingProc(*image, events);
  // With 0 as the first argument the pixels stay as they were, yet the call counts as a full
  // operation with its own undo step. A refused format, by contrast, reports no finish.
  proc->Contrast3(0, 10, true, true, true);
  EXPECT_TRUE(sameImage(*image, *adjustPicture()));
  EXPECT_EQ(proc->UndoCount(), 1);
  EXPECT_EQ(events.finishes, 1);
}

// A format the operation does not take, with conversion off, ends the call
// before anything is done or reported.
TEST_F(ProcAdjustTest, RefusedFormatDoesNothing) {
  auto image = makeImage(8, 8, vx8g);
  fillPattern(*image, 3);
  auto original = makeImage(8, 8, vx8g);
  fillPattern(*original, 3);
  ProcEvents events;
  auto proc = undoingProc(*image, events);
  // Without this the component would be free to convert the gray image and carry on.
  proc->SetAutoConvertFormat(false);
  proc->HSLvar(10, 10, 10);
  proc->AdjustTemperature(2000);
  EXPECT_TRUE(sameImage(*image, *original));
  EXPECT_EQ(events.finishes, 0);
}

// The picked colour stays exactly; the other colours turn.
TEST_F(ProcAdjustTest, TintKeepsThePickedColour) {
  auto image = adjustPicture();
  // Read before the tint runs, since the component changes this image in place. Column 7 is not
  // one of the gray columns.
  const auto picked = pixelAt(*image, 7, 4);
  auto proc = TVarnexaProc::CreateFromBitmap(image.get());
  proc->AdjustTint(120, TPoint{7, 4});
  auto original = adjustPicture();
  int32_t kept = 0, turned = 0;
  for (int32_t y = 0; y < 16; ++y)
    for (int32_t x = 0; x < 24; ++x) {
      if (pixelAt(*original, x, y) == picked) {
        EXPECT_EQ(pixelAt(*image, x, y), picked);
        ++kept;
      } else {
        turned += pixelAt(*image, x, y) != pixelAt(*original, x, y);
      }
    }
  EXPECT_GE(kept, 1);
  // Without the 80 gray pixels 304 are left, at least one of them the picked colour. So even if no
  // gray pixel turns, up to 303 can, and the limit lets hardly any coloured pixel stay put.
  EXPECT_GT(turned, 300);
}

}  // namespace
}  // namespace varnexa::testing
