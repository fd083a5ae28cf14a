// The resampling front end: target sizes, resampling into another bitmap or
// in place with the alpha channel, and the component's resampling and
// canvas-size methods with their undo steps.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "procfront/proc_component.h"
#include "procfront/resample_filter.h"
#include "procfront/resample_front.h"
#include "procfront/stretch.h"
#include "procfront_fixture.h"

namespace varnexa::testing {
namespace {

// Checks resampling in layers, from the size arithmetic up to the component. VXCalcResampleSize is
// tried alone, then whole bitmaps go through VXResampleInto and VXResampleInPlace, then a
// TVarnexaProc bound to an image runs Resample, ResampleTo and ImageResize. Where a result has no
// simple closed form, it is compared with that of the layer below: alpha with VXResampleByFilter,
// ResampleTo with VXResampleInto. Component tests also count undo steps and finish events, so a
// Resample or ImageResize call that changes nothing must leave both at zero. Table-driven
// component tests build a new image for each row, so no case depends on another.
class ResampleFrontTest : public ProcTest {};

// Every pixel differs from its neighbours.
std::unique_ptr<TVXBitmap> colourfulSteps(int32_t Width, int32_t Height) {
  // Red depends on the column alone, green on the row alone and blue on both, so a shifted or
  // transposed copy shows up. Pixel (2, 1) is 87, 53, 165. The casts wrap: column 7 gives 287,
  // stored as 31.
  auto image = makeImage(Width, Height, vx24RGB);
  for (int32_t y = 0; y < Height; ++y)
    for (int32_t x = 0; x < Width; ++x)
      image->SetPixels_vx24RGB(x, y, rgb(static_cast<uint8_t>(x * 40 + 7), static_cast<uint8_t>(y * 50 + 3),
                                         static_cast<uint8_t>((x * 37 + y * 91) & 0xFF)));
  return image;
}

// Row by row from the top left, so two results compare equal only if the pixel counts and every
// alpha value in order agree.
std::vector<uint8_t> alphaValues(TVXBitmap& Image) {
  std::vector<uint8_t> out;
  for (int32_t y = 0; y < Image.Height(); ++y)
    for (int32_t x = 0; x < Image.Width(); ++x) out.push_back(Image.GetAlpha(x, y));
  return out;
}

using Events = ProcEvents;


// ---- target sizes -------------------------------------------------------------------

TEST_F(ResampleFrontTest, TargetSizeResolvesMinusOneZeroAndNegatives) {
  struct Case {
    int32_t w, h, srcW, srcH;
    bool keep;
    int32_t expectedW, expectedH;
  };
  // For a 400 x 200 source, -1 beside 300 gives 300 * 400 / 200 = 600. Zero means the source's own
  // size. Another negative beside a positive value only loses its sign, so -5 becomes 5, while two
  // negatives stay as they are and leave the caller to see that there is no size. 1 x -1 works out
  // at half a pixel and must still give 1.
  const Case cases[] = {
      {-1, 300, 400, 200, false, 600, 300},  {0, 50, 400, 200, false, 400, 50},
      {-5, 7, 400, 200, false, 5, 7},        {-1, -1, 400, 200, false, -1, -1},
      {-3, -9, 400, 200, true, -3, -9},      {300, -1, 400, 200, false, 300, 150},
      {0, 0, 400, 200, false, 400, 200},     {1, -1, 400, 200, false, 1, 1},
      {-1, 1, 400, 200, false, 2, 1},        {-1, 300, 400, 200, true, 600, 300},
      // -1 beside 0 takes the source's height, not a height of 0.
      {-1, 0, 400, 200, false, 400, 200},
      // An empty source has no proportions: the request stays as it is.
      {-1, 50, 0, 200, false, -1, 50},
  };
  for (const Case& c : cases) {
    // The function writes its answer through both arguments, so it gets copies and the table keeps
    // the request for the failure message.
    int32_t w = c.w, h = c.h;
    VXCalcResampleSize(w, h, c.srcW, c.srcH, c.keep);
    EXPECT_EQ(w, c.expectedW) << c.w << " x " << c.h;
    EXPECT_EQ(h, c.expectedH) << c.w << " x " << c.h;
  }
}

TEST_F(ResampleFrontTest, TargetSizeKeepsTheAspectInsideTheBox) {
  struct Case {
    int32_t w, h;
    int32_t expectedW, expectedH;
  };
  // The source is twice as wide as high, and the tighter side decides: in 100 x 10 the height
  // allows only 10 * 2 = 20 columns. A 1 x 1 box would leave half a row, yet neither side may drop
  // to 0.
  const Case cases[] = {{800, 800, 800, 400}, {100, 100, 100, 50}, {100, 10, 20, 10}, {1, 1, 1, 1}};
  for (const Case& c : cases) {
    int32_t w = c.w, h = c.h;
    VXCalcResampleSize(w, h, 400, 200, true);
    EXPECT_EQ(w, c.expectedW) << c.w << " x " << c.h;
    EXPECT_EQ(h, c.expectedH) << c.w << " x " << c.h;
  }
}

// ---- into another bitmap ------------------------------------------------------------------

TEST_F(ResampleFrontTest, SameSizeCopiesImageAndAlpha) {
  auto src = colourfulSteps(5, 4);
  // One odd alpha value makes the plane uneven, so a uniform channel in the target cannot pass for
  // a copied one.
  src->SetAlpha(2, 1, 17);
  auto dst = makeImage(5, 4, vx24RGB);
  VXResampleInto(src.get(), dst.get(), rfLanczos3, nullptr, nullptr);
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 5; ++x) ASSERT_EQ(dst->GetPixels_vx24RGB(x, y), src->GetPixels_vx24RGB(x, y));
  EXPECT_EQ(alphaValues(*dst), alphaValues(*src));
}

TEST_F(ResampleFrontTest, FiltersReachTheirEngines) {
  // rfNone stretches by the nearest pixel, in any format.
  auto grey = makeImage(2, 1, vx8g);
  grey->SetPixels_vx8(0, 0, 10);
  grey->SetPixels_vx8(1, 0, 200);
  // Four columns from two read source columns 0, 0, 1, 1, and both rows read the only source row.
  // The end pixels of row 1 therefore hold 10 and 200 unmixed.
  auto stretched = makeImage(4, 2, vx8g);
  VXResampleInto(grey.get(), stretched.get(), rfNone, nullptr, nullptr);
  EXPECT_EQ(stretched->GetPixels_vx8(0, 1), 10);
  EXPECT_EQ(stretched->GetPixels_vx8(3, 1), 200);
  // rfBilinear on a format the area engine serves.
  auto linear = makeImage(4, 1, vx8g);
  VXResampleInto(grey.get(), linear.get(), rfBilinear, nullptr, nullptr);
  // 105 is the mean of 10 and 200. Nearest-pixel copying would give 10 in both columns 0 and 1, so
  // these two values tell the engines apart.
  EXPECT_EQ(linear->GetPixels_vx8(0, 0), 105);
  EXPECT_EQ(linear->GetPixels_vx8(1, 0), 200);
}

TEST_F(ResampleFrontTest, OneBitSourcesBecomeGreyUnlessProjected) {
  struct Case {
    TResampleFilter filter;
    TVXPixelFormat format;
  };
  // The projecting filters keep one bit per pixel; the other two have to produce intermediate
  // greys, which need the wider format.
  const Case cases[] = {{rfLanczos3, vx24RGB}, {rfBilinear, vx24RGB}, {rfProjectBW, vx1g}, {rfProjectWB, vx1g}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.filter));
    auto src = makeImage(8, 8, vx1g);
    // The left half is set, so after halving the edge lies between target columns 1 and 2, and the
    // corners tested below are well away from it.
    for (int32_t y = 0; y < 8; ++y)
      for (int32_t x = 0; x < 8; ++x) src->SetPixels_vx1g(x, y, x < 4);
    // The target starts as vx1g in every case, so a vx24RGB result shows that the call changes the
    // target's format itself.
    auto dst = makeImage(4, 4, vx1g);
    VXResampleInto(src.get(), dst.get(), c.filter, nullptr, nullptr);
    EXPECT_EQ(dst->PixelFormat(), c.format);
    EXPECT_EQ(dst->Width(), 4);
    EXPECT_EQ(dst->Height(), 4);
    if (c.format == vx24RGB) {
      EXPECT_TRUE(dst->IsGrayScale());
      // The bounds are loose because a smooth filter may carry a little of the other half across
      // the edge.
      EXPECT_GT(dst->GetPixels_vx24RGB(0, 0).r, 200);
      EXPECT_LT(dst->GetPixels_vx24RGB(3, 3).r, 55);
    }
  }
}

TEST_F(ResampleFrontTest, AlphaFollowsWithTheSameFilterAndFullFlag) {
  for (TResampleFilter filter : {rfBilinear, rfLanczos3, rfNone}) {
    for (bool full : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "filter " << int(filter) << " full " << full);
      auto src = colourfulSteps(6, 6);
      TVXBitmap* srcAlpha = src->AlphaChannel();
      if (!full)
        for (int32_t y = 0; y < 6; ++y)
          for (int32_t x = 0; x < 6; ++x) srcAlpha->SetPixels_vx8(x, y, static_cast<uint8_t>(x * 50));
      // The flag is set after the pixel writes, so its value here does not depend on what those
      // writes did to it.
      srcAlpha->SetFull(full);
      // Halving the width while stretching the height by 1.5 covers reduction and enlargement in
      // one call.
      auto dst = makeImage(3, 9, vx24RGB);
      VXResampleInto(src.get(), dst.get(), filter, nullptr, nullptr);
      TVXBitmap* dstAlpha = dst->AlphaChannelOpt();
      ASSERT_NE(dstAlpha, nullptr);
      EXPECT_EQ(dstAlpha->Width(), 3);
      EXPECT_EQ(dstAlpha->Height(), 9);
      EXPECT_EQ(dstAlpha->Full(), full);
      // The alpha plane resampled on its own with the same filter.
      auto reference = makeImage(3, 9, vx8g);
      // The reference has to take the same route as the front end: rfNone belongs to the stretch,
      // the other filters to VXResampleByFilter.
      if (filter == rfNone)
        _VXBmpStretchEx(srcAlpha, reference.get(), nullptr, nullptr);
      else
        VXResampleByFilter(srcAlpha, reference.get(), filter, nullptr);
      for (int32_t y = 0; y < 9; ++y)
        for (int32_t x = 0; x < 3; ++x) ASSERT_EQ(dstAlpha->GetPixels_vx8(x, y), reference->GetPixels_vx8(x, y));
    }
  }
}

// Origin, alignment, profile and change handler are all set before the call, because the resized
// bitmap must still carry them afterwards.
TEST_F(ResampleFrontTest, InPlaceResizesAndKeepsTheBitmapsOwnSettings) {
  auto image = colourfulSteps(6, 4);
  image->SetAlpha(0, 0, 0);
  int32_t changes = 0;
  image->OnChanged = [&](TObject*) { ++changes; };
  const uint8_t profile[] = {1, 2, 3, 4};
  image->ColorProfile()->LoadFromBuffer(profile, sizeof(profile));
  image->SetOrigin(vxboTOPLEFT);
  ASSERT_TRUE(image->SetBitAlignment(8));
  VXResampleInPlace(image.get(), rfBilinear, 3, 2, nullptr, nullptr);
  EXPECT_EQ(image->Origin(), vxboTOPLEFT);
  EXPECT_EQ(image->BitAlignment(), 8);
  EXPECT_EQ(image->Width(), 3);
  EXPECT_EQ(image->Height(), 2);
  EXPECT_EQ(image->PixelFormat(), vx24RGB);
  ASSERT_NE(image->AlphaChannelOpt(), nullptr);
  EXPECT_EQ(image->AlphaChannelOpt()->Width(), 3);
  EXPECT_EQ(image->ColorProfile()->Raw().size(), sizeof(profile));
  // The count is read after the resize, so the test does not fix how many notifications the resize
  // itself sends. One more Changed call must then add exactly one, which proves that the handler
  // is still attached.
  const int32_t before = changes;
  image->Changed();
  EXPECT_EQ(changes, before + 1);

  // The same size and bad arguments.
  auto copy = colourfulSteps(3, 2);
  VXResampleInPlace(copy.get(), rfBilinear, 3, 2, nullptr, nullptr);
  EXPECT_EQ(copy->GetPixels_vx24RGB(2, 1), colourfulSteps(3, 2)->GetPixels_vx24RGB(2, 1));
  // Here -1 is an error, not a request to derive the width as in the component's Resample. Such
  // values must be resolved before calling, and the failed call leaves the bitmap at its old size.
  EXPECT_THROW(VXResampleInPlace(copy.get(), rfBilinear, -1, 2, nullptr, nullptr), EVXException);
  EXPECT_EQ(copy->Width(), 3);
  // A null bitmap on either side is ignored without an exception.
  VXResampleInPlace(nullptr, rfBilinear, 3, 2, nullptr, nullptr);
  VXResampleInto(nullptr, copy.get(), rfBilinear, nullptr, nullptr);
  VXResampleInto(copy.get(), nullptr, rfBilinear, nullptr, nullptr);
}

TEST_F(ResampleFrontTest, TransparentPixelsTakeTheColour) {
  auto image = colourfulSteps(3, 2);
  const TRGB kept = image->GetPixels_vx24RGB(1, 0);
  image->SetAlpha(0, 0, 0);
  image->SetAlpha(2, 1, 0);
  // Only alpha 0 counts as transparent. Alpha 1 is the nearest value that must keep its colour,
  // here 47, 53, 128.
  image->SetAlpha(1, 1, 1);
  const TRGB fill = rgb(9, 8, 7);
  VXFillTransparentPixels(image.get(), fill);
  EXPECT_EQ(image->GetPixels_vx24RGB(0, 0), fill);
  EXPECT_EQ(image->GetPixels_vx24RGB(2, 1), fill);
  EXPECT_EQ(image->GetPixels_vx24RGB(1, 0), kept);
  EXPECT_NE(image->GetPixels_vx24RGB(1, 1), fill);

  // Other formats, and images without alpha, stay as they are.
  auto grey = makeImage(2, 1, vx8g);
  grey->SetPixels_vx8(0, 0, 44);
  grey->SetAlpha(0, 0, 0);
  VXFillTransparentPixels(grey.get(), fill);
  EXPECT_EQ(grey->GetPixels_vx8(0, 0), 44);
  auto opaque = colourfulSteps(2, 1);
  const TRGB first = opaque->GetPixels_vx24RGB(0, 0);
  VXFillTransparentPixels(opaque.get(), fill);
  EXPECT_EQ(opaque->GetPixels_vx24RGB(0, 0), first);
  VXFillTransparentPixels(nullptr, fill);
}

// ---- component methods ------------------------------------------------------------------

TEST_F(ResampleFrontTest, ResampleMethodsSizeTheImageAndRecordOneStep) {
  struct Case {
    const char* name;
    std::function<void(TVarnexaProc&)> run;
    int32_t width, height, steps;
  };
  // A steps value of 0 marks calls that must do nothing: the size is already right, cannot be
  // determined, or the scale is zero. The fitted case shrinks its 100 x 100 box to 100 x 50, and
  // scale 0.25 gives 400 * 0.25 = 100 by 50.
  const Case cases[] = {
      {"aspect from height", [](TVarnexaProc& p) { p.Resample(-1, 100, rfBilinear, false); }, 200, 100, 1},
      {"fitted", [](TVarnexaProc& p) { p.Resample(100, 100, rfFastLinear, true); }, 100, 50, 1},
      {"current size", [](TVarnexaProc& p) { p.Resample(400, 200, rfBilinear, false); }, 400, 200, 0},
      {"both negative", [](TVarnexaProc& p) { p.Resample(-1, -1, rfBilinear, false); }, 400, 200, 0},
      {"scale", [](TVarnexaProc& p) { p.Resample(0.25, rfTriangle); }, 100, 50, 1},
      {"scale zero", [](TVarnexaProc& p) { p.Resample(0.0, rfTriangle); }, 400, 200, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto image = makeImage(400, 200, vx24RGB);
    // With one colour everywhere, any filter must give the same value at the centre as in the
    // corner, so a single check serves all the filters.
    image->Fill(static_cast<double>(TColor(0x336699)));
    Events events;
    auto proc = undoingProc(*image, events);
    c.run(*proc);
    EXPECT_EQ(image->Width(), c.width);
    EXPECT_EQ(image->Height(), c.height);
    EXPECT_EQ(proc->UndoCount(), c.steps);
    if (c.steps == 0) {
      EXPECT_EQ(events.finishes, 0);
      continue;
    }
    // ResampleTo ends its own work, then Resample its own.
    EXPECT_EQ(events.finishes, 2);
    EXPECT_EQ(image->GetPixels_vx24RGB(c.width / 2, c.height / 2), image->GetPixels_vx24RGB(0, 0));
    const UndoInfo info = newestUndo(*proc);
    EXPECT_EQ(info.op, 82);
    EXPECT_EQ(info.caption, "Resize Image");
    // The undo step has to bring back the dimensions as well as the pixels, since Resample
    // replaced both.
    proc->Undo(false);
    EXPECT_EQ(image->Width(), 400);
    EXPECT_EQ(image->Height(), 200);
  }
}

TEST_F(ResampleFrontTest, ScaleRoundsHalvesToEven) {
  auto image = colourfulSteps(5, 5);
  auto proc = TVarnexaProc::CreateFromBitmap(image.get());
  // 5 * 0.5 = 2.5 goes down to 2, where rounding halves up would give 3. The next call starts from
  // that 2: 2 * 1.75 = 3.5 goes up to 4, where truncation would give 3.
  proc->Resample(0.5, rfTriangle);
  EXPECT_EQ(image->Width(), 2);
  EXPECT_EQ(image->Height(), 2);
  proc->Resample(1.75, rfTriangle);
  EXPECT_EQ(image->Width(), 4);
}

TEST_F(ResampleFrontTest, ResampleKeepsAlphaAndColourProfile) {
  auto image = colourfulSteps(8, 8);
  // A plane of zeros stays zero under any filter weights, so the last pixel reads 0 only if the
  // old alpha was really resampled and not replaced by an opaque channel.
  image->AlphaChannel()->Fill(0.0);
  image->AlphaChannel()->SetFull(false);
  const uint8_t profile[] = {5, 6, 7};
  image->ColorProfile()->LoadFromBuffer(profile, sizeof(profile));
  auto proc = TVarnexaProc::CreateFromBitmap(image.get());
  proc->Resample(4, 2, rfLanczos3, false);
  ASSERT_NE(image->AlphaChannelOpt(), nullptr);
  EXPECT_EQ(image->AlphaChannelOpt()->Width(), 4);
  EXPECT_EQ(image->AlphaChannelOpt()->Height(), 2);
  EXPECT_EQ(image->GetAlpha(3, 1), 0);
  EXPECT_EQ(image->ColorProfile()->Raw().size(), sizeof(profile));
}

TEST_F(ResampleFrontTest, ResampleToLeavesTheImageAlone) {
  auto image = colourfulSteps(6, 4);
  Events events;
  auto proc = undoingProc(*image, events);
  // The target already has the requested size and gets an alpha channel of its own, while the
  // source has none, so whatever alpha is left afterwards would be stale.
  auto target = colourfulSteps(3, 2);
  (void)target->AlphaChannel();
  proc->ResampleTo(target.get(), 3, 2, rfBilinear, false);
  EXPECT_EQ(image->Width(), 6);
  EXPECT_EQ(proc->UndoCount(), 0);
  EXPECT_EQ(events.finishes, 1);
  EXPECT_EQ(target->Width(), 3);
  // A target of the same size does not keep the alpha channel it had.
  EXPECT_FALSE(target->HasAlphaChannel());
  auto reference = makeImage(3, 2, vx24RGB);
  VXResampleInto(image.get(), reference.get(), rfBilinear, nullptr, nullptr);
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 3; ++x) EXPECT_EQ(target->GetPixels_vx24RGB(x, y), reference->GetPixels_vx24RGB(x, y));

  // The image as its own target is resampled in place.
  proc->ResampleTo(image.get(), 12, 8, rfBilinear, false);
  EXPECT_EQ(image->Width(), 12);
  EXPECT_EQ(image->Height(), 8);
  // No target, or no size to resample to: nothing happens.
  proc->ResampleTo(nullptr, 3, 2, rfBilinear, false);
  // Two negatives pass through the size rule unresolved, so the target must keep its 3 x 2.
  proc->ResampleTo(target.get(), -1, -1, rfBilinear, false);
  EXPECT_EQ(target->Width(), 3);
}

TEST_F(ResampleFrontTest, CanvasGrowsWithBackgroundBands) {
  auto image = makeImage(100, 50, vx24RGB);
  image->Fill(static_cast<double>(TColor(0x00FF00)));
  Events events;
  auto proc = undoingProc(*image, events);
  // TColor holds red in its lowest byte, so 0x0000FF is expected back as rgb(255, 0, 0).
  proc->SetBackground(TColor(0x0000FF));
  // The amounts are added at the left, top, right and bottom, and 128 is the alpha of the new
  // area. The old image then fills columns 10 to 109 of 120, and the columns tested below lie on
  // both sides of each seam.
  proc->ImageResize(10, 0, 10, 0, 128);
  ASSERT_EQ(image->Width(), 120);
  ASSERT_EQ(image->Height(), 50);
  for (int32_t x : {0, 9, 110, 119}) {
    EXPECT_EQ(image->GetPixels_vx24RGB(x, 25), rgb(255, 0, 0)) << x;
    EXPECT_EQ(image->GetAlpha(x, 25), 128) << x;
  }
  for (int32_t x : {10, 60, 109}) {
    EXPECT_EQ(image->GetPixels_vx24RGB(x, 25), rgb(0, 255, 0)) << x;
    EXPECT_EQ(image->GetAlpha(x, 25), 255) << x;
  }
  EXPECT_EQ(events.finishes, 1);
  const UndoInfo info = newestUndo(*proc);
  EXPECT_EQ(info.op, 83);
  EXPECT_EQ(info.caption, "Resize Canvas to 120x50");
  proc->Undo(false);
  EXPECT_EQ(image->Width(), 100);
}

TEST_F(ResampleFrontTest, CanvasAlignsAndCutsAndIgnoresNoChange) {
  struct Case {
    const char* name;
    std::function<void(TVarnexaProc&)> run;
    int32_t width, height, steps;
    int32_t keptX, keptY;  // where the old top-left pixel went, -1: gone
  };
  // The argument types pick the overload: alignment values go with a new size, plain integers with
  // amounts per side. Centring 4 x 4 in 8 x 6 moves the corner by (8 - 4) / 2 = 2 and (6 - 4) / 2
  // = 1. Cutting 2 from both left and right would leave no width, so that request is ignored like
  // a width of 0.
  const Case cases[] = {
      {"centred", [](TVarnexaProc& p) { p.ImageResize(8, 6, vxhCenter, vxvCenter, 255); }, 8, 6, 1, 2, 1},
      {"bottom right", [](TVarnexaProc& p) { p.ImageResize(6, 5, vxhRight, vxvBottom, 255); }, 6, 5, 1, 2, 1},
      {"cut left", [](TVarnexaProc& p) { p.ImageResize(-1, 0, 0, 0, 255); }, 3, 4, 1, -1, -1},
      {"unchanged", [](TVarnexaProc& p) { p.ImageResize(4, 4, vxhLeft, vxvTop, 255); }, 4, 4, 0, 0, 0},
      {"zero width", [](TVarnexaProc& p) { p.ImageResize(0, 4, vxhLeft, vxvTop, 255); }, 4, 4, 0, 0, 0},
      {"nothing added", [](TVarnexaProc& p) { p.ImageResize(0, 0, 0, 0, 255); }, 4, 4, 0, 0, 0},
      {"all cut", [](TVarnexaProc& p) { p.ImageResize(-2, 0, -2, 0, 255); }, 4, 4, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto image = uniformRGB(4, 4, rgb(0, 0, 0));
    image->SetPixels_vx24RGB(0, 0, rgb(1, 2, 3));
    Events events;
    auto proc = undoingProc(*image, events);
    c.run(*proc);
    EXPECT_EQ(image->Width(), c.width);
    EXPECT_EQ(image->Height(), c.height);
    EXPECT_EQ(proc->UndoCount(), c.steps);
    EXPECT_EQ(events.finishes, c.steps);
    if (c.keptX >= 0) {
      EXPECT_EQ(image->GetPixels_vx24RGB(c.keptX, c.keptY), rgb(1, 2, 3));
    }
    // With 255 for the new area no alpha channel is created, even when the canvas grows.
    EXPECT_FALSE(image->HasAlphaChannel());
  }
}

// A single-pixel image is cleared to the background first, so its old colour survives nowhere.
// Bottom-right alignment would have put it at (2, 1) and the amounts at (0, 0), yet both must read
// as background.
TEST_F(ResampleFrontTest, CanvasOfOnePixelStartsFromTheBackground) {
  for (bool byAmounts : {false, true}) {
    SCOPED_TRACE(byAmounts);
    auto image = uniformRGB(1, 1, rgb(200, 10, 10));
    Events events;
    auto proc = undoingProc(*image, events);
    proc->SetBackground(TColor(0xFF0000));
    if (byAmounts)
      proc->ImageResize(0, 0, 2, 1, 255);
    else
      proc->ImageResize(3, 2, vxhRight, vxvBottom, 255);
    ASSERT_EQ(image->Width(), 3);
    ASSERT_EQ(image->Height(), 2);
    for (int32_t y = 0; y < 2; ++y)
      for (int32_t x = 0; x < 3; ++x) EXPECT_EQ(image->GetPixels_vx24RGB(x, y), rgb(0, 0, 255)) << x << "," << y;
    // The clear ends its own work before the canvas grows.
    EXPECT_EQ(events.finishes, 2);
  }
}

}  // namespace
}  // namespace varnexa::testing
