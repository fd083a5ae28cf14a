// The layer property panel: reading a layer into the frame's controls,
// writing the user's edits back through the apply timer, the immediate
// actions, the states and layout of the controls, and following the viewer.

#include "uikit/vxxLayerProps.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "bitmap/shape_drawing.h"
#include "foundation/colour_spaces.h"
#include "foundation/ui/dpi_placement.h"
#include "foundation/vxsettings.h"
#include "foundation/word_lookup.h"
#include "layers/angle_layer.h"
#include "layers/image_layer.h"
#include "layers/layer.h"
#include "layers/layer_drawing.h"
#include "layers/line_layer.h"
#include "layers/polyline_layer.h"
#include "layers/shape_layer.h"
#include "layers/text_layer.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/canvas.h"
#include "platform/gui/graphics.h"
#include "platform/rtl/lists.h"
#include "platform/rtl/rtl_math.h"
#include "platform/widgets/choice_controls.h"
#include "platform/widgets/page_controls.h"
#include "platform/widgets/range_controls.h"
#include "platform/widgets/rich_edit.h"
#include "platform/widgets/std_controls.h"
#include "platform/widgets/timers.h"
#include "uikit/vx_rich_edit.h"
#include "uikit/vxxColorButton.h"
#include "viewer/varnexa_view.h"

namespace varnexa {

namespace {

// Typed text and spin buttons wait 250 ms; each new key or click restarts the wait in schedule, so
// a burst of typing reaches the layer as one write after the last key.
constexpr uint32_t lpTypingDelay = 250;
// Check boxes, lists, colour buttons and sliders send whole choices rather than half-typed ones,
// so a shorter wait is enough. It still merges the stream of changes from a dragged slider.
constexpr uint32_t lpClickDelay = 100;
// Both the number of entries in the two shape lists and the bound for turning an index or a typed
// number into a TVXShape, in the drawing code as well as in applyControls.
constexpr int32_t lpShapeCount = 100;
// Has to agree with the eight captions UpdateLanguage puts into the start and end lists; the draw
// handler ignores an index from 8 on.
constexpr int32_t lpLineEndShapeCount = 8;

// Field labels end in a colon, while the message table is asked for the bare word, so one word can
// serve as a caption with or without it.
std::string lpColon(TMsgLanguageWords Word) { return VXGetMsgWord(Word) + ":"; }

// Raises a counter for the scope.
struct LpRaised {
  // Used on two counters with different effects: raised fInternalUpdate makes the control handlers
  // ignore the panel's own writes, raised fLockCount holds off Update and viewer notifications.
  // The destructor lowers the counter on an early return or an exception too. Unlike UnlockUpdate
  // it does not call Update when the count falls back to zero.
  explicit LpRaised(int32_t& Counter) : counter(Counter) { ++counter; }
  ~LpRaised() { --counter; }
  LpRaised(const LpRaised&) = delete;
  LpRaised& operator=(const LpRaised&) = delete;
  int32_t& counter;
};

// The one rounding for showing a fractional value and for comparing it later. applyControls takes
// "box equals rounded layer value" as "not edited", so both sides have to round alike.
int32_t lpRound(double Value) { return int32_t(Round(Value)); }

// A copy of Font with the size, colour, bold and italic of the controls; its
// other styles kept.
std::unique_ptr<TFont> lpFontFrom(TFont* Font, int32_t Size, TColor Color, bool Bold, bool Italic) {
  // The caller owns the result. Without a source font the defaults of a new TFont are the starting
  // point, and size, colour, bold and italic are then set over them.
  auto font = std::make_unique<TFont>();
  if (Font) font->Assign(Font);
  font->SetSize(Size);
  font->SetColor(Color);
  TFontStyles style = font->Style();
  if (Bold) style.Include(fsBold);
  else style.Exclude(fsBold);
  if (Italic) style.Include(fsItalic);
  else style.Exclude(fsItalic);
  font->SetStyle(style);
  return font;
}

// Decides whether the modifier box can be edited: updateControlStates disables it for a shape that
// is not listed. A new shape with an adjustable modifier has to be added here, or its box stays
// grey.
bool lpIsModifiableShape(TVXShape Shape) {
  switch (Shape) {
    case vxsEllipseSegment:
    case vxsCustomShape:
    case vxsCustomStar:
    case vxsCustomExplosion:
    case vxsCustomCog:
    case vxsCustomAsterisk:
    case vxsCustomFlower:
    case vxsCustomRadiance:
    case vxsCustomRadiance2: return true;
    default: return false;
  }
}

// The control's right edge lies inside Width.
bool lpFits(TControl* Control, int32_t Width) { return Control->Left() + Control->Width() < Width; }
// A's right edge lies left of B's left edge.
bool lpEndsLeftOf(TControl* A, TControl* B) { return A->Left() + A->Width() < B->Left(); }

// The width Control's caption needs in its font, Extra added for the frame
// or the check mark; never less than the control's own width. The form
// widens a control whose caption does not fit, so this is the width it
// will take.
int32_t lpCaptionWidth(TControl* Control, int32_t Extra) {
  // The small bitmap only lends a canvas to measure with, so the control itself is not touched.
  // For example, a button 75 wide whose caption measures 90 gives max(75, 90 + 16) = 106 with an
  // Extra of 16.
  TBitmap measure;
  measure.SetSize(1, 1);
  measure.Canvas()->SetFont(Control->Font());
  return std::max(Control->Width(), measure.Canvas()->TextWidth(Control->Caption()) + Extra);
}

void lpSetItems(TComboBox* List, const std::vector<std::string>& Items) {
  // Clearing the list loses the selection, so the index is kept and set again. This works for a
  // language change because the new captions stand in the same order: index 2 means the same
  // choice before and after.
  const int32_t index = List->ItemIndex();
  List->Items()->BeginUpdate();
  List->Items()->Clear();
  for (const std::string& item : Items) List->Items()->Add(item);
  List->Items()->EndUpdate();
  List->SetItemIndex(index);
}

// The order is part of the data. UpdateLanguage puts "Normal" in front of these names and
// applyControls casts the list index straight to TVXRenderOperation, so "Mul", fourth here, is
// item 4 and is written as operation 4. Inserting or moving a name shifts the meaning of those
// after it.
const char* const lpOperationNames[] = {
    "Add (Additive)", "Sub (Difference)", "Div", "Mul", "Or", "And", "XOr", "Max (Lighten)", "Min (Darken)",
    "Average", "Screen", "Negation", "Exclusion", "Overlay", "Hard Light", "Soft Light", "XFader", "Color Edge",
    "Color Burn", "Inverse Color Dodge", "Inverse Color Burn", "Soft Dodge", "Soft Burn", "Reflect", "Glow",
    "Freeze", "Eat", "Subtractive", "Interpolation", "Stamp", "Red", "Green", "Blue", "Hue", "Saturation",
    "Color", "Luminosity"};

}  // namespace

// Keeps the event wiring in one place.
struct TVXLayerProps::Wiring {
  // As a nested struct it may use the panel's private members, which the event handlers need for
  // the counters, the timers and the layer access.
  static void wire(TVXLayerProps& P);
};

// The timers come before the frame and start switched off; the events are wired last, once the
// frame's controls exist. Timers and frame have the panel as their owner. The controls get their
// first real contents later, in CreateWnd.
TVXLayerProps::TVXLayerProps(TComponent* AOwner) : TWinControl(AOwner), fSnapshot(std::make_unique<TStringList>()) {
  SetName("VXLayerProps");
  SetBounds(Left(), Top(), 350, 380);
  fUpdateTimer = new TTimer(this);
  fUpdateTimer->SetEnabled(false);
  fUpdateTimer->SetInterval(100);
  // Started by viewChanged. Update switches the timer off as its first step, so it acts as a
  // single shot although the timer itself repeats.
  fUpdateTimer->OnTimer = [this](TObject*) { Update(); };
  fApplyTimer = new TTimer(this);
  fApplyTimer->SetEnabled(false);
  fApplyTimer->SetInterval(100);
  // Started by schedule and switched off by applyControls. While it is enabled there are edits
  // that have not reached the layer, and Update and FlushChanges use it as that flag.
  fApplyTimer->OnTimer = [this](TObject*) { applyControls(); };
  fFrame = new TVXLayerPropsFrame(this);
  fFrame->SetName("VXLayerPropsFrame");
  fFrame->SetParent(this);
  fFrame->SetAlign(alClient);
  wireEvents();
}

TVXLayerProps::~TVXLayerProps() {
  // The editor outlives this body (it is an owned component) and reports
  // its own teardown as a change.
  if (fRichEdit) fRichEdit->OnChange = nullptr;
  // The viewer is let go first, so none of its notifications can arrive while the rest is taken
  // apart. The timers go next and their pointers are cleared, since Update tests them for null.
  // The frame still exists when OnDestroy runs, so a handler can use its controls.
  detachView();
  fSnapshot.reset();
  delete fUpdateTimer;
  fUpdateTimer = nullptr;
  delete fApplyTimer;
  fApplyTimer = nullptr;
  if (OnDestroy) OnDestroy(this, fFrame);
  releaseWindow();
}

// ---- properties ------------------------------------------------------------------------

void TVXLayerProps::detachView() {
  // Undoes both registrations made in SetAttachedVarnexaView: the change event and the free
  // notification. A callback number of 0 means that none is registered.
  if (!fView) return;
  if (fCallback) fView->RemoveBitmapChangeEvent(fCallback);
  fCallback = 0;
  fView->RemoveFreeNotification(this);
  fView = nullptr;
}

void TVXLayerProps::SetAttachedVarnexaView(TVarnexaView* Value) {
  if (Value == fView) return;
  detachView();
  fView = Value;
  if (fView) {
    // Asks the viewer to report its destruction through Notification, so fView is cleared and does
    // not dangle when the viewer goes first.
    fView->FreeNotification(this);
    // The callback holds a weak token besides the bare pointer: if it is called after the panel
    // has gone, the token has expired and the pointer is not used.
    std::weak_ptr<int> alive = fAlive;
    fCallback = fView->RegisterBitmapChangeEvent([this, alive](TObject*, TVXChangeType Change) {
      if (!alive.expired()) viewChanged(Change);
    });
  }
  Update();
  if (ComponentState().Contains(csDesigning)) Invalidate();
}

void TVXLayerProps::Notification(TComponent* AComponent, TOperation Operation) {
  TWinControl::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == fView) {
    // The viewer drops its callbacks itself as it goes.
    fCallback = 0;
    // Once fView is empty, EditingLayerIndex returns -1, and the Update that follows puts the
    // panel into its state without a layer.
    fView = nullptr;
    Update();
  }
}

// -1 follows the viewer's current layer, 0 or more pins the panel to one layer. Edits waiting in
// the controls still belong to the layer shown before, and Update writes them there before it
// reads the new one.
void TVXLayerProps::SetLayerIndex(int32_t Value) {
  if (Value == fLayerIndex) return;
  fLayerIndex = Value;
  Update();
}

void TVXLayerProps::SetShowAdvanced(bool Value) {
  if (Value == fShowAdvanced) return;
  fShowAdvanced = Value;
  Update();
}

void TVXLayerProps::SetHeadingMode(TVXHeadingMode Value) {
  if (Value == fHeadingMode) return;
  fHeadingMode = Value;
  // The label is hidden only in the vxhNone mode. Its text is brought up to date in each mode, so
  // it is right as soon as the label is shown again.
  fFrame->lblSelectedLayer->SetVisible(fHeadingMode != vxhNone);
  updateHeading();
}

void TVXLayerProps::SetHeading(const std::string& Value) {
  if (Value == fHeading) return;
  fHeading = Value;
  updateHeading();
}

void TVXLayerProps::SetComboBoxShowText(bool Value) {
  fComboBoxShowText = Value;
  Update();
}

// The draw handlers read this colour at the moment they paint, so a repaint is enough and the
// lists need not be filled again.
void TVXLayerProps::SetComboBoxShapeColor(TColor Value) {
  fComboBoxShapeColor = Value;
  fFrame->Invalidate();
}

// Calls nest. While the count is above zero Update returns at once and viewer notifications are
// ignored; the refresh is made up for by the UnlockUpdate that brings the count back to zero.
void TVXLayerProps::LockUpdate() { ++fLockCount; }

void TVXLayerProps::UnlockUpdate() {
  // After two locks the first unlock gives 1 and does nothing, the second gives 0 and refreshes. A
  // surplus unlock fails the first test, so the count cannot become negative here.
  if (fLockCount > 0 && --fLockCount == 0) Update();
}

// Finds the index the panel works on, or -1 when there is none. With fLayerIndex at -1 the
// viewer's current layer is taken, and under fStrictSelection only if it is also selected; a
// pinned index ignores the selection. With three layers, a pinned 1 gives 1 and a pinned 3 gives
// -1.
int32_t TVXLayerProps::EditingLayerIndex() {
  if (!fView || fLayerIndex >= fView->LayersCount()) return -1;
  int32_t index = fLayerIndex == -1 ? fView->LayersCurrent() : fLayerIndex;
  if (index < 0 || index >= fView->LayersCount()) return -1;
  if (fStrictSelection && fLayerIndex == -1 && !fView->Layer(index)->Selected()) return -1;
  return index;
}

// The layer still belongs to the viewer. A result other than null also implies that fView is set,
// which callers rely on when they use fView without a test of its own.
TVXLayer* TVXLayerProps::EditingLayer() {
  const int32_t index = EditingLayerIndex();
  return index >= 0 ? fView->Layer(index) : nullptr;
}

// True at design time even without a layer, so that the pages can be seen there. Code that goes on
// to use the layer must therefore still test it for null.
bool TVXLayerProps::active() const {
  if (ComponentState().Contains(csDesigning)) return true;
  return const_cast<TVXLayerProps*>(this)->EditingLayer() != nullptr && Enabled();
}

void TVXLayerProps::ApplyChanges() {
  if (!EditingLayer()) return;
  // The snapshot is the state CancelChanges returns to. Emptying it accepts the edits: there is
  // nothing to go back to until the next Update takes a new snapshot.
  fSnapshot->Clear();
  fView->Update();
}

// Returns the layer to the snapshot taken by the last Update. Waiting edits are discarded before
// the layer is restored, otherwise the apply timer would write them over the restored state a
// moment later.
void TVXLayerProps::CancelChanges() {
  TVXLayer* layer = EditingLayer();
  if (!layer) return;
  // Edits still waiting for the apply timer are dropped with the rest.
  fApplyTimer->SetEnabled(false);
  fPendingLayer = nullptr;
  fPendingPositions = 0;
  if (fSnapshot->Count() > 0) {
    // The lock covers only the restoring, so changes the layer reports meanwhile do not start a
    // refresh. The viewer's repaint below runs without it, and an image change reported then lets
    // the controls follow the restored layer.
    LpRaised lock(fLockCount);
    layer->SetProperties(fSnapshot.get());
  }
  fSnapshot->Clear();
  fView->Update();
}

void TVXLayerProps::FlushChanges() {
  // Writes waiting edits at once instead of at the next timer tick; without any it does nothing,
  // so it can be called freely before other work on the layer.
  if (fApplyTimer->Enabled()) applyControls();
}

void TVXLayerProps::DebugShowAllTabs() {
  // Lasts until the next Update, which sets the visibility of the pages again from the layer's
  // kind.
  for (int32_t i = 0; i < fFrame->pgcLayers->PageCount(); ++i) fFrame->pgcLayers->Pages(i)->SetTabVisible(true);
}

// ---- window and language -------------------------------------------------------------

void TVXLayerProps::CreateWnd() {
  // The steps below measure text and place controls, so they come after the window has been
  // created. Item heights are fixed first because the language and layout steps work with the
  // finished lists.
  TWinControl::CreateWnd();
  fFrame->pgcLayers->SetActivePageIndex(0);
  fixItemHeights();
  fillShapeLists();
  layoutControls();
  UpdateLanguage();
  // Both counters start from zero so that nothing holds back the Update at the end. OnCreate comes
  // before that Update, and what its handler changes in the frame is there when the first layer is
  // read.
  fInternalUpdate = 0;
  fLockCount = 0;
  if (OnCreate) OnCreate(this, fFrame);
  Update();
}

void TVXLayerProps::EnabledChanged() {
  // active() takes Enabled into account, so switching the panel on or off also changes which pages
  // and controls Update shows.
  Update();
  TWinControl::EnabledChanged();
}

void TVXLayerProps::fixItemHeights() {
  TVXLayerPropsFrame* f = fFrame;
  for (TComboBox* list : {f->cmbShape, f->cmbTextShape, f->cmbStartShape, f->cmbEndShape}) {
    // The text's height plus the list's two borders at least.
    const int32_t least = list->Canvas()->TextHeight("Wg") + 2 * 2;
    // Only ever raised, so a larger height set elsewhere stays. With text 15 high the least is 15
    // + 4 = 19: an item height of 16 becomes 19, and the closed list is then made 19 + 6 = 25
    // high.
    if (list->ItemHeight() < least) list->SetItemHeight(least);
    list->SetHeight(list->ItemHeight() + 6);
  }
}

// Each entry's text is its own shape number, "0" to "99". The pictures are painted by the draw
// handler from the index, while readLayer and applyControls look up or parse the text for a text
// layer's border shape.
void TVXLayerProps::fillShapeLists() {
  std::vector<std::string> numbers;
  for (int32_t i = 0; i < lpShapeCount; ++i) numbers.push_back(std::to_string(i));
  lpSetItems(fFrame->cmbShape, numbers);
  lpSetItems(fFrame->cmbTextShape, numbers);
}

void TVXLayerProps::UpdateLanguage() {
  TVXLayerPropsFrame* f = fFrame;
  // Filling the lists and setting captions can raise change events; with the counter up, their
  // handlers do not take this for an edit by the user.
  LpRaised internal(fInternalUpdate);
  const bool english = VXGetGlobalSettings()->MsgLanguage_IsEnglish();
  // An empty hint also switches ShowHint off, so a control without a text of its own shows no hint
  // left from an earlier language.
  auto set = [](TControl* Control, const std::string& Caption, const std::string& Hint = std::string()) {
    Control->SetCaption(Caption);
    Control->SetHint(Hint);
    Control->SetShowHint(!Hint.empty());
  };
  // For controls whose text is the user's value or a colour: only the hint is translated and the
  // caption stays alone.
  auto hint = [](TControl* Control, TMsgLanguageWords Word) {
    Control->SetHint(VXGetMsgWord(Word));
    Control->SetShowHint(true);
  };
  f->tabGeneral->SetCaption(VXGetMsgWord(VXMsg_General));
  set(f->lblName, lpColon(VXMSG_NAME));
  hint(f->edtName, VXMsg_SpecifyDisplayNameForLayer);
  set(f->chkLayerVisible, VXGetMsgWord(VXMsg_Visible), VXGetMsgWord(VXMsg_ShowThisLayer));
  set(f->chkLayerCropped, VXGetMsgWord(VXMsg_CropLayerToBackground),
      VXGetMsgWord(VXMsg_HideAnyPartOfTheSelectedLayerLyingOutsideTheBackground));
  set(f->chkLayerLocked, VXGetMsgWord(VXMsg_LockPosition), VXGetMsgWord(VXMsg_PreventMovementOfTheSelectedLayer));
  set(f->chkAspectRatio, VXGetMsgWord(VXMsg_LockAspectRatio),
      VXGetMsgWord(VXMsg_PreventResizingFromAffectingTheAspectRatioOfTheSelectedLayer));
  set(f->chkPolylineClosed, VXGetMsgWord(VXMsg_PolylineClosed),
      VXGetMsgWord(VXMsg_JoinTheFirstAndLastPointsOfThePolylineToCreateAPolygon));
  set(f->chkIsMask, VXGetMsgWord(VXMsg_UseAsMask), VXGetMsgWord(VXMsg_UseLayerToMaskContentOfLayerBelow));
  set(f->chkMaskInverted, VXGetMsgWord(VXMsg_Inverted));
  set(f->lblPosition, VXGetMsgWord(VXMSG_POSITION));
  set(f->lblPosX, lpColon(VXMSG_LEFT));
  set(f->lblPosY, lpColon(VXMSG_TOP));
  set(f->lblWidth, lpColon(VXMSG_WIDTH));
  set(f->lblHeight, lpColon(VXMSG_HEIGHT));
  set(f->lblRotate, lpColon(VXMsg_Rotation), VXGetMsgWord(VXMsg_SetTheRotationOfTheLayer));
  hint(f->edtRotate, VXMsg_SetTheRotationOfTheLayer);
  set(f->btnRestoreSize, VXGetMsgWord(VXMsg_ResetSize), VXGetMsgWord(VXMsg_RestoreTheOriginalSizeOfTheSelectedLayer));
  set(f->btnResetAR, VXGetMsgWord(VXMsg_RestoreAspectRatio),
      VXGetMsgWord(VXMsg_RestoreTheOriginalAspectRatioOfTheSelectedLayer));

  f->tabStyle->SetCaption(VXGetMsgWord(VXMSG_STYLE));
  set(f->chkBorder, lpColon(VXMsg_Border), VXGetMsgWord(VXMsg_AddAColoredBorder));
  hint(f->btnBorderColor, VXMsg_ClickToSetTheBorderColor);
  set(f->lblBorderWidth, lpColon(VXMsg_BorderThickness), VXGetMsgWord(VXMsg_SpecifyWidthOfBorder));
  hint(f->edtBorderWidth, VXMsg_SpecifyWidthOfBorder);
  set(f->chkFill, lpColon(VXMsg_FILL), VXGetMsgWord(VXMsg_FillWithColor));
  hint(f->btnFillColor, VXMsg_ClickToSetTheFillColor);
  set(f->lblFillOpacity, english ? std::string("Fill Opacity:") : lpColon(VXMsg_Opacity),
      VXGetMsgWord(VXMsg_OpacityOfColorFill));
  hint(f->trkFillOpacity, VXMsg_OpacityOfColorFill);
  set(f->lblGradient, lpColon(VXMsg_Gradient), VXGetMsgWord(VXMsg_Gradient));
  hint(f->cmbGradient, VXMsg_Gradient);
  hint(f->btnFillColor2, VXMsg_ClickToSetTheGradientColor);
  set(f->lblOpacity, lpColon(VXMsg_Opacity), VXGetMsgWord(VXMsg_OpacityOfLayer));
  hint(f->trkOpacity, VXMsg_OpacityOfLayer);
  set(f->lblOperation, lpColon(VXMsg_Operation), VXGetMsgWord(VXMsg_ApplyABlendingOperation));
  hint(f->cmbOperation, VXMsg_ApplyABlendingOperation);
  set(f->lblEffects, VXGetMsgWord(VXMsg_Effects));
  set(f->chkInnerGlow, lpColon(VXMsg_Inner_Glow), VXGetMsgWord(VXMsg_AddInnerGlowToTheSelectedLayer));
  set(f->chkOuterGlow, lpColon(VXMsg_Outer_Glow), VXGetMsgWord(VXMsg_AddOuterGlowToTheSelectedLayer));
  set(f->chkSoftShadow, lpColon(VXMsg_SoftShadow), VXGetMsgWord(VXMsg_AddASoftShadowToTheSelectedLayer));
  set(f->chkFeather, lpColon(VXMsg_FEATHEREDGES),
      VXGetMsgWord(VXMsg_SoftenTheEdgesOfTheLayerWithTransparentFeathering));
  for (TEdit* edit : {f->edtInnerGlow, f->edtOuterGlow, f->edtSoftShadow, f->edtEdgeFeather})
    hint(edit, VXMsg_SpecifySizeOfTheEffect);
  set(f->lblInnerGlowColor, VXGetMsgWord(VXMSG_COLOR));
  set(f->lblOuterGlowColor, VXGetMsgWord(VXMSG_COLOR));
  hint(f->btnInnerGlowColor, VXMsg_SpecifyColorOfTheEffect);
  hint(f->btnOuterGlowColor, VXMsg_SpecifyColorOfTheEffect);
  set(f->lblSSIntensity, lpColon(VXMsg_INTENSITY));

  f->tabShape->SetCaption(VXGetMsgWord(VXMsg_Shape));
  set(f->lblShape, lpColon(VXMsg_Shape), VXGetMsgWord(VXMsg_SelectTheShapeOfTheLayer));
  hint(f->cmbShape, VXMsg_SelectTheShapeOfTheLayer);
  set(f->lblModifier, lpColon(VXMsg_Points), VXGetMsgWord(VXMsg_CustomizeTheShape));
  hint(f->edtModifier, VXMsg_CustomizeTheShape);

  f->tabLine->SetCaption(VXGetMsgWord(VXMsg_Line));
  set(f->lblLineLabel, VXGetMsgWord(VXMsg_LineLabel));
  set(f->lblLabelPosition, lpColon(VXMSG_POSITION));
  set(f->chkRulerMode, VXGetMsgWord(VXMsg_RulerMode), VXGetMsgWord(VXMsg_CaptionDisplaysLengthAreaOfLayer));
  set(f->lnkEditText, VXGetMsgWord(VXMsg_EditLayerText));
  set(f->lblLineShapes, VXGetMsgWord(VXMsg_EndShapes));
  set(f->lblStartShape, lpColon(VXMsg_AtStart), VXGetMsgWord(VXMsg_SpecifyTheStartingShapeForTheLine));
  hint(f->cmbStartShape, VXMsg_SpecifyTheStartingShapeForTheLine);
  set(f->lblEndShape, lpColon(VXMsg_AtEnd), VXGetMsgWord(VXMsg_SpecifyTheEndingShapeForTheLine));
  hint(f->cmbEndShape, VXMsg_SpecifyTheEndingShapeForTheLine);
  set(f->lblShapeSize, lpColon(VXMSG_SIZE));
  set(f->lblLineOther, VXGetMsgWord(VXMSG_OTHER));
  set(f->chkLineCurve, lpColon(VXMsg_Curve), VXGetMsgWord(VXMsg_Curve));
  hint(f->trkLineCurve, VXMsg_Curve);

  f->tabText->SetCaption(VXGetMsgWord(VXMsg_Text));
  set(f->lblText, lpColon(VXMsg_Text));
  // English has separate captions for size and colour. In other languages the single word for the
  // font heads the row, and the colour button gets an empty label.
  const std::string sizeCaption = english ? lpColon(VXMsg_FontSize) : lpColon(VXMsg_Font);
  const std::string colourCaption = english ? lpColon(VXMsg_FontColor) : std::string();
  set(f->lblFontSize, sizeCaption, VXGetMsgWord(VXMsg_FontSize));
  hint(f->edtFontSize, VXMsg_FontSize);
  set(f->lblFontColor, colourCaption, VXGetMsgWord(VXMsg_FontColor));
  hint(f->btnFontColor, VXMsg_FontColor);
  set(f->chkFontBold, VXGetMsgWord(VXMsg_Bold));
  set(f->chkFontItalics, VXGetMsgWord(VXMsg_Italic));
  set(f->btnSetFont, VXGetMsgWord(VXMsg_SelectFont), VXGetMsgWord(VXMsg_SelectANewFontForLayer));
  set(f->btnRemoveFormatting, VXGetMsgWord(VXMsg_RemoveFormatting),
      VXGetMsgWord(VXMsg_RemoveRichTextFormattingFromLayer));
  set(f->lblAlignment, lpColon(VXMsg_Alignment));
  set(f->lblTextLayout, lpColon(VXMsg_Layout));
  set(f->lblTextShape, lpColon(VXMsg_Shape), VXGetMsgWord(VXMsg_SelectTheShapeOfTheLayer));
  hint(f->cmbTextShape, VXMsg_SelectTheShapeOfTheLayer);
  set(f->chkReadOnly, VXGetMsgWord(VXMsg_ReadOnly), VXGetMsgWord(VXMsg_PreventEditingOfTheText));
  set(f->chkAutoSize, VXGetMsgWord(VXMsg_AutoSize), VXGetMsgWord(VXMsg_AutomaticallySizeTheLayerToFitTheContent));
  set(f->chkWordWrap, VXGetMsgWord(VXMsg_Wordwrap), VXGetMsgWord(VXMsg_AllowMultilineText));

  f->tabAngle->SetCaption(VXGetMsgWord(VXMsg_Angle));
  set(f->lblStartAngle, lpColon(VXMsg_StartAngle), VXGetMsgWord(VXMsg_SpecifyTheAngleOfTheStartLine));
  hint(f->edtStartAngle, VXMsg_SpecifyTheAngleOfTheStartLine);
  set(f->lblSweepAngle, lpColon(VXMsg_Angle), VXGetMsgWord(VXMsg_SpecifyTheSweepBetweenTheStartAndEndLine));
  hint(f->edtSweepAngle, VXMsg_SpecifyTheSweepBetweenTheStartAndEndLine);
  set(f->btnInvertAngle, VXGetMsgWord(VXMsg_InvertAngle), VXGetMsgWord(VXMsg_ReverseTheDirectionOfTheAngle));
  set(f->lblAngleFontSize, sizeCaption, VXGetMsgWord(VXMsg_FontSize));
  hint(f->edtAngleFontSize, VXMsg_FontSize);
  set(f->lblAngleFontColor, colourCaption, VXGetMsgWord(VXMsg_FontColor));
  hint(f->btnAngleFontColor, VXMsg_FontColor);
  set(f->chkAngleFontBold, VXGetMsgWord(VXMsg_Bold));
  set(f->chkAngleFontItalics, VXGetMsgWord(VXMsg_Italic));
  set(f->btnSetAngleFont, VXGetMsgWord(VXMsg_SelectFont), VXGetMsgWord(VXMsg_SelectANewFontForLayer));

  f->tabAdvanced->SetCaption(VXGetMsgWord(VXMSG_ADVANCED));
  set(f->btnUpdateProps, VXGetMsgWord(VXMsg_Update));

  // Item 0 means no gradient and has no value in TVXLayerGradient, so the list runs one ahead of
  // the enum: "Vertical" is item 2 and stands for TVXLayerGradient(1). readLayer adds the one and
  // applyControls takes it off.
  lpSetItems(f->cmbGradient, {VXGetMsgWord(VXMsg_None), VXGetMsgWord(VXMsg_Horizontal), VXGetMsgWord(VXMsg_Vertical),
                              VXGetMsgWord(VXMsg_HorzCenter), VXGetMsgWord(VXMsg_VertCenter),
                              VXGetMsgWord(VXMsg_Diagonal), VXGetMsgWord(VXMsg_Diagonal) + " 2",
                              VXGetMsgWord(VXMsg_DiagCenter), VXGetMsgWord(VXMsg_DiagCenter) + " 2"});
  // "Normal" is item 0 and stands for operation 0, which is why the table of names begins with
  // operation 1.
  std::vector<std::string> operations{VXGetMsgWord(VXMSG_NORMAL)};
  operations.insert(operations.end(), std::begin(lpOperationNames), std::end(lpOperationNames));
  lpSetItems(f->cmbOperation, operations);
  // Item 0 hides the label; updateControlStates treats an index above 0 as a visible label. The
  // index is cast to TVXLineLabelPos, so the order must be kept.
  lpSetItems(f->cmbLabelPosition, {VXGetMsgWord(VXMsg_Hide), VXGetMsgWord(VXMsg_AtStart), VXGetMsgWord(VXMsg_AtEnd),
                                   VXGetMsgWord(VXMsg_Above), VXGetMsgWord(VXMsg_Below),
                                   VXGetMsgWord(VXMsg_AutoAbove), VXGetMsgWord(VXMsg_AutoBelow)});
  // The index is cast to TVXLineEndShape when the line is written, and the same list serves both
  // ends. A further name also needs a higher lpLineEndShapeCount, or its entry is not drawn.
  const std::vector<std::string> endShapes{"None",    "Arrow",         "Circle", "Diamond",
                                           "Arrow 2", "Reverse Arrow", "Bar",    "Dot"};
  lpSetItems(f->cmbStartShape, endShapes);
  lpSetItems(f->cmbEndShape, endShapes);
  // Left, right, centre, in this order: the index is cast to TVXAlignment. The layout list below
  // follows the same pattern with top, bottom and centre for TVXLayout.
  lpSetItems(f->cmbAlignment,
             {VXGetMsgWord(VXMSG_LEFT), VXGetMsgWord(VXMSG_RIGHT), VXGetMsgWord(VXMSG_CENTER)});
  lpSetItems(f->cmbTextLayout,
             {VXGetMsgWord(VXMSG_TOP), VXGetMsgWord(VXMSG_BOTTOM), VXGetMsgWord(VXMSG_CENTER)});
  updateHeading();
  // The captions' widths changed: the columns follow them.
  layoutControls();
}

// ---- refreshing from the layer ----------------------------------------------------------

void TVXLayerProps::Update() {
  // This refresh takes the place of the one the timer was waiting for. The null tests allow a call
  // before the timers and the frame exist or after the timers have been deleted.
  if (fUpdateTimer) fUpdateTimer->SetEnabled(false);
  if (fLockCount > 0 || !fFrame) return;
  // The controls are about to show the layer anew (perhaps another one):
  // edits still waiting are written first, to the layer they were made on.
  if (fApplyTimer && fApplyTimer->Enabled()) {
    applyControls();
    // Writing the edits runs layer and viewer code that may change the lock, so the condition for
    // refreshing is tested again.
    if (fLockCount > 0 || !fFrame) return;
  }
  TVXLayerPropsFrame* f = fFrame;
  const bool isActive = active();
  // The enabled state of the heading label remembers whether the panel was active at the last
  // Update; updateControlStates reads it as well. The controls are switched only when that has
  // changed.
  if (isActive != f->lblSelectedLayer->Enabled()) {
    f->lblSelectedLayer->SetEnabled(isActive);
    f->pgcLayers->SetEnabled(isActive);
    f->tabGeneral->SetEnabled(isActive);
    // The General page stays visible without a layer, so its controls are disabled one by one. The
    // Style, Shape, Line, Text, Angle and Advanced pages are hidden below instead.
    for (int32_t i = 0; i < f->tabGeneral->ControlCount(); ++i) f->tabGeneral->Controls(i)->SetEnabled(isActive);
    Invalidate();
  }
  TVXLayer* layer = EditingLayer();
  // Taken anew at each Update, after the waiting edits have been written. CancelChanges therefore
  // goes back to the last refresh and not to the time the layer was first selected.
  if (layer) layer->GetProperties(fSnapshot.get());
  else fSnapshot->Clear();
  updateHeading();
  const bool designing = ComponentState().Contains(csDesigning);
  const TVXLayerKind kind = layer ? layer->Kind() : vxlkImage;
  f->tabStyle->SetTabVisible(isActive);
  f->tabShape->SetTabVisible(isActive && (designing || (layer && kind == vxlkShape)));
  f->tabLine->SetTabVisible(isActive && (designing || (layer && kind == vxlkLine)));
  // The Text page also serves line layers: it edits their label through the same controls that
  // edit a text layer.
  f->tabText->SetTabVisible(isActive && (designing || (layer && (kind == vxlkLine || kind == vxlkText))));
  f->tabAngle->SetTabVisible(isActive && (designing || (layer && kind == vxlkAngle)));
  f->tabAdvanced->SetTabVisible(isActive && (fShowAdvanced || VXGetGlobalSettings()->LayerPropertiesAdvancedTab));
  // Without texts the lists only have to hold a picture, so their width follows the item height:
  // at 20 the shape list becomes 20 * 180 / 100 = 36 wide and the line end lists 80.
  if (!fComboBoxShowText) {
    f->cmbShape->SetWidth(f->cmbShape->ItemHeight() * 180 / 100);
    f->cmbStartShape->SetWidth(4 * f->cmbStartShape->ItemHeight());
    f->cmbEndShape->SetWidth(4 * f->cmbEndShape->ItemHeight());
  }
  readLayer();
}

// The custom mode wins over everything else, then design time, then the layer. The hint is filled
// only when there is no layer to edit, and it then tells why.
void TVXLayerProps::updateHeading() {
  TLabel* label = fFrame->lblSelectedLayer;
  std::string text, hint;
  if (fHeadingMode == vxhCustom) {
    text = fHeading;
  } else if (ComponentState().Contains(csDesigning)) {
    text = "TVXLayerProps";
  } else {
    const int32_t index = EditingLayerIndex();
    if (index < 0) {
      text = "---";
      // The reason is found in the order of the causes: without a viewer nothing else matters, a
      // pinned index that gives no layer is invalid, and what remains is the following mode
      // without a usable selection.
      hint = !fView ? "No attached viewer" : fLayerIndex > -1 ? "Specified layer is invalid" : "No selected layer";
    } else {
      TVXLayer* layer = fView->Layer(index);
      // Index 0 is called the background; the other layers are named by their index, so the second
      // layer of the viewer is "1".
      if (index == 0)
        text = VXGetMsgWord(VXMsg_BackgroundLayer) + " (" + layer->KindStr() + ")";
      else
        text = VXGetMsgWord(VXMsg_Layer) + " " + std::to_string(index) + " (" + layer->KindStr() + ")";
    }
  }
  label->SetCaption(" " + text);
  label->SetHint(hint);
}

// Separate from readLayer because applyControls needs it alone, after a new size or angle, without
// overwriting the other controls that still hold unwritten edits. No layer gives zeros, and a
// layer that is not an angle gives zeros for both angles.
void TVXLayerProps::readPositions(TVXLayer* Layer) {
  LpRaised internal(fInternalUpdate);
  TVXLayerPropsFrame* f = fFrame;
  f->updPosX->SetPosition(Layer ? Layer->PosX() : 0);
  f->updPosY->SetPosition(Layer ? Layer->PosY() : 0);
  f->updWidth->SetPosition(Layer ? Layer->Width() : 0);
  f->updHeight->SetPosition(Layer ? Layer->Height() : 0);
  auto* angle = dynamic_cast<TVXAngleLayer*>(Layer);
  f->updStartAngle->SetPosition(angle ? lpRound(angle->StartAngle()) : 0);
  f->updSweepAngle->SetPosition(angle ? lpRound(angle->SweepAngle()) : 0);
}

// The editor is created at the first formatted text layer and then kept for later ones. It is
// owned by the panel and therefore still exists while the destructor's body runs.
void TVXLayerProps::ensureRichEditor(TVXLayer* Layer) {
  if (fRichEdit) return;
  TVXLayerPropsFrame* f = fFrame;
  fRichEdit = new TVXRichEdit(this);
  fRichEdit->SetName("VXRichEdit");
  fRichEdit->SetParent(f->tabText);
  // Lies over the plain memo and reaches down to the lower edge of the font button, since the font
  // row is hidden for formatted text. With the memo at 30 and a button at 120 that is 25 high, the
  // editor becomes 120 + 25 - 30 = 115 high.
  fRichEdit->SetBounds(f->memText->Left(), f->memText->Top(), f->memText->Width(),
                       f->btnSetFont->Top() + f->btnSetFont->Height() - f->memText->Top());
  fRichEdit->SetTabOrder(f->memText->TabOrder());
  // The viewer's option is read once, when the editor is made; a later change of the option does
  // not reach an editor that already exists.
  fRichEdit->SetAutoToolbar(fView && fView->LayerOptions().Contains(loShowRichTextToolbar));
  const std::weak_ptr<int> alive = fAlive;
  fRichEdit->OnChange = [this, alive](TObject* Sender) {
    if (!alive.expired()) commonChange(Sender);
  };
  (void)Layer;
}

void TVXLayerProps::readLayer() {
  TVXLayer* layer = EditingLayer();
  if (!layer) {
    // Forgetting the shown layer keeps schedule from assigning a later edit to it. Only the
    // position values are cleared; the remaining controls keep what they last showed.
    fShownLayer = nullptr;
    readPositions(nullptr);
    return;
  }
  if (fLockCount > 0) return;
  // Stays raised until the method ends, OnUpdate included, so neither the values set here nor
  // those a handler puts into the controls are scheduled as edits.
  LpRaised internal(fInternalUpdate);
  fShownLayer = layer;
  // The identifier is kept beside the pointer because a pointer alone cannot tell the layer from
  // another one created later at the same address; liveLayer compares both.
  fShownGuid = layer->Guid();
  TVXLayerPropsFrame* f = fFrame;
  const int32_t index = EditingLayerIndex();
  readPositions(layer);
  f->edtName->SetText(layer->Name());
  f->chkLayerVisible->SetChecked(layer->Visible());
  f->chkLayerCropped->SetChecked(layer->Cropped());
  f->chkLayerLocked->SetChecked(layer->Locked());
  f->chkAspectRatio->SetChecked(layer->AspectRatioLocked());
  // The background cannot be made a mask here as there is no layer below it, but if it already is
  // one the box stays usable so that it can be switched off.
  f->chkIsMask->SetEnabled(index > 0 || layer->IsMask());
  f->chkIsMask->SetChecked(layer->IsMask());
  f->chkMaskInverted->SetChecked(layer->MaskInverted());
  if (auto* poly = dynamic_cast<TVXPolylineLayer*>(layer)) f->chkPolylineClosed->SetChecked(poly->PolylineClosed());

  auto* text = dynamic_cast<TVXTextLayer*>(layer);
  // With text rotation set to the shape only, the box stands for the angle of the border. In the
  // other modes it shows the layer's own angle, even where both are turned together.
  if (text && fView->LayersTextRotateMode() == vxrmShapeOnly) f->updRotate->SetPosition(lpRound(text->BorderRotate()));
  else f->updRotate->SetPosition(lpRound(layer->Rotate()));

  // A border counts as present only with both a colour and a width. Without one the controls are
  // preset to black and 1, so that ticking the box gives a visible border at once.
  if (layer->BorderColor() != clNone && layer->BorderWidth() > 0) {
    f->chkBorder->SetChecked(true);
    f->btnBorderColor->SetSelectedColor(layer->BorderColor());
    f->updBorderWidth->SetPosition(layer->BorderWidth());
  } else {
    f->chkBorder->SetChecked(false);
    f->btnBorderColor->SetSelectedColor(clBlack);
    f->updBorderWidth->SetPosition(1);
  }
  f->chkFill->SetChecked(layer->FillColor() != clNone);
  f->btnFillColor->SetSelectedColor(layer->FillColor() != clNone ? layer->FillColor() : clWhite);
  // The sliders hold whole percents, cut and not rounded: 0.456 shows as 45. applyControls cuts in
  // the same way before it compares, finds 45 again and leaves the 0.456 alone.
  f->trkFillOpacity->SetPosition(int32_t(Trunc(layer->FillOpacity() * 100)));
  // The gradient is switched by its second colour: clNone means a plain fill, whatever
  // FillGradient holds. The colour button then gets a preset to start from.
  if (layer->FillColor2() == clNone) {
    f->btnFillColor2->SetSelectedColor(0xFF0000);
    f->cmbGradient->SetItemIndex(0);
  } else {
    f->btnFillColor2->SetSelectedColor(layer->FillColor2());
    f->cmbGradient->SetItemIndex(int32_t(layer->FillGradient()) + 1);
  }
  f->trkOpacity->SetPosition(int32_t(Trunc(layer->Opacity() * 100)));
  // A negative operation would leave the list without a selection; it is shown as item 0,
  // "Normal".
  f->cmbOperation->SetItemIndex(std::max(0, int32_t(layer->Operation())));

  const TVXVSoftShadow& glow = *layer->InnerGlow;
  f->chkInnerGlow->SetChecked(glow.Enabled);
  // A switched-off effect leaves its boxes with their last values, which are then the starting
  // point when the user ticks it. The colour has red and blue exchanged for the button;
  // applyControls converts it back with VXColorToRGB.
  if (glow.Enabled) {
    f->updInnerGlow->SetPosition(lpRound(glow.Radius));
    f->btnInnerGlowColor->SetSelectedColor(VXSwapRedBlue(glow.ShadowColor));
  }
  const TVXVSoftShadow& shadow = *layer->SoftShadow;
  // Outer glow and soft shadow share the layer's one SoftShadow object and are told apart by the
  // offset alone: enabled with 0 and 0 is a glow, enabled with 3 and 3 is a shadow. So at most one
  // of the two boxes is ticked here.
  const bool noOffset = shadow.OffsetX == 0 && shadow.OffsetY == 0;
  f->chkOuterGlow->SetChecked(shadow.Enabled && noOffset);
  if (f->chkOuterGlow->Checked()) {
    f->updOuterGlow->SetPosition(lpRound(shadow.Radius));
    f->btnOuterGlowColor->SetSelectedColor(VXSwapRedBlue(shadow.ShadowColor));
  }
  f->chkSoftShadow->SetChecked(shadow.Enabled && !noOffset);
  if (f->chkSoftShadow->Checked()) {
    f->updSoftShadow->SetPosition(shadow.OffsetX);
    f->updSSIntensity->SetPosition(shadow.Intensity);
  }
  f->chkFeather->SetChecked(layer->AlphaEdgeFeathering() > 0);
  if (f->chkFeather->Checked()) f->updEdgeFeather->SetPosition(layer->AlphaEdgeFeathering());

  // Shared by the label of a line and by a text layer, which use the same controls of the Text
  // page. Angle layers have font controls of their own.
  auto readFont = [f](TFont* Font) {
    f->updFontSize->SetPosition(Font->Size());
    f->btnFontColor->SetSelectedColor(Font->Color());
    f->chkFontBold->SetChecked(Font->Style().Contains(fsBold));
    f->chkFontItalics->SetChecked(Font->Style().Contains(fsItalic));
  };
  if (auto* shape = dynamic_cast<TVXShapeLayer*>(layer)) {
    f->cmbShape->SetItemIndex(int32_t(shape->Shape()));
    f->updModifier->SetPosition(shape->ShapeModifier());
  } else if (auto* line = dynamic_cast<TVXLineLayer*>(layer)) {
    f->cmbLabelPosition->SetItemIndex(int32_t(line->LabelPosition()));
    f->chkRulerMode->SetChecked(line->IsRuler());
    f->cmbStartShape->SetItemIndex(int32_t(line->StartShape()));
    f->cmbEndShape->SetItemIndex(int32_t(line->EndShape()));
    f->updShapeSize->SetPosition(line->ShapeSize());
    // The slider runs against the layer's value: 10 / Curve, with 0 for a straight line, which
    // also avoids dividing by zero. A Curve of 2 gives 5. fLineCurve keeps the unrounded number,
    // so a Curve of 3 shows as 3 on the slider but is still written back from 3.33 and not from 3.
    fLineCurve = line->Curve() == 0 ? 0 : 10 / line->Curve();
    f->trkLineCurve->SetPosition(lpRound(fLineCurve));
    f->chkLineCurve->SetChecked(fLineCurve != 0);
    f->memText->SetText(line->LabelText());
    readFont(line->LabelFont());
    f->cmbAlignment->SetItemIndex(int32_t(line->LabelAlignment()));
    f->cmbTextShape->SetItemIndex(int32_t(line->LabelShape()));
    f->chkReadOnly->SetChecked(line->ReadOnly());
  } else if (text) {
    // Once the editor exists it is filled for unformatted text layers too, although it is hidden
    // for them; updateControlStates decides which of the two editors is seen.
    if (text->EnableFormatting()) ensureRichEditor(text);
    if (fRichEdit) {
      if (text->RichText().empty()) {
        // Text without a rich source is loaded as plain text in the layer's font. The editor's
        // window is created first, so that font and text go into an existing control.
        fRichEdit->HandleNeeded();
        fRichEdit->SetFont(text->Font());
        fRichEdit->SetText(text->Text());
      } else {
        // A source the reader refuses leaves the editor as it was.
        (void)fRichEdit->SetRichText(text->RichText());
      }
    }
    f->memText->SetText(text->Text());
    readFont(text->Font());
    f->cmbAlignment->SetItemIndex(int32_t(text->Alignment()));
    f->cmbTextLayout->SetItemIndex(int32_t(text->Layout()));
    // Looked up by the shape's number as text. A number that is not in the list gives -1, no
    // selection, and applyControls then leaves the layer's border shape as it is.
    f->cmbTextShape->SetItemIndex(f->cmbTextShape->Items()->IndexOf(std::to_string(int32_t(text->BorderShape()))));
    f->chkReadOnly->SetChecked(text->ReadOnly());
    f->chkAutoSize->SetChecked(text->AutoSize());
    f->chkWordWrap->SetChecked(text->WordWrap());
  } else if (auto* angle = dynamic_cast<TVXAngleLayer*>(layer)) {
    TFont* font = angle->LabelFont();
    f->updAngleFontSize->SetPosition(font->Size());
    f->btnAngleFontColor->SetSelectedColor(font->Color());
    f->chkAngleFontBold->SetChecked(font->Style().Contains(fsBold));
    f->chkAngleFontItalics->SetChecked(font->Style().Contains(fsItalic));
  }
  // The property text is fetched only while its page can be seen, which spares the work on every
  // other refresh.
  if (f->tabAdvanced->TabVisible()) layer->GetProperties(f->memProps->Lines());
  // The states come after the values because they depend on ticks and list positions set above.
  // OnUpdate comes last and finds the panel finished.
  updateControlStates();
  if (OnUpdate) OnUpdate(this, fFrame);
}

// ---- edits and the apply timer ------------------------------------------------------------

void TVXLayerProps::schedule(TObject* Sender, uint32_t Delay) {
  // The edit belongs to the layer the controls show, which is not yet the
  // current one while the panel waits to follow a new selection.
  TVXLayer* layer = liveLayer(fShownLayer, fShownGuid);
  // When the shown layer has gone or none was shown, the edit goes to the layer being edited now.
  if (!layer) layer = EditingLayer();
  // Edits still waiting for another layer go to that layer first.
  if (fApplyTimer->Enabled() && fPendingLayer && fPendingLayer != layer) FlushChanges();
  // Switching the timer off and on again starts the wait anew, so the write comes Delay after the
  // last edit. The new layer and its identifier are recorded while it stands still.
  fApplyTimer->SetEnabled(false);
  fPendingLayer = layer;
  fPendingGuid = layer ? layer->Guid() : TGUID{};
  fApplyTimer->SetInterval(Delay);
  // Tags 1 to 6 mark the values tracked one by one: left, top, width, height, start angle and
  // sweep angle, as tested in applyControls. A typed width and then a typed height set bits 3 and
  // 4, which makes 8 + 16 = 24.
  const intptr_t tag = Sender ? static_cast<TComponent*>(Sender)->Tag() : 0;
  fApplyTimer->SetTag(tag);
  // Every position value edited since the last apply is written, not only
  // the last one: a click on a box right after typing a width must not
  // drop the width.
  if (tag >= 1 && tag <= 6) fPendingPositions |= 1u << tag;
  fApplyTimer->SetEnabled(true);
}

void TVXLayerProps::commonChange(TObject* Sender) {
  // The panel's own writes to the controls end here; without this test every refresh would
  // schedule a write of the values it has just read.
  if (fInternalUpdate > 0) return;
  TVXLayerPropsFrame* f = fFrame;
  // The box and the slider describe one value. Unticking the box sets the curve to 0 and moves the
  // slider there, and moving the slider away from 0 ticks the box. The raised counter keeps each
  // correction from coming back as another edit.
  if (Sender == f->chkLineCurve && !f->chkLineCurve->Checked()) {
    fLineCurve = 0;
    LpRaised internal(fInternalUpdate);
    f->trkLineCurve->SetPosition(0);
  } else if (Sender == f->trkLineCurve) {
    fLineCurve = f->trkLineCurve->Position();
    if (fLineCurve != 0) {
      LpRaised internal(fInternalUpdate);
      f->chkLineCurve->SetChecked(true);
    }
  }
  schedule(Sender, lpClickDelay);
}

TVXLayer* TVXLayerProps::liveLayer(TVXLayer* Layer, const TGUID& Guid) {
  // Layer may already be freed, so it is only compared as an address until it is found among the
  // viewer's layers; only then is it used to read the identifier. A match of the address alone
  // gives null, since that is another layer in the same place.
  if (!Layer || !fView) return nullptr;
  for (int32_t i = 0; i < fView->LayersCount(); ++i)
    if (fView->Layer(i) == Layer) return Layer->Guid() == Guid ? Layer : nullptr;
  return nullptr;
}

void TVXLayerProps::applyControls() {
  // While the controls are being filled they hold a mixture of two states. The timer is left
  // running, so the write is tried again at a later tick.
  if (fInternalUpdate > 0) return;
  // The controls hold the state of the layer the edits were made on, which
  // need not be the current layer any more; a layer gone meanwhile takes
  // nothing.
  TVXLayer* layer = fPendingLayer ? liveLayer(fPendingLayer, fPendingGuid) : EditingLayer();
  // There is nothing to write to, so the waiting state is cleared completely. Leftover position
  // bits would otherwise count as edits in the next write, to a different layer.
  if (!layer) {
    fApplyTimer->SetEnabled(false);
    fPendingLayer = nullptr;
    fPendingPositions = 0;
    return;
  }
  TVXLayerPropsFrame* f = fFrame;
  fApplyTimer->SetEnabled(false);
  fPendingLayer = nullptr;
  // Raised by hand, since the matching decrement in Finally has to come after the viewer is
  // unlocked.
  ++fLockCount;
  TVarnexaView* view = fView;
  // The setters below change the layer many times; with the viewer locked this becomes one change
  // for it.
  view->LockUpdate();
  // Copied and cleared before the layer is touched, so an edit made while this runs is kept for
  // the next write.
  const uint32_t edited = fPendingPositions;
  fPendingPositions = 0;
  auto wasEdited = [edited](int Tag) { return (edited & (1u << Tag)) != 0; };
  // The final step runs also when the layer raises.
  struct Finally {
    TVXLayerProps* panel;
    TVarnexaView* view;
    ~Finally() {
      // The viewer is unlocked while the panel still counts as writing, so
      // the notifications of its own edits do not make it read the layer
      // again (and retake the snapshot).
      view->ImageChange(3);
      view->ClearLayersPendingChange();
      view->UnlockUpdate();
      // Lowered directly and not through UnlockUpdate, which would call Update, read the layer
      // again and replace the snapshot that CancelChanges needs. Only the control states are
      // worked out anew.
      --panel->fLockCount;
      panel->updateControlStates();
    }
  } finally{this, view};

  // From here on the controls are written as a whole and not just the one that was edited. This
  // works because readLayer has filled them from the same layer, so an untouched control gives
  // back what was there. Values that lose something on display are compared or tracked first.
  layer->SetName(f->edtName->Text());
  layer->SetVisible(f->chkLayerVisible->Checked());
  layer->SetCropped(f->chkLayerCropped->Checked());
  layer->SetLocked(f->chkLayerLocked->Checked());
  layer->SetIsMask(f->chkIsMask->Checked());
  layer->SetMaskInverted(f->chkMaskInverted->Checked());
  // Position and size are written only if they were edited. The layer may have been moved in the
  // viewer since the boxes were filled, and an old number would move it back.
  if (wasEdited(1)) layer->SetPosX(f->updPosX->Position());
  if (wasEdited(2)) layer->SetPosY(f->updPosY->Position());
  if (wasEdited(3)) layer->SetWidth(f->updWidth->Position());
  if (wasEdited(4)) layer->SetHeight(f->updHeight->Position());
  // The layer may answer a new width or height by changing the other one, for instance with its
  // aspect ratio locked, so the boxes are filled again with what it really took.
  if (wasEdited(3) || wasEdited(4)) readPositions(layer);

  // Values the controls show rounded are written only when the user changed
  // them, so that an unrelated edit keeps a fraction the layer holds.
  const int32_t rotation = f->updRotate->Position();
  auto* text = dynamic_cast<TVXTextLayer*>(layer);
  const TVXRotateMode rotateMode = fView->LayersTextRotateMode();
  // The mode decides what turns: shape only turns the border, both turns border and layer, and
  // every other case the layer alone. An angle of 10.4 shows as 10; as long as the box says 10 it
  // stays 10.4, and 11 replaces it.
  if (text && rotateMode == vxrmShapeOnly) {
    if (rotation != lpRound(text->BorderRotate())) text->SetBorderRotate(rotation);
  } else if (text && rotateMode == vxrmBoth) {
    if (rotation != lpRound(text->BorderRotate())) text->SetBorderRotate(rotation);
    if (rotation != lpRound(layer->Rotate())) layer->SetRotate(rotation);
  } else if (rotation != lpRound(layer->Rotate())) {
    layer->SetRotate(rotation);
  }

  // Removing the border only takes its colour away. The width stays in the layer, and readLayer
  // recognises clNone as "no border".
  if (!f->chkBorder->Checked()) {
    layer->SetBorderColor(clNone);
  } else {
    layer->SetBorderColor(f->btnBorderColor->SelectedColor());
    layer->SetBorderWidth(f->updBorderWidth->Position());
  }
  layer->SetFillColor(f->chkFill->Checked() ? f->btnFillColor->SelectedColor() : clNone);
  // Item 0 and an empty selection both mean no gradient. Clearing the second colour is enough, and
  // FillGradient keeps its last value.
  if (f->cmbGradient->ItemIndex() <= 0) {
    layer->SetFillColor2(clNone);
  } else {
    layer->SetFillColor2(f->btnFillColor2->SelectedColor());
    layer->SetFillGradient(TVXLayerGradient(f->cmbGradient->ItemIndex() - 1));
  }
  if (f->trkFillOpacity->Position() != int32_t(Trunc(layer->FillOpacity() * 100)))
    layer->SetFillOpacity(f->trkFillOpacity->Position() / 100.0);
  if (f->trkOpacity->Position() != int32_t(Trunc(layer->Opacity() * 100)))
    layer->SetOpacity(f->trkOpacity->Position() / 100.0);
  if (f->cmbOperation->ItemIndex() >= 0) layer->SetOperation(TVXRenderOperation(f->cmbOperation->ItemIndex()));

  TVXVSoftShadow& glow = *layer->InnerGlow;
  glow.Enabled = f->chkInnerGlow->Checked();
  if (glow.Enabled) {
    // A radius of 2.6 shows as 3; it is replaced only when the box differs from 3, so other edits
    // do not round it.
    if (f->updInnerGlow->Position() != lpRound(glow.Radius)) glow.Radius = f->updInnerGlow->Position();
    glow.ShadowColor = VXColorToRGB(f->btnInnerGlowColor->SelectedColor());
  }
  TVXVSoftShadow& shadow = *layer->SoftShadow;
  // If both boxes were ticked the glow would win, but their click handlers untick each other. The
  // zero offsets are what lets readLayer recognise the glow again, so they have to be written
  // along with it.
  if (f->chkOuterGlow->Checked()) {
    shadow.Enabled = true;
    shadow.OffsetX = 0;
    shadow.OffsetY = 0;
    shadow.ShadowColor = VXColorToRGB(f->btnOuterGlowColor->SelectedColor());
    if (f->updOuterGlow->Position() != lpRound(shadow.Radius)) shadow.Radius = f->updOuterGlow->Position();
  } else if (f->chkSoftShadow->Checked()) {
    shadow.Enabled = true;
    // The one box sets the offset in both directions, so the shadow falls diagonally. Its colour
    // and radius have no controls here and were set when the box was ticked.
    shadow.OffsetX = f->updSoftShadow->Position();
    shadow.OffsetY = f->updSoftShadow->Position();
    shadow.Intensity = f->updSSIntensity->Position();
  } else {
    shadow.Enabled = false;
  }
  // 0 means no feathering, so the box needs no flag of its own in the layer.
  layer->SetAlphaEdgeFeathering(f->chkFeather->Checked() ? f->updEdgeFeather->Position() : 0);

  if (auto* shape = dynamic_cast<TVXShapeLayer*>(layer)) {
    // Only the modifier is written; the shape itself is set at once by the handler of its list.
    shape->SetShapeModifier(f->updModifier->Position());
  } else if (auto* line = dynamic_cast<TVXLineLayer*>(layer)) {
    if (f->cmbLabelPosition->ItemIndex() >= 0)
      line->SetLabelPosition(TVXLineLabelPos(f->cmbLabelPosition->ItemIndex()));
    line->SetIsRuler(f->chkRulerMode->Checked());
    if (f->cmbStartShape->ItemIndex() >= 0) line->SetStartShape(TVXLineEndShape(f->cmbStartShape->ItemIndex()));
    if (f->cmbEndShape->ItemIndex() >= 0) line->SetEndShape(TVXLineEndShape(f->cmbEndShape->ItemIndex()));
    line->SetShapeSize(f->updShapeSize->Position());
    // Turns the number behind the slider back into the layer's value: 5 becomes 1 / (5 / 10) = 2,
    // the Curve it was read from. 0 stays 0, a straight line.
    line->SetCurve(fLineCurve == 0 ? 0 : 1 / (fLineCurve / 10));
    line->SetLabelText(f->memText->Text());
    // The font is built from the label's present one so that its name and remaining styles are
    // kept. It belongs to this branch and is freed at its end.
    auto font = lpFontFrom(line->LabelFont(), f->updFontSize->Position(), f->btnFontColor->SelectedColor(),
                           f->chkFontBold->Checked(), f->chkFontItalics->Checked());
    line->SetLabelFont(font.get());
    if (f->cmbAlignment->ItemIndex() >= 0) line->SetLabelAlignment(TVXAlignment(f->cmbAlignment->ItemIndex()));
    if (f->cmbTextShape->ItemIndex() >= 0) line->SetLabelShape(TVXShape(f->cmbTextShape->ItemIndex()));
    line->SetReadOnly(f->chkReadOnly->Checked());
  } else if (text) {
    // Formatted text comes from the rich editor, which holds its formatting. Everything else comes
    // from the one-line memo.
    if (text->EnableFormatting() && fRichEdit) text->SetRichText(fRichEdit->RTFText());
    else text->SetText(f->memText->Text());
    auto font = lpFontFrom(text->Font(), f->updFontSize->Position(), f->btnFontColor->SelectedColor(),
                           f->chkFontBold->Checked(), f->chkFontItalics->Checked());
    text->SetFont(font.get());
    if (f->cmbAlignment->ItemIndex() >= 0) text->SetAlignment(TVXAlignment(f->cmbAlignment->ItemIndex()));
    if (f->cmbTextLayout->ItemIndex() >= 0) text->SetLayout(TVXLayout(f->cmbTextLayout->ItemIndex()));
    if (f->cmbTextShape->ItemIndex() >= 0) {
      // Here the item's text is the shape's number, the counterpart of the lookup in readLayer.
      // The range is checked before the cast because atoi gives back any number it finds.
      const int32_t border = std::atoi(f->cmbTextShape->Items()->Strings(f->cmbTextShape->ItemIndex()).c_str());
      if (border >= 0 && border < lpShapeCount) text->SetBorderShape(TVXShape(border));
    }
    text->SetAutoSize(f->chkAutoSize->Checked());
    text->SetReadOnly(f->chkReadOnly->Checked());
    text->SetWordWrap(f->chkWordWrap->Checked());
  } else if (auto* angle = dynamic_cast<TVXAngleLayer*>(layer)) {
    auto font = lpFontFrom(angle->LabelFont(), f->updAngleFontSize->Position(), f->btnAngleFontColor->SelectedColor(),
                           f->chkAngleFontBold->Checked(), f->chkAngleFontItalics->Checked());
    angle->SetLabelFont(font.get());
    // Two conditions: the angle was edited since the last write, and it differs from the rounded
    // value shown. An angle of 45.3 shown as 45 thus stays exact when 45 is typed again.
    if (wasEdited(5) && f->updStartAngle->Position() != lpRound(angle->StartAngle())) {
      angle->SetStartAngle(f->updStartAngle->Position());
      readPositions(layer);
    }
    if (wasEdited(6) && f->updSweepAngle->Position() != lpRound(angle->SweepAngle())) {
      angle->SetSweepAngle(f->updSweepAngle->Position());
      readPositions(layer);
    }
  }
  // Glow and shadow were changed by assigning their fields, past the layer's own setters, so the
  // layer is told of the change once, when everything is in place.
  layer->LayerChange(true);
}

// ---- control states and layout ------------------------------------------------------------

void TVXLayerProps::updateControlStates() {
  // Works out what is enabled and visible from two sources: the layer tells what it supports, the
  // controls tell what is ticked. A tick therefore acts at once, before the timer has written it
  // to the layer. No values are written, so it may be called at any time; without a layer the
  // states stay as they are.
  TVXLayer* layer = EditingLayer();
  if (!layer) return;
  TVXLayerPropsFrame* f = fFrame;
  const int32_t index = EditingLayerIndex();
  const TVXLayerKind kind = layer->Kind();
  const bool isActive = f->lblSelectedLayer->Enabled();
  const int32_t pageWidth = f->tabGeneral->Width();
  f->chkLayerCropped->SetEnabled(isActive && index > 0);
  f->chkPolylineClosed->SetEnabled(isActive && kind == vxlkPolyline);
  auto* image = dynamic_cast<TVXImageLayer*>(layer);
  f->btnRestoreSize->SetEnabled(isActive && image && !image->IsOriginalSize());
  f->btnResetAR->SetEnabled(isActive && layer->SupportsFeature(vxlfAspectRatio));
  // Like other controls near the right edge, this one is hidden when the page is too narrow to
  // show it whole.
  f->chkMaskInverted->SetVisible(f->chkIsMask->Checked() && lpFits(f->chkMaskInverted, pageWidth));
  // Both at the width their captions take: a widened button would cover the box's caption.
  f->btnResetAR->SetVisible(f->chkAspectRatio->Left() + lpCaptionWidth(f->chkAspectRatio, 24) <
                            f->btnResetAR->Left() + f->btnResetAR->Width() - lpCaptionWidth(f->btnResetAR, 16));
  f->btnRestoreSize->SetVisible(lpFits(f->btnRestoreSize, pageWidth));
  // The top and height boxes form a second column that layoutControls moves with the page width.
  // When it would run into the first column, the whole column is hidden.
  const bool secondColumn = lpEndsLeftOf(f->updWidth, f->lblHeight);
  for (TControl* c : std::initializer_list<TControl*>{f->lblPosY, f->edtPosY, f->updPosY, f->lblHeight, f->edtHeight,
                                                      f->updHeight})
    c->SetVisible(secondColumn);

  f->chkBorder->SetEnabled(layer->SupportsFeature(vxlfBorder));
  const bool bordered = f->chkBorder->Enabled() && f->chkBorder->Checked();
  for (TControl* c : std::initializer_list<TControl*>{f->lblBorderWidth, f->btnBorderColor, f->edtBorderWidth,
                                                      f->updBorderWidth})
    c->SetEnabled(bordered);
  f->chkFill->SetEnabled(layer->SupportsFeature(vxlfFill));
  const bool filled = f->chkFill->Enabled() && f->chkFill->Checked();
  f->btnFillColor->SetEnabled(filled);
  // The opacity slider needs a page wider than 360; on a narrower one it is left out together with
  // its label.
  const bool wideStyle = f->tabStyle->Width() > 360;
  f->trkFillOpacity->SetVisible(filled && wideStyle);
  f->lblFillOpacity->SetVisible(f->trkFillOpacity->Visible());
  // These conditions build on each other: a gradient needs a fill, and the second colour needs a
  // gradient other than "None". Unticking the fill therefore disables the gradient's controls as
  // well.
  const bool gradient = filled && layer->SupportsFeature(vxlfGradient);
  f->lblGradient->SetEnabled(gradient);
  f->cmbGradient->SetEnabled(gradient);
  const bool secondColour = gradient && f->cmbGradient->ItemIndex() > 0;
  f->btnFillColor2->SetEnabled(secondColour);
  f->btnFillColor2->SetVisible(secondColour && lpFits(f->btnFillColor2, f->tabStyle->Width()));

  const int32_t styleWidth = f->tabStyle->Width();
  // The size of each effect can be changed only while the effect is ticked. The colour and
  // intensity controls further right are hidden instead, and also when they do not fit the page.
  f->edtInnerGlow->SetEnabled(f->chkInnerGlow->Checked());
  f->updInnerGlow->SetEnabled(f->chkInnerGlow->Checked());
  f->edtOuterGlow->SetEnabled(f->chkOuterGlow->Checked());
  f->updOuterGlow->SetEnabled(f->chkOuterGlow->Checked());
  f->edtSoftShadow->SetEnabled(f->chkSoftShadow->Checked());
  f->updSoftShadow->SetEnabled(f->chkSoftShadow->Checked());
  f->edtEdgeFeather->SetEnabled(f->chkFeather->Checked());
  f->updEdgeFeather->SetEnabled(f->chkFeather->Checked());
  f->btnInnerGlowColor->SetVisible(f->chkInnerGlow->Checked() && lpFits(f->btnInnerGlowColor, styleWidth));
  f->lblInnerGlowColor->SetVisible(f->btnInnerGlowColor->Visible());
  f->btnOuterGlowColor->SetVisible(f->chkOuterGlow->Checked() && lpFits(f->btnOuterGlowColor, styleWidth));
  f->lblOuterGlowColor->SetVisible(f->btnOuterGlowColor->Visible());
  const bool intensity = f->chkSoftShadow->Checked() && lpFits(f->edtSSIntensity, styleWidth);
  f->edtSSIntensity->SetVisible(intensity);
  f->lblSSIntensity->SetVisible(intensity);
  f->updSSIntensity->SetVisible(intensity);

  auto* shape = dynamic_cast<TVXShapeLayer*>(layer);
  f->lblShape->SetEnabled(shape != nullptr);
  f->cmbShape->SetEnabled(shape != nullptr);
  const bool modifiable = shape && lpIsModifiableShape(shape->Shape());
  f->lblModifier->SetEnabled(modifiable);
  f->edtModifier->SetEnabled(modifiable);
  f->updModifier->SetEnabled(modifiable);

  auto* line = dynamic_cast<TVXLineLayer*>(layer);
  for (TControl* c : std::initializer_list<TControl*>{
           f->lblLineLabel, f->lblLabelPosition, f->cmbLabelPosition, f->lblLineShapes, f->lblStartShape,
           f->cmbStartShape, f->lblEndShape, f->cmbEndShape, f->lblShapeSize, f->edtShapeSize, f->updShapeSize,
           f->lblLineOther, f->chkLineCurve, f->trkLineCurve})
    c->SetEnabled(line != nullptr);
  // Index 0 is "Hide", and a list without a selection counts as hidden as well.
  const bool labelShown = line && f->cmbLabelPosition->ItemIndex() > 0;
  f->chkRulerMode->SetEnabled(labelShown);
  f->lnkEditText->SetEnabled(line && !f->chkRulerMode->Checked());
  f->lnkEditText->SetVisible(lpFits(f->lnkEditText, f->tabLine->Width()));

  auto* text = dynamic_cast<TVXTextLayer*>(layer);
  const bool textual = text || labelShown;
  // The text of a line can be typed even while its label is hidden; the memo's key handler then
  // makes the label visible. In ruler mode the caption is the measured length, so there is no text
  // to edit.
  const bool editable = text || (line && !f->chkRulerMode->Checked());
  f->lblText->SetEnabled(editable);
  f->memText->SetEnabled(editable);
  if (fRichEdit) fRichEdit->SetEnabled(editable);
  for (TControl* c : std::initializer_list<TControl*>{f->lblFontSize, f->edtFontSize, f->updFontSize, f->lblFontColor,
                                                      f->btnFontColor, f->chkFontBold, f->chkFontItalics, f->btnSetFont,
                                                      f->lblAlignment, f->cmbAlignment, f->chkReadOnly, f->chkAutoSize})
    c->SetEnabled(textual);
  f->lblTextLayout->SetEnabled(text != nullptr);
  f->cmbTextLayout->SetEnabled(text != nullptr);
  f->chkWordWrap->SetEnabled(text != nullptr);
  bool textShape = textual && layer->SupportsFeature(vxlfShape);
  // The shape of a text layer is seen only through its fill or its border. With neither, choosing
  // one would show nothing, so the list is disabled.
  if (text)
    textShape = textShape && (layer->FillColor() != clNone || (layer->BorderColor() != clNone && layer->BorderWidth() > 0));
  f->lblTextShape->SetEnabled(textShape);
  f->cmbTextShape->SetEnabled(textShape);
  const int32_t textWidth = f->tabText->Width();
  const bool formatted = text && text->EnableFormatting();
  // Formatted text carries its fonts inside itself, so the font controls are hidden and the editor
  // takes their place on the page.
  if (formatted && fRichEdit) {
    fRichEdit->SetVisible(true);
    for (TControl* c : std::initializer_list<TControl*>{f->edtFontSize, f->updFontSize, f->lblFontSize,
                                                        f->btnFontColor, f->lblFontColor, f->chkFontBold,
                                                        f->chkFontItalics, f->btnSetFont})
      c->SetVisible(false);
    f->btnRemoveFormatting->SetVisible(lpEndsLeftOf(f->chkWordWrap, f->btnRemoveFormatting));
  } else {
    // With the editor hidden, the plain memo beneath it can be seen and used again.
    if (fRichEdit) fRichEdit->SetVisible(false);
    for (TControl* c : std::initializer_list<TControl*>{f->edtFontSize, f->updFontSize, f->lblFontSize,
                                                        f->btnFontColor, f->lblFontColor})
      c->SetVisible(true);
    f->chkFontBold->SetVisible(lpFits(f->chkFontBold, textWidth));
    f->chkFontItalics->SetVisible(lpFits(f->chkFontItalics, textWidth));
    // The font button may stand to the right of the colour button or in a row below it. It is
    // hidden only when it is in the same row and would overlap.
    f->btnSetFont->SetVisible(lpEndsLeftOf(f->btnFontColor, f->btnSetFont) || f->btnSetFont->Top() > f->btnFontColor->Top());
    f->btnRemoveFormatting->SetVisible(false);
  }

  const int32_t angleWidth = f->tabAngle->Width();
  for (TControl* c : std::initializer_list<TControl*>{f->btnInvertAngle, f->chkAngleFontBold, f->chkAngleFontItalics,
                                                      f->btnSetAngleFont})
    c->SetVisible(lpFits(c, angleWidth));
}

void TVXLayerProps::layoutControls() {
  TVXLayerPropsFrame* f = fFrame;
  const double scale = VXGetDPIScale(this);
  // r is the right edge for the contents: the left margin of the name label is used on the right
  // as well, so a page of 340 with the label at 8 gives 332. The page has no usable width before
  // it is first laid out, and then nothing is moved.
  const int32_t r = f->tabGeneral->Width() - f->lblName->Left();
  if (r <= 0) return;
  f->edtName->SetWidth(std::max(10, r - f->edtName->Left()));
  // The right edge of the second column: 280 scaled by the DPI, but not beyond the page. With r at
  // 332 it is 280 at a scale of 1, while at 1.5 the 420 is cut to 332.
  const int32_t x = std::min(int32_t(280 * scale), r);
  for (auto [label, edit, upDown] : {std::tuple{f->lblPosY, f->edtPosY, f->updPosY},
                                     std::tuple{f->lblHeight, f->edtHeight, f->updHeight}}) {
    // Placed from right to left, as each position depends on the one after it. With x at 280, a
    // spin button 16 wide goes to 264, an edit 50 wide to 214 and a label 40 wide to 214 - 8 - 40
    // = 166.
    upDown->SetLeft(x - upDown->Width());
    edit->SetLeft(upDown->Left() - edit->Width());
    label->SetLeft(edit->Left() - 8 - label->Width());
  }
  f->cmbShape->SetWidth(std::min(int32_t(200 * scale), r - f->cmbShape->Left()));
  f->memText->SetWidth(std::max(10, r - f->memText->Left()));
  if (fRichEdit) fRichEdit->SetWidth(std::max(10, r - fRichEdit->Left()));
  for (TControl* c : std::initializer_list<TControl*>{f->btnSetFont, f->btnResetAR, f->btnRestoreSize,
                                                      f->btnRemoveFormatting})
    c->SetLeft(r - c->Width());
  // The Text page's value column starts right of its longest label, so a
  // long word does not run under the lists.
  int32_t column = 90;
  // The column starts at 90 and is only pushed to the right: a label at 8 that is 100 wide moves
  // it to 8 + 100 + 6 = 114.
  for (TLabel* label : {f->lblFontSize, f->lblAlignment, f->lblTextShape})
    column = std::max(column, label->Left() + label->Width() + 6);
  f->edtFontSize->SetLeft(column);
  f->updFontSize->SetLeft(column + f->edtFontSize->Width());
  f->cmbAlignment->SetLeft(column);
  f->cmbTextShape->SetBounds(column, f->cmbTextShape->Top(), std::max(40, std::min(200, r - column)),
                             f->cmbTextShape->Height());
  // Follows the alignment list but does not start left of 190. With the column at 114 and a list
  // 80 wide it lands at max(190, 204) = 204.
  f->lblTextLayout->SetLeft(std::max(190, column + f->cmbAlignment->Width() + 10));
  // Continues the chain: a label at 204 that is 50 wide puts the list at 260. With r at 332 there
  // are 72 left, so it becomes 72 wide; the limits are 40 and 80.
  const int32_t layoutLeft = std::max(250, f->lblTextLayout->Left() + f->lblTextLayout->Width() + 6);
  f->cmbTextLayout->SetBounds(layoutLeft, f->cmbTextLayout->Top(), std::max(40, std::min(80, r - layoutLeft)),
                              f->cmbTextLayout->Height());
  // Has to come last, because the states test whether controls fit or overlap at the positions
  // just set.
  updateControlStates();
}

// ---- following the viewer ------------------------------------------------------------------

void TVXLayerProps::viewChanged(TVXChangeType Change) {
  if (Change == vxctDestroying) {
    // The viewer is going and drops its callbacks itself, so only the free notification is
    // withdrawn. With fView empty, the timers and handlers find no layer from now on.
    fCallback = 0;
    if (fView) fView->RemoveFreeNotification(this);
    fView = nullptr;
    return;
  }
  // A raised lock means that the panel itself is writing or that its owner asked for quiet; either
  // way the change must not start a refresh.
  if (!fLiveUpdate || fLockCount != 0) return;
  // A new selection matters only while the panel follows the current layer. With a pinned index
  // only changes of the image count.
  if (Change == vxctImageChange || (Change == vxctLayerSelection && fLayerIndex == -1)) {
    // Restarted at every notification, so a drag in the viewer that reports many changes leads to
    // one Update shortly after the last.
    fUpdateTimer->SetEnabled(false);
    fUpdateTimer->SetEnabled(true);
  }
}

// ---- wiring ---------------------------------------------------------------------------

void TVXLayerProps::wireEvents() { Wiring::wire(*this); }

// Connects the frame's events along two paths. Ordinary edits go through schedule and are written
// together by applyControls. Actions that change the layer's structure, such as its shape, ratio
// or formatting, write at once and then read the layer again. The handlers keep a bare pointer to
// the panel, which owns the frame.
void TVXLayerProps::Wiring::wire(TVXLayerProps& P) {
  TVXLayerPropsFrame* f = P.fFrame;
  TVXLayerProps* p = &P;
  auto typed = [p](TObject* Sender, uint16_t&, TShiftState) {
    // Bound to the release of the key, when the edit already holds the new text.
    if (p->fInternalUpdate == 0) p->schedule(Sender, lpTypingDelay);
  };
  for (TEdit* edit : {f->edtName, f->edtPosX, f->edtPosY, f->edtWidth, f->edtHeight, f->edtRotate, f->edtBorderWidth,
                      f->edtInnerGlow, f->edtOuterGlow, f->edtSoftShadow, f->edtSSIntensity, f->edtEdgeFeather,
                      f->edtModifier, f->edtShapeSize, f->edtFontSize, f->edtStartAngle, f->edtSweepAngle,
                      f->edtAngleFontSize})
    edit->OnKeyUp = typed;
  f->memText->OnKeyDown = [](TObject*, uint16_t& Key, TShiftState) {
    // The label and the layer's text are typed on one line here.
    if (Key == VK_RETURN) Key = 0;
  };
  // The key handler above stops the key and this one the character it would produce; setting it to
  // zero discards it in both.
  f->memText->OnKeyPress = [](TObject*, char16_t& Key) {
    if (Key == u'\r' || Key == u'\n') Key = 0;
  };
  f->memText->OnKeyUp = [p](TObject* Sender, uint16_t&, TShiftState) {
    if (p->fInternalUpdate != 0) return;
    TVXLayer* layer = p->EditingLayer();
    TVXLayerPropsFrame* fr = p->fFrame;
    // Text typed for a line whose label is hidden would not be seen, so the label is first moved
    // to "At start". The counter is raised for this, and the schedule below then covers the text
    // and the new position in one write.
    if (layer && layer->Kind() == vxlkLine && !fr->memText->Text().empty() && fr->cmbLabelPosition->ItemIndex() == 0) {
      LpRaised internal(p->fInternalUpdate);
      fr->cmbLabelPosition->SetItemIndex(1);
    }
    p->schedule(Sender, lpTypingDelay);
  };
  for (TUpDown* upDown : {f->updPosX, f->updPosY, f->updWidth, f->updHeight, f->updRotate, f->updBorderWidth,
                          f->updInnerGlow, f->updOuterGlow, f->updSoftShadow, f->updSSIntensity, f->updEdgeFeather,
                          f->updModifier, f->updShapeSize, f->updFontSize, f->updStartAngle, f->updSweepAngle,
                          f->updAngleFontSize})
    upDown->OnClick = [p](TObject* Sender, TUDBtnType) {
      if (p->fInternalUpdate == 0) p->schedule(Sender, lpTypingDelay);
    };
  // Enough for controls that do not affect which others can be used before the write; the states
  // are worked out again when applyControls ends.
  auto change = [p](TObject* Sender) { p->commonChange(Sender); };
  for (TCheckBox* box : {f->chkLayerVisible, f->chkLayerCropped, f->chkLayerLocked, f->chkIsMask, f->chkMaskInverted,
                         f->chkInnerGlow, f->chkFeather, f->chkRulerMode, f->chkLineCurve, f->chkFontBold,
                         f->chkFontItalics, f->chkReadOnly, f->chkAutoSize, f->chkWordWrap, f->chkAngleFontBold,
                         f->chkAngleFontItalics})
    box->OnClick = change;
  for (TVXColorButton* button : {f->btnBorderColor, f->btnFillColor, f->btnFillColor2, f->btnInnerGlowColor,
                                 f->btnOuterGlowColor, f->btnFontColor, f->btnAngleFontColor})
    button->OnChange = change;
  for (TTrackBar* track : {f->trkFillOpacity, f->trkOpacity, f->trkLineCurve}) track->OnChange = change;
  for (TComboBox* list : {f->cmbOperation, f->cmbLabelPosition, f->cmbStartShape, f->cmbEndShape, f->cmbAlignment,
                          f->cmbTextLayout, f->cmbTextShape})
    list->OnChange = change;
  // These change what else can be edited: while the panel writes them they
  // only recompute the states.
  auto stateChange = [p](TObject* Sender) {
    if (p->fInternalUpdate > 0) {
      p->updateControlStates();
      return;
    }
    p->updateControlStates();
    p->schedule(Sender, lpClickDelay);
  };
  f->chkBorder->OnClick = stateChange;
  f->chkFill->OnClick = stateChange;
  f->cmbGradient->OnChange = stateChange;
  f->chkSoftShadow->OnClick = [p](TObject* Sender) {
    if (p->fInternalUpdate > 0) return;
    TVXLayerPropsFrame* fr = p->fFrame;
    if (fr->chkSoftShadow->Checked()) {
      if (TVXLayer* layer = p->EditingLayer()) {
        // Black and a radius of 3 are put into the layer directly because the panel has no
        // controls for them in this mode. Without this the shadow would inherit the colour and
        // radius of an earlier glow in the same object.
        layer->SoftShadow->ShadowColor = TRGB{0, 0, 0};
        layer->SoftShadow->Radius = 3.0;
      }
      // The two effects share one object, so ticking one unticks the other. The counter keeps the
      // other box's handler from running and scheduling a write of its own.
      LpRaised internal(p->fInternalUpdate);
      fr->chkOuterGlow->SetChecked(false);
    }
    p->updateControlStates();
    p->schedule(Sender, lpClickDelay);
  };
  f->chkOuterGlow->OnClick = [p](TObject* Sender) {
    if (p->fInternalUpdate > 0) return;
    TVXLayerPropsFrame* fr = p->fFrame;
    if (fr->chkOuterGlow->Checked()) {
      // The glow has no intensity control, so a value left by a soft shadow is reset to 100 here.
      // Colour and radius do have controls and are written by applyControls.
      if (TVXLayer* layer = p->EditingLayer()) layer->SoftShadow->Intensity = 100;
      LpRaised internal(p->fInternalUpdate);
      fr->chkSoftShadow->SetChecked(false);
    }
    p->updateControlStates();
    p->schedule(Sender, lpClickDelay);
  };

  // Immediate actions. The viewer repaints while the panel counts as
  // writing: the notification of the panel's own change must not make it
  // read the layer again later, over what the user types meanwhile.
  auto repaint = [p] {
    LpRaised lock(p->fLockCount);
    p->fView->Update();
  };
  // readLayer does nothing while the lock is raised, so it has to run outside the lock that
  // repaint takes. Both expect a layer and thus a viewer, which the callers have checked.
  auto reread = [p, repaint] {
    p->readLayer();
    repaint();
  };
  f->btnRestoreSize->OnClick = [p, reread](TObject*) {
    TVXLayer* layer = p->EditingLayer();
    if (!layer) return;
    if (auto* image = dynamic_cast<TVXImageLayer*>(layer)) image->RestoreSize();
    reread();
  };
  f->btnResetAR->OnClick = [p, reread](TObject*) {
    TVXLayer* layer = p->EditingLayer();
    if (!layer) return;
    layer->RestoreAspectRatio(false);
    reread();
  };
  // applyControls does not write this setting, so it goes to the layer here at once.
  f->chkAspectRatio->OnClick = [p, repaint](TObject*) {
    if (p->fInternalUpdate > 0) return;
    TVXLayer* layer = p->EditingLayer();
    if (!layer) return;
    layer->SetAspectRatioLocked(p->fFrame->chkAspectRatio->Checked());
    repaint();
    p->readLayer();
  };
  // Written at once as well, since applyControls leaves the closed state alone; a layer that is
  // not a polyline is ignored.
  f->chkPolylineClosed->OnClick = [p, repaint](TObject*) {
    if (p->fInternalUpdate > 0) return;
    auto* poly = dynamic_cast<TVXPolylineLayer*>(p->EditingLayer());
    if (!poly) return;
    poly->SetPolylineClosed(p->fFrame->chkPolylineClosed->Checked());
    repaint();
    p->updateControlStates();
  };
  f->cmbShape->OnChange = [p, repaint](TObject*) {
    if (p->fInternalUpdate > 0) return;
    TVXLayer* layer = p->EditingLayer();
    if (!layer) return;
    if (auto* shape = dynamic_cast<TVXShapeLayer*>(layer); shape && p->fFrame->cmbShape->ItemIndex() >= 0) {
      shape->SetShape(TVXShape(p->fFrame->cmbShape->ItemIndex()));
      // With the ratio locked the new shape is brought to its own proportions, and the size boxes
      // are then filled again by readLayer.
      if (p->fFrame->chkAspectRatio->Checked()) shape->RestoreAspectRatio(false);
    }
    repaint();
    p->readLayer();
    p->updateControlStates();
  };
  auto promptFont = [p, reread](TControl* Button) {
    TVXLayer* layer = p->EditingLayer();
    if (!layer) return;
    // The layer itself asks for the font; the button only tells where the dialog is to appear. The
    // panel learns the result by reading the layer again.
    layer->SetTextProperties(vxtaPromptForFont, VXPosCodeBelowControl(Button));
    reread();
  };
  f->btnSetFont->OnClick = [promptFont](TObject* Sender) { promptFont(static_cast<TControl*>(Sender)); };
  f->btnSetAngleFont->OnClick = [promptFont](TObject* Sender) { promptFont(static_cast<TControl*>(Sender)); };
  f->btnRemoveFormatting->OnClick = [p, reread](TObject*) {
    auto* text = dynamic_cast<TVXTextLayer*>(p->EditingLayer());
    if (!text) return;
    // With formatting off, rereading brings back the plain memo and the font controls, and the
    // rich editor is hidden.
    text->SetEnableFormatting(false);
    reread();
  };
  f->btnInvertAngle->OnClick = [p, reread](TObject*) {
    auto* angle = dynamic_cast<TVXAngleLayer*>(p->EditingLayer());
    if (!angle) return;
    angle->InvertAngle();
    reread();
  };
  f->btnUpdateProps->OnClick = [p, repaint](TObject*) {
    TVXLayer* layer = p->EditingLayer();
    if (!layer) return;
    // The edited lines are given to the layer as a whole. Reading it again afterwards shows what
    // it made of them, on this page and in the other controls.
    layer->SetProperties(p->fFrame->memProps->Lines());
    repaint();
    p->readLayer();
  };
  f->lnkEditText->OnClick = [p](TObject*) { p->fFrame->pgcLayers->SetActivePage(p->fFrame->tabText); };
  f->lblSelectedLayer->OnMouseUp = [p](TObject*, TMouseButton, TShiftState Shift, int32_t, int32_t) {
    // A click with Shift held shows every page whatever the layer's kind, until the next Update
    // hides the unsuitable ones again.
    if (Shift.Contains(ssShift)) p->DebugShowAllTabs();
  };
  f->OnResize = [p](TObject*) { p->layoutControls(); };

  // The owner-drawn lists.
  auto drawShape = [p](TWinControl* Control, int32_t Index, const TRect& Rect, TOwnerDrawState) {
    auto* list = static_cast<TComboBox*>(Control);
    // The index is cast to a shape, so an index outside the list, such as -1 for no selection, is
    // not drawn. Colour and text option are read from the panel at each drawing.
    if (Index < 0 || Index >= lpShapeCount) return;
    VXDrawShapeListItem(list->Canvas(), Rect, list->Enabled(), TVXShape(Index), p->fComboBoxShapeColor,
                        p->fComboBoxShowText);
  };
  f->cmbShape->OnDrawItem = drawShape;
  f->cmbTextShape->OnDrawItem = drawShape;
  // Shared by both line end lists; IsStart tells the drawing code which end of the line the
  // picture is for.
  auto drawEnd = [p](TWinControl* Control, int32_t Index, const TRect& Rect, TOwnerDrawState, bool IsStart) {
    auto* list = static_cast<TComboBox*>(Control);
    if (Index < 0 || Index >= lpLineEndShapeCount) return;
    VXDrawEndShapeItem(list->Canvas(), Rect, list->Enabled(), TVXLineEndShape(Index), p->fComboBoxShapeColor,
                       p->fComboBoxShapeColor, p->fComboBoxShowText, IsStart);
  };
  f->cmbStartShape->OnDrawItem = [drawEnd](TWinControl* C, int32_t I, const TRect& R, TOwnerDrawState S) {
    drawEnd(C, I, R, S, true);
  };
  f->cmbEndShape->OnDrawItem = [drawEnd](TWinControl* C, int32_t I, const TRect& R, TOwnerDrawState S) {
    drawEnd(C, I, R, S, false);
  };
}

}  // namespace varnexa
