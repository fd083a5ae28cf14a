// The noise, mosaic, pencil, text, grid-mark and pen members of the
// processing component: their undo codes and captions, what each leaves in
// the image, the protocol around a representative member (undo, selection
// mask, progress), the text's symbolic positions, enlargement and turned
// size, and the pen's repaint of the attached viewer.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "bitmap/canvas.h"
#include "bitmap/mask.h"
#include "fake_viewer.h"
#include "foundation/point_rotation.h"
#include "platform/gui/colors.h"
#include "platform/gui/graphics.h"
#include "processing/noise_marks.h"
#include "procfront_fixture.h"

namespace varnexa::testing {
namespace {

class ProcMarksTest : public ProcTest {};

constexpr const char* kMarksFont = "DejaVu Sans";

std::unique_ptr<TVXBitmap> marksPicture(int32_t Width = 12, int32_t Height = 10) {
  auto image = makeImage(Width, Height, vx24RGB);
  for (int32_t y = 0; y < Height; ++y)
    for (int32_t x = 0; x < Width; ++x)
      image->SetPixels_vx24RGB(x, y, TRGB{uint8_t(13 * x + 3 * y), uint8_t(200 - 7 * y), uint8_t(19 * x * y)});
  return image;
}

bool marksSameRGB(TVXBitmap& a, TVXBitmap& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
  for (int32_t y = 0; y < a.Height(); ++y)
    for (int32_t x = 0; x < a.Width(); ++x)
      if (pixelAt(a, x, y) != pixelAt(b, x, y)) return false;
  return true;
}

struct MarksMember {
  const char* name;
  std::function<void(TVarnexaProc&)> member;
  int32_t code;
  const char* caption;
};

TEST_F(ProcMarksTest, EachMemberRecordsItsCodeAndCaption) {
  const MarksMember members[] = {
      {"noise", [](TVarnexaProc& p) { p.Random(0.5, 0.2); }, 76, "Randomize"},
      {"mosaic", [](TVarnexaProc& p) { p.Pixelize(0.1); }, 109, "Pixelize"},
      {"pencil", [](TVarnexaProc& p) { p.PencilSketch(false, 4, 100, 4, 1, 1, 0.1, 0.5, 1, 1, false); }, 110,
       "Pencil Sketch"},
      {"text", [](TVarnexaProc& p) { p.TextOut(1, 1, "a", kMarksFont, 8, clBlack, {}, 0, false, false); }, 93,
       "Insert Text"},
      {"marks", [](TVarnexaProc& p) { p.PaintMark(2, rgb(1, 2, 3)); }, 70, "Paint Mark"},
  };
  for (const MarksMember& m : members) {
    SCOPED_TRACE(m.name);
    auto image = marksPicture();
    ProcEvents events;
    auto proc = undoingProc(*image, events);
    m.member(*proc);
    EXPECT_FALSE(marksSameRGB(*image, *marksPicture()));
    EXPECT_EQ(events.finishes, 1);
    const UndoInfo undo = newestUndo(*proc);
    EXPECT_EQ(undo.op, m.code);
    EXPECT_EQ(undo.caption, m.caption);
  }
}

// PaintMark stands for the region members: the undo step brings the exact
// pixels back, progress ends at 100, and a mask of two boxes limits the
// dots to the selected pixels (Frequency 0 colours every one of them).
TEST_F(ProcMarksTest, PaintMarkRunsTheProtocol) {
  auto image = marksPicture();
  ProcEvents events;
  auto proc = undoingProc(*image, events);
  std::vector<int32_t> progress;
  proc->OnProgress = [&](TObject*, int32_t per) { progress.push_back(per); };
  proc->PaintMark(1, rgb(9, 9, 9));
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.back(), 100);
  EXPECT_EQ(pixelAt(*image, 2, 4), (std::vector<uint8_t>{9, 9, 9}));
  proc->Undo(false);
  EXPECT_TRUE(marksSameRGB(*image, *marksPicture()));

  FakeViewer view(marksPicture());
  view.Mask->SetRectangle(1, 2, 4, 5, 255);
  view.Mask->SetRectangle(7, 3, 10, 8, 255);
  view.Mask->SyncRect();
  TVarnexaProc viewProc(nullptr);
  viewProc.SetAutoUndo(false);
  viewProc.SetAttachedVarnexa(&view);
  viewProc.PaintMark(0, rgb(250, 0, 250));
  auto original = marksPicture();
  int32_t selected = 0;
  for (int32_t y = 0; y < 10; ++y)
    for (int32_t x = 0; x < 12; ++x) {
      const bool inside = view.Mask->IsPointInside(x, y);
      selected += inside;
      const auto now = pixelAt(view.image(), x, y);
      if (!inside) {
        EXPECT_EQ(now, pixelAt(*original, x, y)) << x << "," << y;
        continue;
      }
      // The mask's copy blends by the mask value in 1/256: a fully selected
      // pixel may stop one level short.
      const uint8_t want[3] = {250, 0, 250};
      for (size_t c = 0; c < 3; ++c) EXPECT_NEAR(now[c], want[c], 1) << x << "," << y;
    }
  EXPECT_EQ(selected, 4 * 4 + 4 * 6);
}

TEST_F(ProcMarksTest, PixelizeBlocksFollowTheImageSizeAndTheMask) {
  // Amount 0 or less: nothing, not even an undo step.
  for (double amount : {0.0, -0.5}) {
    auto image = marksPicture(10, 10);
    ProcEvents events;
    auto proc = undoingProc(*image, events);
    proc->Pixelize(amount);
    EXPECT_TRUE(marksSameRGB(*image, *marksPicture(10, 10)));
    EXPECT_EQ(proc->UndoCount(), 0);
    EXPECT_EQ(events.finishes, 0);
  }
  // 10 x 10 at 0.25: blocks of Ceil(2.5) = 3.
  auto image = marksPicture(10, 10);
  auto proc = undoingProc(*image);
  proc->Pixelize(0.25);
  auto want = marksPicture(10, 10);
  VXPixelize(want.get(), nullptr, 3, 0, 0, 10, 10, {}, nullptr);
  EXPECT_TRUE(marksSameRGB(*image, *want));

  // With a selection the blocks start at its bounding box and only the
  // masked pixels change; the image is worked on in place.
  FakeViewer view(marksPicture(10, 10));
  view.Mask->SetRectangle(2, 3, 8, 4, 255);
  view.Mask->SetRectangle(2, 5, 4, 8, 255);
  view.Mask->SyncRect();
  TVarnexaProc viewProc(nullptr);
  viewProc.SetAutoUndo(false);
  viewProc.SetAttachedVarnexa(&view);
  viewProc.Pixelize(0.25);
  auto blocks = marksPicture(10, 10);
  VXPixelize(blocks.get(), nullptr, 3, 2, 3, 9, 9, {}, nullptr);
  auto original = marksPicture(10, 10);
  for (int32_t y = 0; y < 10; ++y)
    for (int32_t x = 0; x < 10; ++x)
      EXPECT_EQ(pixelAt(view.image(), x, y),
                view.Mask->IsPointInside(x, y) ? pixelAt(*blocks, x, y) : pixelAt(*original, x, y))
          << x << "," << y;
}

TEST_F(ProcMarksTest, NoiseWithoutDeviationSetsTheMeanLevel) {
  auto gray = makeImage(9, 4, vx8g);
  gray->Fill(3.0);
  auto proc = undoingProc(*gray);
  proc->Random(0.5, 0);
  auto bits = makeImage(9, 4, vx1g);
  bits->Fill(1.0);
  auto bitProc = undoingProc(*bits);
  bitProc->Random(0.5, 0);
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 9; ++x) {
      EXPECT_EQ(pixelAt(*gray, x, y), std::vector<uint8_t>{128});
      EXPECT_EQ(pixelAt(*bits, x, y), std::vector<uint8_t>{0});
    }
}

TEST_F(ProcMarksTest, PenMarkerPaintsWithoutUndoAndRepaintsTheViewerAroundTheDab) {
  FakeViewer view(uniformRGB(20, 16, rgb(255, 255, 255)));
  view.ClientOffset = TPoint{30, 40};
  view.ZoomPercent = 200;
  TVarnexaProc proc(nullptr);
  proc.SetAutoUndo(true);
  proc.SetUndoLocation(vxMemory);
  proc.SetAttachedVarnexa(&view);
  std::vector<std::string> log;
  view.Log = &log;
  ProcEvents events;
  events.attach(proc);
  proc.PaintPenMarker(6, 5, 4, clYellow, clWhite, 10);
  EXPECT_EQ(pixelAt(view.image(), 6, 5), (std::vector<uint8_t>{0, 255, 255}));
  EXPECT_EQ(pixelAt(view.image(), 8, 5), (std::vector<uint8_t>{0, 255, 255}));
  EXPECT_EQ(pixelAt(view.image(), 9, 5), (std::vector<uint8_t>{255, 255, 255}));
  EXPECT_EQ(proc.UndoCount(), 0);
  EXPECT_EQ(events.finishes, 0);
  // r = Round((4 div 2 + 1) x 200 / 100) = 6 around (36, 45).
  EXPECT_EQ(log, std::vector<std::string>{"update rect 30,39,43,52"});

  log.clear();
  proc.PaintPenMarker(20, 5, 4, clYellow, clWhite, 10);
  proc.PaintPenMarker(3, -1, 4, clYellow, clWhite, 10);
  EXPECT_TRUE(log.empty());
}

// ---- text ---------------------------------------------------------------------------

// The text's size as the component measures it.
TSize marksTextSize(const std::string& Text, int32_t Size) {
  TVXEmptyCanvas canvas;
  canvas.Font()->SetName(kMarksFont);
  canvas.Font()->SetSize(Size);
  return canvas.MeasureText(Text, 0);
}

// The bounding box of the pixels that are not Background (Right and
// Bottom inclusive); Left > Right when there are none.
TRect marksInkBox(TVXBitmap& Image, const std::vector<uint8_t>& Background) {
  TRect box{INT32_MAX, INT32_MAX, -1, -1};
  for (int32_t y = 0; y < Image.Height(); ++y)
    for (int32_t x = 0; x < Image.Width(); ++x)
      if (pixelAt(Image, x, y) != Background) {
        box.Left = std::min(box.Left, x);
        box.Top = std::min(box.Top, y);
        box.Right = std::max(box.Right, x);
        box.Bottom = std::max(box.Bottom, y);
      }
  return box;
}

const std::vector<uint8_t> kMarksWhite{255, 255, 255};

TEST_F(ProcMarksTest, TextLandsAtItsSymbolicPositions) {
  const std::string text = "Hello";
  const TSize size = marksTextSize(text, 20);
  ASSERT_GT(size.cx, 20);
  ASSERT_GT(size.cy, 10);
  struct Case {
    const char* name;
    int32_t position;
    int32_t left, top;  // the text box's top left on 400 x 200
  };
  const Case cases[] = {
      {"margin", -901, 20, 10},
      {"centred", -902, (400 - size.cx) / 2, (200 - size.cy) / 2},
      {"inside the far margin", -903, 400 - size.cx - 20, 200 - size.cy - 10},
      {"flush", -904, 400 - size.cx, 200 - size.cy},
      {"plain coordinates", 37, 37, 37},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto image = uniformRGB(400, 200, rgb(255, 255, 255));
    auto proc = undoingProc(*image);
    proc->TextOut(c.position, c.position, text, kMarksFont, 20, clBlack, TFontStyles{}, 0, false, false);
    const TRect ink = marksInkBox(*image, kMarksWhite);
    ASSERT_LE(ink.Left, ink.Right) << "nothing drawn";
    // The letters lie in the measured box and fill most of its width.
    EXPECT_GE(ink.Left, c.left);
    EXPECT_GE(ink.Top, c.top);
    EXPECT_LT(ink.Right, c.left + size.cx);
    EXPECT_LT(ink.Bottom, c.top + size.cy);
    EXPECT_LE(ink.Left, c.left + 4);
    EXPECT_GE(ink.Right, c.left + size.cx - 5);
    EXPECT_GE(ink.Bottom - ink.Top, size.cy / 2);
  }
}

// A text wider than the image widens it, the new area in Background, the
// old pixels where they were; the step undoes to the old size. Without
// enlargement the size stays and the text is cut.
TEST_F(ProcMarksTest, TextEnlargesTheImageWithTheBackground) {
  const std::string text = "Wide text";
  const TSize size = marksTextSize(text, 16);
  ASSERT_GT(size.cx, 30);
  for (bool enlarge : {true, false}) {
    SCOPED_TRACE(enlarge);
    auto image = uniformRGB(30, 8, rgb(255, 0, 0));
    auto proc = undoingProc(*image);
    proc->SetBackground(clLime);
    proc->TextOut(0, 0, text, kMarksFont, 16, clBlack, TFontStyles{}, 0, false, enlarge);
    ASSERT_EQ(image->Width(), enlarge ? size.cx : 30);
    ASSERT_EQ(image->Height(), enlarge ? std::max(8, int32_t(size.cy)) : 8);
    int32_t ink = 0, inkOutside = 0;
    for (int32_t y = 0; y < image->Height(); ++y)
      for (int32_t x = 0; x < image->Width(); ++x) {
        const auto p = pixelAt(*image, x, y);
        const bool old = x < 30 && y < 8;
        if (p == std::vector<uint8_t>{0, 0, 0}) {
          ++ink;
          inkOutside += !old;
          continue;
        }
        EXPECT_EQ(p, old ? (std::vector<uint8_t>{0, 0, 255}) : (std::vector<uint8_t>{0, 255, 0})) << x << "," << y;
      }
    EXPECT_GT(ink, 20);
    EXPECT_EQ(inkOutside > 0, enlarge);
    proc->Undo(false);
    EXPECT_TRUE(marksSameRGB(*image, *uniformRGB(30, 8, rgb(255, 0, 0))));
  }
}

TEST_F(ProcMarksTest, TextTurnedAQuarterMeasuresHeightByWidth) {
  const std::string text = "Turned";
  const TSize size = marksTextSize(text, 24);
  ASSERT_GT(size.cx, size.cy);
  ASSERT_GT(size.cy, 10);
  EXPECT_EQ(VXRotatedSize(size.cx, size.cy, 0, 90, 0), (TSize{size.cy, size.cx}));
  auto image = uniformRGB(10, 10, rgb(255, 255, 255));
  auto proc = undoingProc(*image);
  // Turned about its top left corner, the text runs up from (0, w).
  proc->TextOut(0, size.cx, text, kMarksFont, 24, clBlack, TFontStyles{}, 90, false, true);
  EXPECT_EQ(image->Width(), size.cy);
  EXPECT_EQ(image->Height(), size.cx);
  const TRect ink = marksInkBox(*image, kMarksWhite);
  ASSERT_LE(ink.Left, ink.Right) << "nothing drawn";
  // Upright letters turned: the ink is taller than wide.
  EXPECT_GT(ink.Bottom - ink.Top, 2 * (ink.Right - ink.Left));
}

// The rectangle forms draw antialiased inside the rectangle with a TFont
// or the named font.
TEST_F(ProcMarksTest, TextInARectangleStaysInside) {
  TFont font;
  font.SetName(kMarksFont);
  font.SetSize(14);
  font.SetColor(clBlue);
  const TRect rect{40, 30, 160, 80};
  for (bool named : {false, true}) {
    SCOPED_TRACE(named);
    auto image = uniformRGB(200, 120, rgb(255, 255, 255));
    auto proc = undoingProc(*image);
    if (named)
      proc->TextOut(rect, "Boxed", kMarksFont, 14, clBlue, TFontStyles{fsBold}, 0);
    else
      proc->TextOut(rect, "Boxed", &font, 0);
    const TRect ink = marksInkBox(*image, kMarksWhite);
    ASSERT_LE(ink.Left, ink.Right) << "nothing drawn";
    EXPECT_GE(ink.Left, rect.Left);
    EXPECT_GE(ink.Top, rect.Top);
    EXPECT_LE(ink.Right, rect.Right);
    EXPECT_LE(ink.Bottom, rect.Bottom);
    // Blue letters, antialiased: red and green fall together, blue stays up.
    int32_t blue = 0;
    for (int32_t y = ink.Top; y <= ink.Bottom; ++y)
      for (int32_t x = ink.Left; x <= ink.Right; ++x) {
        const auto p = pixelAt(*image, x, y);
        blue += p[0] == 255 && p[2] < 64;
      }
    EXPECT_GT(blue, 10);
  }
}

}  // namespace
}  // namespace varnexa::testing
