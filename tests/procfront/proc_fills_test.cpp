// The merging, fill and clearing members of the processing component: their
// undo codes and captions, the stretch of the merged source, the formats and
// sources the blends take or refuse, the selection (rectangle and mask)
// limiting each fill, exact undo, and the whole-image clearing forms.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "bitmap/mask.h"
#include "fake_viewer.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/colors.h"
#include "procfront_fixture.h"

namespace varnexa::testing {
namespace {

// Runs merges, fills and clearing calls on tiny images whose pixels follow a fixed formula, so a
// fresh picture of the same size always serves as the untouched original. Rectangle selections and
// undo are tested on a bare image bound through undoingProc. Mask selections need a FakeViewer:
// the shapes are drawn into its mask, SyncRect is called, auto undo is switched off, and the
// viewer is attached before the member runs. Results are then read from the image itself or from
// view.image(). Many tests also check the pixels just outside the selection, which must keep their
// old values.
class ProcFillsTest : public ProcTest {};

std::unique_ptr<TVXBitmap> fillsPicture(int32_t Width = 6, int32_t Height = 4) {
  // The same size always gives the same pixels, which lets callers build the expected image anew
  // instead of keeping a copy. In the 6 x 4 default, pixel (5, 3) is (203, 185, 114). Wider
  // pictures wrap at 256: red at x = 7 is 283 - 256 = 27.
  auto image = makeImage(Width, Height, vx24RGB);
  for (int32_t y = 0; y < Height; ++y)
    for (int32_t x = 0; x < Width; ++x)
      image->SetPixels_vx24RGB(x, y, TRGB{uint8_t(40 * x + 3), uint8_t(60 * y + 5), uint8_t(7 * x * y + 9)});
  return image;
}

// Size and format are compared first, so the pixel loop reads only coordinates that both images
// have. Alpha channels are compared by passing them in as images of their own.
bool fillsSamePixels(TVXBitmap& a, TVXBitmap& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height() || a.PixelFormat() != b.PixelFormat()) return false;
  for (int32_t y = 0; y < a.Height(); ++y)
    for (int32_t x = 0; x < a.Width(); ++x)
      if (pixelAt(a, x, y) != pixelAt(b, x, y)) return false;
  return true;
}

// (r, g, b) of a vx24RGB pixel.
std::vector<uint8_t> fillsRGB(TVXBitmap& b, int32_t x, int32_t y) {
  const TRGB c = b.GetPixels_vx24RGB(x, y);
  return {c.r, c.g, c.b};
}

struct FillsMember {
  const char* name;
  std::function<void(TVarnexaProc&)> member;
  int32_t code;
  const char* caption;
  // The number of finish events expected from one call, which can be higher than the number of
  // undo steps.
  int32_t finishes;
};

TEST_F(ProcFillsTest, EachMemberRecordsItsCodeAndCaption) {
  auto source = uniformRGB(2, 2, rgb(255, 255, 255));
  auto mask = makeImage(6, 4, vx8g);
  mask->Fill(128.0);
  TBitmap platformSource;
  platformSource.SetPixelFormat(pf24bit);
  platformSource.SetSize(3, 2);
  // The merge captions carry the percentage exactly as passed, so -5 gives "Merge -5%". The merge
  // from a platform bitmap reports finished work twice, yet like the others it may leave only one
  // undo step.
  const FillsMember members[] = {
      {"merge", [&](TVarnexaProc& p) { p.Merge(source.get(), 30); }, 64, "Merge 30%", 1},
      {"merge vx", [&](TVarnexaProc& p) { p.MergeVXBitmap(source.get(), -5); }, 64, "Merge -5%", 1},
      {"merge platform", [&](TVarnexaProc& p) { p.Merge(&platformSource, 70); }, 64, "Merge 70%", 2},
      {"merge mask", [&](TVarnexaProc& p) { p.Merge(fillsPicture().get(), mask.get()); }, 65, "Merge with Mask", 1},
      {"fill", [](TVarnexaProc& p) { p.Fill(rgb(1, 2, 3)); }, 47, "Fill", 1},
      {"fill colour", [](TVarnexaProc& p) { p.Fill(clRed); }, 47, "Fill", 1},
      {"gradient", [](TVarnexaProc& p) { p.GradientFill(clRed, clBlue, gdVertical); }, 47, "Fill", 1},
      {"alpha", [](TVarnexaProc& p) { p.AlphaFill(9); }, 47, "Fill", 1},
      {"alpha gradient", [](TVarnexaProc& p) { p.AlphaFill(0, 255, gdHorizontal); }, 47, "Fill", 1},
      {"clear", [](TVarnexaProc& p) { p.Clear(); }, 19, "Clear", 1},
      {"clear selection", [](TVarnexaProc& p) { p.ClearSel(true, 0); }, 20, "Clear Selection", 1},
      {"feather", [](TVarnexaProc& p) { p.FeatherAlphaEdges(3); }, 46, "Feather Edges", 1},
  };
  for (const FillsMember& m : members) {
    SCOPED_TRACE(m.name);
    auto image = fillsPicture();
    ProcEvents events;
    auto proc = undoingProc(*image, events);
    m.member(*proc);
    EXPECT_EQ(events.finishes, m.finishes);
    EXPECT_EQ(proc->UndoCount(), 1);
    const UndoInfo undo = newestUndo(*proc);
    EXPECT_EQ(undo.op, m.code);
    EXPECT_EQ(undo.caption, m.caption);
  }
}

// A 2 x 2 source over a 6 x 4 image: each source pixel covers a 3 x 2 block.
TEST_F(ProcFillsTest, MergeBlendsTheWholeSourceStretchedOverTheSelection) {
  auto source = makeImage(2, 2, vx24RGB);
  source->SetPixels_vx24RGB(0, 0, rgb(255, 0, 0));
  source->SetPixels_vx24RGB(1, 0, rgb(0, 255, 0));
  source->SetPixels_vx24RGB(0, 1, rgb(0, 0, 255));
  source->SetPixels_vx24RGB(1, 1, rgb(255, 255, 255));
  // Indexed by row first, then column, to match the source pixels set above.
  const std::vector<uint8_t> blocks[2][2] = {{{255, 0, 0}, {0, 255, 0}}, {{0, 0, 255}, {255, 255, 255}}};

  auto image = fillsPicture();
  auto proc = undoingProc(*image);
  // The percentage is the share the image keeps: 100 leaves it as it was, and 0 replaces it with
  // the source.
  proc->Merge(source.get(), 100);
  EXPECT_TRUE(fillsSamePixels(*image, *fillsPicture()));
  proc->Merge(source.get(), 0);
  // Integer division finds the source pixel: (4, 1) gives blocks[0][1], which is green.
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 6; ++x) EXPECT_EQ(fillsRGB(*image, x, y), blocks[y / 2][x / 3]) << x << "," << y;
  // Two undos are needed, because the merge at 100 saved a step of its own although it changed no
  // pixel.
  proc->Undo(false);
  proc->Undo(false);
  EXPECT_TRUE(fillsSamePixels(*image, *fillsPicture()));

  // Black and white at 50 %: 127.5 rounds to the even 128.
  auto black = uniformRGB(3, 3, rgb(0, 0, 0));
  // A single source pixel is enough, since it is stretched over the whole 3 x 3 image.
  auto white = uniformRGB(1, 1, rgb(255, 255, 255));
  auto blackProc = undoingProc(*black);
  blackProc->Merge(white.get(), 50);
  EXPECT_EQ(fillsRGB(*black, 2, 1), (std::vector<uint8_t>{128, 128, 128}));

  // A selection rectangle of 4 x 2 takes the source at 2 x 1 per pixel.
  auto selected = fillsPicture();
  auto selProc = undoingProc(*selected);
  selProc->SetSelected(true);
  // The right and bottom edges are exclusive, so this rectangle covers columns 1 to 4 and rows 1
  // to 2.
  selProc->SetSelectedRect(TRect{1, 1, 5, 3});
  selProc->Merge(source.get(), 0);
  auto original = fillsPicture();
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 6; ++x) {
      const bool inside = x >= 1 && x <= 4 && y >= 1 && y <= 2;
      // The source is laid out from the rectangle's corner, not the image's: pixel (3, 2) takes
      // blocks[1][1], which is white.
      EXPECT_EQ(fillsRGB(*selected, x, y), inside ? blocks[y - 1][(x - 1) / 2] : fillsRGB(*original, x, y))
          << x << "," << y;
    }
}

TEST_F(ProcFillsTest, MergeTakesSourcesOfOtherFormatsAndPlatformBitmaps) {
  // A grey source is converted after the stretch.
  auto gray = makeImage(2, 1, vx8g);
  static_cast<uint8_t*>(gray->ScanLine(0))[0] = 40;
  static_cast<uint8_t*>(gray->ScanLine(0))[1] = 220;
  auto image = fillsPicture(4, 2);
  auto proc = undoingProc(*image);
  // The 2 x 1 source covers the 4 x 2 image in two 2 x 2 blocks, so columns 0 and 1 take level 40
  // and columns 2 and 3 take 220.
  proc->Merge(gray.get(), 0);
  EXPECT_EQ(fillsRGB(*image, 1, 1), (std::vector<uint8_t>{40, 40, 40}));
  EXPECT_EQ(fillsRGB(*image, 2, 0), (std::vector<uint8_t>{220, 220, 220}));

  // A 24-bit platform bitmap is borrowed, a 16-bit one copied; both blend.
  TBitmap platform24;
  platform24.SetPixelFormat(pf24bit);
  platform24.SetSize(1, 1);
  auto* p = static_cast<uint8_t*>(platform24.ScanLine(0));
  // Platform rows store blue first. Three different values are used so that swapped channels would
  // show up in the result.
  p[0] = 30;  // blue
  p[1] = 20;
  p[2] = 10;
  ProcEvents events;
  auto platformImage = fillsPicture(2, 2);
  auto platformProc = undoingProc(*platformImage, events);
  platformProc->Merge(&platform24, 0);
  EXPECT_EQ(fillsRGB(*platformImage, 1, 1), (std::vector<uint8_t>{10, 20, 30}));
  EXPECT_EQ(events.finishes, 2);
  TBitmap platform16;
  platform16.SetPixelFormat(pf16bit);
  platform16.SetSize(2, 2);
  // Both pixels of both rows are set to zero, which is black in a 16-bit format; the target starts
  // white so that the change is visible.
  for (int32_t y = 0; y < 2; ++y) static_cast<uint16_t*>(platform16.ScanLine(y))[0] = 0;
  for (int32_t y = 0; y < 2; ++y) static_cast<uint16_t*>(platform16.ScanLine(y))[1] = 0;
  auto white = uniformRGB(2, 2, rgb(255, 255, 255));
  auto whiteProc = undoingProc(*white);
  whiteProc->Merge(&platform16, 0);
  EXPECT_EQ(fillsRGB(*white, 0, 1), (std::vector<uint8_t>{0, 0, 0}));
}

TEST_F(ProcFillsTest, MissingSourcesDoNothingAtAll) {
  auto empty = std::make_unique<TVXBitmap>();
  auto mask = makeImage(6, 4, vx8g);
  // Merge is overloaded on the source type, so each null pointer is cast to pick the overload
  // meant. A default-constructed bitmap without a size counts as missing too.
  const std::function<void(TVarnexaProc&)> calls[] = {
      [](TVarnexaProc& p) { p.Merge(static_cast<TVXBitmap*>(nullptr), 50); },
      [&](TVarnexaProc& p) { p.Merge(empty.get(), 50); },
      [](TVarnexaProc& p) { p.Merge(static_cast<TBitmap*>(nullptr), 50); },
      [&](TVarnexaProc& p) { p.Merge(static_cast<TVXBitmap*>(nullptr), mask.get()); },
      [](TVarnexaProc& p) { p.Merge(fillsPicture().get(), static_cast<TVXBitmap*>(nullptr)); },
  };
  for (const auto& call : calls) {
    auto image = fillsPicture();
    ProcEvents events;
    auto proc = undoingProc(*image, events);
    // A missing source or mask ends the call before the protocol starts, unlike a mask of the
    // wrong size, which still records a step.
    call(*proc);
    EXPECT_TRUE(fillsSamePixels(*image, *fillsPicture()));
    EXPECT_EQ(proc->UndoCount(), 0);
    EXPECT_EQ(events.finishes, 0);
  }
}

TEST_F(ProcFillsTest, MaskMergeNeedsEqualSizes) {
  auto image = uniformRGB(3, 2, rgb(100, 100, 100));
  auto source = uniformRGB(3, 2, rgb(200, 200, 200));
  auto mask = makeImage(3, 2, vx8g);
  for (int32_t y = 0; y < 2; ++y) {
    auto* m = static_cast<uint8_t*>(mask->ScanLine(y));
    // A mask value of 255 takes the source pixel, 0 keeps the image pixel, and 128 lands about
    // midway between 100 and 200, at 150.
    m[0] = 255;
    m[1] = 0;
    m[2] = 128;
  }
  auto proc = undoingProc(*image);
  proc->Merge(source.get(), mask.get());
  EXPECT_EQ(fillsRGB(*image, 0, 1), (std::vector<uint8_t>{200, 200, 200}));
  EXPECT_EQ(fillsRGB(*image, 1, 1), (std::vector<uint8_t>{100, 100, 100}));
  EXPECT_EQ(fillsRGB(*image, 2, 0), (std::vector<uint8_t>{150, 150, 150}));

  // A mask of another size changes nothing, yet the step is recorded and
  // the work reported.
  auto kept = fillsPicture(3, 2);
  ProcEvents events;
  auto keptProc = undoingProc(*kept, events);
  auto smallMask = makeImage(2, 2, vx8g);
  // The mask is filled with 255 so that any use of it in spite of its size would alter pixels.
  smallMask->Fill(255.0);
  keptProc->Merge(source.get(), smallMask.get());
  EXPECT_TRUE(fillsSamePixels(*kept, *fillsPicture(3, 2)));
  EXPECT_EQ(keptProc->UndoCount(), 1);
  EXPECT_EQ(events.finishes, 1);
}

TEST_F(ProcFillsTest, FillTakesEachFormatWithinTheSelection) {
  // One-bit: a red component sets every bit, none clears them.
  auto bits = makeImage(10, 3, vx1g);
  // The mixed starting bits make both fills prove themselves: each has to change some of them. Ten
  // pixels also leave the second byte of a row only partly used.
  fillPattern(*bits, 5);
  auto bitsProc = undoingProc(*bits);
  bitsProc->Fill(rgb(255, 0, 0));
  for (const std::string& row : bitRows(*bits)) EXPECT_EQ(row, std::string(10, '1'));
  bitsProc->Fill(rgb(0, 255, 0));
  for (const std::string& row : bitRows(*bits)) EXPECT_EQ(row, std::string(10, '0'));

  // Grey: the weighted level, (10 x 21 + 20 x 71 + 250 x 8) div 100 = 36.
  auto gray = makeImage(3, 2, vx8g);
  gray->Fill(1.0);
  auto grayProc = undoingProc(*gray);
  grayProc->Fill(rgb(10, 20, 250));
  EXPECT_EQ(pixelAt(*gray, 2, 1), (std::vector<uint8_t>{36}));

  // A selection rectangle limits the fill; undo brings the exact pixels back.
  auto image = fillsPicture();
  auto proc = undoingProc(*image);
  proc->SetSelected(true);
  // The rectangle reaches past the left and bottom edges and is cut to the image, which leaves
  // columns 0 and 1 of rows 2 and 3.
  proc->SetSelectedRect(TRect{-3, 2, 2, 99});
  proc->Fill(clBlue);
  auto original = fillsPicture();
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 6; ++x)
      EXPECT_EQ(fillsRGB(*image, x, y),
                ((x < 2 && y >= 2) ? std::vector<uint8_t>{0, 0, 255} : fillsRGB(*original, x, y)))
          << x << "," << y;
  proc->Undo(false);
  EXPECT_TRUE(fillsSamePixels(*image, *original));
}

TEST_F(ProcFillsTest, FillUnderASelectionMaskChangesOnlyTheMask) {
  FakeViewer view(fillsPicture(8, 6));
  // Mask rectangles include their last column and row, so the two boxes are 3 x 2 and 2 x 3
  // pixels. The pixels between them lie within the mask's bounding box but are not selected, and
  // must stay as they were.
  view.Mask->SetRectangle(1, 1, 3, 2, 255);
  view.Mask->SetRectangle(5, 3, 6, 5, 255);
  view.Mask->SyncRect();
  // The component starts without an image and gets the viewer's through SetAttachedVarnexa.
  TVarnexaProc proc(nullptr);
  proc.SetAutoUndo(false);
  proc.SetAttachedVarnexa(&view);
  proc.Fill(rgb(250, 0, 250));
  auto original = fillsPicture(8, 6);
  for (int32_t y = 0; y < 6; ++y)
    for (int32_t x = 0; x < 8; ++x) {
      const auto now = fillsRGB(view.image(), x, y);
      if (!view.Mask->IsPointInside(x, y)) {
        EXPECT_EQ(now, fillsRGB(*original, x, y)) << x << "," << y;
        continue;
      }
      // The write-back blends by the mask value in 1/256: a fully selected
      // pixel may stop one level short.
      EXPECT_NEAR(now[0], 250, 1) << x << "," << y;
      EXPECT_NEAR(now[1], 0, 1) << x << "," << y;
      EXPECT_NEAR(now[2], 250, 1) << x << "," << y;
    }
}

// An alpha fill that leaves the selected box all opaque still reaches an
// image whose alpha was transparent there.
TEST_F(ProcFillsTest, OpaqueAlphaFillUnderASelectionMaskReachesTheImage) {
  auto picture = fillsPicture(8, 6);
  picture->AlphaChannel()->Fill(0.0);
  // The start has to be transparent in the flag as well as in the values, so that the channel does
  // not count as fully opaque.
  picture->AlphaChannel()->SetFull(false);
  // The viewer takes the picture over here, so later reads go through view.image().
  FakeViewer view(std::move(picture));
  view.Mask->SetRectangle(2, 1, 4, 3, 255);
  view.Mask->SyncRect();
  TVarnexaProc proc(nullptr);
  proc.SetAutoUndo(false);
  proc.SetAttachedVarnexa(&view);
  proc.AlphaFill(255);
  for (int32_t y = 0; y < 6; ++y)
    for (int32_t x = 0; x < 8; ++x)
      EXPECT_NEAR(view.image().GetAlpha(x, y), view.Mask->IsPointInside(x, y) ? 255 : 0, 1) << x << "," << y;
  // The fill makes only 9 of the 48 pixels opaque, so the channel as a whole must not be marked
  // full.
  EXPECT_FALSE(view.image().AlphaChannel()->Full());
}

TEST_F(ProcFillsTest, GradientAndAlphaFillsReachTheirEndsOverTheRectangle) {
  auto image = fillsPicture();
  auto proc = undoingProc(*image);
  proc->SetSelected(true);
  // The gradient ends belong to the rectangle, not the image: column 1 is pure red and column 4
  // pure blue, while column 5 and row 3 keep their old colours.
  proc->SetSelectedRect(TRect{1, 0, 5, 3});
  proc->GradientFill(clRed, clBlue, gdHorizontal);
  EXPECT_EQ(fillsRGB(*image, 1, 0), (std::vector<uint8_t>{255, 0, 0}));
  EXPECT_EQ(fillsRGB(*image, 4, 2), (std::vector<uint8_t>{0, 0, 255}));
  EXPECT_EQ(fillsRGB(*image, 5, 0), fillsRGB(*fillsPicture(), 5, 0));
  EXPECT_EQ(fillsRGB(*image, 2, 3), fillsRGB(*fillsPicture(), 2, 3));

  // The alpha channel is made for the fill; outside the rectangle it stays
  // opaque.
  ASSERT_FALSE(image->HasAlphaChannel());
  proc->AlphaFill(40);
  ASSERT_TRUE(image->HasAlphaChannel());
  EXPECT_EQ(image->GetAlpha(1, 0), 40);
  EXPECT_EQ(image->GetAlpha(4, 2), 40);
  EXPECT_EQ(image->GetAlpha(0, 0), 255);
  EXPECT_EQ(image->GetAlpha(1, 3), 255);
  // This replaces the 40 from the previous fill. Within the rectangle row 0 gets the start value
  // and row 2 the end value, while pixels outside still hold 255.
  proc->AlphaFill(10, 250, gdVertical);
  EXPECT_EQ(image->GetAlpha(2, 0), 10);
  EXPECT_EQ(image->GetAlpha(2, 2), 250);
  EXPECT_EQ(image->GetAlpha(5, 2), 255);
  EXPECT_FALSE(image->AlphaChannel()->Full());
}

TEST_F(ProcFillsTest, ClearFillsTheWholeImageWithTheBackground) {
  auto image = fillsPicture();
  auto proc = undoingProc(*image);
  // Here the background is set on the component itself; in the ellipse test below it comes from
  // view.Back.
  proc->SetBackground(clLime);
  // The selection does not limit clearing.
  proc->SetSelected(true);
  proc->SetSelectedRect(TRect{1, 1, 2, 2});
  proc->Clear();
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 6; ++x) EXPECT_EQ(fillsRGB(*image, x, y), (std::vector<uint8_t>{0, 255, 0}));
  proc->Undo(false);
  EXPECT_TRUE(fillsSamePixels(*image, *fillsPicture()));
}

TEST_F(ProcFillsTest, ClearSelEmptiesTheEllipse) {
  // The flag decides only about alpha: the ellipse takes the background colour in both rounds, but
  // its alpha drops to 0 only when the flag is true.
  for (bool clearAlpha : {true, false}) {
    SCOPED_TRACE(clearAlpha);
    auto picture = fillsPicture(12, 10);
    picture->AlphaChannel()->Fill(255.0);
    FakeViewer view(std::move(picture));
    view.Back = clBlue;
    view.Mask->SetEllipse(6, 5, 8, 6, 255);
    view.Mask->SyncRect();
    TVarnexaProc proc(nullptr);
    proc.SetAutoUndo(false);
    proc.SetAttachedVarnexa(&view);
    proc.ClearSel(clearAlpha, 0);
    auto original = fillsPicture(12, 10);
    int32_t inside = 0;
    for (int32_t y = 0; y < 10; ++y)
      for (int32_t x = 0; x < 12; ++x) {
        // Any nonzero mask value counts as selected. The cleared pixels must match exactly,
        // without the one-level tolerance that the mask fills above allow.
        if (view.Mask->GetPixel(x, y) != 0) {
          ++inside;
          EXPECT_EQ(fillsRGB(view.image(), x, y), (std::vector<uint8_t>{0, 0, 255})) << x << "," << y;
          EXPECT_EQ(view.image().GetAlpha(x, y), clearAlpha ? 0 : 255) << x << "," << y;
        } else {
          EXPECT_EQ(fillsRGB(view.image(), x, y), fillsRGB(*original, x, y)) << x << "," << y;
          EXPECT_EQ(view.image().GetAlpha(x, y), 255) << x << "," << y;
        }
      }
    // An ellipse, not its box: some of the box stays.
    EXPECT_GT(inside, 0);
    // X2 and Y2 are the last selected column and row, hence the + 1 when the area of the box is
    // worked out.
    EXPECT_LT(inside, (view.Mask->X2() - view.Mask->X1() + 1) * (view.Mask->Y2() - view.Mask->Y1() + 1));
    // Clearing alpha leaves transparent pixels, so the channel is no longer full; otherwise it
    // still holds 255 everywhere.
    EXPECT_EQ(view.image().AlphaChannel()->Full(), !clearAlpha);
  }

  // Without a selection mask nothing is cleared; the step and the end of
  // the work still come.
  auto image = fillsPicture();
  ProcEvents events;
  auto proc = undoingProc(*image, events);
  proc->SetSelected(true);
  proc->SetSelectedRect(TRect{0, 0, 3, 3});
  proc->ClearSel(true, 0);
  EXPECT_TRUE(fillsSamePixels(*image, *fillsPicture()));
  EXPECT_EQ(proc->UndoCount(), 1);
  EXPECT_EQ(events.finishes, 1);
}

TEST_F(ProcFillsTest, FeatherAlphaEdgesSoftensTheWholeAlphaChannel) {
  // An opaque square inside a transparent frame.
  auto withAlpha = [] {
    auto image = fillsPicture(8, 8);
    // Asking for AlphaChannel() makes the channel if there is none. That is why the plain picture
    // at the end is only checked with HasAlphaChannel.
    TVXBitmap* alpha = image->AlphaChannel();
    alpha->Fill(0.0);
    alpha->FillRect(2, 2, 5, 5, 255);
    return image;
  };
  // The lambda gives three equal starting images: this one, the one for the expected result and
  // the one that undo is compared with.
  auto image = withAlpha();
  auto proc = undoingProc(*image);
  proc->FeatherAlphaEdges(4);
  auto expected = withAlpha();
  // The expected edge comes from the bitmap's own feathering with the same width, so the test
  // shows that the component passes the work on unchanged.
  expected->FeatherAlphaEdges(4, false);
  EXPECT_TRUE(fillsSamePixels(*image->AlphaChannel(), *expected->AlphaChannel()));
  // The edge is softer than before, the colours are as they were.
  EXPECT_LT(image->GetAlpha(2, 3), 255);
  EXPECT_TRUE(fillsSamePixels(*image, *fillsPicture(8, 8)));
  // The undo step has to bring back the alpha channel too, since the colours never changed here.
  proc->Undo(false);
  EXPECT_TRUE(fillsSamePixels(*image->AlphaChannel(), *withAlpha()->AlphaChannel()));

  // Without an alpha channel nothing changes and none is made.
  auto plain = fillsPicture();
  auto plainProc = undoingProc(*plain);
  plainProc->FeatherAlphaEdges(4);
  EXPECT_FALSE(plain->HasAlphaChannel());
  EXPECT_TRUE(fillsSamePixels(*plain, *fillsPicture()));
}

}  // namespace
}  // namespace varnexa::testing
