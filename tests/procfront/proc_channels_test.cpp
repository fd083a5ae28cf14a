// The processing component's channel and edge operations: each leaves what
// its core makes of the image, records one undo step that brings the image
// back (the extraction none), keeps to a selection mask and ends its work.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "bitmap/mask.h"
#include "foundation/colour_spaces.h"
#include "foundation/word_ids.h"
#include "foundation/word_lookup.h"
#include "processing/channels.h"
#include "processing/edge_detection.h"
#include "procfront/proc_component.h"
#include "tests/procfront/fake_viewer.h"
#include "tests/procfront/procfront_fixture.h"
#include "tests/support/exceptions.h"
#include "tests/support/pixels.h"

namespace varnexa::testing {
namespace {

// Pairs each channel or edge operation of the component with its core function, runs both on
// identical pictures and compares the stored pixels, the undo step and the progress. The picture
// is computed without random numbers, so building it again gives the original. Further tests cover
// what that table cannot: a selection that is not a rectangle, extraction that returns new images
// and records nothing, recombination with its refusals, and a match that returns a count.
class ProcChannelsTest : public ProcTest {};

// Colours that exercise every operation: reds for the red-eye removal, a
// band of one colour for the casts, gradients elsewhere.
std::unique_ptr<TVXBitmap> channelsPicture(int32_t Width = 20, int32_t Height = 14) {
  auto b = makeImage(Width, Height, vx24RGB);
  for (int32_t y = 0; y < Height; ++y)
    for (int32_t x = 0; x < Width; ++x) {
      // At the default size the conversions to a byte lose nothing: the largest values are 9 * 19
      // = 171 and 15 * 13 = 195, and the third stays at 200 - 76 - 39 = 85 or above.
      TRGB c{uint8_t(9 * x), uint8_t(15 * y), uint8_t(200 - 4 * x - 3 * y)};
      if ((x + y) % 5 == 0) c = rgb(230, 30, 40);
      // Set last, so row 6 is one unbroken band that also covers the red diagonals. Its colour
      // lies inside the range 80..100, 80..100, 150..255 that the cast operations look for, which
      // makes sure they find something to change.
      if (y == 6) c = rgb(90, 90, 200);
      b->SetPixels_vx24RGB(x, y, c);
    }
  return b;
}

// One row of the table. The caption is kept as a word id and looked up when it is compared, so the
// rows hold no caption text of their own.
struct ChannelsOperation {
  const char* name;
  std::function<void(TVarnexaProc&)> viaComponent;
  std::function<void(TVXBitmap&)> core;
  int32_t code;
  TMsgLanguageWords caption;
};

const std::vector<ChannelsOperation>& channelsOperations() {
  // The two sides of a row may spell an argument differently: the component takes vxcGreen where
  // the core takes 1, and the order "gr0" in lower case where the core is given "GR0".
  static const std::vector<ChannelsOperation> ops = {
      {"shift channel", [](TVarnexaProc& p) { p.ShiftChannel(3, -2, vxcGreen, 11); },
       [](TVXBitmap& b) { VXShiftChannel(&b, 3, -2, 1, 11, {}, nullptr); }, 92, VXMsg_SHIFTCHANNEL},
      {"reorder", [](TVarnexaProc& p) { p.DisposeChannels("gr0"); },
       [](TVXBitmap& b) { VXDisposeChannels(&b, "GR0", nullptr, {}); }, 42, VXMsg_ReorderColorChannels},
      {"cast colour range", [](TVarnexaProc& p) { p.CastColorRange(rgb(80, 80, 150), rgb(100, 100, 255), rgb(1, 2, 3)); },
       [](TVXBitmap& b) {
         VXCastColorRange(&b, 0, 0, b.Width(), b.Height(), rgb(80, 80, 150), rgb(100, 100, 255), rgb(1, 2, 3), {},
                          nullptr);
       },
       18, VXMsg_CASTCOLORRANGE},
      // A platform colour is 0x00BBGGRR.
      {"cast colour range, platform colours",
       [](TVarnexaProc& p) { p.CastColorRange(TColor(0x965050), TColor(0xFF6464), TColor(0x030201)); },
       [](TVXBitmap& b) {
         // The same three colours as in the row above, written as rgb: 0x965050 has blue 0x96 =
         // 150, green 0x50 = 80 and red 0x50 = 80, which is rgb(80, 80, 150).
         VXCastColorRange(&b, 0, 0, b.Width(), b.Height(), rgb(80, 80, 150), rgb(100, 100, 255), rgb(1, 2, 3), {},
                          nullptr);
       },
       18, VXMsg_CASTCOLORRANGE},
      {"match HSV range",
       [](TVarnexaProc& p) { (void)p.MatchHSVRange(200, 300, 10, 99, 0, 99, true, rgb(0, 255, 0), false, rgb(0, 0, 0)); },
       [](TVXBitmap& b) {
         (void)VXMatchHSVRange(&b, 200, 300, 10, 99, 0, 99, true, rgb(0, 255, 0), false, rgb(0, 0, 0), 0, 0, b.Width(),
                               b.Height(), {}, nullptr);
       },
       61, VXMsg_MATCHHSVRANGE},
      {"red eyes", [](TVarnexaProc& p) { p.RemoveRedEyes(); },
       [](TVXBitmap& b) { VXRemoveRedEyes(&b, 0, 0, b.Width(), b.Height(), {}, nullptr); }, 81, VXMsg_RemoveRedEyes},
      {"Shen-Castan edges", [](TVarnexaProc& p) { p.EdgeDetect_ShenCastan(0.9, 0.8, 7, 0, true); },
       [](TVXBitmap& b) {
         TProgressRec none;
         // The same bitmap is passed twice, so the edges end up in the picture that is compared.
         VXEdgeDetectShenCastan(&b, &b, 7, 0.9, 0.8, 0, true, none);
       },
       43, VXMsg_EDGEDETECT},
      {"Sobel edges", [](TVarnexaProc& p) { p.EdgeDetect_Sobel(); },
       [](TVXBitmap& b) { VXEdgeDetectSobel(&b, nullptr, {}); }, 44, VXMsg_EDGEDETECT},
  };
  return ops;
}

TEST_F(ProcChannelsTest, EachOperationLeavesWhatItsCoreMakesAndUndoesInOneStep) {
  for (const ChannelsOperation& op : channelsOperations()) {
    SCOPED_TRACE(op.name);
    auto image = channelsPicture();
    auto original = channelsPicture();
    auto expected = channelsPicture();
    op.core(*expected);
    ProcEvents events;
    auto proc = undoingProc(*image, events);
    std::vector<int32_t> progress;
    proc->OnProgress = [&](TObject* Sender, int32_t per) {
      EXPECT_EQ(Sender, proc.get());
      progress.push_back(per);
    };
    op.viaComponent(*proc);
    EXPECT_TRUE(sameStoredPixels(*image, *expected));
    // Shows that the picture really gives the operation something to do; otherwise two idle calls
    // would count as a match.
    EXPECT_FALSE(sameStoredPixels(*image, *original));
    EXPECT_EQ(events.finishes, 1);
    // Stops the test here, since back() must not be called on an empty vector.
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), 100);
    // Exactly one step must exist before its details are read and before the single Undo below can
    // be expected to bring back the original.
    ASSERT_EQ(proc->UndoCount(), 1);
    const UndoInfo info = newestUndo(*proc);
    EXPECT_EQ(info.op, op.code);
    EXPECT_EQ(info.caption, VXGetMsgWord(op.caption));
    proc->Undo(false);
    EXPECT_TRUE(sameStoredPixels(*image, *original));
  }
}

// Two red discs; the selection is the left one's disc, so only it loses its
// red, and the square corners of the selection's box keep theirs.
TEST_F(ProcChannelsTest, RedEyeRemovalKeepsToTheSelectedDisc) {
  // Paints over the whole base picture: the ground becomes (200, 20, 20), and the disc of radius 4
  // about (7, 7) becomes (220, 60, 50). Called again later to get the untouched state.
  auto picture = [] {
    auto b = channelsPicture(30, 14);
    for (int32_t y = 0; y < 14; ++y)
      for (int32_t x = 0; x < 30; ++x) {
        b->SetPixels_vx24RGB(x, y, rgb(200, 20, 20));  // red everywhere,
        const int32_t dx = x - 7, dy = y - 7;
        if (dx * dx + dy * dy <= 16) b->SetPixels_vx24RGB(x, y, rgb(220, 60, 50));  // a lighter left disc
      }
    return b;
  };
  FakeViewer view(picture());
  for (int32_t y = 0; y < 14; ++y)
    for (int32_t x = 0; x < 30; ++x) {
      const int32_t dx = x - 7, dy = y - 7;
      // The same disc as in the picture. Its bounding box runs from 3 to 11 both ways, but the
      // corner (3, 3) gives 16 + 16 = 32, more than 16, and stays unselected. Such corners show
      // whether the mask itself is obeyed or only its box.
      if (dx * dx + dy * dy <= 16) view.Mask->SetPixel(x, y, 255);
    }
  view.Mask->SyncRect();
  TVarnexaProc proc(nullptr);
  proc.SetAutoUndo(false);
  proc.SetAttachedVarnexa(&view);
  proc.RemoveRedEyes();

  auto before = picture();
  auto removed = picture();
  // The reference covers the full 30 by 14 image while the component works on the selection. The
  // comparison therefore holds only as long as a pixel's result does not depend on the size of the
  // area handed over.
  VXRemoveRedEyes(removed.get(), 0, 0, 30, 14, {}, nullptr);
  for (int32_t y = 0; y < 14; ++y)
    for (int32_t x = 0; x < 30; ++x) {
      const int32_t dx = x - 7, dy = y - 7;
      const TRGB want = dx * dx + dy * dy <= 16 ? removed->GetPixels_vx24RGB(x, y) : before->GetPixels_vx24RGB(x, y);
      const TRGB got = view.image().GetPixels_vx24RGB(x, y);
      // The channels must match exactly here, with no tolerance for blending at the mask.
      ASSERT_TRUE(got.r == want.r && got.g == want.g && got.b == want.b) << x << "," << y;
    }
  // The disc was red enough to change.
  EXPECT_LT(view.image().GetPixels_vx24RGB(7, 7).r, 100);
}

TEST_F(ProcChannelsTest, ExtractionRecordsNothingAndChangesNoPixel) {
  auto image = channelsPicture();
  auto original = channelsPicture();
  ProcEvents events;
  auto proc = undoingProc(*image, events);
  auto red = proc->GetRGBChannel(vxcRed);
  // Channel numbers run from blue: 0 is blue, and vxcRed gives the plane the core calls 2, as the
  // comparisons below show.
  auto blue = proc->GetRGBChannel(0);
  auto value = proc->GetHSVChannel(2);
  // Left empty on purpose: the two calls that follow fill all six.
  TVXBitmap r, g, b, h, s, v;
  proc->GetRGBChannelAll(&r, &g, &b);
  proc->GetHSVChannelAll(&h, &s, &v);
  // Five extraction calls have run so far, three for single channels and two for all three at
  // once. Each reports its end although none leaves an undo step.
  EXPECT_EQ(events.finishes, 5);
  EXPECT_EQ(proc->UndoCount(), 0);
  EXPECT_TRUE(sameStoredPixels(*image, *original));
  ASSERT_NE(red, nullptr);
  ASSERT_NE(blue, nullptr);
  ASSERT_NE(value, nullptr);
  EXPECT_TRUE(sameStoredPixels(*red, *VXGetRGBChannel(original.get(), 2, nullptr, {})));
  EXPECT_TRUE(sameStoredPixels(*blue, *VXGetRGBChannel(original.get(), 0, nullptr, {})));
  EXPECT_TRUE(sameStoredPixels(*value, *VXGetHSVChannel(original.get(), 2, nullptr, {})));
  // Fetching all channels at once must give the same planes as fetching them one by one.
  EXPECT_TRUE(sameStoredPixels(r, *red));
  EXPECT_TRUE(sameStoredPixels(v, *value));

  // Putting the three back records one step and restores the image.
  proc->SetFromRGBChannels(&r, &g, &b);
  EXPECT_TRUE(sameStoredPixels(*image, *original));
  // The count was 0 after the extractions, so this one step belongs to the recombination alone.
  ASSERT_EQ(proc->UndoCount(), 1);
  EXPECT_EQ(newestUndo(*proc).op, 133);
  EXPECT_EQ(newestUndo(*proc).caption, VXGetMsgWord(VXMSG_AdjustRGB));

  // A gray image the component may not convert gives nothing.
  auto gray = makeImage(4, 4, vx8g);
  auto grayProc = TVarnexaProc::CreateFromBitmap(gray.get());
  // With conversion allowed the gray image could be turned into a colour one first; with it off
  // the result is a null pointer, which callers have to check for.
  grayProc->SetAutoConvertFormat(false);
  EXPECT_EQ(grayProc->GetRGBChannel(1), nullptr);
  EXPECT_EQ(grayProc->GetHSVChannel(0), nullptr);
}

TEST_F(ProcChannelsTest, RecombinationFromAnyFormatAndItsRefusals) {
  auto channels = channelsPicture(6, 5);
  TVXBitmap r, g, b;
  VXGetRGBChannelAll(channels.get(), &r, &g, &b, nullptr, {});
  // A gray image becomes the colour image the channels make.
  auto gray = makeImage(3, 3, vx8g);
  ProcEvents events;
  auto proc = undoingProc(*gray, events);
  proc->SetFromRGBChannels(&r, &g, &b);
  EXPECT_TRUE(sameStoredPixels(*gray, *channels));
  EXPECT_EQ(events.finishes, 1);

  // Each of these two breaks a single rule: odd has the right size but is 8-bit, shorter is 24-bit
  // but one row too low. That way each call below can fail only for the reason its message names.
  auto odd = makeImage(6, 5, vx8g);
  auto shorter = makeImage(6, 4, vx24RGB);
  auto image = channelsPicture(6, 5);
  auto original = channelsPicture(6, 5);
  auto refusing = undoingProc(*image, events);
  EXPECT_TRUE(raises<EVXException>([&] { refusing->SetFromRGBChannels(&r, odd.get(), &b); }, "Bitmaps are not 24bit"));
  EXPECT_TRUE(
      raises<EVXException>([&] { refusing->SetFromRGBChannels(&r, &g, shorter.get()); }, "Bitmaps are not same size"));
  // The refusal must come before the operation starts, so there is neither an undo step nor a
  // changed pixel.
  EXPECT_EQ(refusing->UndoCount(), 0);
  EXPECT_TRUE(sameStoredPixels(*image, *original));
}

TEST_F(ProcChannelsTest, MatchHSVRangeCountsTheSelectionAndShiftIgnoresOtherChannels) {
  auto image = channelsPicture();
  auto proc = undoingProc(*image);
  auto counted = channelsPicture();
  // Both replacement flags are false, so the call only counts. That leaves the picture unchanged
  // and lets it serve again for the count inside the selection.
  const int64_t expected = VXMatchHSVRange(counted.get(), 0, 20, 50, 99, 50, 99, false, rgb(0, 0, 0), false,
                                           rgb(0, 0, 0), 0, 0, 20, 14, {}, nullptr);
  EXPECT_GT(expected, 0);
  EXPECT_EQ(proc->MatchHSVRange(0, 20, 50, 99, 50, 99, false, rgb(0, 0, 0), false, rgb(0, 0, 0)), expected);
  // Inside a rectangular selection only.
  proc->SetSelectedRect(TRect{0, 0, 5, 14});
  // The rectangle and the switch that makes it count are set separately. It takes in 5 of the 20
  // columns, 70 of 280 pixels, matching the core call with the bounds 0, 0, 5, 14.
  proc->SetSelected(true);
  const int64_t inSelection = VXMatchHSVRange(counted.get(), 0, 20, 50, 99, 50, 99, false, rgb(0, 0, 0), false,
                                              rgb(0, 0, 0), 0, 0, 5, 14, {}, nullptr);
  EXPECT_EQ(proc->MatchHSVRange(0, 20, 50, 99, 50, 99, false, rgb(0, 0, 0), false, rgb(0, 0, 0)), inSelection);
  // Strictly less, so a component that ignored the selection could not pass.
  EXPECT_LT(inSelection, expected);

  // A value outside the channel names does nothing at all.
  const int32_t undoSteps = proc->UndoCount();
  proc->ShiftChannel(2, 2, static_cast<TVXChannel>(7), 0);
  EXPECT_EQ(proc->UndoCount(), undoSteps);
  // For the extraction an unknown channel shows as a null result, not as an exception.
  EXPECT_EQ(proc->GetRGBChannel(static_cast<TVXChannel>(7)), nullptr);
}

}  // namespace
}  // namespace varnexa::testing
