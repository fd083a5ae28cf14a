// The bitmap's geometry operations that reach the processing module through
// the installed geometry services: Flip, CropAlpha and Resample.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "bitmap/bitmap_services.h"
#include "procfront/proc_unit.h"
#include "procfront_fixture.h"
#include "tests/support/exceptions.h"

namespace varnexa::testing {
namespace {

// Runs Flip, CropAlpha and Resample on small images whose every pixel can be traced back to its
// source position. The operations reach their engines through one installed service table shared
// by all tests, so a test may replace it with an empty table or with recording fakes, and TearDown
// puts the real services back. Change notifications are counted through OnChanged, which lets a
// test tell an operation that did nothing from one that ran.
class BitmapGeometryServices : public ProcTest {
 protected:
  // The real services go back before the base class tears down, so a test that emptied or replaced
  // the table cannot affect the next one.
  void TearDown() override {
    installProcessingServices();
    ProcTest::TearDown();
  }
};

// The first byte identifies the column and the second the row: 19 and 23 are odd, so the products
// stay distinct modulo 256 even where they wrap. Pixel (2, 1) gives 39, 25, 3.
TRGB pixelOf(int32_t x, int32_t y) {
  return TRGB{static_cast<uint8_t>(x * 19 + 1), static_cast<uint8_t>(y * 23 + 2), static_cast<uint8_t>(x + y)};
}

// Alpha starts at 1 and stays below 256 for the sizes used here, so no pixel is transparent until
// a test makes it so. Pixel (4, 0) has alpha 41.
std::unique_ptr<TVXBitmap> patterned(int32_t Width, int32_t Height) {
  auto b = makeImage(Width, Height, vx24RGB);
  for (int32_t y = 0; y < Height; ++y)
    for (int32_t x = 0; x < Width; ++x) {
      b->SetPixels_vx24RGB(x, y, pixelOf(x, y));
      b->SetAlpha(x, y, static_cast<uint8_t>(x * 10 + y + 1));
    }
  // Filling the image is not part of the test; clearing the flag means a later Modified() reports
  // only the operation itself.
  b->SetModified(false);
  return b;
}

// The handler holds Count by reference, so the counter must live as long as b can still notify.
// Calling this again for another bitmap restarts the count at zero.
void countChanges(TVXBitmap& b, int& Count) {
  Count = 0;
  b.OnChanged = [&Count](TObject*) { ++Count; };
}

// Raises EVXException whose text names Service.
template <typename Call>
void expectMissing(Call&& F, const std::string& Service) {
  EXPECT_TRUE(raisesContaining<EVXException>([&] { F(); }, Service)) << Service;
}

// ---- Flip ------------------------------------------------------------------------------

TEST_F(BitmapGeometryServices, FlipMirrorsImageAndAlphaAndNotifies) {
  // sx and sy map a position in the flipped image back to the position it came from. In a
  // horizontal flip of width 5, column 0 comes from column 4.
  struct Case {
    TFlipDir dir;
    int32_t (*sx)(int32_t x, int32_t W);
    int32_t (*sy)(int32_t y, int32_t H);
  };
  const Case cases[] = {
      {fdHorizontal, [](int32_t x, int32_t W) { return W - 1 - x; }, [](int32_t y, int32_t) { return y; }},
      {fdVertical, [](int32_t x, int32_t) { return x; }, [](int32_t y, int32_t H) { return H - 1 - y; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dir);
    // Unequal sides make a mix-up of width and height show as wrong pixels.
    auto b = patterned(5, 4);
    int changes = 0;
    countChanges(*b, changes);
    b->Flip(c.dir);
    // At least one notification is required; the exact number is left open.
    EXPECT_GE(changes, 1);
    EXPECT_TRUE(b->Modified());
    for (int32_t y = 0; y < 4; ++y)
      for (int32_t x = 0; x < 5; ++x) {
        const int32_t sx = c.sx(x, 5), sy = c.sy(y, 4);
        ASSERT_EQ(b->GetPixels_vx24RGB(x, y), pixelOf(sx, sy)) << x << "," << y;
        ASSERT_EQ(b->GetAlpha(x, y), sx * 10 + sy + 1) << x << "," << y;
      }
  }
  auto b = patterned(3, 3);
  int changes = 0;
  countChanges(*b, changes);
  // fdNone must return without notifying, not merely leave the pixels as they were.
  b->Flip(fdNone);
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(b->GetPixels_vx24RGB(0, 0), pixelOf(0, 0));
}

// ---- CropAlpha ---------------------------------------------------------------------------

TEST_F(BitmapGeometryServices, CropAlphaKeepsThePixelsThatAreNotTransparent) {
  auto b = patterned(9, 7);
  b->AlphaChannel()->Fill(0.0);
  // The three visible pixels span columns 2 to 6 and rows 1 to 5, which gives a 5 x 5 result whose
  // origin is the old (2, 1). No single pixel fixes all four edges.
  b->SetAlpha(2, 3, 40);
  b->SetAlpha(6, 1, 255);
  // Alpha 1 is the lowest value that is not transparent, and it alone sets the bottom edge.
  b->SetAlpha(4, 5, 1);
  ASSERT_TRUE(b->CropAlpha());
  ASSERT_EQ(b->Width(), 5);
  ASSERT_EQ(b->Height(), 5);
  for (int32_t y = 0; y < 5; ++y)
    for (int32_t x = 0; x < 5; ++x) ASSERT_EQ(b->GetPixels_vx24RGB(x, y), pixelOf(x + 2, y + 1));
  // Alpha moves by the same offset as the colours: (2, 3) becomes (0, 2), (6, 1) becomes (4, 0)
  // and (4, 5) becomes (2, 4).
  EXPECT_EQ(b->GetAlpha(0, 2), 40);
  EXPECT_EQ(b->GetAlpha(4, 0), 255);
  EXPECT_EQ(b->GetAlpha(2, 4), 1);
  EXPECT_EQ(b->GetAlpha(1, 1), 0);
}

TEST_F(BitmapGeometryServices, CropAlphaOfAnAllTransparentImageIsFalseAndChangesNothing) {
  auto b = patterned(6, 4);
  b->AlphaChannel()->Fill(0.0);
  b->SetModified(false);
  int changes = 0;
  countChanges(*b, changes);
  EXPECT_FALSE(b->CropAlpha());
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(b->Width(), 6);
  EXPECT_EQ(b->Height(), 4);
  EXPECT_EQ(b->GetPixels_vx24RGB(5, 3), pixelOf(5, 3));

  // Without an alpha channel every pixel counts: the whole image is kept.
  auto plain = makeImage(4, 3, vx24RGB);
  countChanges(*plain, changes);
  // True means that something visible remains, not that the size changed, so the result is true
  // here without a notification.
  EXPECT_TRUE(plain->CropAlpha());
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(plain->Width(), 4);
}

// ---- without the processing module ----------------------------------------------------------

TEST_F(BitmapGeometryServices, OperationsNameTheMissingServiceWithoutTheProcessingModule) {
  // An empty table stands for a program in which the processing module was never installed.
  installGeometryServices(GeometryServices{});
  auto b = patterned(4, 4);
  expectMissing([&] { b->Flip(fdHorizontal); }, "FlipBitmap");
  expectMissing([&] { (void)b->CropAlpha(); }, "CalcNonTransparentRect");
  // Resample works out the size before it resamples, so the size service is the first one it
  // misses.
  expectMissing([&] { b->Resample(2, 2, rfNearest, false, false); }, "CalcResampleSize");
  // What needs no engine still works.
  b->Flip(fdNone);
  // The requested size equals the current one, so Resample returns before it needs a service.
  b->Resample(4, 4, rfNearest, false, false);
  b->Crop(1, 1, 2, 2, clNone);
  EXPECT_EQ(b->Width(), 2);
}

// ---- Resample dispatch ---------------------------------------------------------------------------

// Engines standing in for the processing module's, recording their calls.
struct ResampleCalls {
  int sizeCalls = 0;
  int resampleCalls = 0;
  bool maintainAspect = false;
  // The size as Resample passed it to the size service, -1 included; width and height below hold
  // what the resampling engine then received.
  int32_t requestedWidth = 0, requestedHeight = 0;
  int32_t width = 0, height = 0;
  TResampleFilter filter = rfNone;
  TObject* sender = nullptr;
};
// The fakes are free functions with no state of their own, so they record here. The fixture clears
// it before each test, and a test that loops over cases must clear it for each case.
ResampleCalls calls;

// NewWidth and NewHeight are both input and output, so the request is recorded before -1 is
// replaced. For -1 x 3 from an 8 x 6 image the width becomes 3 x 8 / 6 = 4.
void fakeCalcSize(int32_t& NewWidth, int32_t& NewHeight, int32_t SrcWidth, int32_t SrcHeight, bool MaintainAspect) {
  ++calls.sizeCalls;
  calls.maintainAspect = MaintainAspect;
  calls.requestedWidth = NewWidth;
  calls.requestedHeight = NewHeight;
  if (NewWidth == -1) NewWidth = NewHeight * SrcWidth / SrcHeight;
  if (NewHeight == -1) NewHeight = NewWidth * SrcHeight / SrcWidth;
}

// Only the size changes; no pixels are resampled, so tests using this fake can check the dispatch
// but not the picture.
void fakeResample(TVXBitmap* Bmp, TResampleFilter Filter, int32_t NewWidth, int32_t NewHeight, const TVXProgressEvent&,
                  TObject* Sender) {
  ++calls.resampleCalls;
  calls.width = NewWidth;
  calls.height = NewHeight;
  calls.filter = Filter;
  calls.sender = Sender;
  ASSERT_TRUE(Bmp->Allocate(NewWidth, NewHeight, Bmp->GetPixelFormat()));
}

class BitmapResampleDispatch : public BitmapGeometryServices {
 protected:
  void SetUp() override {
    BitmapGeometryServices::SetUp();
    // Starting from the installed table keeps the other services real; just the two that Resample
    // calls are replaced.
    GeometryServices services = geometryServices();
    services.CalcResampleSize = fakeCalcSize;
    services.ResampleInPlace = fakeResample;
    installGeometryServices(services);
    calls = ResampleCalls{};
  }
};

TEST_F(BitmapResampleDispatch, ResampleWorksOutTheSizeAndResamplesWithTheBitmapAsSender) {
  auto b = patterned(8, 6);
  int changes = 0;
  countChanges(*b, changes);
  b->Resample(-1, 3, rfLanczos3, true, false);
  EXPECT_EQ(calls.sizeCalls, 1);
  EXPECT_TRUE(calls.maintainAspect);
  EXPECT_EQ(calls.requestedWidth, -1);
  EXPECT_EQ(calls.requestedHeight, 3);
  EXPECT_EQ(calls.resampleCalls, 1);
  EXPECT_EQ(calls.width, 4);
  EXPECT_EQ(calls.height, 3);
  EXPECT_EQ(calls.filter, rfLanczos3);
  // The engine gets the bitmap itself as sender, so progress handlers can tell which image is
  // being worked on.
  EXPECT_EQ(calls.sender, b.get());
  EXPECT_GE(changes, 1);
  EXPECT_EQ(b->Width(), 4);
}

TEST_F(BitmapResampleDispatch, ShrinkOnlyResamplesOnlyWhenBothSidesShrinkButAlwaysNotifies) {
  struct Case {
    int32_t width, height;
    bool resampled;
  };
  // The image is 8 x 6. 4 x 12 and 16 x 3 shrink one side only and must be left alone like the
  // full enlargement.
  const Case cases[] = {{4, 3, true}, {16, 12, false}, {4, 12, false}, {16, 3, false}, {7, 5, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    calls = ResampleCalls{};
    auto b = patterned(8, 6);
    int changes = 0;
    countChanges(*b, changes);
    b->Resample(c.width, c.height, rfTriangle, false, true);
    EXPECT_EQ(calls.resampleCalls, c.resampled ? 1 : 0);
    EXPECT_EQ(changes, c.resampled ? 2 : 1);  // the engine's Allocate, then Resample's own
    EXPECT_EQ(b->Width(), c.resampled ? c.width : 8);
  }
}

TEST_F(BitmapResampleDispatch, ResampleDoesNothingForAnEmptyImageOrTheSameSize) {
  auto b = patterned(8, 6);
  int changes = 0;
  countChanges(*b, changes);
  b->Resample(8, 6, rfTriangle, false, false);
  b->Resample(1.0, rfTriangle);
  // A scale of 0 is quietly ignored, unlike an explicit size of 0 x 0, which raises below.
  b->Resample(0.0, rfTriangle);
  TVXBitmap empty;
  empty.Resample(5, 5, rfTriangle, false, false);
  empty.Resample(2.0, rfTriangle);
  EXPECT_EQ(changes, 0);
  // No size calls either: these cases are settled before any service is reached.
  EXPECT_EQ(calls.sizeCalls, 0);
  EXPECT_EQ(calls.resampleCalls, 0);

  // Negative, not-a-number and oversized scales raise before the engine runs, so the bitmap is
  // never handed over with an unusable size.
  EXPECT_THROW(b->Resample(-2.0, rfTriangle), EVXException);
  EXPECT_THROW(b->Resample(std::nan(""), rfTriangle), EVXException);
  EXPECT_THROW(b->Resample(1e12, rfTriangle), EVXException);
  EXPECT_THROW(b->Resample(0, 0, rfTriangle, false, false), EVXException);
  EXPECT_EQ(calls.resampleCalls, 0);
}

TEST_F(BitmapResampleDispatch, ResampleByAScaleRoundsHalvesToEven) {
  auto b = patterned(5, 3);
  // Rounding halves upwards would give a height of 5, so the 4.5 case is the one that tells the
  // two rules apart.
  b->Resample(1.5, rfBilinear);  // 7.5 and 4.5 round to 8 and 4
  EXPECT_FALSE(calls.maintainAspect);
  EXPECT_EQ(calls.requestedWidth, 8);
  EXPECT_EQ(calls.requestedHeight, 4);
  EXPECT_EQ(b->Width(), 8);
  EXPECT_EQ(b->Height(), 4);
}

// ---- Resample through the processing module's own engines ------------------------------------------

TEST_F(BitmapGeometryServices, ResampleHalvesWithShrinkOnlyAndLeavesAnEnlargementAlone) {
  auto b = patterned(16, 12);
  b->Resample(8, 6, rfTriangle, false, true);
  EXPECT_EQ(b->Width(), 8);
  EXPECT_EQ(b->Height(), 6);
  ASSERT_NE(b->AlphaChannelOpt(), nullptr);
  // The alpha channel is a bitmap of its own and must be resized together with the image.
  EXPECT_EQ(b->AlphaChannelOpt()->Width(), 8);
  EXPECT_EQ(b->AlphaChannelOpt()->Height(), 6);

  int changes = 0;
  countChanges(*b, changes);
  b->Resample(16, 12, rfTriangle, false, true);
  EXPECT_EQ(b->Width(), 8);
  // The refused enlargement still notifies once, the same as with the fake engine.
  EXPECT_EQ(changes, 1);

  auto uniform = uniformRGB(10, 10, rgb(40, 80, 120));
  uniform->Resample(2.0, rfBilinear);
  EXPECT_EQ(uniform->Width(), 20);
  EXPECT_EQ(uniform->Height(), 20);
  // Interpolating between equal colours must give that colour back, so weights that do not add up
  // to one would show here.
  EXPECT_EQ(uniform->GetPixels_vx24RGB(13, 7), rgb(40, 80, 120));
}

}  // namespace
}  // namespace varnexa::testing
