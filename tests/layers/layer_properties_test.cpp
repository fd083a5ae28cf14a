// Layer properties by key: the lines GetProperties writes, every common key
// read and set, commands, and values that do not convert.

#include <gtest/gtest.h>

#include <functional>

#include "foundation/colour_spaces.h"
#include "layers/layer.h"
#include "platform/rtl/lists.h"
#include "test_layers.h"

namespace varnexa::testing {
namespace {

// Returns the key names in the order GetProperties wrote them, because the caller checks
// neighbours and the first and last entries as well as presence.
std::vector<std::string> keysOf(TVXLayer& l) {
  TStringList props;
  l.GetProperties(&props);
  std::vector<std::string> keys;
  for (int32_t i = 0; i < props.Count(); ++i) keys.push_back(props.Names(i));
  return keys;
}

TEST(LayerProperties, LinesWrittenPerKind) {
  TestLayer shape(nullptr, vxlkShape), image(nullptr, vxlkImage), line(nullptr, vxlkLine);
  const auto shapeKeys = keysOf(shape);
  ASSERT_EQ(shapeKeys.size(), 40u) << "the common keys; the shape kind adds its own two";
  EXPECT_EQ(shapeKeys.front(), "VXLP_Width");
  EXPECT_EQ(shapeKeys.back(), "VXLP_InnerGlowColor");
  EXPECT_EQ(std::count(shapeKeys.begin(), shapeKeys.end(), "VXLP_RotateCenterX"), 0);

  const auto imageKeys = keysOf(image);
  // The total follows from the shape's 40: two rotation centre keys after VXLP_Rotate and two
  // resample keys at the end give 44. ASSERT is needed because the fixed indexes 42 and 43 below
  // would run past a shorter list.
  ASSERT_EQ(imageKeys.size(), 44u);
  const auto rotate = std::find(imageKeys.begin(), imageKeys.end(), "VXLP_Rotate");
  // The next lines step up to three places past this iterator, so the test has to stop here if the
  // key was not found.
  ASSERT_NE(rotate, imageKeys.end());
  EXPECT_EQ(*(rotate + 1), "VXLP_RotateCenterX");
  EXPECT_EQ(*(rotate + 2), "VXLP_RotateCenterY");
  EXPECT_EQ(*(rotate + 3), "VXLP_Flip");
  EXPECT_EQ(imageKeys[42], "VXLP_ImageResampleFilter");
  EXPECT_EQ(imageKeys[43], "VXLP_ImageUseResampleFilter");

  const auto lineKeys = keysOf(line);
  // 38 is the shape's 40 without the two border keys, which a line layer does not write.
  EXPECT_EQ(lineKeys.size(), 38u);
  EXPECT_EQ(std::count(lineKeys.begin(), lineKeys.end(), "VXLP_BorderColor"), 0);
  EXPECT_EQ(std::count(lineKeys.begin(), lineKeys.end(), "VXLP_BorderWidth"), 0);
}

TEST(LayerProperties, EveryCommonKeySetsAndReadsBack) {
  using Get = std::function<std::string(TestLayer&)>;
  // Turns values into text so that one table can hold integers, flags and doubles. A bool becomes
  // "0" or "1", and a double gets six decimals, so 0.25 is compared as "0.250000". That is why
  // expected doubles go through num as well.
  auto num = [](auto v) { return std::to_string(v); };
  // Each case follows one key through parsing, storing and writing. The value read back may differ
  // in form from the value set: "$20" is hexadecimal and gives 32, a rotation of "-90" is stored
  // as 270, and "255" for a colour is written as clRed because both are 0xFF.
  struct Case {
    const char* key;
    const char* value;
    Get get;
    std::string expected;
    // Null for the two rotation centres: the shape layer used here accepts and stores them but
    // writes no line for them, so there is no text to compare.
    const char* written;  // the text GetProperties gives afterwards
  } cases[] = {
      {"VXLP_Width", "120", [&](TestLayer& l) { return num(l.Width()); }, "120", "120"},
      {"VXLP_Height", "$20", [&](TestLayer& l) { return num(l.Height()); }, "32", "32"},
      {"VXLP_PosX", "-15", [&](TestLayer& l) { return num(l.PosX()); }, "-15", "-15"},
      {"VXLP_PosY", "7", [&](TestLayer& l) { return num(l.PosY()); }, "7", "7"},
      {"VXLP_Visible", "F", [&](TestLayer& l) { return num(l.Visible()); }, "0", "False"},
      {"VXLP_VisibleBox", "0", [&](TestLayer& l) { return num(l.VisibleBox()); }, "0", "False"},
      {"VXLP_Selectable", "false", [&](TestLayer& l) { return num(l.Selectable()); }, "0", "False"},
      {"VXLP_Transparency", "99", [&](TestLayer& l) { return num(l.Transparency()); }, "99", "99"},
      {"VXLP_Opacity", "0.25", [&](TestLayer& l) { return num(l.Opacity()); }, num(0.25), "0.25"},
      {"VXLP_FillOpacity", "0.5", [&](TestLayer& l) { return num(l.FillOpacity()); }, num(0.5), "0.5"},
      {"VXLP_Cropped", "TRUE", [&](TestLayer& l) { return num(l.Cropped()); }, "1", "True"},
      {"VXLP_Locked", "t", [&](TestLayer& l) { return num(l.Locked()); }, "1", "True"},
      {"VXLP_Operation", "11", [&](TestLayer& l) { return num(int(l.Operation())); }, "11", "11"},
      {"VXLP_Name", "My layer", [&](TestLayer& l) { return l.Name(); }, "My layer", "My layer"},
      {"VXLP_IsMask", "1", [&](TestLayer& l) { return num(l.IsMask()); }, "1", "True"},
      {"VXLP_MaskInverted", "1", [&](TestLayer& l) { return num(l.MaskInverted()); }, "1", "True"},
      {"VXLP_DrawOuter", "1", [&](TestLayer& l) { return num(l.DrawOuter()); }, "1", "True"},
      {"VXLP_AlphaEdgeFeathering", "6", [&](TestLayer& l) { return num(l.AlphaEdgeFeathering()); }, "6", "6"},
      {"VXLP_GroupIndex", "4", [&](TestLayer& l) { return num(l.GroupIndex()); }, "4", "4"},
      {"VXLP_Selected", "1",
       [&](TestLayer& l) {
         // The selected state is read from the written list, so expected holds the text "True" and
         // not the "1" that num gives for the other flags.
         TStringList p;
         l.GetProperties(&p);
         return p.Values("VXLP_Selected");
       },
       "True", "True"},
      {"VXLP_AspectRatioLocked", "1", [&](TestLayer& l) { return num(l.AspectRatioLocked()); }, "1", "True"},
      {"VXLP_BorderColor", "clRed", [&](TestLayer& l) { return num(l.BorderColor()); }, num(0xFF), "clRed"},
      {"VXLP_BorderWidth", "3", [&](TestLayer& l) { return num(l.BorderWidth()); }, "3", "3"},
      {"VXLP_FillColor", "$00123456", [&](TestLayer& l) { return num(l.FillColor()); }, num(0x123456),
       "$00123456"},
      {"VXLP_FillColor2", "255", [&](TestLayer& l) { return num(l.FillColor2()); }, num(0xFF), "clRed"},
      {"VXLP_FillGradient", "1", [&](TestLayer& l) { return num(int(l.FillGradient())); }, "1", "1"},
      {"VXLP_AntiAlias", "0", [&](TestLayer& l) { return num(l.AntiAlias()); }, "0", "False"},
      {"VXLP_Rotate", "-90", [&](TestLayer& l) { return num(l.Rotate()); }, num(270.0), "270"},
      {"VXLP_RotateCenterX", "0.1", [&](TestLayer& l) { return num(l.RotateCenterX()); }, num(0.1), nullptr},
      {"VXLP_RotateCenterY", "0.9", [&](TestLayer& l) { return num(l.RotateCenterY()); }, num(0.9), nullptr},
      {"VXLP_Flip", "0", [&](TestLayer& l) { return num(int(l.Flip())); }, "0", "0"},
      {"VXLP_SoftShadowEnabled", "1", [&](TestLayer& l) { return num(l.SoftShadow->Enabled); }, "1", "True"},
      {"VXLP_SoftShadowRadius", "2.5", [&](TestLayer& l) { return num(l.SoftShadow->Radius); }, num(2.5), "2.5"},
      {"VXLP_SoftShadowOffsetX", "-3", [&](TestLayer& l) { return num(l.SoftShadow->OffsetX); }, "-3", "-3"},
      {"VXLP_SoftShadowOffsetY", "4", [&](TestLayer& l) { return num(l.SoftShadow->OffsetY); }, "4", "4"},
      {"VXLP_SoftShadowIntensity", "50", [&](TestLayer& l) { return num(l.SoftShadow->Intensity); }, "50", "50"},
      {"VXLP_SoftShadowColor", "clBlue", [&](TestLayer& l) { return num(l.SoftShadow->ShadowColor.b); }, "255",
       "clBlue"},
      {"VXLP_InnerGlowEnabled", "1", [&](TestLayer& l) { return num(l.InnerGlow->Enabled); }, "1", "True"},
      {"VXLP_InnerGlowRadius", "7", [&](TestLayer& l) { return num(l.InnerGlow->Radius); }, num(7.0), "7"},
      {"VXLP_InnerGlowOffsetX", "2", [&](TestLayer& l) { return num(l.InnerGlow->OffsetX); }, "2", "2"},
      {"VXLP_InnerGlowOffsetY", "-2", [&](TestLayer& l) { return num(l.InnerGlow->OffsetY); }, "-2", "-2"},
      {"VXLP_InnerGlowColor", "clLime", [&](TestLayer& l) { return num(l.InnerGlow->ShadowColor.g); }, "255",
       "clLime"},
  };
  for (const Case& c : cases) {
    // A new viewer and layer for each case keep the change count and the stored values of one key
    // from affecting the next.
    TestViewer viewer;
    TestLayer l(&viewer, vxlkShape);
    viewer.layers = {&l};
    l.SetProperties(c.key, c.value);
    EXPECT_EQ(c.get(l), c.expected) << c.key;
    // Only a count above zero is required, so a key may report more than one change.
    EXPECT_EQ(viewer.pendingChanges > 0, true) << c.key << " ends in a layer change";
    if (c.written) {
      TStringList props;
      l.GetProperties(&props);
      EXPECT_EQ(props.Values(c.key), c.written) << c.key;
    }
  }
}

TEST(LayerProperties, ImageKeysAndASetCopiedBetweenLayers) {
  TestLayer a(nullptr, vxlkImage), b(nullptr, vxlkImage);
  a.SetProperties("VXLP_ImageResampleFilter", "5");
  a.SetProperties("VXLP_ImageUseResampleFilter", "True");
  EXPECT_EQ(a.ResampleFilter(), rfLanczos3);
  EXPECT_TRUE(a.UseResampleFilter());
  // These values differ in type: whole numbers, free text, a fractional angle and a colour.
  // Together they make the copy below depend on more than one conversion.
  a.SetBounds(3, 4, 50, 60);
  a.SetName("copy me");
  a.SetRotate(12.5);
  a.SoftShadow->ShadowColor = TRGB{10, 20, 30};
  TStringList props;
  a.GetProperties(&props);
  // The list overload feeds the written lines back in. Comparing the full text afterwards requires
  // each value to be written in a form that its own key can parse again, and the lines to come out
  // in the same order.
  b.SetProperties(&props);
  TStringList back;
  b.GetProperties(&back);
  EXPECT_EQ(back.Text(), props.Text());
}

TEST(LayerProperties, KeysIgnoreCaseAndBlanks) {
  TestLayer l(nullptr);
  // Blanks are put around both the key and the value, and the key is in lower case, so trimming
  // and case folding are both exercised.
  l.SetProperties("  vxlp_visible ", " 1 ");
  EXPECT_TRUE(l.Visible());
  // An unknown word for a flag is not treated as a conversion failure. It sets the flag to false,
  // unlike the numbers, colours and ordinals in the next test, which leave the layer as it was.
  l.SetProperties("VXLP_Visible", "yes");
  EXPECT_FALSE(l.Visible()) << "only 1, TRUE and T are true";
}

// The cases cover different ways to fail: a comma as decimal separator, trailing letters, an
// unknown colour name, ordinals outside their enumeration and an empty number. The property text
// must stay the same, and neither the viewer nor the modified flag may register a change.
TEST(LayerProperties, AValueThatDoesNotConvertAbandonsTheCall) {
  struct Case {
    const char* key;
    const char* value;
  } cases[] = {{"VXLP_Opacity", "0,5"},     {"VXLP_Width", "12px"},     {"VXLP_FillColor", "reddish"},
               {"VXLP_Operation", "200"},   {"VXLP_Flip", "3"},         {"VXLP_FillGradient", "-1"},
               {"VXLP_Transparency", ""}};
  for (const Case& c : cases) {
    TestViewer viewer;
    TestLayer l(&viewer);
    viewer.layers = {&l};
    TStringList before;
    l.GetProperties(&before);
    l.SetProperties(c.key, c.value);
    TStringList after;
    l.GetProperties(&after);
    EXPECT_EQ(after.Text(), before.Text()) << c.key << "=" << c.value;
    EXPECT_EQ(viewer.pendingChanges, 0) << c.key << "=" << c.value;
    EXPECT_FALSE(l.Modified()) << c.key << "=" << c.value;
  }
}

// The good lines stand before and after the bad ones. The name is set first, the line without "="
// is passed over, "oops" leaves the opacity at 1.0, the unknown key does not stop the list, and
// the transparency on the last line still arrives.
TEST(LayerProperties, ListsApplyLineByLineAndSkipLinesWithoutSeparator) {
  TestLayer l(nullptr);
  TStringList props;
  props.Add("VXLP_Name=first");
  props.Add("just text");
  props.Add("VXLP_Opacity=oops");
  props.Add("VXLP_Tag=ignored");
  props.Add("VXLP_Transparency=10");
  l.SetProperties(&props);
  EXPECT_EQ(l.Name(), "first");
  EXPECT_EQ(l.Opacity(), 1.0);
  EXPECT_EQ(l.Transparency(), 10) << "a failing line ends only its own call";
}

TEST(LayerProperties, RandomColours) {
  // The colours are random, so one draw would prove little; twenty rounds make a channel outside
  // the range more likely to show.
  for (int i = 0; i < 20; ++i) {
    TestLayer l(nullptr);
    // As a fill colour, -2 asks for a random light colour, with all three channels at 105 or more,
    // while -1 below promises only a plain colour whose top byte is clear.
    l.SetProperties("VXLP_FillColor", "-2");
    const TRGB c = VXColorToRGB(l.FillColor());
    EXPECT_GE(c.r, 105);
    EXPECT_GE(c.g, 105);
    EXPECT_GE(c.b, 105);
    l.SetProperties("VXLP_FillColor", "-1");
    EXPECT_EQ(l.FillColor() & 0xFF000000, 0);
  }
}

// These keys carry out an action instead of storing a value, so the value passed with them is
// empty.
TEST(LayerProperties, Commands) {
  TestViewer viewer;
  viewer.caching = -1;
  TestLayer l(&viewer, vxlkImage);
  viewer.layers = {&l};
  // The bitmap is twice as wide as it is high, while the bounds below are square, so restoring the
  // aspect ratio has something to correct.
  l.bitmap = std::make_unique<TVXBitmap>(400, 200, vx24RGB);
  l.SetBounds(10, 10, 100, 100);
  (void)l.GetBitmap();
  // Confirms that fetching the bitmap filled the cache; without this the check after the clear
  // command could pass on a cache that was never valid.
  EXPECT_TRUE(l.fLayerCacheValid);
  l.SetProperties("VXLP_LAYER_CACHE_CLEAR", "");
  EXPECT_FALSE(l.fLayerCacheValid);
  l.SetProperties("VXLP_RestoreAspectRatio", "");
  // The width of 100 stays and the 2:1 bitmap gives a height of 50. The 50 rows saved are split
  // evenly above and below, so the top moves from 10 to 35 and the bottom from 110 to 85.
  EXPECT_EQ(l.LayerRect(), (TRect{10, 35, 110, 85}));
}

}  // namespace
}  // namespace varnexa::testing
