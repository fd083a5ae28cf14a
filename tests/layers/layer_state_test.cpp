// Selection, groups, names, text formatting and the PDF placement of the
// layer base class.

#include <gtest/gtest.h>

#include "foundation/word_lookup.h"
#include "layers/layer.h"
#include "platform/gui/graphics.h"
#include "platform/rtl/string_format.h"
#include "test_layers.h"

namespace varnexa::testing {
namespace {

// Checks the state a layer takes from its viewer and its own flags: selection, groups, index,
// masks, default names, font changes and the PDF placement. The tests that need a viewer build it
// on the stack and fill its layer list by hand, in the order that index, mask lookup and default
// name depend on. Results are read back through the getters and the viewer's event counters. A
// layer built with a null viewer covers the case of one that stands alone.
TEST(LayerSelection, WithoutMultiSelectTheCurrentLayerIsTheSelectedOne) {
  TestViewer viewer;
  TestLayer a(&viewer), b(&viewer);
  viewer.layers = {&a, &b};
  viewer.current = 1;
  EXPECT_FALSE(a.Selected());
  EXPECT_TRUE(b.Selected());
  a.SetSelected(true);
  EXPECT_FALSE(a.Selected()) << "the stored flag counts only in multi-selection";
  EXPECT_EQ(viewer.selectionEvents, 0);
  // Without a viewer there is no current layer to compare with, so the answer is false.
  TestLayer alone(nullptr);
  EXPECT_FALSE(alone.Selected());
}

TEST(LayerSelection, MultiSelectStoresTheFlagAndTellsTheViewerOnce) {
  TestViewer viewer;
  viewer.multiSelect = true;
  TestLayer a(&viewer);
  viewer.layers = {&a};
  a.SetSelected(true);
  // The second call sets the value already stored and must be ignored, so both counters below stay
  // at 1.
  a.SetSelected(true);
  EXPECT_TRUE(a.Selected());
  EXPECT_EQ(viewer.selectionEvents, 1);
  EXPECT_EQ(viewer.updates, 1);
}

TEST(LayerSelection, JoiningASelectedGroupSelectsTheLayer) {
  TestViewer viewer;
  viewer.multiSelect = true;
  TestLayer a(&viewer), b(&viewer), c(&viewer);
  viewer.layers = {&a, &b, &c};
  a.SetGroupIndex(3);
  a.SetSelected(true);
  // The layer a is already selected in group 3, so b takes over the selection by joining.
  b.SetGroupIndex(3);
  EXPECT_TRUE(b.Selected());
  // Group 4 has no selected member yet, so c stays unselected.
  c.SetGroupIndex(4);
  EXPECT_FALSE(c.Selected());
  c.SetSelected(true);
  TestLayer d(&viewer);
  viewer.layers.push_back(&d);
  d.SetGroupIndex(4);
  EXPECT_TRUE(d.Selected());
}

TEST(LayerIndex, SettingTheIndexMovesTheLayer) {
  TestViewer viewer;
  TestLayer a(&viewer), b(&viewer), c(&viewer);
  viewer.layers = {&a, &b, &c};
  EXPECT_EQ(b.LayerIndex(), 1);
  // Moving a from 0 to 2 gives the order b, c, a, which shifts b down to 0.
  a.SetLayerIndex(2);
  EXPECT_EQ(a.LayerIndex(), 2);
  EXPECT_EQ(b.LayerIndex(), 0);
}

TEST(LayerMask, TheLayerAboveAnImageLayerIsItsMaskWhenMarked) {
  TestViewer viewer;
  TestLayer image(&viewer, vxlkImage), mask(&viewer, vxlkImage), shape(&viewer);
  viewer.layers = {&image, &mask, &shape};
  // The neighbour above is an image layer but not yet marked as a mask, and -1 stands for no mask.
  EXPECT_EQ(image.GetLayerMaskIndex(), -1);
  mask.SetIsMask(true);
  EXPECT_EQ(image.GetLayerMaskIndex(), 1);
  EXPECT_EQ(image.GetLayerMask(), &mask);
  EXPECT_EQ(shape.GetLayerMaskIndex(), -1);
  EXPECT_EQ(mask.GetLayerMaskIndex(), -1);
  // Only an image mask can be inverted.
  shape.SetIsMask(true);
  shape.SetMaskInverted(true);
  EXPECT_FALSE(shape.MaskInverted());
  mask.SetMaskInverted(true);
  EXPECT_TRUE(mask.MaskInverted());
}

TEST(LayerNames, DefaultNamesAndTheTextCut) {
  TestViewer viewer;
  TestLayer background(&viewer, vxlkImage), a(&viewer), b(&viewer), text(&viewer, vxlkText);
  viewer.layers = {&background, &a, &b, &text};
  // The number in the name is the list index: text is at 3 because background takes 0.
  const std::string layer3 = Format(VXGetMsgWord(VXMsg_LayerX), {3});
  EXPECT_EQ(background.GetDefaultName(false, false), VXGetMsgWord(VXMSG_BACKGROUND));
  text.description = "abcdefghijklmnopqrstuvwxyz012345";  // 32 characters
  const std::string merged = layer3 + ": " + text.description;
  // The 32 characters alone exceed the limit, so the cut happens however long the translated
  // prefix is: 25 characters are kept and three dots follow.
  EXPECT_EQ(text.GetDefaultName(true, false), merged.substr(0, 25) + "...");
  text.description = "abcd";
  // A text of four characters is too short to be added, so the numbered name stands alone.
  EXPECT_EQ(text.GetDefaultName(true, false), layer3);
  EXPECT_EQ(text.GetDefaultName(true, true), layer3 + ": " + VXGetMsgWord(VXMsg_Text));
  text.SetIsMask(true);
  EXPECT_EQ(text.KindStr(), VXGetMsgWord(VXMsg_Mask) + " (" + VXGetMsgWord(VXMsg_Text) + ")");
  background.SetIsMask(true);
  EXPECT_EQ(background.KindStr(), VXGetMsgWord(VXMsg_Mask));
}

TEST(LayerText, FontSizeAndStyleAdjustments) {
  TestLayer l(nullptr, vxlkText);
  l.SetTextProperties(vxtaSetFontSize, 12);  // no font: nothing happens
  l.font = std::make_unique<TFont>();
  // The start size is set again for each row, so rows don't build on each other. 10 - 10 gives 0,
  // which is raised to 1; a negative size grows in magnitude, so -10 adjusted by 2 becomes -12.
  struct Case {
    TVXTextAdjustment adjust;
    int32_t value, startSize, size;
  } cases[] = {{vxtaSetFontSize, 12, 10, 12},  {vxtaAdjustFontSize, 2, 10, 12},
               {vxtaAdjustFontSize, -10, 10, 1}, {vxtaAdjustFontSize, 2, -10, -12}};
  for (const Case& c : cases) {
    l.font->SetSize(c.startSize);
    l.SetTextProperties(c.adjust, c.value);
    EXPECT_EQ(l.font->Size(), c.size) << int(c.adjust) << " " << c.value << " from " << c.startSize;
  }
  l.SetTextProperties(vxtaToggleStyle, fsBold);
  EXPECT_TRUE(l.font->Style().Contains(fsBold));
  l.SetTextProperties(vxtaToggleStyle, fsBold);
  EXPECT_FALSE(l.font->Style().Contains(fsBold));
}

TEST(LayerPDF, PlacementFitsAllLayersOnThePage) {
  TestViewer viewer;
  TestLayer l(&viewer);
  viewer.layers = {&l};
  viewer.layersRect = TVXRectangle{-10, 20, 400, 200};
  // The scale is the smaller of the two fits after taking off both margins. For 820 x 1000 with
  // margin 10, (820 - 20) / 400 = 2 and (1000 - 20) / 200 = 4.9, so 2 wins; for 600 x 300 with
  // margin 50 the height decides, 200 / 200 = 1. A paper size of 0 gives scale 1. The offsets move
  // the corner (-10, 20) to the origin.
  struct Case {
    int32_t paperW, paperH, margin;
    double scale;
  } cases[] = {{0, 0, 10, 1.0}, {820, 1000, 10, 2.0}, {600, 300, 50, 1.0}, {420, 1000, 10, 1.0}};
  for (const Case& c : cases) {
    viewer.params.PDF_PaperWidth = c.paperW;
    viewer.params.PDF_PaperHeight = c.paperH;
    viewer.params.PDF_PageMargin = c.margin;
    double scale = 0;
    int32_t margin = -1, ox = 0, oy = 0;
    l.GetPDFPlacement(scale, margin, ox, oy);
    EXPECT_DOUBLE_EQ(scale, c.scale) << c.paperW << "x" << c.paperH;
    EXPECT_EQ(margin, c.margin);
    EXPECT_EQ(ox, 10);
    EXPECT_EQ(oy, -20);
  }
  TestLayer alone(nullptr);
  double scale = 0;
  int32_t margin = -1, ox = -1, oy = -1;
  // The outputs start at -1, so they must be written even when there is no viewer.
  alone.GetPDFPlacement(scale, margin, ox, oy);
  EXPECT_EQ(scale, 1.0);
  EXPECT_EQ(margin + ox + oy, 0);
}

}  // namespace
}  // namespace varnexa::testing
