// The layer property panel edits every property of each kind of layer
// through its controls, as a user would, and the layer follows; the heading
// tells why nothing can be edited; the dialog's Cancel puts the layer back;
// the viewer's layer dialogs reach the dialog.

#include <gtest/gtest.h>

#include <QtCore/QTimer>
#include <QtWidgets/QFontDialog>
#include <QtGui/QColor>
#include <QtGui/QImage>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "foundation/word_lookup.h"
#include "layers/angle_layer.h"
#include "layers/image_layer.h"
#include "layers/line_layer.h"
#include "layers/polyline_layer.h"
#include "layers/shape_layer.h"
#include "layers/text_layer.h"
#include "platform/rtl/lists.h"
#include "platform/widgets/page_controls.h"
#include "tests/support/caption_fit_check.h"
#include "tests/support/modal_dialogs.h"
#include "tests/uikit/layer_props_support.h"
#include "uikit/vx_rich_edit.h"
#include "uikit/vxxBrushProps.h"
#include "uikit/vxxColorButton.h"
#include "uikit/vxxLayerProps.h"
#include "uikit/vxxLayerPropsForm.h"

namespace varnexa::testing {
namespace {

// Fixture for the panel on its own form, apart from the form that holds the viewer. A test adds a
// layer to the viewer, calls edit() to point the panel at it, works the controls through the frame
// f, and then reads the layer back. Typed values reach the layer through a delayed apply, so such
// checks wait in settles(); checks made without it claim that the control writes at once.
class LayerPanel : public ::testing::Test {
protected:
  // The panel is handed to host as owner and parent, so host frees it, and panel and f are plain
  // pointers that are valid only as long as host is. No viewer is attached here; that happens in
  // edit(), so a test can still change panel options such as SetShowAdvanced first.
  void SetUp() override {
    host = std::make_unique<TForm>(nullptr);
    host->SetBounds(320, 0, 380, 420);
    panel = new TVXLayerProps(host.get());
    panel->SetParent(host.get());
    panel->SetBounds(0, 0, 380, 420);
    host->Show();
    f = panel->Frame();
  }
  // Destroys the panel while the viewer it is attached to still exists. Declaring host after
  // viewer gives the same order if the members are left to their destructors, so keep that order
  // too.
  void TearDown() override { host.reset(); }
  // The panel on layer Index of the viewer.
  void edit(int32_t Index) {
    // The viewer has to be attached before the index is set, because the index is a position in
    // that viewer's layer list. An Index of -1 lets the panel follow the viewer's current layer
    // instead of a fixed one. The pending events are run so that the controls show the layer when
    // this returns.
    panel->SetAttachedVarnexaView(viewer.view);
    panel->SetLayerIndex(Index);
    processPending();
  }
  // Waits for the panel's delayed apply until Done holds.
  static bool settles(const std::function<bool()>& Done) { return processEventsUntil(Done, 20000); }
  // Looks the layer up by its present position. Position 0 is the background layer, so the first
  // layer a test adds is 1; removing a layer moves the later ones down, and an index kept from
  // before then means another layer.
  TVXLayer* layer(int32_t Index) { return viewer.view->GetLayer(Index); }

  EnglishWords english;
  ViewerOnForm viewer;
  std::unique_ptr<TForm> host;
  TVXLayerProps* panel = nullptr;
  TVXLayerPropsFrame* f = nullptr;
};

TEST_F(LayerPanel, GeneralAndStylePagesWriteTheShapeLayer) {
  const int32_t index = viewer.add(vxlkShape);
  auto* shape = dynamic_cast<TVXShapeLayer*>(layer(index));
  ASSERT_NE(shape, nullptr);
  // The layer gets a fill before the panel reads it, so the colour and gradient steps below start
  // from a layer that has one.
  shape->SetFillColor(clWhite);
  edit(index);
  EXPECT_EQ(f->lblSelectedLayer->Caption(), " " + VXGetMsgWord(VXMsg_Layer) + " 1 (" + shape->KindStr() + ")");
  EXPECT_TRUE(f->tabShape->TabVisible());
  EXPECT_FALSE(f->tabLine->TabVisible());
  EXPECT_FALSE(f->tabText->TabVisible());

  userTypes(f->edtName, "Badge");
  setChecked(f->chkLayerVisible, false);
  setChecked(f->chkLayerLocked, true);
  setChecked(f->chkLayerCropped, true);
  setChecked(f->chkBorder, true);
  // TColor holds blue in the high byte and red in the low one, so 0x0000FF is red and 0x00FF00 is
  // green.
  f->btnBorderColor->SetSelectedColor(TColor(0x0000FF));
  userTypes(f->edtBorderWidth, "4");
  f->btnFillColor->SetSelectedColor(TColor(0x00FF00));
  // Item 0 of this list is "None" and the gradients come after it; item 2 is expected to arrive in
  // the layer as grdVertical.
  choose(f->cmbGradient, 2);
  ASSERT_TRUE(f->btnFillColor2->Enabled()) << "a gradient wants its second colour";
  f->btnFillColor2->SetSelectedColor(TColor(0x123456));
  slide(f->trkOpacity, 40);
  slide(f->trkFillOpacity, 70);
  choose(f->cmbOperation, 4);
  setChecked(f->chkInnerGlow, true);
  // The size boxes open once the tick has reached the layer.
  ASSERT_TRUE(settles([&] { return f->edtInnerGlow->Enabled(); }));
  userTypes(f->edtInnerGlow, "7");
  f->btnInnerGlowColor->SetSelectedColor(TColor(0x0080FF));
  setChecked(f->chkFeather, true);
  ASSERT_TRUE(settles([&] { return f->edtEdgeFeather->Enabled(); }));
  userTypes(f->edtEdgeFeather, "5");
  userTypes(f->edtRotate, "30");
  // Waits for the first value typed and for one of the last. The expectations that follow do not
  // wait, so they count on the other edits, the rotation typed after the feather included, having
  // been written by then.
  ASSERT_TRUE(settles([&] { return shape->Name() == "Badge" && shape->AlphaEdgeFeathering() == 5; }))
      << shape->Name() << " " << shape->AlphaEdgeFeathering() << " " << f->edtEdgeFeather->Text() << " "
      << f->chkFeather->Checked();
  EXPECT_FALSE(shape->Visible());
  EXPECT_TRUE(shape->Locked());
  EXPECT_TRUE(shape->Cropped());
  EXPECT_EQ(shape->BorderColor(), TColor(0x0000FF));
  EXPECT_EQ(shape->BorderWidth(), 4);
  EXPECT_EQ(shape->FillColor(), TColor(0x00FF00));
  EXPECT_EQ(shape->FillColor2(), TColor(0x123456));
  EXPECT_EQ(shape->FillGradient(), grdVertical);
  // The sliders count in percent while the layer stores a fraction: 40 becomes 0.4 and 70 becomes
  // 0.7.
  EXPECT_DOUBLE_EQ(shape->Opacity(), 0.4);
  EXPECT_DOUBLE_EQ(shape->FillOpacity(), 0.7);
  // Ties entry 4 of the list to the value two after vxlSub. List and enumeration have to stay in
  // step: an operation inserted ahead of this one in just one of them makes the check fail.
  EXPECT_EQ(shape->Operation(), vxlSub + 2);
  EXPECT_TRUE(shape->InnerGlow->Enabled);
  EXPECT_DOUBLE_EQ(shape->InnerGlow->Radius, 7);
  // The glow keeps its colour with red and blue the other way round from TColor. The button's
  // 0x0080FF is therefore held as 0xFF8000, and the swap turns it back before the comparison.
  EXPECT_EQ(VXSwapRedBlue(shape->InnerGlow->ShadowColor), TColor(0x0080FF));
  EXPECT_DOUBLE_EQ(shape->Rotate(), 30);

  // Unticking border and fill clears their colours; the gradient goes with
  // "None".
  setChecked(f->chkBorder, false);
  setChecked(f->chkFill, false);
  EXPECT_FALSE(f->btnFillColor->Enabled());
  // clNone is how the layer says that it has no border or no fill; there is no separate flag to
  // check. Ticking the fill again must bring back a real colour, though the next wait does not
  // care which one.
  ASSERT_TRUE(settles([&] { return shape->BorderColor() == clNone && shape->FillColor() == clNone; }));
  setChecked(f->chkFill, true);
  choose(f->cmbGradient, 0);
  ASSERT_TRUE(settles([&] { return shape->FillColor2() == clNone && shape->FillColor() != clNone; }));

  // The closed shape list shows the chosen shape drawn in the panel's shape
  // colour, not its number.
  f->pgcLayers->SetActivePage(f->tabShape);
  choose(f->cmbShape, int(vxsRectangle));
  processPending();
  const QImage closed = qWidgetOf(f->cmbShape)->grab().toImage();
  // Samples one pixel, an eighth of the width in from the left and at half the height, where the
  // drawn shape is expected and not text. The two limits accept a reddish colour rather than an
  // exact one: red above 180 and green below 110. A black digit or a white background fails one of
  // them.
  const QColor ink = closed.pixelColor(closed.width() / 8, closed.height() / 2);
  EXPECT_GT(ink.red(), 180) << ink.name().toStdString();
  EXPECT_LT(ink.green(), 110) << ink.name().toStdString();

  // The shape list acts at once; the point count only for shapes that have one.
  choose(f->cmbShape, int(vxsStar5));
  EXPECT_EQ(shape->Shape(), vxsStar5);
  EXPECT_FALSE(f->edtModifier->Enabled());
  choose(f->cmbShape, int(vxsCustomStar));
  EXPECT_EQ(shape->Shape(), vxsCustomStar);
  ASSERT_TRUE(f->edtModifier->Enabled());
  userTypes(f->edtModifier, "9");
  EXPECT_TRUE(settles([&] { return shape->ShapeModifier() == 9; }));
  grabTo(panel, "panel-shape-style");
}

// Only the edited position values are written; after a new width the boxes
// show the layer's size again.
TEST_F(LayerPanel, PositionEditsWriteOnlyTheEditedValue) {
  const int32_t index = viewer.add(vxlkShape);
  TVXLayer* l = layer(index);
  edit(index);
  userTypes(f->edtPosX, "45");
  ASSERT_TRUE(settles([&] { return l->PosX() == 45; }));
  // 30 and 80 are the position and width the layer got from viewer.add. They would change if
  // writing X also wrote a wrong value from one of the other boxes.
  EXPECT_EQ(l->PosY(), 30);
  EXPECT_EQ(l->Width(), 80);
  // One step up from the untouched 30 gives 31, and the X typed before must survive this second
  // write.
  stepUpDown(f->updPosY, true);
  ASSERT_TRUE(settles([&] { return l->PosY() == 31; }));
  EXPECT_EQ(l->PosX(), 45);

  setChecked(f->chkAspectRatio, true);
  EXPECT_TRUE(l->AspectRatioLocked()) << "the lock acts at once";
  userTypes(f->edtWidth, "160");
  ASSERT_TRUE(settles([&] { return l->Width() == 160; })) << l->Width();
  EXPECT_EQ(f->edtHeight->Text(), std::to_string(l->Height())) << "read back after the width was written";

  // A click right after typing a position keeps the typed value.
  userTypes(f->edtPosY, "12");
  setChecked(f->chkLayerLocked, true);
  // The wait is for the lock alone and Y is checked right after it, so the typed 12 has to be
  // written no later than the lock that followed it.
  ASSERT_TRUE(settles([&] { return l->Locked(); }));
  EXPECT_EQ(l->PosY(), 12);
}

// Soft shadow and outer glow share the layer's shadow: ticking one unticks
// the other, and a shadow without offsets reads as a glow.
TEST_F(LayerPanel, OuterGlowAndSoftShadowExcludeEachOther) {
  const int32_t index = viewer.add(vxlkShape);
  TVXLayer* l = layer(index);
  // Builds the shadow that must read as a glow: enabled, both offsets 0, radius 6. It is set
  // before edit() so that the panel has to work out from these values which of the two boxes to
  // tick.
  l->SoftShadow->Enabled = true;
  l->SoftShadow->OffsetX = 0;
  l->SoftShadow->OffsetY = 0;
  l->SoftShadow->Radius = 6;
  edit(index);
  EXPECT_TRUE(f->chkOuterGlow->Checked());
  EXPECT_FALSE(f->chkSoftShadow->Checked());
  EXPECT_EQ(f->updOuterGlow->Position(), 6);

  setChecked(f->chkSoftShadow, true);
  EXPECT_FALSE(f->chkOuterGlow->Checked());
  // The size box opens and the intensity box appears only after the tick has been dealt with, so
  // typing has to wait for both.
  ASSERT_TRUE(settles([&] { return f->edtSoftShadow->Enabled() && f->edtSSIntensity->Visible(); }));
  userTypes(f->edtSoftShadow, "5");
  userTypes(f->edtSSIntensity, "70");
  // The soft shadow has one size box for two offsets: the typed 5 must come out as OffsetX and as
  // OffsetY.
  ASSERT_TRUE(settles([&] { return l->SoftShadow->OffsetX == 5 && l->SoftShadow->Intensity == 70; }));
  EXPECT_EQ(l->SoftShadow->OffsetY, 5);

  setChecked(f->chkOuterGlow, true);
  EXPECT_FALSE(f->chkSoftShadow->Checked());
  // Going back to the glow keeps the same shadow enabled but resets what makes it a soft shadow:
  // the offsets go from 5 to 0 and the intensity from 70 to 100. Left as they were, the offsets
  // would make it read as a soft shadow again.
  ASSERT_TRUE(settles([&] { return l->SoftShadow->OffsetX == 0; }));
  EXPECT_TRUE(l->SoftShadow->Enabled);
  EXPECT_EQ(l->SoftShadow->OffsetY, 0);
  EXPECT_EQ(l->SoftShadow->Intensity, 100);

  setChecked(f->chkOuterGlow, false);
  ASSERT_TRUE(settles([&] { return !l->SoftShadow->Enabled; }));
}

TEST_F(LayerPanel, LinePageWritesTheLineLayer) {
  const int32_t index = viewer.add(vxlkLine);
  auto* line = dynamic_cast<TVXLineLayer*>(layer(index));
  ASSERT_NE(line, nullptr);
  // The curve and the hidden label are set before the panel reads the layer, so the first checks
  // show how stored values turn into control states.
  line->SetCurve(0.5);
  line->SetLabelPosition(vxlpHide);
  edit(index);
  EXPECT_TRUE(f->tabLine->TabVisible());
  EXPECT_TRUE(f->tabText->TabVisible());
  // The slider runs opposite to the curve, with 10 as the product of the two: 0.5 is shown as 10 /
  // 0.5 = 20, and the position 5 set further down is stored as 10 / 5 = 2.0. Position 0 stands
  // outside this rule and means a straight line.
  EXPECT_EQ(f->trkLineCurve->Position(), 20) << "a curve of 0.5 is the slider's 20";
  EXPECT_FALSE(f->chkRulerMode->Enabled()) << "no label shown";

  // Typing a label while it is hidden shows it at the start.
  f->pgcLayers->SetActivePage(f->tabText);
  userTypes(f->memText, "Ridge");
  // The list changes while the text is typed, before the layer has been written; the layer's own
  // label position is checked only after the wait.
  EXPECT_EQ(f->cmbLabelPosition->ItemIndex(), 1);
  ASSERT_TRUE(settles([&] { return line->LabelText() == "Ridge"; }));
  EXPECT_EQ(line->LabelPosition(), vxlpAtStart);

  f->pgcLayers->SetActivePage(f->tabLine);
  choose(f->cmbLabelPosition, int(vxlpAbove));
  choose(f->cmbStartShape, int(vxesCircle));
  choose(f->cmbEndShape, int(vxesArrow));
  userTypes(f->edtShapeSize, "12");
  slide(f->trkLineCurve, 5);
  // The test moves just the slider; the curve box has to tick itself, since an unticked box means
  // a curve of 0.
  EXPECT_TRUE(f->chkLineCurve->Checked());
  userTypes(f->edtFontSize, "18");
  setChecked(f->chkFontBold, true);
  f->btnFontColor->SetSelectedColor(TColor(0x0000C0));
  choose(f->cmbAlignment, int(vxjCenter));
  setChecked(f->chkReadOnly, true);
  // Waits for the two typed numbers, which go through the delayed apply, and then expects the
  // lists, boxes and colour set around them to be in the layer as well.
  ASSERT_TRUE(settles([&] { return line->ShapeSize() == 12 && line->LabelFont()->Size() == 18; }));
  EXPECT_EQ(line->LabelPosition(), vxlpAbove);
  EXPECT_EQ(line->StartShape(), vxesCircle);
  EXPECT_EQ(line->EndShape(), vxesArrow);
  EXPECT_DOUBLE_EQ(line->Curve(), 2.0);
  EXPECT_TRUE(line->LabelFont()->Style().Contains(fsBold));
  EXPECT_EQ(line->LabelFont()->Color(), TColor(0x0000C0));
  EXPECT_EQ(line->LabelAlignment(), vxjCenter);
  EXPECT_TRUE(line->ReadOnly());

  // Ruler mode was closed at the start because the label was hidden. The label now stands above
  // the line, so the box can be used.
  setChecked(f->chkRulerMode, true);
  ASSERT_TRUE(settles([&] { return line->IsRuler(); }));
  EXPECT_FALSE(f->memText->Enabled()) << "a ruler's label is its length";
  setChecked(f->chkLineCurve, false);
  // Unticking the curve box puts the slider to 0 at once, while the layer's curve follows with the
  // apply.
  EXPECT_EQ(f->trkLineCurve->Position(), 0);
  ASSERT_TRUE(settles([&] { return line->Curve() == 0; }));
  grabTo(panel, "panel-line");
  f->pgcLayers->SetActivePage(f->tabText);
  grabTo(panel, "panel-line-text");
}

TEST_F(LayerPanel, TextPageWritesTheTextLayer) {
  const int32_t index = viewer.add(vxlkText);
  auto* text = dynamic_cast<TVXTextLayer*>(layer(index));
  ASSERT_NE(text, nullptr);
  text->SetFillColor(clWhite);
  edit(index);
  EXPECT_FALSE(f->tabLine->TabVisible());
  ASSERT_TRUE(f->tabText->TabVisible());
  f->pgcLayers->SetActivePage(f->tabText);
  userTypes(f->memText, "Hello");
  pressKey(f->memText, Qt::Key_Return);
  // These keys go to the memo after the Return and are added to what is there, so a line break
  // that got through would show up between "Hello" and "there".
  typeKeys(qWidgetOf(f->memText), "there", false);
  userTypes(f->edtFontSize, "22");
  setChecked(f->chkFontItalics, true);
  f->btnFontColor->SetSelectedColor(TColor(0x336699));
  choose(f->cmbAlignment, int(vxjRight));
  choose(f->cmbTextLayout, int(vxlBottom));
  choose(f->cmbTextShape, int(vxsRoundRect));
  // This box and the auto-size box are set to the opposite of what the layer holds, so a flag that
  // is not written cannot pass by already having the expected value. The wanted state is kept from
  // the box because the layer has not been written yet.
  setChecked(f->chkWordWrap, !text->WordWrap());
  const bool wrap = f->chkWordWrap->Checked();
  setChecked(f->chkAutoSize, !text->AutoSize());
  const bool autoSize = f->chkAutoSize->Checked();
  setChecked(f->chkReadOnly, true);
  ASSERT_TRUE(settles([&] { return text->Text() == "Hellothere" && text->Font()->Size() == 22; }))
      << "Return is swallowed: one line";
  EXPECT_TRUE(text->Font()->Style().Contains(fsItalic));
  EXPECT_EQ(text->Font()->Color(), TColor(0x336699));
  EXPECT_EQ(text->Alignment(), vxjRight);
  EXPECT_EQ(text->Layout(), vxlBottom);
  EXPECT_EQ(text->BorderShape(), vxsRoundRect);
  EXPECT_EQ(text->WordWrap(), wrap);
  EXPECT_EQ(text->AutoSize(), autoSize);
  EXPECT_TRUE(text->ReadOnly());
  grabTo(panel, "panel-text");

  // Formatted text is edited in the rich editor, which takes the font
  // controls' place; removing the formatting brings them back.
  text->SetEnableFormatting(true);
  // Formatting was switched on directly in the layer and not through the panel, so the panel is
  // told to read the layer again before its controls are checked.
  panel->Update();
  EXPECT_FALSE(f->btnSetFont->Visible());
  EXPECT_FALSE(f->edtFontSize->Visible());
  ASSERT_TRUE(f->btnRemoveFormatting->Visible());
  grabTo(panel, "panel-text-formatted");
  // The click has to remove the formatting and swap the controls back before it returns; nothing
  // waits here.
  click(f->btnRemoveFormatting);
  EXPECT_FALSE(text->EnableFormatting());
  EXPECT_TRUE(f->btnSetFont->Visible());
  EXPECT_FALSE(f->btnRemoveFormatting->Visible());
}

TEST_F(LayerPanel, AnglePageWritesTheAngleLayer) {
  const int32_t index = viewer.add(vxlkAngle);
  auto* angle = dynamic_cast<TVXAngleLayer*>(layer(index));
  ASSERT_NE(angle, nullptr);
  edit(index);
  ASSERT_TRUE(f->tabAngle->TabVisible());
  f->pgcLayers->SetActivePage(f->tabAngle);
  userTypes(f->edtStartAngle, "20");
  // The arms end on whole pixels: the angle comes as near as they allow.
  ASSERT_TRUE(settles([&] { return std::fabs(angle->StartAngle() - 20) < 2; })) << angle->StartAngle();
  // Typed only after the start angle has arrived, so each of the two angles is written and checked
  // by itself. The same tolerance of under 2 degrees applies.
  userTypes(f->edtSweepAngle, "50");
  ASSERT_TRUE(settles([&] { return std::fabs(angle->SweepAngle() - 50) < 2; })) << angle->SweepAngle();
  userTypes(f->edtAngleFontSize, "15");
  setChecked(f->chkAngleFontBold, true);
  f->btnAngleFontColor->SetSelectedColor(TColor(0x00AA00));
  ASSERT_TRUE(settles([&] { return angle->LabelFont()->Size() == 15; }));
  EXPECT_TRUE(angle->LabelFont()->Style().Contains(fsBold));
  EXPECT_EQ(angle->LabelFont()->Color(), TColor(0x00AA00));
  click(f->btnInvertAngle);
  // The box takes whole numbers and the layer's angle is fractional, so the comparison rounds
  // first. Both sides are read after the click, which makes this a check that the panel shows the
  // new angle and not of what the inverted angle should be.
  EXPECT_EQ(f->updSweepAngle->Position(), std::lround(angle->SweepAngle())) << "read back after inverting";
  grabTo(panel, "panel-angle");
}

TEST_F(LayerPanel, PolylineAndImageLayersTakeTheirImmediateActions) {
  const int32_t polyIndex = viewer.add(vxlkPolyline);
  auto* poly = dynamic_cast<TVXPolylineLayer*>(layer(polyIndex));
  ASSERT_NE(poly, nullptr);
  edit(polyIndex);
  ASSERT_TRUE(f->chkPolylineClosed->Enabled());
  // Asks for the opposite of the present state, so the check cannot pass unless the click changed
  // the layer.
  setChecked(f->chkPolylineClosed, !poly->PolylineClosed());
  EXPECT_EQ(poly->PolylineClosed(), f->chkPolylineClosed->Checked()) << "acts at once";

  TVXBitmap picture;
  ASSERT_TRUE(picture.Allocate(50, 40, vx24RGB));
  // The layer is made at the picture's own size of 50 by 40. After the width is typed as 120, the
  // restore button therefore has a known width to bring back: 50, in the layer and in the box.
  const int32_t imageIndex =
      viewer.view->LayersAddEx(vxlkImage, 10, 10, 50, 40, &picture, true, false, true, true);
  TVXLayer* image = layer(imageIndex);
  edit(imageIndex);
  userTypes(f->edtWidth, "120");
  ASSERT_TRUE(settles([&] { return image->Width() == 120; }));
  EXPECT_TRUE(f->btnRestoreSize->Enabled());
  click(f->btnRestoreSize);
  EXPECT_EQ(image->Width(), 50);
  EXPECT_EQ(f->edtWidth->Text(), "50");
  setChecked(f->chkIsMask, true);
  ASSERT_TRUE(settles([&] { return image->IsMask(); }));
  grabTo(panel, "panel-image-general");
  f->pgcLayers->SetActivePage(f->tabStyle);
  grabTo(panel, "panel-image-style");
}

// The advanced page lists the properties; its update button writes them.
TEST_F(LayerPanel, AdvancedPageWritesTheListedProperties) {
  const int32_t index = viewer.add(vxlkShape);
  TVXLayer* l = layer(index);
  // The advanced page is switched on before the layer is chosen, so the page and its list are
  // there when the panel reads the layer.
  panel->SetShowAdvanced(true);
  edit(index);
  ASSERT_TRUE(f->tabAdvanced->TabVisible());
  TStringList props;
  l->GetProperties(&props);
  EXPECT_EQ(f->memProps->Lines()->Text(), props.Text());
  // Changes one value in the test's copy of the list and gives the whole text back to the memo, as
  // a user editing one line would. The button then has to write the list to the layer and refresh
  // the other pages, so the name box is checked too.
  props.SetValues("VXLP_Name", "FromList");
  f->memProps->Lines()->SetText(props.Text());
  click(f->btnUpdateProps);
  EXPECT_EQ(l->Name(), "FromList");
  EXPECT_EQ(f->edtName->Text(), "FromList");
  f->pgcLayers->SetActivePage(f->tabAdvanced);
  grabTo(panel, "panel-advanced");
}

TEST_F(LayerPanel, HeadingTellsWhyNothingCanBeEdited) {
  const int32_t index = viewer.add(vxlkShape);
  // -1 names no layer, so the panel takes the viewer's current one, which is the layer just added.
  edit(-1);
  EXPECT_EQ(panel->EditingLayerIndex(), index) << "the current, selected layer";
  // Deselecting leaves the layer current but no longer selected. With strict selection, as the
  // panel starts, that is not enough and nothing can be edited; once it is switched off below,
  // being current is enough and the same layer comes back.
  viewer.view->LayersDeselectAll();
  panel->Update();
  EXPECT_EQ(panel->EditingLayerIndex(), -1);
  EXPECT_EQ(f->lblSelectedLayer->Caption(), " ---");
  EXPECT_EQ(f->lblSelectedLayer->Hint(), "No selected layer");
  EXPECT_FALSE(f->edtName->Enabled());
  panel->SetStrictSelection(false);
  panel->Update();
  EXPECT_EQ(panel->EditingLayerIndex(), index);
  // The viewer holds the background at 0 and one added layer, so 7 lies past the end of the list.
  panel->SetLayerIndex(7);
  EXPECT_EQ(f->lblSelectedLayer->Hint(), "Specified layer is invalid");
  panel->SetLayerIndex(0);
  EXPECT_EQ(f->lblSelectedLayer->Caption(), " " + VXGetMsgWord(VXMsg_BackgroundLayer) + " (" + layer(0)->KindStr() + ")");
  panel->SetAttachedVarnexaView(nullptr);
  EXPECT_EQ(f->lblSelectedLayer->Hint(), "No attached viewer");
  // Edits without a layer go nowhere.
  userTypes(f->edtName, "Nobody");
  // The condition is never true, so this simply runs events for 300 ms, giving a delayed apply the
  // time to fire if the typing had started one.
  processEventsUntil([] { return false; }, 300);
  EXPECT_NE(layer(0)->Name(), "Nobody");
}

// With LiveUpdate the panel follows the viewer's layer changes.
TEST_F(LayerPanel, FollowsTheViewerWhenLive) {
  const int32_t index = viewer.add(vxlkShape);
  edit(index);
  layer(index)->SetPosX(77);
  // The position was set on the layer itself, behind the panel's back. These two calls make the
  // viewer announce an image change, which is what the panel listens for; the box must then show
  // 77 without a call to panel->Update().
  viewer.view->ImageChange(3);
  viewer.view->CallBitmapChangeEvents(vxctImageChange);
  EXPECT_TRUE(settles([&] { return f->edtPosX->Text() == "77"; }));
}

TEST_F(LayerPanel, CaptionsFollowTheLanguage) {
  viewer.add(vxlkText);
  // The layer added above is the first after the background, so its index is 1.
  edit(1);
  EXPECT_EQ(f->lblFontSize->Caption(), VXGetMsgWord(VXMsg_FontSize) + ":");
  EXPECT_EQ(f->lblFillOpacity->Caption(), "Fill Opacity:");
  VXGetGlobalSettings()->SetMsgLanguage(msGerman);
  panel->UpdateLanguage();
  // In German some captions use other words than in English and not just their translation: the
  // size label takes the word for font, the opacity label drops "Fill", and the two colour labels
  // are empty. Translating the English captions one by one would break these checks.
  EXPECT_EQ(f->lblFontSize->Caption(), VXGetMsgWord(VXMsg_Font) + ":");
  EXPECT_EQ(f->lblFontColor->Caption(), "");
  EXPECT_EQ(f->lblAngleFontColor->Caption(), "");
  EXPECT_EQ(f->lblFillOpacity->Caption(), VXGetMsgWord(VXMsg_Opacity) + ":");
  EXPECT_EQ(f->tabGeneral->Caption(), VXGetMsgWord(VXMsg_General));
  EXPECT_EQ(f->cmbGradient->Items()->Strings(0), VXGetMsgWord(VXMsg_None));
}

// Every page of every kind of layer, grabbed for a look: in English, and in
// German and Russian as a panel made in that language shows them.
TEST_F(LayerPanel, EveryPageShowsWhole) {
  // One row for each kind of layer. The order matters: the layers are added in this order and stay
  // in the viewer, and the second half of the test picks one by its index.
  struct Kind {
    TVXLayerKind kind;
    const char* name;
  } kinds[] = {{vxlkImage, "image"}, {vxlkShape, "shape"}, {vxlkLine, "line"},
               {vxlkPolyline, "polyline"}, {vxlkText, "text"}, {vxlkAngle, "angle"}};
  panel->SetShowAdvanced(true);
  for (const Kind& k : kinds) {
    const int32_t index = viewer.add(k.kind);
    layer(index)->SetFillColor(TColor(0xE0C080));
    layer(index)->SetFillColor2(TColor(0x4080FF));
    if (auto* line = dynamic_cast<TVXLineLayer*>(layer(index))) line->SetLabelText("Label");
    edit(index);
    for (int32_t i = 0; i < f->pgcLayers->PageCount(); ++i) {
      TTabSheet* page = f->pgcLayers->Pages(i);
      if (!page->TabVisible()) continue;
      f->pgcLayers->SetActivePage(page);
      // Page names start with "tab", which substr(3) cuts off: tabStyle on the shape layer gives
      // "panel-shape-Style".
      grabTo(panel, std::string("panel-") + k.name + "-" + page->Name().substr(3));
    }
  }
  for (auto [language, name] : {std::pair{msGerman, "german"}, std::pair{msRussian, "russian"}}) {
    // The language is set before the panel is made, so this shows the captions a new panel starts
    // with; UpdateLanguage is not called.
    VXGetGlobalSettings()->SetMsgLanguage(language);
    TForm form(nullptr);
    form.SetBounds(0, 0, 380, 420);
    auto* other = new TVXLayerProps(&form);
    other->SetParent(&form);
    other->SetBounds(0, 0, 380, 420);
    other->SetAttachedVarnexaView(viewer.view);
    other->SetLayerIndex(5);
    form.Show();
    processPending();
    TVXLayerPropsFrame* g = other->Frame();
    for (TTabSheet* page : {g->tabGeneral, g->tabStyle, g->tabText}) {
      g->pgcLayers->SetActivePage(page);
      grabTo(other, std::string("panel-") + name + "-" + page->Name().substr(3));
    }
  }
}

// The aspect-ratio box acts at once; the restore button brings back the
// recorded proportions after a typed width, and the edits follow.
TEST_F(LayerPanel, AspectRatioIsLockedAndRestored) {
  const int32_t index = viewer.add(vxlkShape);
  TVXLayer* shape = layer(index);
  edit(index);
  setChecked(f->chkAspectRatio, true);
  EXPECT_TRUE(shape->AspectRatioLocked()) << "no waiting for the apply timer";
  userTypes(f->edtWidth, "120");
  ASSERT_TRUE(settles([&] { return shape->Width() == 120; }));
  EXPECT_EQ(f->edtHeight->Text(), std::to_string(shape->Height())) << "the other side is read back";
  ASSERT_TRUE(f->btnResetAR->Enabled()) << "the proportions differ from the recorded ones";
  click(f->btnResetAR);
  // 80 by 60 is the size viewer.add gave the layer, a ratio of about 1.333. The allowance of 0.05
  // leaves room for sides rounded to whole pixels.
  EXPECT_NEAR(double(shape->Width()) / shape->Height(), 80.0 / 60.0, 0.05)
      << shape->Width() << " x " << shape->Height();
  EXPECT_EQ(f->edtWidth->Text(), std::to_string(shape->Width()));
  EXPECT_EQ(f->edtHeight->Text(), std::to_string(shape->Height()));
  setChecked(f->chkAspectRatio, false);
  EXPECT_FALSE(shape->AspectRatioLocked());
  EXPECT_TRUE(settles([&] { return !f->chkAspectRatio->Checked(); }));
}

// The inverted-mask box shows only for a mask layer and writes its flag.
TEST_F(LayerPanel, MaskInvertedFollowsTheMaskBox) {
  // Only an image layer's mask can be inverted.
  const int32_t index = viewer.add(vxlkImage);
  TVXLayer* shape = layer(index);
  edit(index);
  EXPECT_FALSE(f->chkMaskInverted->Visible());
  setChecked(f->chkIsMask, true);
  ASSERT_TRUE(settles([&] { return shape->IsMask(); }));
  EXPECT_TRUE(f->chkMaskInverted->Visible());
  setChecked(f->chkMaskInverted, true);
  ASSERT_TRUE(settles([&] { return shape->MaskInverted(); }));
  setChecked(f->chkIsMask, false);
  ASSERT_TRUE(settles([&] { return !shape->IsMask(); }));
  EXPECT_FALSE(f->chkMaskInverted->Visible());
}

// The gradient's second colour button is there only with a gradient, and
// its colour reaches the layer only then.
TEST_F(LayerPanel, SecondFillColourOnlyWithAGradient) {
  const int32_t index = viewer.add(vxlkShape);
  TVXLayer* shape = layer(index);
  shape->SetFillColor(clWhite);
  edit(index);
  f->pgcLayers->SetActivePage(f->tabStyle);
  // "None" has to both disable and hide the button, and without waiting for the layer to be
  // written.
  choose(f->cmbGradient, 0);
  EXPECT_FALSE(f->btnFillColor2->Enabled());
  EXPECT_FALSE(f->btnFillColor2->Visible());
  choose(f->cmbGradient, 3);
  ASSERT_TRUE(f->btnFillColor2->Enabled());
  EXPECT_TRUE(f->btnFillColor2->Visible());
  f->btnFillColor2->SetSelectedColor(TColor(0x204060));
  ASSERT_TRUE(settles([&] { return shape->FillColor2() == TColor(0x204060); }));
  // Item 0 is "None", so item n of the list is gradient n - 1: item 3 gives the value 2.
  EXPECT_EQ(shape->FillGradient(), TVXLayerGradient(2));
  choose(f->cmbGradient, 0);
  // Going back to "None" must clear the second colour in the layer as well; hiding the button
  // alone would leave 0x204060 stored.
  ASSERT_TRUE(settles([&] { return shape->FillColor2() == clNone; }));
  EXPECT_FALSE(f->btnFillColor2->Visible());
}

// The angle page's font button asks for the font; the chosen size shows.
TEST_F(LayerPanel, AngleFontIsChosenInTheFontDialog) {
  const int32_t index = viewer.add(vxlkAngle);
  auto* angle = dynamic_cast<TVXAngleLayer*>(layer(index));
  ASSERT_NE(angle, nullptr);
  edit(index);
  f->pgcLayers->SetActivePage(f->tabAngle);
  bool seen = false;
  // The answer has to be arranged before the click: the font dialog is modal, so the click does
  // not return until the dialog is closed. The answer starts from the dialog's current font and
  // changes just the size and the italics. seen proves that the dialog came up at all.
  answerModalDialog<QFontDialog>(
      [](QFontDialog& dialog) {
        QFont wanted = dialog.currentFont();
        wanted.setPointSize(27);
        wanted.setItalic(true);
        dialog.setCurrentFont(wanted);
        dialog.accept();
      },
      seen);
  click(f->btnSetAngleFont);
  EXPECT_TRUE(seen);
  EXPECT_EQ(angle->LabelFont()->Size(), 27);
  EXPECT_EQ(f->edtAngleFontSize->Text(), "27");
  EXPECT_TRUE(f->chkAngleFontItalics->Checked());
}

// Formatted text is edited in the pack's rich editor, whose floating
// toolbar follows the viewer's option; what is typed there becomes the
// layer's rich text.
TEST_F(LayerPanel, FormattedTextUsesThePacksRichEditor) {
  for (const bool toolbar : {false, true}) {
    SCOPED_TRACE(toolbar);
    // Takes the viewer's present options and changes a single one, so the others stay as they are.
    // This comes before the panel is made, because the editor is expected to have the right
    // toolbar setting from its creation.
    TVXLayerOptions options = viewer.view->LayerOptions();
    if (toolbar)
      options.Include(loShowRichTextToolbar);
    else
      options.Exclude(loShowRichTextToolbar);
    viewer.view->SetLayerOptions(options);
    const int32_t index = viewer.add(vxlkText);
    auto* text = dynamic_cast<TVXTextLayer*>(layer(index));
    ASSERT_NE(text, nullptr);
    text->SetEnableFormatting(true);
    // A panel of its own: the editor is made the first time it is needed.
    TForm form(nullptr);
    form.SetBounds(0, 0, 380, 420);
    auto* own = new TVXLayerProps(&form);
    own->SetParent(&form);
    own->SetBounds(0, 0, 380, 420);
    form.Show();
    own->SetAttachedVarnexaView(viewer.view);
    own->SetLayerIndex(index);
    processPending();
    // The editor is not a field of the frame, so it is looked up by name among the components the
    // panel owns. The result is null if the panel has not made an editor for the formatted layer.
    auto* editor = dynamic_cast<TVXRichEdit*>(own->FindComponent("VXRichEdit"));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->AutoToolbar(), toolbar);
    own->Frame()->pgcLayers->SetActivePage(own->Frame()->tabText);
    EXPECT_TRUE(editor->Visible());
    typeKeys(qWidgetOf(editor), "Rich");
    // Rich text carries formatting around the typed characters, so the test looks for "Rich"
    // inside it and does not compare the whole string.
    ASSERT_TRUE(processEventsUntil([&] { return text->RichText().find("Rich") != std::string::npos; }, 3000))
        << text->RichText();
  }
}

// One apply tells the viewer of the layer change once: the change it
// would otherwise report again at its next update is forgotten.
TEST_F(LayerPanel, AnApplyReportsTheLayerChangeOnce) {
  const int32_t index = viewer.add(vxlkShape);
  edit(index);
  int changes = 0;
  // Registered after edit(), so changes reported while the layer was added and shown are not
  // counted. The handler refers to the local counter, and the viewer lives longer than the test
  // body, which is why the handler is removed at the end.
  const intptr_t handle = viewer.view->RegisterBitmapChangeEvent([&](TObject*, TVXChangeType Change) {
    if (Change == vxctImageChange) ++changes;
  });
  userTypes(f->edtName, "Once");
  ASSERT_TRUE(settles([&] { return layer(index)->Name() == "Once"; }));
  processPending();
  // Gives the viewer the chance to report the change a second time. Without this call the count
  // could be 1 merely because the repeat was still to come.
  viewer.view->Update();
  EXPECT_EQ(changes, 1);
  viewer.view->RemoveBitmapChangeEvent(handle);
}

// An edit still waiting for the apply delay belongs to the layer it was
// made on: choosing another layer first (in the viewer, or by index) writes
// it to that layer and never onto the next one. A panel that does not follow
// the viewer (LiveUpdate off) writes its edits to the layer it shows.
TEST_F(LayerPanel, WaitingEditGoesToItsOwnLayerWhenAnotherIsChosen) {
  struct Case {
    const char* what;
    std::function<void(TVXLayerPropsFrame*)> edit;
    int waitMs;  // short of the apply delay of that kind of edit
    std::function<bool(TVXLayer*)> edited;
  };
  // Two kinds of edit with different delays. The typed name is left for 190 ms, so it is still
  // waiting but close to being applied when the other layer is chosen; the unticked box gets no
  // time at all.
  const Case cases[] = {
      {"name typed", [](TVXLayerPropsFrame* F) { userTypes(F->edtName, "zed"); }, 190,
       [](TVXLayer* L) { return L->Name() == "zed"; }},
      {"visible unticked", [](TVXLayerPropsFrame* F) { setChecked(F->chkLayerVisible, false); }, 0,
       [](TVXLayer* L) { return !L->Visible(); }},
  };
  // How the other layer comes in: made current in the viewer while the edit waits, chosen through
  // the panel's index while the edit waits, or made current in the viewer before the edit, with a
  // panel that does not follow.
  enum Choice { inTheViewer, byIndex, notFollowed };
  for (const Case& c : cases) {
    for (const Choice choice : {inTheViewer, byIndex, notFollowed}) {
      SCOPED_TRACE(std::string(c.what) + ", choice " + std::to_string(int(choice)));
      panel->SetLiveUpdate(choice != notFollowed);
      const int32_t a = viewer.add(vxlkShape);
      const int32_t b = viewer.add(vxlkShape);
      layer(a)->SetName("A");
      layer(b)->SetName("B");
      viewer.view->SetLayersCurrent(a);
      // The panel is given A's index only when the choice is to be made by index. Otherwise it
      // gets -1 and finds A as the viewer's current layer, so a later change of the current layer
      // concerns it.
      edit(choice == byIndex ? a : -1);
      panel->Update();
      // If the panel did not show A at this point, the edit would be made on some other layer and
      // the checks below would say nothing about the waiting edit.
      ASSERT_EQ(f->edtName->Text(), "A");
      // Here the viewer moves on to B first and the edit comes afterwards. The panel still shows
      // A, so A is where the edit belongs.
      if (choice == notFollowed) {
        viewer.view->SetLayersCurrentEx(b, true, true, true);
        viewer.view->CallBitmapChangeEvents(vxctLayerSelection);
        processPending();
      }
      c.edit(f);
      if (c.waitMs > 0) processEventsUntil([] { return false; }, c.waitMs);
      if (choice == byIndex) {
        panel->SetLayerIndex(b);
      } else if (choice == inTheViewer) {
        viewer.view->SetLayersCurrentEx(b, true, true, true);
        viewer.view->CallBitmapChangeEvents(vxctLayerSelection);
      }
      // 600 ms is well past the apply delay, so a write that wrongly lands on B has the time to
      // happen before B is checked.
      processEventsUntil([] { return false; }, 600);
      // A slow machine may not have run the delayed apply and the panel's
      // follow-up yet: wait for them before judging where the edit went.
      (void)settles([&] { return c.edited(layer(a)) && (choice == notFollowed || f->edtName->Text() == "B"); });
      EXPECT_TRUE(c.edited(layer(a))) << "the edit to A was lost";
      // B is checked for both its name and its visibility, which covers both kinds of edit
      // whichever one is running.
      EXPECT_EQ(layer(b)->Name(), "B") << "A's edit was written on B";
      EXPECT_TRUE(layer(b)->Visible()) << "A's edit was written on B";
      if (choice != notFollowed) {
        EXPECT_EQ(f->edtName->Text(), "B") << "the panel does not show B";
      }
      // Starts the next round with no layers left over from this one.
      viewer.view->LayersClear();
    }
  }
  panel->SetLiveUpdate(true);
}

// A layer deleted while its edit waits takes the edit with it; the layer
// the panel shows next is left alone.
TEST_F(LayerPanel, WaitingEditOfADeletedLayerIsDropped) {
  const int32_t a = viewer.add(vxlkShape);
  const int32_t b = viewer.add(vxlkShape);
  layer(a)->SetName("A");
  layer(b)->SetName("B");
  viewer.view->SetLayersCurrent(a);
  edit(-1);
  userTypes(f->edtName, "zed");
  // Removing A moves B down into its index, so a waiting edit that remembered only the index would
  // now be written on B.
  viewer.view->LayersRemove(a);
  processEventsUntil([] { return false; }, 600);
  // Looks at the remaining layers by position, the background included, because the index in b is
  // out of date after the removal.
  for (int32_t i = 0; i < viewer.view->LayersCount(); ++i) EXPECT_NE(layer(i)->Name(), "zed");
}

// ---- the dialog, reached through the viewer ----------------------------------------------

class LayerDialog : public ::testing::Test {
protected:
  // While the dialog is up: Act runs on it, then it closes with Answer.
  void answerDialog(std::function<void(TVXLayerPropertiesDlg&)> Act, TModalResult Answer) {
    // Only arranges the answer, so it has to be called before the viewer call that opens the
    // dialog; that call returns once the dialog is closed. shown counts the dialogs that came up,
    // which lets a test notice that Act did not run.
    answerViewerDialog<TVXLayerPropertiesDlg>(viewer.view, vxfLayerProperties, std::move(Act), Answer, shown);
  }
  TVXLayer* layer(int32_t Index) { return viewer.view->GetLayer(Index); }

  EnglishWords english;
  ViewerOnForm viewer;
  int shown = 0;
};

TEST_F(LayerDialog, CancelRestoresEveryEditedProperty) {
  const int32_t index = viewer.add(vxlkShape);
  TVXLayer* l = layer(index);
  TStringList before;
  // Takes the layer's whole property list as text. Comparing the full text at the end also catches
  // a property that Cancel changed although the test did not edit it.
  l->GetProperties(&before);
  answerDialog(
      [&](TVXLayerPropertiesDlg& D) {
        TVXLayerPropsFrame* f = D.VXLayerProps->Frame();
        EXPECT_EQ(D.Caption(), VXGetMsgWord(VXMsg_SetLayerProperties));
        EXPECT_EQ(D.btnCancel->Caption(), VXGetMsgWord(VXMSG_CANCEL));
        userTypes(f->edtName, "Changed");
        userTypes(f->edtPosX, "99");
        setChecked(f->chkLayerVisible, false);
        // The edits must really be in the layer before Cancel, or there would be nothing to put
        // back. A failing ASSERT here leaves just this lambda, and the checks after the dialog
        // still run.
        ASSERT_TRUE(processEventsUntil([&] { return l->Name() == "Changed" && l->PosX() == 99; }, 3000))
            << "edits reach the layer while the dialog is up " << D.VXLayerProps->EditingLayerIndex() << " "
            << f->edtName->Text() << " " << l->Name() << " " << l->PosX() << " " << f->edtName->Enabled();
        slide(f->trkOpacity, 10);
        // Position 10 on the slider is an opacity of about 0.1, so a value below 0.2 shows that it
        // has arrived.
        ASSERT_TRUE(processEventsUntil([&] { return l->Opacity() < 0.2; }, 3000));
        grabTo(&D, "dialog-properties");
      },
      mrCancel);
  EXPECT_FALSE(viewer.view->LayersShowPropertiesDialog(index));
  EXPECT_EQ(shown, 1);
  TStringList after;
  l->GetProperties(&after);
  EXPECT_EQ(after.Text(), before.Text());
}

TEST_F(LayerDialog, OkKeepsTheEditsAndTheSizeIsRemembered) {
  const int32_t index = viewer.add(vxlkShape);
  // The dialog is opened with the index -5 below, which fits no layer, so the current layer set
  // here is the one it has to edit.
  viewer.view->SetLayersCurrent(index);
  TVXLayer* l = layer(index);
  answerDialog(
      [&](TVXLayerPropertiesDlg& D) {
        EXPECT_EQ(D.VXLayerProps->EditingLayerIndex(), index) << "an index outside the list: the current layer";
        userTypes(D.VXLayerProps->Frame()->edtName, "Kept");
        ASSERT_TRUE(processEventsUntil([&] { return l->Name() == "Kept"; }, 3000));
        D.SetClientSize(420, 500);
      },
      mrOk);
  EXPECT_TRUE(viewer.view->LayersShowPropertiesDialog(-5));
  EXPECT_EQ(l->Name(), "Kept");
  EXPECT_GT(VXGetGlobalSettings()->LayerPropertiesDialogWidth, 0);
  // The remembered size is kept in the global settings, which outlive this test; it is set back to
  // 0 so that later dialogs do not open with it.
  VXGetGlobalSettings()->LayerPropertiesDialogWidth = 0;
  VXGetGlobalSettings()->LayerPropertiesDialogHeight = 0;
}

// What is typed just before OK reaches the layer, though the apply timer
// has not run yet.
TEST_F(LayerDialog, OkRightAfterTypingKeepsTheTypedValues) {
  const int32_t index = viewer.add(vxlkShape);
  viewer.view->SetLayersCurrent(index);
  TVXLayer* l = layer(index);
  answerDialog(
      [&](TVXLayerPropertiesDlg& D) {
        TVXLayerPropsFrame* f = D.VXLayerProps->Frame();
        userTypes(f->edtName, "Typed");
        userTypes(f->edtPosX, "61");
        // Clicked in the same callback as the typing, with no wait between them, so the values can
        // only be kept if closing with OK writes what is still pending.
        click(D.btnOK);
      },
      mrOk);
  EXPECT_TRUE(viewer.view->LayersShowPropertiesDialog(index));
  EXPECT_EQ(l->Name(), "Typed");
  EXPECT_EQ(l->PosX(), 61);
  VXGetGlobalSettings()->LayerPropertiesDialogWidth = 0;
  VXGetGlobalSettings()->LayerPropertiesDialogHeight = 0;
}

// The pairs of shown controls of Parent (and, below it, of each container)
// whose rectangles overlap: one would cover part of the other's caption.
std::vector<std::string> overlappingControls(TWinControl& Parent) {
  std::vector<std::string> found;
  for (int32_t i = 0; i < Parent.ControlCount(); ++i) {
    TControl* a = Parent.Controls(i);
    // Containers are searched first and by themselves, because a child's position is relative to
    // its own parent; controls of different parents are not compared with each other.
    if (auto* inner = dynamic_cast<TWinControl*>(a); inner && inner->ControlCount() > 0) {
      std::vector<std::string> below = overlappingControls(*inner);
      found.insert(found.end(), below.begin(), below.end());
    }
    // Starting at i + 1 looks at each pair of neighbours once and does not compare a control with
    // itself.
    for (int32_t j = i + 1; j < Parent.ControlCount(); ++j) {
      TControl* b = Parent.Controls(j);
      if (!a->Visible() || !b->Visible()) continue;
      // Two rectangles are apart if one ends before or exactly where the other begins, sideways or
      // downwards. With a from 0 to 50, a neighbour starting at 50 just touches and passes, while
      // one starting at 49 is reported if their heights overlap too.
      const bool apart = a->Left() + a->Width() <= b->Left() || b->Left() + b->Width() <= a->Left() ||
                         a->Top() + a->Height() <= b->Top() || b->Top() + b->Height() <= a->Top();
      if (!apart) found.push_back(a->Name() + " and " + b->Name() + " overlap");
    }
  }
  return found;
}

// The layer dialog and the brush dialog show every caption whole, in
// English and in German.
TEST_F(LayerDialog, NoCaptionIsCutOff) {
  const int32_t index = viewer.add(vxlkShape);
  viewer.view->SetLayersCurrent(index);
  for (const auto& [language, tag] :
       {std::pair{msEnglish, "en"}, std::pair{msGerman, "de"}, std::pair{msRussian, "ru"}}) {
    SCOPED_TRACE(tag);
    VXGetGlobalSettings()->SetMsgLanguage(language);
    // The tag is copied into the lambda as a std::string, which also lets it be joined to the
    // literals in the grab's name.
    answerDialog(
        [&, tag = std::string(tag)](TVXLayerPropertiesDlg& D) {
          // A shape layer hides pages such as the line and text ones. They are all shown here so
          // that their captions are measured too, and then the captions are set again in the
          // chosen language.
          D.VXLayerProps->DebugShowAllTabs();
          D.VXLayerProps->UpdateLanguage();
          TPageControl* pages = D.VXLayerProps->Frame()->pgcLayers;
          for (int32_t i = 0; i < pages->PageCount(); ++i) {
            // Each page is made active and its events are run before measuring. ADD_FAILURE does
            // not stop the loop, so one run lists the problems of all the pages.
            pages->SetActivePageIndex(i);
            processPending();
            for (const std::string& clipped : clippedCaptions(D)) ADD_FAILURE() << clipped;
            for (const std::string& overlap : overlappingControls(*pages->Pages(i)))
              ADD_FAILURE() << pages->Pages(i)->Name() << ": " << overlap;
            grabTo(&D, "dialog-captions-" + tag + "-" + pages->Pages(i)->Name());
          }
        },
        mrCancel);
    EXPECT_FALSE(viewer.view->LayersShowPropertiesDialog(index));
    TVXBrushProps brush(nullptr);
    brush.UpdateLanguage();
    brush.Show();
    processPending();
    for (const std::string& clipped : clippedCaptions(brush)) ADD_FAILURE() << "brush: " << clipped;
    // Nor does a neighbour cover part of a caption.
    for (const std::string& overlap : overlappingControls(brush)) ADD_FAILURE() << "brush: " << overlap;
    grabTo(&brush, std::string("brush-captions-") + tag);
  }
  VXGetGlobalSettings()->LayerPropertiesDialogWidth = 0;
  VXGetGlobalSettings()->LayerPropertiesDialogHeight = 0;
}

TEST_F(LayerDialog, NewLayerDialogShowsTheKindAndKeepsTheLayerOnOk) {
  struct Case {
    TVXLayerKind kind;
    TMsgLanguageWords caption;
    TModalResult answer;
  } cases[] = {{vxlkText, VXMsg_NewTextLayer, mrOk}, {vxlkLine, VXMsg_NewLineLayer, mrCancel}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.kind));
    // Counted anew in each round, because the layer accepted in the first round stays in the
    // viewer.
    const int32_t count = viewer.view->LayersCount();
    answerDialog(
        [&](TVXLayerPropertiesDlg& D) {
          EXPECT_EQ(D.Caption(), VXGetMsgWord(c.caption));
          EXPECT_EQ(D.VXLayerProps->Frame()->lblSelectedLayer->Caption(), " " + VXGetMsgWord(c.caption));
          // The new layer already exists while its dialog is up, and the panel edits it like any
          // other. The heading shows the title for the new kind in place of the layer's number.
          ASSERT_NE(D.VXLayerProps->EditingLayer(), nullptr);
          EXPECT_EQ(D.VXLayerProps->EditingLayer()->Kind(), c.kind);
          if (c.kind == vxlkText) grabTo(&D, "dialog-new-text-layer");
        },
        c.answer);
    EXPECT_EQ(viewer.view->LayersNewLayerDialog(c.kind, false, -1), c.answer == mrOk);
    // OK leaves one layer more than before, while Cancel must take the new layer away again and
    // bring the count back to where it was.
    EXPECT_EQ(viewer.view->LayersCount(), count + (c.answer == mrOk ? 1 : 0));
  }
}

}  // namespace
}  // namespace varnexa::testing
