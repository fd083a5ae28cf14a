// The brush properties dialog: loading the controls from a painting tool,
// the live preview, and saving them back on OK.

#include "uikit/vxxBrushProps.h"

#include <algorithm>
#include <memory>
#include <string>

#include "bitmap/bitmap.h"
#include "foundation/definitions.h"
#include "foundation/ui/dpi_placement.h"
#include "foundation/vxsettings.h"
#include "foundation/word_lookup.h"
#include "io/varnexa_io.h"
#include "platform/gui/graphics.h"
#include "platform/rtl/rtl_math.h"
#include "platform/widgets/application.h"
#include "platform/widgets/choice_controls.h"
#include "platform/widgets/group_box.h"
#include "platform/widgets/range_controls.h"
#include "platform/widgets/std_controls.h"
#include "uikit/form_building_p.h"
#include "uikit/vxopensavedlg.h"
#include "uikit/vxxColorButton.h"
#include "viewer/brush_tool.h"
#include "viewer/clone_tool.h"
#include "viewer/retouch_tool.h"
#include "viewer/varnexa_view.h"
#include "viewer/vectorized_selection.h"

namespace varnexa {

namespace {

using detail::makeControl;

std::string bpColon(TMsgLanguageWords Word) { return VXGetMsgWord(Word) + ":"; }

// Passes the control's name as its caption too; that text stands only until UpdateLanguage puts
// the translated word in its place. SetBounds hands back the label's own width and height, so the
// call only moves it.
TLabel* bpLabel(TWinControl* Parent, const std::string& Name, int32_t Left, int32_t Top, bool Bold = false) {
  auto* label = makeControl<TLabel>(Parent, Name, Name);
  label->SetBounds(Left, Top, label->Width(), label->Height());
  if (Bold) label->Font()->SetStyle(TFontStyles{fsBold});
  return label;
}

// An edit Width wide (its up-down included) with an up-down within Min..Max.
TUpDown* bpSpin(TWinControl* Parent, const std::string& Edit, const std::string& UpDown, int32_t Left, int32_t Top,
                int32_t Width, int32_t Min, int32_t Max, TEdit*& EditControl) {
  // The edit goes back through the reference parameter while the up-down is the return value, so
  // one call fills both of the form's fields. The up-down gets no position here; layoutColumns
  // puts it against the right edge of the edit.
  EditControl = makeControl<TEdit>(Parent, Edit);
  EditControl->SetBounds(Left, Top, Width, 22);
  auto* upDown = makeControl<TUpDown>(Parent, UpDown);
  upDown->SetMin(Min);
  upDown->SetMax(Max);
  upDown->SetAssociate(EditControl);
  return upDown;
}

// The retouch modes' track-bar modes.
int32_t bpRetouchMode(TVXRetouchMode Mode) {
  // These numbers are matched again by the switches in UpdateLanguage, LoadFromTool and
  // SaveToTool, so a new mode has to be added in all four places. 0 means that the track bar has
  // nothing to set, and LoadFromTool disables it then. 1 to 3 are left out because LoadFromTool
  // assigns them itself for tools other than the retouch tool.
  switch (Mode) {
    case vxrmSmudge: return 4;
    case vxrmBlur: return 5;
    case vxrmAutoSharpen: return 6;
    case vxrmSharpen: return 7;
    case vxrmSmooth: return 8;
    case vxrmPixelize: return 9;
    case vxrmBrightness: return 10;
    case vxrmSaturation: return 11;
    default: return 0;
  }
}

}  // namespace

// Builds the controls at fixed positions, connects their events, then calls FormCreate and
// UpdateLanguage. The positions suit short words only; layoutColumns moves the controls once the
// translated captions are in. No tool is known yet, so values and enabled states wait for
// LoadFromTool.
TVXBrushProps::TVXBrushProps(TComponent* AOwner) : TForm(AOwner) {
  SetName("VXBrushProps");
  SetBiDiMode(detail::languageBiDiMode());
  SetBorderStyle(bsDialog);
  SetBorderIcons(TBorderIcons{biSystemMenu});
  SetPosition(poScreenCenter);
  SetClientSize(352, 337);

  lblBrushProps = bpLabel(this, "lblBrushProps", 12, 10, true);
  lblBrushShape = bpLabel(this, "lblBrushShape", 12, 40);
  cmbBrushShape = makeControl<TComboBox>(this, "cmbBrushShape");
  cmbBrushShape->SetStyle(csDropDownList);
  cmbBrushShape->SetBounds(90, 36, 112, 22);
  lblBrushColor = bpLabel(this, "lblBrushColor", 12, 70);
  btnBrushColor = makeControl<TVXColorButton>(this, "btnBrushColor");
  btnBrushColor->SetBounds(90, 66, 50, 22);
  btnBrushColor2 = makeControl<TVXColorButton>(this, "btnBrushColor2");
  btnBrushColor2->SetBounds(144, 66, 58, 22);
  lblGradient = bpLabel(this, "lblGradient", 12, 100);
  cmbGradient = makeControl<TComboBox>(this, "cmbGradient");
  cmbGradient->SetStyle(csDropDownList);
  cmbGradient->SetBounds(90, 96, 112, 22);
  lblBrushWidth = bpLabel(this, "lblBrushWidth", 12, 130);
  updBrushWidth = bpSpin(this, "edtBrushWidth", "updBrushWidth", 90, 126, 60, 1, 1000, edtBrushWidth);
  lblBrushHeight = bpLabel(this, "lblBrushHeight", 12, 160);
  updBrushHeight = bpSpin(this, "edtBrushHeight", "updBrushHeight", 90, 156, 60, 1, 1000, edtBrushHeight);
  chkLink = makeControl<TCheckBox>(this, "chkLink", "chkLink");
  chkLink->SetBounds(156, 143, 60, 19);

  grpPreview = makeControl<TGroupBox>(this, "grpPreview", "grpPreview");
  grpPreview->SetBounds(210, 30, 133, 145);
  vxvPreview = makeControl<TVarnexaView>(grpPreview, "vxvPreview");
  vxvPreview->SetBorderStyle(bsNone);
  vxvPreview->SetBounds(5, 17, 123, 123);
  vxvPreview->SetBackground(clBtnFace);
  btnLoadBrush = makeControl<TButton>(this, "btnLoadBrush", "btnLoadBrush");
  btnLoadBrush->SetBounds(210, 180, 133, 25);

  lblOtherProps = bpLabel(this, "lblOtherProps", 12, 196, true);
  lblRotation = bpLabel(this, "lblRotation", 12, 222);
  // Rotation takes a full turn either way, and the arrows move it 15 degrees at a time; other
  // whole angles can be typed into the edit.
  updRotate = bpSpin(this, "edtRotate", "updRotate", 90, 218, 60, -360, 360, edtRotate);
  updRotate->SetIncrement(15);
  lblFeathering = bpLabel(this, "lblFeathering", 12, 252);
  updFeathering = bpSpin(this, "edtFeathering", "updFeathering", 90, 248, 60, 0, 1000, edtFeathering);
  lblTrackbar = bpLabel(this, "lblTrackbar", 160, 222);
  Trackbar = makeControl<TTrackBar>(this, "Trackbar");
  Trackbar->SetBounds(160, 240, 183, 30);
  Trackbar->SetMin(0);
  Trackbar->SetMax(255);
  Trackbar->SetPosition(255);
  Trackbar->SetPageSize(25);
  Trackbar->SetFrequency(25);
  Trackbar->SetTickStyle(tsNone);
  Trackbar->SetShowHint(true);

  btnOK = makeControl<TButton>(this, "btnOK", "OK");
  btnOK->SetBounds(170, 300, 82, 27);
  btnOK->SetDefault(true);
  btnOK->SetModalResult(mrOk);
  btnCancel = makeControl<TButton>(this, "btnCancel", "Cancel");
  btnCancel->SetBounds(260, 300, 82, 27);
  btnCancel->SetCancel(true);
  btnCancel->SetModalResult(mrCancel);

  // One handler serves all the value controls. The sender matters only for the linked sizes, where
  // it tells ControlChange which of the two was edited.
  auto change = [this](TObject* Sender) { ControlChange(Sender); };
  for (TEdit* edit : {edtBrushWidth, edtBrushHeight, edtRotate, edtFeathering}) edit->OnChange = change;
  cmbBrushShape->OnChange = change;
  cmbGradient->OnChange = change;
  btnBrushColor->OnChange = change;
  btnBrushColor2->OnChange = change;
  Trackbar->OnChange = change;
  chkLink->OnClick = change;
  // The lambda passes the captured up-down as the sender, which lets ControlChange compare it with
  // updBrushWidth and updBrushHeight.
  for (TUpDown* upDown : {updBrushWidth, updBrushHeight, updRotate, updFeathering})
    upDown->OnChanging = [this, upDown](TObject*, bool& Allow) { updControlChanging(upDown, Allow); };
  // The change handler runs after the step, when the position is the new one.
  for (TUpDown* upDown : {updBrushWidth, updBrushHeight, updRotate, updFeathering})
    upDown->OnClick = [this](TObject* Sender, TUDBtnType) { ControlChange(Sender); };
  btnLoadBrush->OnClick = [this](TObject* Sender) { btnLoadBrushClick(Sender); };
  lblBrushProps->OnClick = [this](TObject* Sender) { lblBrushPropsClick(Sender); };
  // Both OnActivate and OnShow lead to FormActivate. Whichever comes first does the work, and
  // fHaveActivated turns the other into a no-op.
  OnActivate = [this](TObject* Sender) { FormActivate(Sender); };
  // Offscreen and under some window managers a modal form is never
  // activated: showing it counts as the first activation.
  OnShow = [this](TObject* Sender) { FormActivate(Sender); };
  // FormCreate makes the bitmap that ControlChange hands to the preview and clears the activation
  // flag, so it has to run before the form can be shown.
  FormCreate(this);
  UpdateLanguage();
}

TVXBrushProps::~TVXBrushProps() { FormDestroy(this); }

// While fHaveActivated is false ControlChange returns at once. That lets LoadFromTool set one
// control after another without each change redrawing the preview or copying a linked size. The
// brush image starts out as an empty bitmap owned by the form.
void TVXBrushProps::FormCreate(TObject*) {
  fHaveActivated = false;
  fBrushImage = std::make_unique<TVXBitmap>();
  // The platform's buttons carry no glyphs: UseButtonGlyphsInDialogs has
  // nothing to remove here.
}

void TVXBrushProps::FormDestroy(TObject*) { fBrushImage.reset(); }

// Does its work once per form. The flag must be set before ControlChange is called, as that method
// returns early without it; this call draws the first preview.
void TVXBrushProps::FormActivate(TObject*) {
  if (fHaveActivated) return;
  fHaveActivated = true;
  ControlChange(nullptr);
  UpdateLanguage();
  Application()->ProcessMessages();
}

void TVXBrushProps::lblBrushPropsClick(TObject*) {}

// Called before an up-down steps, so the position read here is still the old one; the OnClick
// handler repeats the work with the new one. No step is refused.
void TVXBrushProps::updControlChanging(TObject* Sender, bool& AllowChange) {
  ControlChange(Sender);
  AllowChange = true;
}

// Sets every caption, hint and list text, and may be called repeatedly. The track bar's label
// depends on fTrackbarMode, so LoadFromTool calls this again after choosing the mode. The layout
// comes last because it measures the labels with their new captions.
void TVXBrushProps::UpdateLanguage() {
  // An empty text also switches the hint off, so no blank hint window can appear.
  auto hint = [](TControl* Control, const std::string& Text) {
    Control->SetHint(Text);
    Control->SetShowHint(!Text.empty());
  };
  SetCaption(VXGetMsgWord(VXMsg_BrushProperties));
  lblBrushProps->SetCaption(VXGetMsgWord(VXMsg_BrushProperties));
  lblBrushShape->SetCaption(bpColon(VXMsg_Shape));
  lblBrushColor->SetCaption(bpColon(VXMSG_COLOR));
  hint(btnBrushColor, VXGetMsgWord(VXMsg_SelectColor));
  hint(btnBrushColor2, VXGetMsgWord(VXMsg_ClickToSetTheGradientColor));
  lblGradient->SetCaption(bpColon(VXMsg_Gradient));
  hint(lblGradient, VXGetMsgWord(VXMsg_Gradient));
  hint(cmbGradient, VXGetMsgWord(VXMsg_Gradient));
  lblBrushWidth->SetCaption(bpColon(VXMSG_WIDTH));
  lblBrushHeight->SetCaption(bpColon(VXMSG_HEIGHT));
  for (TControl* c : std::initializer_list<TControl*>{lblBrushWidth, edtBrushWidth, lblBrushHeight, edtBrushHeight})
    hint(c, VXGetMsgWord(VXMsg_BrushSize));
  chkLink->SetCaption(VXGetMsgWord(VXMsg_Lock));
  hint(chkLink, VXGetMsgWord(VXMsg_LockAspectRatio));
  grpPreview->SetCaption(VXGetMsgWord(VXMSG_PREVIEW));
  btnLoadBrush->SetCaption(VXGetMsgWord(VXMsg_LoadBrush) + "...");
  hint(btnLoadBrush, VXGetMsgWord(VXMsg_LoadAnImageFromFile));
  lblOtherProps->SetCaption(VXGetMsgWord(VXMSG_OTHER));
  lblRotation->SetCaption(bpColon(VXMsg_Rotation));
  hint(edtRotate, VXGetMsgWord(VXMsg_Rotation));
  lblFeathering->SetCaption(bpColon(VXMsg_Feathering));
  hint(edtFeathering, VXGetMsgWord(VXMsg_Feathering));
  // Transparency is the word for mode 1 and also for mode 0, where the label is shown disabled.
  TMsgLanguageWords trackWord = VXMsg_Transparency;
  switch (fTrackbarMode) {
    case 2: trackWord = VXMsg_EraserOpacity; break;
    case 3: trackWord = VXMsg_Tolerance; break;
    case 4: trackWord = VXMsg_SmudgePressure; break;
    case 5: trackWord = VXMsg_BlurRadius; break;
    case 6:
    case 7: trackWord = VXMsg_INTENSITY; break;
    case 8: trackWord = VXMsg_SmoothRadius; break;
    case 9: trackWord = VXMsg_BlockSize; break;
    case 10: trackWord = VXMSG_BRIGHTNESS; break;
    case 11: trackWord = VXMSG_SATURATION; break;
    default: break;
  }
  lblTrackbar->SetCaption(bpColon(trackWord));
  // Must follow the new label caption, since the hint is built from it.
  updateTrackbarHint();
  btnOK->SetCaption(VXGetMsgWord(VXMSG_OK));
  btnCancel->SetCaption(VXGetMsgWord(VXMSG_CANCEL));
  // Clearing a list loses its selection, so the index is kept and set again afterwards. A gradient
  // chosen at index 4 is still at index 4 after the words change.
  auto setItems = [](TComboBox* List, const std::vector<std::string>& Items) {
    const int32_t index = List->ItemIndex();
    List->Items()->Clear();
    for (const std::string& item : Items) List->Items()->Add(item);
    List->SetItemIndex(index);
  };
  // The order is fixed: ControlChange and SaveToTool read index 1 as rectangle, 2 as round
  // rectangle and anything else as circle.
  setItems(cmbBrushShape,
           {VXGetMsgWord(VXMsg_Circle), VXGetMsgWord(VXMsg_Rectangle), VXGetMsgWord(VXMsg_RoundRect)});
  // The index is cast straight to TVXGDIPlusGradient and back, so the entries must stay in the
  // order of that enumeration. Index 0 stands for no gradient and turns off the second colour.
  setItems(cmbGradient, {VXGetMsgWord(VXMsg_None), VXGetMsgWord(VXMsg_Horizontal), VXGetMsgWord(VXMsg_Vertical),
                         VXGetMsgWord(VXMsg_HorzCenter), VXGetMsgWord(VXMsg_VertCenter), VXGetMsgWord(VXMsg_Diagonal),
                         VXGetMsgWord(VXMsg_Diagonal) + " 2", VXGetMsgWord(VXMsg_DiagCenter),
                         VXGetMsgWord(VXMsg_DiagCenter) + " 2"});
  layoutColumns();
}

// Lines up the input controls behind the longest label. A label at 12 that is 100 wide gives a
// column at 12 + 100 + 6 = 118, and with the preview at 210 the lists get 202 - 118 = 84. Short
// words keep the column at 90, which gives the constructor's list width of 112.
void TVXBrushProps::layoutColumns() {
  int32_t column = 90;
  for (TLabel* label : {lblBrushShape, lblBrushColor, lblGradient, lblBrushWidth, lblBrushHeight, lblRotation,
                        lblFeathering})
    column = std::max(column, label->Left() + label->Width() + 6);
  // The column ends where the preview begins, less a margin.
  const int32_t right = grpPreview->Left() - 8;
  // The minimum of 40 keeps the lists usable when a very long label leaves less room than that.
  for (TControl* list : std::initializer_list<TControl*>{cmbBrushShape, cmbGradient})
    list->SetBounds(column, list->Top(), std::max(40, right - column), list->Height());
  btnBrushColor->SetBounds(column, btnBrushColor->Top(), 50, btnBrushColor->Height());
  // The second colour button starts 54 after the first, which is 50 wide, so a gap of 4 remains.
  // At column 90 it gets 202 - 90 - 54 = 58.
  btnBrushColor2->SetBounds(column + 54, btnBrushColor2->Top(), std::max(20, right - column - 54),
                            btnBrushColor2->Height());
  for (auto [edit, upDown] : {std::pair{edtBrushWidth, updBrushWidth}, std::pair{edtBrushHeight, updBrushHeight},
                              std::pair{edtRotate, updRotate}, std::pair{edtFeathering, updFeathering}}) {
    edit->SetLeft(column);
    upDown->SetLeft(column + edit->Width());
  }
  // Beside the size rows the preview would cover a longer word.
  chkLink->SetBounds(column, edtBrushHeight->Top() + edtBrushHeight->Height() + 3, std::max(40, right - column + 6),
                     19);
  // The track bar shares its rows with the rotation and feathering edits, so it begins 10 after
  // the rotation up-down and gives up width as the column moves right. Its right end stays 9
  // inside the client area: 352 - 9 = 343.
  const int32_t trackLeft = updRotate->Left() + updRotate->Width() + 10;
  lblTrackbar->SetLeft(trackLeft);
  Trackbar->SetBounds(trackLeft, Trackbar->Top(), ClientWidth() - 9 - trackLeft, Trackbar->Height());
}

// The caption already ends in a colon, so a label "Transparency:" at position 128 gives the hint
// "Transparency: 128".
void TVXBrushProps::updateTrackbarHint() {
  Trackbar->SetHint(lblTrackbar->Caption() + " " + std::to_string(Trackbar->Position()));
}

// Returns null only when no view is set or the view has no such tool. The retouch mode is tested
// before the clone mode, and the brush tool is the answer for every other mouse mode.
TVXCursorToolInteraction* TVXBrushProps::ChosenTool() const {
  if (!fVarnexaView) return nullptr;
  const TVXMouseInteractGeneral mode = fVarnexaView->MouseInteractGeneral();
  if (mode.Contains(miRetouchTool)) return fVarnexaView->RetouchTool();
  if (mode.Contains(miCloneTool)) return fVarnexaView->CloneTool();
  return fVarnexaView->BrushTool();
}

void TVXBrushProps::setTrackbarRange(int32_t Min, int32_t Max, int32_t Position) {
  // Minimum, maximum, then position.
  Trackbar->SetMin(Min);
  // The position has to wait for both limits. After the constructor's 0 to 255, a brightness of
  // -40 lies outside the range until the new minimum is in place.
  Trackbar->SetMax(Max);
  Trackbar->SetPosition(Position);
}

// Fills the controls from one tool and enables those that apply to it. SaveToTool later uses the
// enabled states to decide what to write, so they are more than appearance. fVarnexaView must be
// set before the call, because the smart eraser's tolerance is read from the view.
void TVXBrushProps::LoadFromTool(TVXCursorToolInteraction* Tool) {
  if (!Tool) return;
  auto* brushTool = dynamic_cast<TVXBrushToolInteraction*>(Tool);
  auto* retouch = dynamic_cast<TVXRetouchToolInteraction*>(Tool);
  const bool brush = brushTool != nullptr;
  const bool image = brush && Tool->BrushFill() == vxbfImage;
  // An image brush with a locked size keeps the size controls disabled, and SaveToTool then leaves
  // the tool's size alone.
  const bool sizeEditable = !(image && Tool->BrushImageSizeLocked());
  // Relies on the order of TVXBrushFill: the fills declared before vxbfImage are the ones that use
  // colours.
  const bool colours = brush && Tool->BrushFill() < vxbfImage;

  const TVXCursorShape shape = Tool->BrushShape();
  cmbBrushShape->SetItemIndex(shape == vxcsRectangle ? 1 : shape == vxcsRoundRect ? 2
                              : shape == vxcsDefault && image ? 1 : 0);
  lblBrushColor->SetEnabled(colours);
  btnBrushColor->SetEnabled(colours);
  // Only solid and gradient fills offer the gradient list, because choosing an entry there
  // switches the tool between those two fills on saving.
  const bool gradient = colours && (Tool->BrushFill() == vxbfSolid || Tool->BrushFill() == vxbfGradient);
  lblGradient->SetEnabled(gradient);
  cmbGradient->SetEnabled(gradient);
  cmbGradient->SetItemIndex(0);
  // A gradient between two equal colours is shown as no gradient. The list then stays at index 0,
  // and on OK SaveToTool turns the fill into a solid one.
  btnBrushColor2->SetEnabled(gradient && Tool->BrushFill() == vxbfGradient && Tool->BrushColor() != Tool->BrushColor2());
  if (colours) {
    btnBrushColor->SetSelectedColor(Tool->BrushColor());
    if (btnBrushColor2->Enabled()) {
      btnBrushColor2->SetSelectedColor(Tool->BrushColor2());
      cmbGradient->SetItemIndex(int32_t(Tool->BrushGradient()));
    }
  }
  // The link starts out ticked for brushes as wide as they are high: 20 by 20 is linked, 20 by 35
  // is not.
  chkLink->SetChecked(Tool->BrushWidth() == Tool->BrushHeight());
  updBrushWidth->SetPosition(Tool->BrushWidth());
  updBrushHeight->SetPosition(Tool->BrushHeight());
  for (TControl* c : std::initializer_list<TControl*>{lblBrushWidth, edtBrushWidth, updBrushWidth, lblBrushHeight,
                                                      edtBrushHeight, updBrushHeight, chkLink})
    c->SetEnabled(sizeEditable);
  btnLoadBrush->SetVisible(image);
  // The form keeps its own bitmap, so loading another image in the dialog does not reach the tool
  // until SaveToTool assigns it.
  if (image && Tool->BrushImage() && !Tool->BrushImage()->IsEmpty()) fBrushImage->Assign(Tool->BrushImage());
  const bool rotatable = brush && !image;
  lblRotation->SetEnabled(rotatable);
  edtRotate->SetEnabled(rotatable);
  updRotate->SetEnabled(rotatable);
  // The up-down holds whole degrees, so 12.4 is shown as 12. SaveToTool rounds in the same way to
  // tell whether the user changed it.
  if (brush) updRotate->SetPosition(int32_t(Round(Tool->BrushRotate())));
  updFeathering->SetPosition(Tool->Feathering());

  // The eraser gets mode 2, the smart eraser 3 and the other brush fills 1. A retouch tool takes
  // its number from bpRetouchMode, and a tool that is neither, such as the clone tool, also gets
  // 1.
  if (brush) fTrackbarMode = Tool->BrushFill() == vxbfEraser ? 2 : Tool->BrushFill() == vxbfSmartEraser ? 3 : 1;
  else if (retouch) fTrackbarMode = bpRetouchMode(retouch->RetouchMode());
  else fTrackbarMode = 1;
  lblTrackbar->SetEnabled(fTrackbarMode != 0);
  Trackbar->SetEnabled(fTrackbarMode != 0);
  // Modes 4 to 11 come only from bpRetouchMode, so retouch is not null in those cases. Each range
  // set here belongs to the unit that SaveToTool writes back for the same mode.
  switch (fTrackbarMode) {
    case 1: setTrackbarRange(0, 255, Tool->Transparency()); break;
    // Opacity is a fraction in the tool and a percentage on the track bar: 0.5 becomes 50, and
    // SaveToTool divides by 100 again.
    case 2: setTrackbarRange(0, 100, int32_t(Round(Tool->EraserOpacity() * 100))); break;
    case 3:
      // The tolerance belongs to the view's chroma key options, not to the tool.
      setTrackbarRange(0, 100, int32_t(Round(fVarnexaView->ChromaKeyOptions()->Tolerance() * 100)));
      break;
    case 4: setTrackbarRange(0, 100, retouch->SmudgePressure()); break;
    case 5: setTrackbarRange(1, 20, int32_t(Round(retouch->BlurRadius))); break;
    case 6: setTrackbarRange(0, 100, retouch->AutoSharpenIntensity); break;
    case 7: setTrackbarRange(1, 100, retouch->SharpenIntensity); break;
    case 8: setTrackbarRange(1, 30, retouch->SmoothRadius); break;
    case 9: setTrackbarRange(1, 30, retouch->PixelizeBlockSize()); break;
    case 10: setTrackbarRange(-255, 255, retouch->BrightnessAdjustment); break;
    case 11: setTrackbarRange(-100, 100, retouch->SaturationAmount); break;
    default: break;
  }
  UpdateLanguage();
}

// Keeps linked sizes equal, updates the states that depend on other controls and redraws the
// preview. It reads the tool but writes nothing to it, so Cancel has nothing to undo. A null
// sender skips the copying of sizes and just refreshes.
void TVXBrushProps::ControlChange(TObject* Sender) {
  if (!fHaveActivated) return;
  // The guard: the copies below change the other up-down's edit.
  fHaveActivated = false;
  if (chkLink->Checked()) {
    // The side that was edited leads. Ticking the link makes the width lead, so 30 by 50 becomes
    // 30 by 30; changing the height to 40 afterwards sets the width to 40.
    if (Sender == chkLink || Sender == edtBrushWidth || Sender == updBrushWidth)
      updBrushHeight->SetPosition(updBrushWidth->Position());
    else if (Sender == edtBrushHeight || Sender == updBrushHeight)
      updBrushWidth->SetPosition(updBrushHeight->Position());
  }
  fHaveActivated = true;
  // Without a gradient the second colour has no use. Disabling its button also keeps SaveToTool
  // from writing that colour.
  btnBrushColor2->SetEnabled(cmbGradient->Enabled() && cmbGradient->ItemIndex() != 0);
  updateTrackbarHint();
  TVXCursorToolInteraction* tool = ChosenTool();
  if (!tool) return;
  const int32_t shapeIndex = cmbBrushShape->ItemIndex();
  const TVXCursorShape shape = shapeIndex == 1 ? vxcsRectangle : shapeIndex == 2 ? vxcsRoundRect : vxcsCircle;
  TVXBrushFill fill = fVarnexaView->BrushTool()->BrushFill();
  std::unique_ptr<TVXBitmap> preview = TVXCursorToolInteraction::GetBrushPreview(
      updBrushWidth->Position(), updBrushHeight->Position(), fill, shape, btnBrushColor->SelectedColor(),
      btnBrushColor2->SelectedColor(), TVXGDIPlusGradient(std::max(0, cmbGradient->ItemIndex())),
      updRotate->Position(), fBrushImage.get(), updFeathering->Position(), -1.0, -1, -1);
  // When no preview comes back, the earlier picture stays in place.
  if (preview) {
    vxvPreview->VXBitmap()->Assign(preview.get());
    vxvPreview->Update();
  }
}

// Reads the chosen file into the form's own bitmap and redraws the preview. The tool receives the
// image only on OK.
void TVXBrushProps::btnLoadBrushClick(TObject*) {
  auto dialog = std::make_unique<TOpenVarnexaDialog>(this);
  dialog->SetModernDialog(VXGetGlobalSettings()->UseWindowsOpenSaveDialogs);
  TOpenOptions options = dialog->Options();
  options.Include(ofEnableSizing);
  dialog->SetOptions(options);
  dialog->SetTitle(VXGetMsgWord(VXMsg_LoadAnImageFromFile));
  if (dialog->Execute()) {
    // The name is copied before the dialog is destroyed, and the dialog is gone before the image
    // is read.
    const std::string file = dialog->FileName();
    dialog.reset();
    // A failed read leaves through an exception, so the preview is not redrawn in that case.
    if (!fBrushImage->Read(file, nullptr, true)) throw EVXException("Unable to load the brush image: " + file);
  }
  ControlChange(nullptr);
}

// Writes the controls to one tool. With ApplyAll it runs once for each of the three tools, while
// the values, the enabled states and fTrackbarMode all come from the chosen one. Hence the tests
// here look at both the controls and the kind of tool.
void TVXBrushProps::SaveToTool(TVXCursorToolInteraction* Tool) {
  if (!Tool) return;
  const int32_t shapeIndex = cmbBrushShape->ItemIndex();
  Tool->SetBrushShape(shapeIndex == 1 ? vxcsRectangle : shapeIndex == 2 ? vxcsRoundRect : vxcsCircle);
  const bool brush = dynamic_cast<TVXBrushToolInteraction*>(Tool) != nullptr;
  if (brush) {
    if (btnBrushColor->Enabled()) Tool->SetBrushColor(btnBrushColor->SelectedColor());
    if (btnBrushColor2->Enabled()) Tool->SetBrushColor2(btnBrushColor2->SelectedColor());
    if (cmbGradient->Enabled()) {
      const int32_t index = std::max(0, cmbGradient->ItemIndex());
      // The list index decides between solid and gradient: index 0 turns a gradient fill solid,
      // and a higher index turns a solid fill into a gradient. Other fills stay as they are.
      if (index == 0 && Tool->BrushFill() == vxbfGradient) Tool->SetBrushFill(vxbfSolid);
      else if (index > 0 && Tool->BrushFill() == vxbfSolid) Tool->SetBrushFill(vxbfGradient);
      Tool->SetBrushGradient(TVXGDIPlusGradient(index));
    }
  }
  if (updBrushWidth->Enabled()) Tool->SetBrushWidth(updBrushWidth->Position());
  if (updBrushHeight->Enabled()) Tool->SetBrushHeight(updBrushHeight->Position());
  const bool image = brush && Tool->BrushFill() == vxbfImage;
  if (image && Tool->BrushImage()) Tool->BrushImage()->Assign(fBrushImage.get());
  // Written only when the whole number differs from the rounded old angle. A brush at 12.4 shows
  // 12, and pressing OK without touching it keeps 12.4 instead of cutting it to 12.
  if (brush && !image && updRotate->Position() != int32_t(Round(Tool->BrushRotate())))
    Tool->SetBrushRotate(updRotate->Position());
  Tool->SetFeathering(updFeathering->Position());
  // The track bar is disabled for mode 0, so nothing is written for a retouch mode without a
  // setting.
  if (Trackbar->Enabled()) {
    auto* retouch = dynamic_cast<TVXRetouchToolInteraction*>(Tool);
    const int32_t position = Trackbar->Position();
    switch (fTrackbarMode) {
      case 1: Tool->SetTransparency(position); break;
      case 2:
        if (brush) Tool->SetEraserOpacity(position / 100.0);
        break;
      case 3: fVarnexaView->ChromaKeyOptions()->SetTolerance(position / 100.0); break;
      default:
        // Modes 4 to 11 hold settings that only the retouch tool has. When all tools are being
        // written, the brush and clone tools leave here unchanged.
        if (!retouch) break;
        switch (fTrackbarMode) {
          case 4: retouch->SetSmudgePressure(position); break;
          case 5: retouch->BlurRadius = position; break;
          case 6: retouch->AutoSharpenIntensity = position; break;
          case 7: retouch->SharpenIntensity = position; break;
          case 8: retouch->SmoothRadius = position; break;
          case 9: retouch->SetPixelizeBlockSize(position); break;
          case 10: retouch->BrightnessAdjustment = position; break;
          case 11: retouch->SaturationAmount = position; break;
          default: break;
        }
    }
  }
  fVarnexaView->Invalidate();
}

// Runs the dialog modally and returns true only after OK has been applied. The form has no owner;
// the unique_ptr frees it on every way out, including an exception.
bool TVXBrushProps::ShowProperties(TVarnexaView* View, bool ApplyAll) {
  if (!View) return false;
  auto form = std::make_unique<TVXBrushProps>(nullptr);
  // The view has to be set first, since ChosenTool returns null without it and LoadFromTool would
  // then fill nothing.
  form->fVarnexaView = View;
  TVXCursorToolInteraction* chosen = form->ChosenTool();
  form->LoadFromTool(chosen);
  TVarnexaIO* io = View->IO();
  // The preview font of the view's IO object is used when it is enabled and present; otherwise the
  // standard dialog font is.
  form->SetFont(io && io->PreviewFontEnabled() && io->PreviewFont() ? io->PreviewFont() : VXGetDialogFont(form.get()));
  // The handler receives the finished form before it is shown, with the tool's values already
  // loaded.
  if (View->OnShowDialog) View->OnShowDialog(View, vxfBrushProperties, form.get());
  if (form->ShowModal() != mrOk) return false;
  // Without ApplyAll only the tool that matches the chosen pointer is written. With it all three
  // are, the brush tool last.
  if (ApplyAll || chosen == View->RetouchTool()) form->SaveToTool(View->RetouchTool());
  if (ApplyAll || chosen == View->CloneTool()) form->SaveToTool(View->CloneTool());
  if (ApplyAll || chosen == View->BrushTool()) form->SaveToTool(View->BrushTool());
  return true;
}

}  // namespace varnexa
