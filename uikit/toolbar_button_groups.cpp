// The ready-made toolbars' build: the controls of each button group, in
// block order with separators between non-empty blocks, each asked of the
// filter events first.

#include <algorithm>
#include <string>

#include "foundation/vxsettings.h"
#include "foundation/word_lookup.h"
#include "layers/layer.h"
#include "layers/shape_layer.h"
#include "platform/gui/canvas.h"
#include "platform/rtl/rtl_math.h"
#include "platform/widgets/choice_controls.h"
#include "platform/widgets/menus.h"
#include "platform/widgets/rich_edit.h"
#include "uikit/button_images.h"
#include "uikit/rich_edit_actions.h"
#include "uikit/view_toolbars.h"
#include "uikit/vxxActions.h"
#include "uikit/vxxActionsLayers.h"
#include "viewer/varnexa_view.h"

namespace varnexa {

namespace {

// Both kinds of separator use this width unscaled, whereas the shape box width below is multiplied
// by fBuildScale.
constexpr int32_t tbgSeparatorWidth = 6;
constexpr int32_t tbgShapeBoxWidth = 130;

// The layer kinds as bits of the kind masks of forKind.
constexpr uint32_t tbgKind(TVXLayerKind Kind) { return 1u << uint32_t(Kind); }

}  // namespace

// The answer starts as true and passes through the toolbar's own event and then the global one.
// The second handler runs even after a refusal and works on the same variable, so it has the last
// word.
bool TCustomVarnexaToolbar::includeButton(int32_t ButtonID) {
  bool include = true;
  if (OnAddButton) OnAddButton(this, fBuildToolbarID, ButtonID, include);
  if (const TVXAddButtonEvent& settingsEvent = VXGetGlobalSettings()->OnAddToolbarButton)
    settingsEvent(this, fBuildToolbarID, ButtonID, include);
  return include;
}

// Separators are drawn late: the end of a block only raises the flag, and the next control that is
// really added calls this first. Two filled blocks with three empty ones between them raise the
// flag several times but get one separator, and a trailing block end draws nothing.
void TCustomVarnexaToolbar::flushSeparator() {
  if (!fSeparatorPending) return;
  // Cleared before the ControlCount test on purpose of order: if the flag survived on an empty
  // toolbar, the second button of the first block would find one control present and get a
  // separator in front of it.
  fSeparatorPending = false;
  if (ControlCount() == 0) return;
  if (fBuildStyled) {
    auto* separator = new TToolButton(this);
    separator->SetStyle(tbsSeparator);
    separator->SetWidth(tbgSeparatorWidth);
    separator->SetParent(this);
    return;
  }
  // The unstyled toolbar has its separator painted by separatorPaint, over the full height of a
  // button.
  auto* separator = new TPaintBox(this);
  separator->SetBounds(0, 0, tbgSeparatorWidth, shownButtonHeight());
  separator->OnPaint = [this](TObject* Sender) { separatorPaint(Sender); };
  separator->SetParent(this);
}

// Takes charge of Action: a refused one is deleted here, so callers must not touch the pointer
// after this call. Without the delete it would stay with its owner, the toolbar, though no button
// uses it.
void TCustomVarnexaToolbar::addActionButton(TBasicAction* Action, int32_t ButtonID, int32_t ImageID) {
  if (!includeButton(ButtonID)) {
    delete Action;
    return;
  }
  // Bound to the attached viewer, so that the buttons act on the viewer the
  // toolbar serves and not on whichever one has the focus.
  if (auto* viewAction = dynamic_cast<TBaseVarnexaViewAction*>(Action); viewAction != nullptr && fBuildView != nullptr)
    viewAction->SetVarnexaView(fBuildView);
  // Comes after the filter, so a refused button does not use up the pending separator.
  flushSeparator();
  auto* button = new TToolButton(this);
  button->SetAction(Action);
  // The image list counts from zero while image IDs start at firstButtonImageID, hence the
  // subtraction. It follows SetAction so that this index stands over one taken from the action.
  button->SetImageIndex(ImageID - firstButtonImageID);
  button->SetTag(ButtonID);
  button->SetShowHint(true);
  button->SetParent(this);
}

// The action is created before the filter is asked, because addActionButton is what decides
// whether it is kept or deleted.
template <class T>
void TCustomVarnexaToolbar::addAction(int32_t ButtonID, int32_t ImageID) {
  addActionButton(new T(this), ButtonID, ImageID);
}

// Differs from addAction in how the action is made: through CreateEx and not through the plain
// constructor. Filtering, binding and placing are the same.
template <class T>
void TCustomVarnexaToolbar::addEditingAction(int32_t ButtonID, int32_t ImageID) {
  addActionButton(TVarnexaViewMouseInteractLayers::CreateEx<T>(this, true), ButtonID, ImageID);
}

template <class T>
void TCustomVarnexaToolbar::addRichAction(int32_t ButtonID, int32_t ImageID) {
  auto* action = new T(this);
  // Bound to the attached editor, as the viewer actions are to the viewer.
  action->SetRichEdit(attachedRichEdit());
  // Binding has to come before this call, which may delete the action. For actions derived from
  // TBaseVXRichEditAction the destructor then withdraws the notification that SetRichEdit
  // registered, and a null editor leaves them open to any supported control.
  addActionButton(action, ButtonID, ImageID);
}

// The reference points into fDropDownMenus, so assigning to it stores the new menu there. A later
// request for the same ID gets the same menu back, together with the items it was filled with.
TPopupMenu* TCustomVarnexaToolbar::dropDownMenuFor(int32_t ButtonID) {
  TPopupMenu*& menu = fDropDownMenus[ButtonID];
  if (menu == nullptr) {
    menu = new TPopupMenu(this);
    // dropDownPopup reads the button ID back from this tag to know which items to fill in.
    menu->SetTag(ButtonID);
    // 6012 is the alignment button of the rich-text groups; its menu has a popup handler of its
    // own.
    if (ButtonID == 6012)
      menu->OnPopup = [this](TObject* Sender) { alignmentMenuPopup(Sender); };
    else
      menu->OnPopup = [this](TObject* Sender) { dropDownPopup(Sender); };
  }
  return menu;
}

// Fills the menu the first time it opens; a menu that already has items is left as it is. The
// viewer is asked for here because this runs when the menu opens and not while the toolbar is
// built. Items without a viewer action fail the cast and are skipped.
void TCustomVarnexaToolbar::dropDownPopup(TObject* Sender) {
  auto* menu = dynamic_cast<TPopupMenu*>(Sender);
  if (menu == nullptr || menu->Items()->Count() > 0) return;
  VXFillButtonSubMenu(menu, nullptr, int32_t(menu->Tag()));
  if (TVarnexaView* view = attachedView())
    for (int32_t i = 0; i < menu->Items()->Count(); ++i)
      if (auto* action = dynamic_cast<TBaseVarnexaViewAction*>(menu->Items()->Items(i)->Action()))
        action->SetVarnexaView(view);
  // The menu updated its items before this handler filled it.
  menu->Items()->InitiateActions();
}

// No action stands behind this button, so caption, hint, image and click handler are set by hand.
// The filter comes before dropDownMenuFor, so a refused button creates no menu, and an accepted
// one starts with an empty menu that is filled on opening.
void TCustomVarnexaToolbar::addDropDown(int32_t ButtonID, int32_t ImageID, int32_t WordID) {
  if (!includeButton(ButtonID)) return;
  flushSeparator();
  TPopupMenu* menu = dropDownMenuFor(ButtonID);
  auto* button = new TToolButton(this);
  button->SetStyle(tbsDropDown);
  const std::string word = VXGetMsgWord(TMsgLanguageWords(WordID));
  button->SetCaption(word);
  button->SetHint(word);
  button->SetShowHint(true);
  button->SetDropdownMenu(menu);
  button->OnClick = [this](TObject* Sender) { dropDownClick(Sender); };
  button->SetImageIndex(ImageID - firstButtonImageID);
  button->SetTag(ButtonID);
  button->SetParent(this);
}

// A styled toolbar has no value boxes, and the filter is then not asked about them. Where the
// function must still be reachable, the caller adds an action under the same button ID instead.
void TCustomVarnexaToolbar::addValueBox(int32_t ButtonID, int32_t Width, int32_t WordID) {
  if (fBuildStyled || !includeButton(ButtonID)) return;
  flushSeparator();
  // The given width is for scale 1: a width of 52 with fBuildScale at 1.5 gives a box of 78.
  auto* box = new TPaintBox(this);
  // The box's font scales, so its width does too.
  box->SetBounds(0, 0, int32_t(Round(Width * fBuildScale)), shownButtonHeight());
  box->SetHint(VXGetMsgWord(TMsgLanguageWords(WordID)));
  box->SetShowHint(true);
  box->OnPaint = [this](TObject* Sender) { valueBoxPaint(Sender); };
  box->OnClick = [this](TObject* Sender) { valueBoxClick(Sender); };
  box->SetTag(ButtonID);
  box->SetParent(this);
}

void TCustomVarnexaToolbar::addShapeBox() {
  flushSeparator();
  auto* box = new TComboBox(this);
  box->SetStyle(csOwnerDrawFixed);
  box->SetBounds(0, 0, int32_t(Round(tbgShapeBoxWidth * fBuildScale)), shownButtonHeight());
  // A first value, raised below if the text needs more. With buttons 22 high this gives 16; a text
  // height of 15 plus 4 makes 19, so 19 is what remains.
  box->SetItemHeight(shownButtonHeight() - 6);
  box->SetHint(VXGetMsgWord(VXMsg_Shape));
  box->SetShowHint(true);
  box->SetTag(2035);
  box->SetParent(this);
  // An owner-drawn item is at least as high as the text and the borders.
  box->SetItemHeight(std::max(box->ItemHeight(), box->Canvas()->TextHeight("Wg") + 2 * 2));
  std::vector<std::string> items;
  // The entries are plain numbers from 0 to 99 and shapeBoxDrawItem does the drawing. The position
  // of an entry equals the numeric value of its shape, as the SetItemIndex call below relies on,
  // so entries must not be sorted, skipped or inserted.
  for (int32_t i = 0; i < 100; ++i) box->Items()->Add(std::to_string(i));
  box->OnDrawItem = [this](TWinControl* Control, int32_t Index, const TRect& Rect, TOwnerDrawState State) {
    shapeBoxDrawItem(Control, Index, Rect, State);
  };
  box->OnChange = [this](TObject* Sender) { shapeBoxChange(Sender); };
  box->OnCloseUp = [this](TObject* Sender) { shapeBoxCloseUp(Sender); };
  // The cast is needed because the box is also added for other layers when fAutoHideButtons is
  // off; in that case, or without a layer, no entry is preselected here.
  if (fBuildLayer != nullptr)
    if (auto* shape = dynamic_cast<TVXShapeLayer*>(fBuildLayer)) box->SetItemIndex(int32_t(shape->Shape()));
}

// With fAutoHideButtons off every mask passes. Otherwise the current layer's kind must have its
// bit in the mask, and having no layer fails. A kind with the value 3 is bit 8, so it passes a
// mask of 12 but not one of 4. Kind values must stay below 32 for the shift to be valid.
bool TCustomVarnexaToolbar::forKind(uint32_t KindMask) const {
  if (!fAutoHideButtons) return true;
  return fBuildLayer != nullptr && (KindMask & tbgKind(fBuildLayer->Kind())) != 0;
}

// Adds controls in the order of the calls, which is therefore the order on the toolbar. A control
// appears if its group is in B, its layer kind passes where that is tested, and the filter lets it
// through. Wide swaps some drop-downs for single buttons. The fBuild fields are read here but not
// set, so they must hold their values before the call.
void TCustomVarnexaToolbar::buildViewGroups(const TVarnexaViewButtons& B, bool Wide) {
  const auto has = [&B](TVarnexaViewButton Group) { return B.Contains(Group); };
  // Ends a block: a separator stands before the next control that comes.
  const auto endBlock = [this] { fSeparatorPending = true; };

  // The first number is the button ID, given to the filter events and kept in the tag; the second
  // is the image ID. Image IDs may repeat, as 2017 does for opening an image and opening layers,
  // but a button ID stands for one function.
  if (has(ivbImageOpen)) addAction<TVarnexaViewPromptToOpen>(1000, 2017);
  if (has(ivbImageSave)) {
    addAction<TVarnexaViewSave>(1001, 2018);
    addAction<TVarnexaViewPromptToSave>(1002, 2019);
  }
  // Called whether or not the block added something; a repeated call just sets the same flag
  // again.
  endBlock();
  if (has(ivbLayersOpenSave)) {
    addAction<TVarnexaViewLayersPromptToOpen>(2000, 2017);
    addAction<TVarnexaViewLayersSave>(2001, 2018);
    addAction<TVarnexaViewLayersPromptToSave>(2002, 2019);
  }
  endBlock();
  // Position follows the calls and not the IDs: prior is 1006 and stands before next, 1005, while
  // last is 1004.
  if (has(ivbImageSeek)) {
    addAction<TVarnexaViewSeekFirst>(1003, 2020);
    addAction<TVarnexaViewSeekPrior>(1006, 2022);
    addAction<TVarnexaViewSeekNext>(1005, 2023);
    addAction<TVarnexaViewSeekLast>(1004, 2021);
  }
  endBlock();
  if (has(ivbImagePrint)) addAction<TVarnexaViewDoPrintPreviewDialog>(1007, 2024);
  endBlock();
  if (has(ivbImageZoom)) {
    addValueBox(1008, 52, VXMsg_Zoom);
    addAction<TVarnexaViewZoomIn>(1009, 2027);
    addAction<TVarnexaViewZoomOut>(1010, 2028);
    addAction<TVarnexaViewZoomFullSize>(1011, 2026);
  }
  endBlock();
  if (has(ivbImageClipboard)) {
    addAction<TVarnexaViewCutToClipboard>(1012, 2011);
    addAction<TVarnexaViewCopyToClipboard>(1013, 2012);
    addAction<TVarnexaViewPasteFromClipboard>(1014, 2013);
  }
  endBlock();
  // These four groups share one block, so no separator comes between them.
  if (has(ivbMouseZoomAndScroll)) addAction<TVarnexaViewMouseZoomAndScroll>(1015, 2029);
  if (has(ivbMouseSelect)) addDropDown(1016, 2030, VXMsg_SelectImage);
  if (has(ivbMouseMeasure)) addDropDown(1017, 2031, VXMsg_MeasureLength);
  if (has(ivbMouseLayerEditing)) {
    addDropDown(1019, 2050, VXMsg_AddLayers);
    addEditingAction<TVarnexaViewMouseEditLayers>(1018, 2063);
  }
  endBlock();
  if (has(ivbImageEditRotate)) {
    addAction<TVarnexaViewRotateLeft>(1020, 2034);
    addAction<TVarnexaViewRotateRight>(1021, 2035);
  }
  if (has(ivbImageEditFlip)) {
    addAction<TVarnexaViewRotateTool>(1022, 2049);
    addAction<TVarnexaViewFlipHorizontal>(1023, 2036);
    addAction<TVarnexaViewFlipVertical>(1024, 2037);
  }
  if (has(ivbImageEditOther)) addAction<TVarnexaViewCrop>(1025, 2038);
  if (has(ivbImageEditDialogPreview)) addAction<TVarnexaViewDoEditPreviews>(1026, 2039);
  endBlock();
  // On a narrow toolbar either colour group, or both, becomes the single drop-down 1031, and the
  // filter is asked about 1031 in place of 1027 to 1033. The else branch is also reached with
  // neither group present, which is why it tests each group again.
  if (!Wide && (has(ivbImageEditColors) || has(ivbImageEditColorPreview))) {
    addDropDown(1031, 2042, VXMsg_AdjustColors);
  } else {
    if (has(ivbImageEditColors)) {
      addAction<TVarnexaViewAutoImageEnhance>(1027, 2097);
      addAction<TVarnexaViewConvertToGray>(1029, 2040);
      addAction<TVarnexaViewNegative>(1030, 2041);
    }
    if (has(ivbImageEditColorPreview)) {
      addAction<TVarnexaViewDoAdjustPreviews>(1032, 2042);
      addAction<TVarnexaViewDoEffectPreviews>(1033, 2043);
    }
  }
  endBlock();
  if (has(ivbImageEditTools)) {
    addAction<TVarnexaViewMouseColorPicker>(1035, 2025);
    // addValueBox adds nothing on a styled toolbar, so the colour choice is offered as an action
    // there. Both forms use 1034, and a filter handler need not tell them apart.
    if (fBuildStyled)
      addAction<TVarnexaViewPromptForColor>(1034, 2080);
    else
      addValueBox(1034, 26, VXMsg_SelectColor);
    addValueBox(1039, 38, VXMsg_ClickToSpecifyBrushProperties);
    addAction<TVarnexaViewBrushSize>(1040, 2004);
    addAction<TVarnexaViewBrushTool>(1036, 2044);
    addAction<TVarnexaViewSprayTool>(1037, 2045);
    addAction<TVarnexaViewColorFillTool>(1042, 2047);
    addAction<TVarnexaViewCloneTool>(1038, 2046);
    addDropDown(1041, 2099, VXMsg_Retouch);
    addAction<TVarnexaViewEraserTool>(1043, 2048);
  }
  endBlock();
  if (has(ivbLayersEdit)) {
    addDropDown(2003, 2033, VXMsg_NewLayer);
    addAction<TVarnexaViewLayersMerge>(2004, 2051);
    addAction<TVarnexaViewLayersMergeAll>(2005, 2081);
  }
  if (has(ivbLayersEditCurrent)) {
    addAction<TVarnexaViewLayersMergeToBackground>(2006, 2052);
    addAction<TVarnexaViewLayersRemoveCurrent>(2007, 2053);
    addAction<TVarnexaViewLayersCropBackground>(2008, 2054);
    addAction<TVXLayerConvertToImageLayer>(2009, 2055);
  }
  if (has(ivbLayersGroup)) {
    addAction<TVarnexaViewLayersGroup>(2010, 2056);
    addAction<TVarnexaViewLayersUngroup>(2011, 2057);
  }
  endBlock();
  if (has(ivbLayersStyle)) {
    addAction<TVXLayerBorder>(2012, 2059);
    addValueBox(2013, 26, VXMsg_AddAColoredBorder);
    addValueBox(2014, 35, VXMsg_AddAColoredBorder);
    addAction<TVXLayerBorderWidth>(2015, 2004);
    addAction<TVXLayerFill>(2016, 2058);
    addValueBox(2017, 26, VXMsg_FillWithColor);
  }
  endBlock();
  // With fAutoHideButtons on and an image layer current, this block and the next two stay empty,
  // and their block ends merge into one separator.
  if (has(ivbLayersFont) && forKind(tbgKind(vxlkText) | tbgKind(vxlkLine) | tbgKind(vxlkAngle))) {
    addAction<TVXLayerFontSelect>(2025, 2000);
    addValueBox(2026, 126, VXMsg_Font);
    addAction<TVXLayerFontSize>(2027, 2004);
    if (fBuildStyled)
      addAction<TVXLayerFontColorSelect>(2028, 2080);
    else
      addValueBox(2028, 26, VXMsg_FontColor);
  }
  endBlock();
  if (has(ivbLayersFontStyle) && forKind(tbgKind(vxlkText))) {
    addAction<TVXLayerFontBold>(2029, 2001);
    addAction<TVXLayerFontItalic>(2030, 2002);
    addAction<TVXLayerFontUnderline>(2031, 2003);
  }
  endBlock();
  if (has(ivbLayersFontAlignment) && forKind(tbgKind(vxlkText))) {
    addAction<TVXLayerTextAlignLeft>(2032, 2005);
    addAction<TVXLayerTextAlignCenter>(2034, 2007);
    addAction<TVXLayerTextAlignRight>(2033, 2006);
  }
  endBlock();
  if (has(ivbLayersProps)) {
    // The shape box passes no filter and, when styled, shows all the same.
    if (forKind(tbgKind(vxlkShape))) {
      addShapeBox();
      // Sets the shape box apart from whatever property buttons follow it.
      endBlock();
    }
    if (forKind(tbgKind(vxlkImage))) addAction<TVXImageLayerExecuteOpenDialog>(2040, 2066);
    if (forKind(tbgKind(vxlkText) | tbgKind(vxlkLine))) addAction<TVXLayerEditText>(2036, 2064);
    // A layer has one kind, so with fAutoHideButtons on a line layer gets the text button 2036 and
    // these five, while an angle layer gets just 2042 to 2044 from this group.
    if (forKind(tbgKind(vxlkLine))) {
      addAction<TVXLineLayerShowLabel>(2037, 2065);
      addAction<TVXLineLayerStartShape>(2038, 2078);
      addAction<TVXLineLayerEndShape>(2039, 2079);
      addAction<TVXLineLayerIncreaseCurve>(2045, 2069);
      addAction<TVXLineLayerDecreaseCurve>(2046, 2070);
    }
    if (forKind(tbgKind(vxlkPolyline))) addAction<TVXPolylineLayerPolylineClosed>(2041, 2067);
    if (forKind(tbgKind(vxlkAngle))) {
      addAction<TVXAngleLayerIncreaseAngle>(2042, 2076);
      addAction<TVXAngleLayerDecreaseAngle>(2043, 2077);
      addAction<TVXAngleLayerInvertAngle>(2044, 2068);
    }
  }
  // A group of its own without a kind test, placed in the same block as the property buttons.
  if (has(ivbLayersPropsDlg)) addAction<TVarnexaViewLayersShowPropertiesDialog>(2047, 2032);
  endBlock();
  if (has(ivbLayersRotate)) {
    addAction<TVXLayerRotateLeft>(2018, 2034);
    addAction<TVXLayerRotateRight>(2019, 2035);
  }
  if (has(ivbLayersOther)) {
    addAction<TVXLayerFlipHorz>(2020, 2036);
    addAction<TVXLayerFlipVert>(2021, 2037);
  }
  endBlock();
  // Restoring the size, 2024, has no kind test; size to fit is for text layers, and the aspect
  // ratio for image and shape layers.
  if (has(ivbLayersSize)) {
    if (forKind(tbgKind(vxlkText))) addAction<TVXLayerSizeToFit>(2023, 2061);
    addAction<TVXImageLayerRestoreSize>(2024, 2062);
    if (forKind(tbgKind(vxlkImage) | tbgKind(vxlkShape))) addAction<TVXLayerRestoreAspectRatio>(2022, 2060);
  }
  endBlock();
  if (has(ivbLayersMoveAndAlign)) {
    // A wide toolbar shows the four stacking moves as buttons, from front to back; a narrow one
    // folds them into drop-down 2048.
    if (Wide) {
      addAction<TVarnexaViewLayersMoveBringToFront>(2052, 2074);
      addAction<TVarnexaViewLayersMoveBringForward>(2051, 2073);
      addAction<TVarnexaViewLayersMoveSendBackward>(2050, 2072);
      addAction<TVarnexaViewLayersMoveSendToBack>(2049, 2071);
    } else {
      addDropDown(2048, 2074, VXMsg_ArrangeLayers);
    }
    // The null test must come first, as it guards the call on the viewer. Without a viewer the
    // drop-down is offered; with one, it depends on loAllowMultiSelect.
    if (fBuildView == nullptr || fBuildView->LayerOptions().Contains(loAllowMultiSelect))
      addDropDown(2053, 2075, VXMsg_MoveLayers);
  }
  endBlock();
  if (has(ivbImageEditUndo)) {
    addAction<TVarnexaViewUndo>(1044, 2015);
    addAction<TVarnexaViewRedo>(1045, 2016);
  }
  // Leaves the flag raised, so controls added after this call are separated from these groups.
  endBlock();
}

// Works like buildViewGroups, but binds its actions to the attached editor through addRichAction
// and tests no layer kinds.
void TCustomVarnexaToolbar::buildRichGroups(const TVXRichEditButtons& B, bool Wide) {
  const auto has = [&B](TVXRichEditButton Group) { return B.Contains(Group); };
  const auto endBlock = [this] { fSeparatorPending = true; };

  if (has(irbRichEditNew)) addRichAction<TVXRichEditNewDocument>(6000, 2096);
  if (has(irbRichEditOpen)) addRichAction<TVXRichEditPromptToOpen>(6001, 2017);
  if (has(irbRichEditSave)) {
    addRichAction<TVXRichEditSave>(6002, 2018);
    addRichAction<TVXRichEditPromptToSave>(6003, 2019);
  }
  if (has(irbRichEditPrint)) addRichAction<TVXRichEditPromptToPrint>(6004, 2024);
  // No block has ended yet, so the font controls stand in one block with new, open, save and
  // print.
  if (has(irbRichEditFont)) {
    addRichAction<TVXRichEditSelectFont>(6005, 2000);
    addValueBox(6006, 126, VXMsg_Font);
    addRichAction<TVXRichEditFontSize>(6007, 2004);
    if (fBuildStyled)
      addRichAction<TVXRichEditSelectFontColor>(6008, 2080);
    else
      addValueBox(6008, 26, VXMsg_FontColor);
  }
  endBlock();
  if (has(irbRichEditFontStyle)) {
    addRichAction<TVXRichEditBold>(6009, 2001);
    addRichAction<TVXRichEditItalic>(6010, 2002);
    addRichAction<TVXRichEditUnderline>(6011, 2003);
  }
  // The alignment group changes its place with the width. Narrow, it is one drop-down in the same
  // block as bold, italic and underline; wide, it is four buttons in a block of their own below.
  // The two conditions exclude each other, so the group is never added twice.
  if (has(irbRichEditAlignment) && !Wide) addDropDown(6012, 2008, VXMsg_Alignment);
  endBlock();
  if (has(irbRichEditAlignment) && Wide) {
    addRichAction<TVXRichEditAlignLeft>(6013, 2005);
    // Centre is 6015 but stands between left, 6013, and right, 6014.
    addRichAction<TVXRichEditAlignCenter>(6015, 2007);
    addRichAction<TVXRichEditAlignRight>(6014, 2006);
    addRichAction<TVXRichEditAlignJustify>(6016, 2008);
  }
  endBlock();
  if (has(irbRichEditBullets)) {
    addRichAction<TVXRichEditBullets>(6017, 2009);
    addRichAction<TVXRichEditNumbering>(6018, 2010);
  }
  endBlock();
  if (has(irbRichEditSelect)) addRichAction<TVXRichEditSelectAll>(6019, 2083);
  endBlock();
  if (has(irbRichEditClipboard)) {
    addRichAction<TVXRichEditCut>(6020, 2011);
    addRichAction<TVXRichEditCopy>(6021, 2012);
    addRichAction<TVXRichEditPaste>(6022, 2013);
    addRichAction<TVXRichEditPasteSpecial>(6023, 2014);
  }
  // Delete joins the clipboard block, and begins that block itself if the clipboard group is
  // absent.
  if (has(irbRichEditOther)) addRichAction<TVXRichEditDelete>(6024, 2092);
  endBlock();
  if (has(irbRichEditUndo)) {
    addRichAction<TVXRichEditUndo>(6025, 2015);
    addRichAction<TVXRichEditRedo>(6026, 2016);
  }
  endBlock();
}

}  // namespace varnexa
