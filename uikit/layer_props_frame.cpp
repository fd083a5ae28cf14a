// The controls of the layer property panel at their design bounds. The
// panel (vxxLayerProps.cpp) wires, captions and lays them out.

#include <string>
#include <tuple>

#include "platform/gui/graphics.h"
#include "platform/widgets/choice_controls.h"
#include "platform/widgets/page_controls.h"
#include "platform/widgets/range_controls.h"
#include "platform/widgets/rich_edit.h"
#include "platform/widgets/std_controls.h"
#include "uikit/form_building_p.h"
#include "uikit/vxxColorButton.h"
#include "uikit/vxxLayerProps.h"

namespace varnexa {

namespace {

using detail::makeControl;

// Only the corner is the caller's choice. Width and height are read back from the label, so
// SetBounds moves it without resizing it.
TLabel* lpfLabel(TWinControl* Parent, const std::string& Name, int32_t Left, int32_t Top, bool Bold = false) {
  auto* label = makeControl<TLabel>(Parent, Name, Name);
  label->SetBounds(Left, Top, label->Width(), label->Height());
  // Replaces the whole style set rather than adding to it. Bold marks the headings inside a page.
  if (Bold) label->Font()->SetStyle(TFontStyles{fsBold});
  return label;
}

// Height is fixed at 19 so that the boxes of all pages look alike; the caller's width has to leave
// room for the translated caption, which is set later.
TCheckBox* lpfCheck(TWinControl* Parent, const std::string& Name, int32_t Left, int32_t Top, int32_t Width) {
  auto* box = makeControl<TCheckBox>(Parent, Name, Name);
  box->SetBounds(Left, Top, Width, 19);
  return box;
}

TEdit* lpfEdit(TWinControl* Parent, const std::string& Name, int32_t Left, int32_t Top, int32_t Width) {
  auto* edit = makeControl<TEdit>(Parent, Name);
  edit->SetBounds(Left, Top, Width, 22);
  return edit;
}

// An up-down within Min..Max at the right end of Edit, which keeps the rest
// of its width.
TUpDown* lpfUpDown(TWinControl* Parent, const std::string& Name, TEdit* Edit, int32_t Min, int32_t Max,
                   int32_t Position = 0) {
  // The range goes in before the position, so that the starting value is judged against the limits
  // meant for it.
  auto* upDown = makeControl<TUpDown>(Parent, Name);
  upDown->SetMin(Min);
  upDown->SetMax(Max);
  upDown->SetPosition(Position);
  // Reads the bounds of Edit, so Edit must be created and placed first. For edtPosX, at 80 with a
  // width of 55, the up-down is put at 135, with the same top and height.
  upDown->SetBounds(Edit->Left() + Edit->Width(), Edit->Top(), 17, Edit->Height());
  // Ties the two together, so that the arrows write their position into the field. It comes last,
  // when the range and the position are already set.
  upDown->SetAssociate(Edit);
  return upDown;
}

TVXColorButton* lpfColour(TWinControl* Parent, const std::string& Name, int32_t Left, int32_t Top) {
  auto* button = makeControl<TVXColorButton>(Parent, Name);
  button->SetBounds(Left, Top, 50, 22);
  return button;
}

TComboBox* lpfList(TWinControl* Parent, const std::string& Name, int32_t Left, int32_t Top, int32_t Width) {
  auto* list = makeControl<TComboBox>(Parent, Name);
  // The drop-down list style allows choosing only: no text outside the list can be typed in.
  list->SetStyle(csDropDownList);
  list->SetBounds(Left, Top, Width, 22);
  return list;
}

TComboBox* lpfDrawnList(TWinControl* Parent, const std::string& Name, int32_t Left, int32_t Top, int32_t Width,
                        int32_t ItemHeight) {
  auto* list = makeControl<TComboBox>(Parent, Name);
  // Owner-drawn with a fixed height: the items are painted by a handler, which is not attached
  // here. Without one the list would show no pictures.
  list->SetStyle(csOwnerDrawFixed);
  list->SetItemHeight(ItemHeight);
  // The closed box is 6 higher than an item to leave room for its frame: items of 40 give a height
  // of 46, items of 18 give 24.
  list->SetBounds(Left, Top, Width, ItemHeight + 6);
  return list;
}

TButton* lpfButton(TWinControl* Parent, const std::string& Name, int32_t Left, int32_t Top, int32_t Width) {
  auto* button = makeControl<TButton>(Parent, Name, Name);
  button->SetBounds(Left, Top, Width, 25);
  return button;
}

TTrackBar* lpfTrack(TWinControl* Parent, const std::string& Name, int32_t Left, int32_t Top, int32_t Width,
                    int32_t Min, int32_t Max, int32_t Position, int32_t Frequency) {
  auto* track = makeControl<TTrackBar>(Parent, Name);
  track->SetBounds(Left, Top, Width, 28);
  // The limits are set before the position, so that a start such as 100 is measured against the
  // range 0 to 100 and not against the one the control was born with.
  track->SetMin(Min);
  track->SetMax(Max);
  track->SetPosition(Position);
  track->SetFrequency(Frequency);
  return track;
}

// Pages are made by hand with the page control as owner. Assigning the page control is what adds
// the sheet as a tab, so the order of the calls in the constructor is the order of the tabs.
TTabSheet* lpfPage(TPageControl* Pages, const std::string& Name) {
  auto* page = new TTabSheet(Pages);
  page->SetName(Name);
  page->SetCaption(Name);
  page->SetPageControl(Pages);
  return page;
}

}  // namespace

// Builds the whole tree of controls once, top down: the title label, the page control, then page
// by page. Each control is stored in a field of the frame, through which the panel reaches it
// later. The start values set here are only placeholders until a layer's values are loaded.
TVXBaseLayerPropsFrame::TVXBaseLayerPropsFrame(TComponent* AOwner) : TWinControl(AOwner) {
  SetName("VXBaseLayerPropsFrame");
  SetBounds(0, 0, 350, 380);
  auto* self = this;

  lblSelectedLayer = makeControl<TLabel>(self, "lblSelectedLayer", " ");
  // Switched off before the bounds are set; otherwise the label would shrink to its single blank
  // instead of keeping the height of 30.
  lblSelectedLayer->SetAutoSize(false);
  lblSelectedLayer->SetBounds(0, 0, 350, 30);
  lblSelectedLayer->Font()->SetStyle(TFontStyles{fsBold});
  // The label holds the top strip and the page control takes the rest, so resizing the frame
  // changes only the pages. At design size the heights add up: 30 + 350 = 380.
  lblSelectedLayer->SetAlign(alTop);
  lblSelectedLayer->SetShowHint(true);

  pgcLayers = makeControl<TPageControl>(self, "pgcLayers");
  pgcLayers->SetBounds(0, 30, 350, 350);
  pgcLayers->SetAlign(alClient);

  // ---- General
  TTabSheet* p = tabGeneral = lpfPage(pgcLayers, "tabGeneral");
  // From here on p is the page being filled, and it is reassigned at the start of each section. A
  // control added in the wrong section therefore lands on the wrong tab. Labels sit about 3 below
  // the top of their field, so that the texts line up.
  lblName = lpfLabel(p, "lblName", 8, 11);
  edtName = lpfEdit(p, "edtName", 80, 8, 250);
  chkLayerVisible = lpfCheck(p, "chkLayerVisible", 8, 36, 160);
  chkLayerLocked = lpfCheck(p, "chkLayerLocked", 175, 36, 160);
  chkLayerCropped = lpfCheck(p, "chkLayerCropped", 8, 58, 320);
  chkIsMask = lpfCheck(p, "chkIsMask", 8, 80, 160);
  chkMaskInverted = lpfCheck(p, "chkMaskInverted", 175, 80, 150);
  // Starts hidden, while chkIsMask beside it in the same row is visible from the start.
  chkMaskInverted->SetVisible(false);
  chkPolylineClosed = lpfCheck(p, "chkPolylineClosed", 8, 102, 320);
  lblPosition = lpfLabel(p, "lblPosition", 8, 130, true);
  lblPosX = lpfLabel(p, "lblPosX", 8, 155);
  edtPosX = lpfEdit(p, "edtPosX", 80, 152, 55);
  updPosX = lpfUpDown(p, "updPosX", edtPosX, 0, 30000);
  lblPosY = lpfLabel(p, "lblPosY", 160, 155);
  edtPosY = lpfEdit(p, "edtPosY", 208, 152, 55);
  updPosY = lpfUpDown(p, "updPosY", edtPosY, 0, 30000);
  lblWidth = lpfLabel(p, "lblWidth", 8, 183);
  edtWidth = lpfEdit(p, "edtWidth", 80, 180, 55);
  // Sizes begin at 1 while positions begin at 0, so the arrows cannot bring a layer to no width or
  // height.
  updWidth = lpfUpDown(p, "updWidth", edtWidth, 1, 30000);
  lblHeight = lpfLabel(p, "lblHeight", 160, 183);
  edtHeight = lpfEdit(p, "edtHeight", 208, 180, 55);
  updHeight = lpfUpDown(p, "updHeight", edtHeight, 1, 30000);
  lblRotate = lpfLabel(p, "lblRotate", 8, 211);
  edtRotate = lpfEdit(p, "edtRotate", 80, 208, 55);
  // The range goes past a full turn in both directions, so stepping does not stop at 0 or 360.
  updRotate = lpfUpDown(p, "updRotate", edtRotate, -1000, 1000);
  chkAspectRatio = lpfCheck(p, "chkAspectRatio", 8, 244, 170);
  btnResetAR = lpfButton(p, "btnResetAR", 180, 241, 150);
  btnRestoreSize = lpfButton(p, "btnRestoreSize", 180, 272, 150);
  // A field and its up-down share one tag, 1 to 4 for left, top, width and height, so code that
  // receives either control can tell which value is meant. The angle page goes on with 5 and 6.
  // Code that reads the tags has to change along with them.
  for (auto [edit, upDown, tag] : {std::tuple{edtPosX, updPosX, 1}, std::tuple{edtPosY, updPosY, 2},
                                   std::tuple{edtWidth, updWidth, 3}, std::tuple{edtHeight, updHeight, 4}}) {
    edit->SetTag(tag);
    upDown->SetTag(tag);
  }

  // ---- Style
  p = tabStyle = lpfPage(pgcLayers, "tabStyle");
  chkBorder = lpfCheck(p, "chkBorder", 8, 8, 130);
  btnBorderColor = lpfColour(p, "btnBorderColor", 150, 6);
  lblBorderWidth = lpfLabel(p, "lblBorderWidth", 26, 35);
  edtBorderWidth = lpfEdit(p, "edtBorderWidth", 150, 32, 55);
  // Begins at 1, not 0: whether there is a border at all is the matter of chkBorder above.
  updBorderWidth = lpfUpDown(p, "updBorderWidth", edtBorderWidth, 1, 1000, 1);
  chkFill = lpfCheck(p, "chkFill", 8, 60, 130);
  btnFillColor = lpfColour(p, "btnFillColor", 150, 58);
  lblGradient = lpfLabel(p, "lblGradient", 26, 87);
  cmbGradient = lpfList(p, "cmbGradient", 150, 84, 120);
  btnFillColor2 = lpfColour(p, "btnFillColor2", 278, 84);
  lblFillOpacity = lpfLabel(p, "lblFillOpacity", 26, 116);
  // Both opacity sliders run from 0 to 100 and start fully opaque.
  trkFillOpacity = lpfTrack(p, "trkFillOpacity", 150, 110, 180, 0, 100, 100, 16);
  lblOpacity = lpfLabel(p, "lblOpacity", 8, 146);
  trkOpacity = lpfTrack(p, "trkOpacity", 150, 140, 180, 0, 100, 100, 16);
  lblOperation = lpfLabel(p, "lblOperation", 8, 175);
  cmbOperation = lpfList(p, "cmbOperation", 150, 172, 180);
  lblEffects = lpfLabel(p, "lblEffects", 8, 202, true);
  // The four effects stand in rows 25 apart (222, 247, 272, 297), each a check box with its amount
  // beside it. A new row has to shift the ones below it by the same step.
  chkInnerGlow = lpfCheck(p, "chkInnerGlow", 8, 222, 165);
  edtInnerGlow = lpfEdit(p, "edtInnerGlow", 176, 220, 47);
  updInnerGlow = lpfUpDown(p, "updInnerGlow", edtInnerGlow, 0, 100, 10);
  lblInnerGlowColor = lpfLabel(p, "lblInnerGlowColor", 230, 224);
  btnInnerGlowColor = lpfColour(p, "btnInnerGlowColor", 282, 219);
  chkOuterGlow = lpfCheck(p, "chkOuterGlow", 8, 247, 165);
  edtOuterGlow = lpfEdit(p, "edtOuterGlow", 176, 245, 47);
  updOuterGlow = lpfUpDown(p, "updOuterGlow", edtOuterGlow, 0, 100, 10);
  lblOuterGlowColor = lpfLabel(p, "lblOuterGlowColor", 230, 249);
  btnOuterGlowColor = lpfColour(p, "btnOuterGlowColor", 282, 244);
  chkSoftShadow = lpfCheck(p, "chkSoftShadow", 8, 272, 165);
  edtSoftShadow = lpfEdit(p, "edtSoftShadow", 176, 270, 47);
  // The only effect amount that may be negative: -100 to 100, where the two glows and the feather
  // begin at 0.
  updSoftShadow = lpfUpDown(p, "updSoftShadow", edtSoftShadow, -100, 100, 10);
  lblSSIntensity = lpfLabel(p, "lblSSIntensity", 230, 274);
  edtSSIntensity = lpfEdit(p, "edtSSIntensity", 285, 270, 47);
  updSSIntensity = lpfUpDown(p, "updSSIntensity", edtSSIntensity, 0, 100, 50);
  chkFeather = lpfCheck(p, "chkFeather", 8, 297, 165);
  edtEdgeFeather = lpfEdit(p, "edtEdgeFeather", 176, 295, 47);
  updEdgeFeather = lpfUpDown(p, "updEdgeFeather", edtEdgeFeather, 0, 100, 10);

  // ---- Shape
  p = tabShape = lpfPage(pgcLayers, "tabShape");
  lblShape = lpfLabel(p, "lblShape", 8, 20);
  // With items of 40 the box reaches from 8 to 54, which is why the label stands at 20 and the
  // next row begins only at 64.
  cmbShape = lpfDrawnList(p, "cmbShape", 90, 8, 200, 40);
  lblModifier = lpfLabel(p, "lblModifier", 8, 67);
  edtModifier = lpfEdit(p, "edtModifier", 90, 64, 55);
  updModifier = lpfUpDown(p, "updModifier", edtModifier, 0, 360);

  // ---- Line
  p = tabLine = lpfPage(pgcLayers, "tabLine");
  lblLineLabel = lpfLabel(p, "lblLineLabel", 8, 6, true);
  lblLabelPosition = lpfLabel(p, "lblLabelPosition", 16, 29);
  cmbLabelPosition = lpfList(p, "cmbLabelPosition", 120, 26, 150);
  chkRulerMode = lpfCheck(p, "chkRulerMode", 16, 52, 300);
  lnkEditText = lpfLabel(p, "lnkEditText", 16, 76);
  // A plain label dressed as a link by underline, colour and hand cursor. The look brings no
  // behaviour with it: a click does something only once a handler is attached.
  lnkEditText->Font()->SetStyle(TFontStyles{fsUnderline});
  lnkEditText->Font()->SetColor(clHotLight);
  lnkEditText->SetCursor(crHandPoint);
  lblLineShapes = lpfLabel(p, "lblLineShapes", 8, 102, true);
  lblStartShape = lpfLabel(p, "lblStartShape", 16, 126);
  // The line ends get low items of 18, so the box is 24 high and both lists fit in rows 28 apart.
  cmbStartShape = lpfDrawnList(p, "cmbStartShape", 120, 122, 150, 18);
  lblEndShape = lpfLabel(p, "lblEndShape", 16, 154);
  cmbEndShape = lpfDrawnList(p, "cmbEndShape", 120, 150, 150, 18);
  lblShapeSize = lpfLabel(p, "lblShapeSize", 16, 182);
  edtShapeSize = lpfEdit(p, "edtShapeSize", 120, 179, 55);
  updShapeSize = lpfUpDown(p, "updShapeSize", edtShapeSize, 1, 1000, 1);
  lblLineOther = lpfLabel(p, "lblLineOther", 8, 210, true);
  chkLineCurve = lpfCheck(p, "chkLineCurve", 16, 236, 100);
  // Runs evenly to both sides of 0, so the middle of the slider is its neutral start.
  trkLineCurve = lpfTrack(p, "trkLineCurve", 120, 230, 200, -50, 50, 0, 10);
  // A page step is 5 against a tick distance of 10, so two page steps lead from one tick to the
  // next.
  trkLineCurve->SetPageSize(5);

  // ---- Text
  p = tabText = lpfPage(pgcLayers, "tabText");
  lblText = lpfLabel(p, "lblText", 8, 6);
  memText = makeControl<TRichEdit>(p, "memText");
  // A rich edit used for bare text: what is read from it or loaded into it carries no formatting.
  memText->SetPlainText(true);
  // The Enter key is not taken as a line break by the field, so it stays free for the dialog
  // around it.
  memText->SetWantReturns(false);
  memText->SetBounds(8, 24, 322, 56);
  lblFontSize = lpfLabel(p, "lblFontSize", 8, 92);
  edtFontSize = lpfEdit(p, "edtFontSize", 90, 88, 55);
  updFontSize = lpfUpDown(p, "updFontSize", edtFontSize, 1, 2000);
  lblFontColor = lpfLabel(p, "lblFontColor", 165, 92);
  btnFontColor = lpfColour(p, "btnFontColor", 255, 88);
  chkFontBold = lpfCheck(p, "chkFontBold", 8, 118, 90);
  chkFontItalics = lpfCheck(p, "chkFontItalics", 100, 118, 100);
  btnSetFont = lpfButton(p, "btnSetFont", 210, 115, 120);
  lblAlignment = lpfLabel(p, "lblAlignment", 8, 150);
  cmbAlignment = lpfList(p, "cmbAlignment", 90, 146, 90);
  lblTextLayout = lpfLabel(p, "lblTextLayout", 190, 150);
  cmbTextLayout = lpfList(p, "cmbTextLayout", 250, 146, 80);
  lblTextShape = lpfLabel(p, "lblTextShape", 8, 188);
  cmbTextShape = lpfDrawnList(p, "cmbTextShape", 90, 176, 200, 40);
  chkReadOnly = lpfCheck(p, "chkReadOnly", 8, 226, 150);
  chkAutoSize = lpfCheck(p, "chkAutoSize", 170, 226, 160);
  chkWordWrap = lpfCheck(p, "chkWordWrap", 8, 250, 150);
  btnRemoveFormatting = lpfButton(p, "btnRemoveFormatting", 190, 247, 140);
  // Starts hidden and takes up no space others could use: the room to the right of chkWordWrap is
  // kept for it.
  btnRemoveFormatting->SetVisible(false);

  // ---- Angle
  p = tabAngle = lpfPage(pgcLayers, "tabAngle");
  lblStartAngle = lpfLabel(p, "lblStartAngle", 8, 12);
  edtStartAngle = lpfEdit(p, "edtStartAngle", 110, 8, 50);
  updStartAngle = lpfUpDown(p, "updStartAngle", edtStartAngle, -1000, 1000);
  lblSweepAngle = lpfLabel(p, "lblSweepAngle", 8, 40);
  // Negative values are allowed, since a sweep can run in either direction.
  edtSweepAngle = lpfEdit(p, "edtSweepAngle", 110, 36, 50);
  updSweepAngle = lpfUpDown(p, "updSweepAngle", edtSweepAngle, -1000, 1000);
  btnInvertAngle = lpfButton(p, "btnInvertAngle", 190, 35, 140);
  lblAngleFontSize = lpfLabel(p, "lblAngleFontSize", 8, 76);
  edtAngleFontSize = lpfEdit(p, "edtAngleFontSize", 110, 72, 55);
  updAngleFontSize = lpfUpDown(p, "updAngleFontSize", edtAngleFontSize, 1, 2000, 12);
  lblAngleFontColor = lpfLabel(p, "lblAngleFontColor", 180, 76);
  btnAngleFontColor = lpfColour(p, "btnAngleFontColor", 280, 72);
  chkAngleFontBold = lpfCheck(p, "chkAngleFontBold", 8, 104, 90);
  chkAngleFontItalics = lpfCheck(p, "chkAngleFontItalics", 100, 104, 90);
  btnSetAngleFont = lpfButton(p, "btnSetAngleFont", 210, 101, 120);
  // Carries on the numbering of the General page, so the six tagged pairs stay distinct across the
  // whole frame.
  edtStartAngle->SetTag(5);
  updStartAngle->SetTag(5);
  edtSweepAngle->SetTag(6);
  updSweepAngle->SetTag(6);

  // ---- Advanced
  p = tabAdvanced = lpfPage(pgcLayers, "tabAdvanced");
  pnlAdvancedButtons = makeControl<TPanel>(p, "pnlAdvancedButtons");
  pnlAdvancedButtons->SetBevelOuter(bvNone);
  pnlAdvancedButtons->SetBounds(0, 280, 340, 36);
  // The button strip keeps the bottom edge at its height of 36, and memProps, aligned to the rest
  // of the page, takes what remains.
  pnlAdvancedButtons->SetAlign(alBottom);
  // The parent is the strip and not the page, so 230 and 6 count from the strip's own corner and
  // the button moves with it.
  btnUpdateProps = lpfButton(pnlAdvancedButtons, "btnUpdateProps", 230, 6, 100);
  memProps = makeControl<TRichEdit>(p, "memProps");
  memProps->SetPlainText(true);
  // Without wrapping, each line of the text stays on one row.
  memProps->SetWordWrap(false);
  memProps->SetScrollBars(ssVertical);
  // No bounds are set for this field, because the alignment alone gives it its place.
  memProps->SetAlign(alClient);
}

// Deletes nothing itself. The control fields are plain pointers into the component tree, whose
// owners free their parts, as pgcLayers does with its sheets; deleting them here as well would
// free them twice.
TVXBaseLayerPropsFrame::~TVXBaseLayerPropsFrame() = default;

}  // namespace varnexa
