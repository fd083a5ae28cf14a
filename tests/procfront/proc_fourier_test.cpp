// The processing component's Fourier members: the spectrum it hands out is
// that of the image or of its stretched copy, the image and the spectrum
// picture come back from one without an undo step, and the zone clearing
// runs the region protocol around its core.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "bitmap/bitmap.h"
#include "bitmap/mask.h"
#include "processing/fourier.h"
#include "procfront/proc_component.h"
#include "procfront/stretch.h"
#include "tests/procfront/fake_viewer.h"
#include "tests/procfront/procfront_fixture.h"
#include "tests/support/pixels.h"

namespace varnexa::testing {
namespace {

class ProcFourierTest : public ProcTest {};

std::unique_ptr<TVXBitmap> fourierPicture(int32_t Width = 24, int32_t Height = 18) {
  auto b = makeImage(Width, Height, vx24RGB);
  for (int32_t y = 0; y < Height; ++y)
    for (int32_t x = 0; x < Width; ++x)
      b->SetPixels_vx24RGB(x, y, rgb(uint8_t(9 * x + 3 * y), uint8_t(200 - 7 * y), uint8_t((x * y * 5) % 256)));
  return b;
}

// The spectrum picture of a spectrum, for comparing two of them.
std::unique_ptr<TVXBitmap> fourierSpectrumPicture(TVXFtImage& Ft) {
  auto picture = std::make_unique<TVXBitmap>();
  Ft.GetFTImage(picture.get());
  return picture;
}

TEST_F(ProcFourierTest, ClearZoneRunsTheCoreWithUndoAndProgress) {
  for (bool gray : {false, true}) {
    SCOPED_TRACE(gray);
    auto image = fourierPicture();
    auto expected = fourierPicture();
    VXFTClearZone(expected.get(), 60, 60, 68, 64, gray, {}, nullptr);
    ProcEvents events;
    auto proc = undoingProc(*image, events);
    std::vector<int32_t> progress;
    proc->OnProgress = [&](TObject* Sender, int32_t per) {
      EXPECT_EQ(Sender, proc.get());
      progress.push_back(per);
    };
    proc->FTClearZone(60, 60, 68, 64, gray);
    EXPECT_TRUE(sameStoredPixels(*image, *expected));
    EXPECT_FALSE(sameStoredPixels(*image, *fourierPicture()));
    EXPECT_EQ(events.finishes, 1);
    ASSERT_GT(progress.size(), 2u);
    EXPECT_EQ(progress.back(), 100);
    const UndoInfo undo = newestUndo(*proc);
    EXPECT_EQ(undo.op, 50);
    EXPECT_EQ(undo.caption, "Clear FFT Zone");
    proc->Undo(false);
    EXPECT_TRUE(sameStoredPixels(*image, *fourierPicture()));
  }
}

// A mask's box, or a plain selected rectangle, is the image the transform
// sees; nothing outside the selection changes.
TEST_F(ProcFourierTest, ClearZoneKeepsToTheSelection) {
  const TRect box{3, 2, 15, 11};  // inclusive
  auto part = std::make_unique<TVXBitmap>(fourierPicture().get(), box);
  VXFTClearZone(part.get(), 62, 62, 66, 66, false, {}, nullptr);
  const auto check = [&](TVXBitmap& Image, const std::function<bool(int32_t, int32_t)>& Selected) {
    auto original = fourierPicture();
    for (int32_t y = 0; y < 18; ++y)
      for (int32_t x = 0; x < 24; ++x) {
        const auto now = pixelAt(Image, x, y);
        if (!Selected(x, y)) {
          EXPECT_EQ(now, pixelAt(*original, x, y)) << x << "," << y;
          continue;
        }
        // The mask's copy blends in 1/256, one level short at most.
        const auto want = pixelAt(*part, x - box.Left, y - box.Top);
        for (size_t c = 0; c < 3; ++c) EXPECT_NEAR(now[c], want[c], 1) << x << "," << y;
      }
  };

  FakeViewer view(fourierPicture());
  view.Mask->SetRectangle(box, 255);
  view.Mask->SetRectangle(8, 5, 10, 7, 0);
  view.Mask->SyncRect();
  TVarnexaProc viewed(nullptr);
  viewed.SetAutoUndo(false);
  viewed.SetAttachedVarnexa(&view);
  viewed.FTClearZone(62, 62, 66, 66, false);
  check(view.image(), [&](int32_t x, int32_t y) { return view.Mask->IsPointInside(x, y); });

  auto image = fourierPicture();
  auto plain = TVarnexaProc::CreateFromBitmap(image.get());
  plain->SetAutoUndo(false);
  plain->SetSelected(true);
  plain->SetSelectedRect(TRect{box.Left, box.Top, box.Right + 1, box.Bottom + 1});
  plain->FTClearZone(62, 62, 66, 66, false);
  check(*image, [&](int32_t x, int32_t y) {
    return x >= box.Left && x <= box.Right && y >= box.Top && y <= box.Bottom;
  });
}

// The spectrum of the image itself with both sizes negative, of a
// nearest-pixel copy otherwise (a negative size following the other by the
// image's proportions); refused sizes give nothing, and no undo step is left.
TEST_F(ProcFourierTest, CreateImageOfTheImageOrOfItsCopy) {
  auto image = fourierPicture(400, 300);
  ProcEvents events;
  auto proc = undoingProc(*image, events);
  struct CreateCase {
    int32_t w, h;
    int32_t sourceW, sourceH;  // 0: refused
  };
  for (const CreateCase& c : {CreateCase{100, -1, 100, 75}, CreateCase{-1, 30, 40, 30}, CreateCase{-5, -1, 400, 300},
                              CreateCase{50, 20, 50, 20}, CreateCase{0, 50, 0, 0}, CreateCase{-1, 0, 0, 0},
                              CreateCase{1, -1, 0, 0}}) {
    SCOPED_TRACE(::testing::Message() << c.w << " x " << c.h);
    const int32_t finished = events.finishes;
    std::unique_ptr<TVXFtImage> ft = proc->FTCreateImage(vxitGrayscale, c.w, c.h);
    if (c.sourceW == 0) {
      EXPECT_EQ(ft, nullptr);
      EXPECT_EQ(events.finishes, finished);
      continue;
    }
    ASSERT_NE(ft, nullptr);
    EXPECT_EQ(events.finishes, finished + 1);
    EXPECT_EQ(ft->SourceWidth(), c.sourceW);
    EXPECT_EQ(ft->SourceHeight(), c.sourceH);
    EXPECT_EQ(ft->Imagetype(), vxitGrayscale);
    TVXBitmap copy;
    copy.SetLocation(vxMemory);
    ASSERT_TRUE(copy.Allocate(c.sourceW, c.sourceH, vx24RGB));
    _VXBmpStretchEx(image.get(), &copy, {}, nullptr);
    TVXFtImage expected;
    expected.BuildFT(&copy, vxitGrayscale);
    EXPECT_TRUE(sameStoredPixels(*fourierSpectrumPicture(*ft), *fourierSpectrumPicture(expected)));
  }
  EXPECT_THROW(proc->FTCreateImage(vxitRGB, kMaxFourierSide + 1, -1), EVXException);
  EXPECT_EQ(proc->UndoCount(), 0);
  EXPECT_TRUE(sameStoredPixels(*image, *fourierPicture(400, 300)));
}

// The image becomes the inverse or the spectrum picture, work reported
// done, no undo step; a missing spectrum does nothing.
TEST_F(ProcFourierTest, ConvertAndDisplayReplaceTheImage) {
  auto source = fourierPicture(20, 12);
  TVXFtImage ft;
  ft.BuildFT(source.get(), vxitRGB);
  ft.LoPass(3);
  TVXBitmap inverse, spectrum;
  ft.BuildBitmap(&inverse);
  ft.GetFTImage(&spectrum);

  auto image = fourierPicture(9, 7);
  ProcEvents events;
  auto proc = undoingProc(*image, events);
  proc->FTConvertFrom(nullptr);
  proc->FTDisplayFrom(nullptr);
  EXPECT_EQ(events.finishes, 0);
  EXPECT_TRUE(sameStoredPixels(*image, *fourierPicture(9, 7)));
  proc->FTConvertFrom(&ft);
  EXPECT_TRUE(sameStoredPixels(*image, inverse));
  proc->FTDisplayFrom(&ft);
  EXPECT_TRUE(sameStoredPixels(*image, spectrum));
  EXPECT_EQ(events.finishes, 2);
  EXPECT_EQ(proc->UndoCount(), 0);
}

}  // namespace
}  // namespace varnexa::testing
