#include "uikit/hover_toolbars.h"

#include <algorithm>
#include <functional>
#include <map>
#include <vector>

#include "foundation/definitions.h"
#include "foundation/ui/dpi_placement.h"
#include "foundation/vxsettings.h"
#include "foundation/word_lookup.h"
#include "layers/layer.h"
#include "platform/gui/image_list.h"
#include "platform/gui/screen.h"
#include "platform/rtl/rtl_math.h"
#include "platform/widgets/choice_controls.h"
#include "platform/widgets/menus.h"
#include "platform/widgets/timers.h"
#include "platform/widgets/tool_bar.h"
#include "uikit/button_images.h"
#include "uikit/button_sub_menus_p.h"
#include "uikit/vxxActions.h"
#include "uikit/vxxActionsLayers.h"
#include "viewer/varnexa_view.h"

namespace varnexa {

namespace {

constexpr int32_t hvtBorderWidth = 1;
constexpr int32_t hvtSeparatorWidth = 6;
constexpr uint32_t hvtPlacementInterval = 100;
constexpr uint32_t hvtRefreshInterval = 200;

TVarnexaViewToolbarParams* hvtParamsOf(TVXViewMode Mode) {
  TVXVarnexaGlobalSettings* settings = VXGetGlobalSettings();
  switch (Mode) {
    case vxvEditing: return settings->ImageEditingToolbar();
    case vxvLayerEditing: return settings->LayerEditingToolbar();
    case vxvSelection: return settings->ImageSelectionToolbar();
    case vxvLayerSelection: return settings->LayerSelectionToolbar();
    case vxvViewing: break;
  }
  return settings->ImageViewingToolbar();
}

// The groups whose buttons depend on the kind of the selected layer.
const TVarnexaViewButtons& hvtKindGroups() {
  static const TVarnexaViewButtons groups{ivbLayersSize, ivbLayersFont, ivbLayersFontStyle, ivbLayersFontAlignment,
                                          ivbLayersProps};
  return groups;
}

using HvtMaker = std::function<TBaseVarnexaViewAction*(TComponent* Owner)>;

template <class A>
HvtMaker hvtMake() {
  return [](TComponent* Owner) -> TBaseVarnexaViewAction* { return new A(Owner); };
}

}  // namespace

namespace detail {

// The toolbar inside a viewer's hover window: one tool button per
// ready-made action of the mode's button groups, drop-down buttons for the
// grouped commands, separators between blocks, the built-in images.
// Incomplete: this is the least of the pack's viewer toolbar that the hover
// window needs; the value boxes (zoom, colours, brush, shape) and the wide
// layout's extra buttons are not offered, and the toolbar is not available
// on its own.
class HoverViewToolbar : public TToolBar, public IVXSettingsToolbar, public IVXLanguageUpdatable {
public:
  explicit HoverViewToolbar(TComponent* AOwner) : TToolBar(AOwner), fTimer(std::make_unique<TTimer>(nullptr)) {
    fTimer->SetEnabled(false);
    fTimer->SetInterval(hvtRefreshInterval);
    fTimer->OnTimer = [this](TObject*) { timerStep(); };
    VXGetGlobalSettings()->AddToolbar(this);
  }

  ~HoverViewToolbar() override {
    fDestroying = true;
    VXGetGlobalSettings()->RemoveToolbar(this);
    fTimer.reset();
    clearButtons();
    for (auto it = fDropDownMenus.rbegin(); it != fDropDownMenus.rend(); ++it) it->second.reset();
  }

  TVarnexaView* view() const noexcept { return fView; }
  void setView(TVarnexaView* Value) {
    if (fView == Value) return;
    if (fView != nullptr) fView->RemoveFreeNotification(this);
    fView = Value;
    if (Value != nullptr) {
      Value->FreeNotification(this);
      UpdateToolbar(true);
    }
  }
  TVXViewMode buttonMode() const noexcept { return fButtonMode; }
  void setButtonMode(TVXViewMode Value) {
    if (Value == fButtonMode) return;
    fButtonMode = Value;
    if (!fLockUpdate) UpdateToolbar(true);
  }
  bool lockUpdate() const noexcept { return fLockUpdate; }
  void setLockUpdate(bool Value) {
    if (Value == fLockUpdate) return;
    fLockUpdate = Value;
    if (!Value) initializeButtons();
  }
  int32_t currentLayerKind() const noexcept { return fCurrentLayerKind; }
  TVarnexaViewButtons currentButtons() const { return hvtParamsOf(fButtonMode)->Buttons(); }
  void setWideToolbar(bool Value) noexcept { fWide = Value; }
  void setAutoScale(bool Value) noexcept { fAutoScale = Value; }

  // IVXSettingsToolbar: a deferred refresh; FullUpdate rebuilds.
  bool Visible() const override { return TToolBar::Visible() && Parent() != nullptr && Parent()->Visible(); }
  void UpdateToolbar(bool FullUpdate) override {
    if (fDestroying) return;
    fTimer->SetEnabled(false);
    fTimer->SetEnabled(true);
    if (FullUpdate) fFullUpdatePending = true;
  }

  void initializeButtons();

  // The new actions take their captions and hints in the new language.
  void UpdateLanguage() override {
    if (!fLockUpdate) initializeButtons();
  }

protected:
  void Notification(TComponent* AComponent, TOperation Operation) override {
    TToolBar::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == fView) fView = nullptr;
  }

private:
  double scaleFactor() { return fAutoScale ? VXGetDPIScale(fView != nullptr ? static_cast<TControl*>(fView) : this) : 1.0; }
  void timerStep() {
    if (fLockUpdate || fDestroying) return;
    if (fView == nullptr) return;
    fTimer->SetEnabled(false);
    TVXLayer* layer = fView->FirstSelectedLayer();
    const bool kindChanged = layer != nullptr && int32_t(layer->Kind()) != fCurrentLayerKind &&
                             !(currentButtons() * hvtKindGroups()).Empty();
    if (fFullUpdatePending || kindChanged || scaleFactor() != fLastScale) {
      initializeButtons();
      return;
    }
    refreshDropDowns();
  }
  void refreshDropDowns();
  void clearButtons() {
    for (int32_t i = ControlCount() - 1; i >= 0; --i) delete Controls(i);
    for (auto it = fActions.rbegin(); it != fActions.rend(); ++it) delete *it;
    fActions.clear();
  }
  bool allowed(int32_t ButtonID) const {
    bool include = true;
    if (OnAddButton) OnAddButton(const_cast<HoverViewToolbar*>(this), fToolbarID, ButtonID, include);
    TVXVarnexaGlobalSettings* settings = VXGetGlobalSettings();
    if (include && settings->OnAddToolbarButton)
      settings->OnAddToolbarButton(const_cast<HoverViewToolbar*>(this), fToolbarID, ButtonID, include);
    return include;
  }
  void separatorIfDue() {
    if (!fSeparatorDue) return;
    fSeparatorDue = false;
    if (ButtonCount() == 0) return;
    auto* sep = new TToolButton(nullptr);
    sep->SetStyle(tbsSeparator);
    sep->SetWidth(hvtSeparatorWidth);
    sep->SetParent(this);
  }
  void addAction(int32_t ButtonID, int32_t ImageID, const HvtMaker& Make) {
    if (!allowed(ButtonID)) return;
    separatorIfDue();
    TBaseVarnexaViewAction* action = Make(this);
    if (fView != nullptr) action->SetVarnexaView(fView);
    fActions.push_back(action);
    auto* button = new TToolButton(nullptr);
    button->SetAction(action);
    button->SetImageIndex(ImageID - firstButtonImageID);
    button->SetTag(ButtonID);
    button->SetShowHint(true);
    button->SetParent(this);
  }
  void addDropDown(int32_t ButtonID, int32_t ImageID, TMsgLanguageWords Word) {
    if (!allowed(ButtonID)) return;
    separatorIfDue();
    std::unique_ptr<TPopupMenu>& menu = fDropDownMenus[ButtonID];
    if (!menu) {
      menu = std::make_unique<TPopupMenu>(nullptr);
      menu->SetTag(ButtonID);
      TPopupMenu* m = menu.get();
      menu->OnPopup = [this, m](TObject*) {
        // Filled once, at the first popup, and kept.
        if (m->Items()->Count() == 0) {
          detail::fillButtonSubMenu(m, nullptr, int32_t(m->Tag()), fView);
          m->Items()->InitiateActions();
        }
      };
    }
    auto* button = new TToolButton(nullptr);
    button->SetStyle(tbsDropDown);
    button->SetCaption(VXGetMsgWord(Word));
    button->SetHint(VXGetMsgWord(Word));
    button->SetShowHint(true);
    button->SetDropdownMenu(menu.get());
    button->SetImageIndex(ImageID - firstButtonImageID);
    button->SetTag(ButtonID);
    button->SetParent(this);
  }
  void buildViewerGroups(const TVarnexaViewButtons& Buttons, TVXLayer* Layer);
  // One row, as wide as its controls: the hover window takes this size.
  void fitWidth() {
    ArrangeControls();
    int32_t right = 0;
    for (int32_t i = 0; i < ControlCount(); ++i) right = std::max(right, Controls(i)->Left() + Controls(i)->Width());
    if (right > 0 && right != Width()) {
      SetWidth(right);
      ArrangeControls();
    }
  }

public:
  TVXAddButtonEvent OnAddButton;

private:
  TVarnexaView* fView = nullptr;
  TVXViewMode fButtonMode = vxvEditing;
  bool fLockUpdate = false;
  bool fWide = false;
  bool fAutoScale = true;
  bool fDestroying = false;
  bool fFullUpdatePending = true;
  bool fSeparatorDue = false;
  int32_t fCurrentLayerKind = -1;
  int32_t fToolbarID = 10000;
  double fLastScale = 0;
  int32_t fLastImageSize = 0;
  int32_t fLastHue = 0;
  std::unique_ptr<TTimer> fTimer;
  std::vector<TBasicAction*> fActions;
  std::map<int32_t, std::unique_ptr<TPopupMenu>> fDropDownMenus;
  std::unique_ptr<TImageList> fImageList;
  std::unique_ptr<TImageList> fDisabledImageList;
};

void HoverViewToolbar::refreshDropDowns() {
  if (fView == nullptr) return;
  const bool usable = fView->Enabled();
  const bool hasImage = usable && !fView->IsEmpty2();
  const TVXMouseInteractGeneral mi = fView->MouseInteract();
  for (int32_t i = 0; i < ButtonCount(); ++i) {
    TToolButton* b = Buttons(i);
    switch (b->Tag()) {
      case 1016:
        b->SetEnabled(hasImage);
        b->SetDown(mi.Contains(miSelect) || mi.Contains(miSelectCircle) || mi.Contains(miSelectLasso) ||
                   mi.Contains(miSelectPolygon) || mi.Contains(miSelectMagicWand));
        break;
      case 1017:
        b->SetEnabled(hasImage);
        b->SetDown(mi.Contains(miMeasureLength) || mi.Contains(miMeasureRect) || mi.Contains(miMeasureEllipse) ||
                   mi.Contains(miMeasureAngle));
        break;
      case 1019: {
        const TVXMouseInteractLayers ml = fView->MouseInteractLayers();
        b->SetEnabled(usable);
        b->SetDown(ml.Contains(mlCreateImageLayers) || ml.Contains(mlCreateShapeLayers) ||
                   ml.Contains(mlClickCreateLineLayers) || ml.Contains(mlClickCreatePolylineLayers) ||
                   ml.Contains(mlClickCreateAngleLayers) || ml.Contains(mlCreateTextLayers));
        break;
      }
      case 1031: b->SetEnabled(hasImage); break;
      case 1041: b->SetEnabled(hasImage); break;
      case 2003: b->SetEnabled(usable); break;
      case 2048: b->SetEnabled(usable && fView->LayersCount() >= 2); break;
      case 2053: b->SetEnabled(usable && fView->LayersSelCount(false) >= 2); break;
      default: break;
    }
  }
  Invalidate();
}

void HoverViewToolbar::initializeButtons() {
  if (Parent() == nullptr) {
    UpdateToolbar(true);
    return;
  }
  TVarnexaViewToolbarParams* params = hvtParamsOf(fButtonMode);
  const TVarnexaViewButtons buttons = params->Buttons();
  const int32_t hue = params->ImageHue();
  fToolbarID = 10000 + int32_t(fButtonMode);
  // The window is hidden while its buttons change, and shown again after.
  TWinControl* window = Parent();
  const bool wasVisible = window->Visible();
  if (wasVisible) window->SetVisible(false);
  try {
    clearButtons();
    const double scale = scaleFactor();
    const int32_t imageSize = int32_t(Round(24 * scale));
    if (!fImageList || imageSize != fLastImageSize || hue != fLastHue) {
      fImageList = std::make_unique<TImageList>(nullptr);
      VXFillButtonImageList(fImageList.get(), imageSize, hue, nullptr, true);
      fDisabledImageList.reset();
      if (hue != 0) {
        fDisabledImageList = std::make_unique<TImageList>(nullptr);
        VXFillButtonImageList(fDisabledImageList.get(), imageSize, -990, nullptr, true);
      }
      fLastImageSize = imageSize;
      fLastHue = hue;
    }
    SetImages(fImageList.get());
    SetDisabledImages(fDisabledImageList.get());
    const int32_t h = int32_t(Round(24 + 6 * scale));
    SetButtonHeight(h);
    SetButtonWidth(h);
    fSeparatorDue = false;
    TVXLayer* layer = nullptr;
    if (fView != nullptr) {
      layer = fView->FirstSelectedLayer();
      fCurrentLayerKind = layer != nullptr ? int32_t(layer->Kind()) : -1;
    }
    buildViewerGroups(buttons, layer);
    fitWidth();
    fLastScale = scale;
  } catch (...) {
    if (wasVisible) window->SetVisible(true);
    fFullUpdatePending = false;
    throw;
  }
  if (wasVisible) window->SetVisible(true);
  fFullUpdatePending = false;
  refreshDropDowns();
}

void HoverViewToolbar::buildViewerGroups(const TVarnexaViewButtons& Buttons, TVXLayer* Layer) {
  const auto has = [&](TVarnexaViewButton g) { return Buttons.Contains(g); };
  // Kind-dependent buttons need the selected layer to be of the kind.
  const auto kindIs = [&](std::initializer_list<TVXLayerKind> Kinds) {
    if (Layer == nullptr) return false;
    for (TVXLayerKind k : Kinds)
      if (Layer->Kind() == k) return true;
    return false;
  };
  const auto endBlock = [&] { fSeparatorDue = true; };

  if (has(ivbImageOpen)) addAction(1000, 2017, hvtMake<TVarnexaViewPromptToOpen>());
  if (has(ivbImageSave)) {
    addAction(1001, 2018, hvtMake<TVarnexaViewSave>());
    addAction(1002, 2019, hvtMake<TVarnexaViewPromptToSave>());
  }
  endBlock();
  if (has(ivbLayersOpenSave)) {
    addAction(2000, 2017, hvtMake<TVarnexaViewLayersPromptToOpen>());
    addAction(2001, 2018, hvtMake<TVarnexaViewLayersSave>());
    addAction(2002, 2019, hvtMake<TVarnexaViewLayersPromptToSave>());
    endBlock();
  }
  if (has(ivbImageSeek)) {
    addAction(1003, 2020, hvtMake<TVarnexaViewSeekFirst>());
    addAction(1006, 2022, hvtMake<TVarnexaViewSeekPrior>());
    addAction(1005, 2023, hvtMake<TVarnexaViewSeekNext>());
    addAction(1004, 2021, hvtMake<TVarnexaViewSeekLast>());
    endBlock();
  }
  if (has(ivbImagePrint)) {
    addAction(1007, 2024, hvtMake<TVarnexaViewDoPrintPreviewDialog>());
    endBlock();
  }
  if (has(ivbImageZoom)) {
    addAction(1009, 2027, hvtMake<TVarnexaViewZoomIn>());
    addAction(1010, 2028, hvtMake<TVarnexaViewZoomOut>());
    addAction(1011, 2026, hvtMake<TVarnexaViewZoomFullSize>());
    endBlock();
  }
  if (has(ivbImageClipboard)) {
    addAction(1012, 2011, hvtMake<TVarnexaViewCutToClipboard>());
    addAction(1013, 2012, hvtMake<TVarnexaViewCopyToClipboard>());
    addAction(1014, 2013, hvtMake<TVarnexaViewPasteFromClipboard>());
    endBlock();
  }
  const bool block7 = has(ivbMouseZoomAndScroll) || has(ivbMouseSelect) || has(ivbMouseMeasure) ||
                      has(ivbMouseLayerEditing);
  if (has(ivbMouseZoomAndScroll)) addAction(1015, 2029, hvtMake<TVarnexaViewMouseZoomAndScroll>());
  if (has(ivbMouseSelect)) addDropDown(1016, 2030, VXMsg_SelectImage);
  if (has(ivbMouseMeasure)) addDropDown(1017, 2031, VXMsg_MeasureLength);
  if (has(ivbMouseLayerEditing)) {
    addDropDown(1019, 2050, VXMsg_AddLayers);
    addAction(1018, 2063, [](TComponent* Owner) -> TBaseVarnexaViewAction* {
      return TVarnexaViewMouseInteractLayers::CreateEx<TVarnexaViewMouseEditLayers>(Owner, true);
    });
  }
  if (block7) endBlock();
  const bool block8 = has(ivbImageEditRotate) || has(ivbImageEditFlip) || has(ivbImageEditOther) ||
                      has(ivbImageEditDialogPreview);
  if (has(ivbImageEditRotate)) {
    addAction(1020, 2034, hvtMake<TVarnexaViewRotateLeft>());
    addAction(1021, 2035, hvtMake<TVarnexaViewRotateRight>());
  }
  if (has(ivbImageEditFlip)) {
    addAction(1022, 2049, hvtMake<TVarnexaViewRotateTool>());
    addAction(1023, 2036, hvtMake<TVarnexaViewFlipHorizontal>());
    addAction(1024, 2037, hvtMake<TVarnexaViewFlipVertical>());
  }
  if (has(ivbImageEditOther)) addAction(1025, 2038, hvtMake<TVarnexaViewCrop>());
  if (has(ivbImageEditDialogPreview)) addAction(1026, 2039, hvtMake<TVarnexaViewDoEditPreviews>());
  if (block8) endBlock();
  if (has(ivbImageEditColors) || has(ivbImageEditColorPreview)) {
    if (!fWide) {
      addDropDown(1031, 2042, VXMsg_AdjustColors);
    } else {
      if (has(ivbImageEditColors)) {
        addAction(1027, 2097, hvtMake<TVarnexaViewAutoImageEnhance>());
        addAction(1029, 2040, hvtMake<TVarnexaViewConvertToGray>());
        addAction(1030, 2041, hvtMake<TVarnexaViewNegative>());
      }
      if (has(ivbImageEditColorPreview)) {
        addAction(1032, 2042, hvtMake<TVarnexaViewDoAdjustPreviews>());
        addAction(1033, 2043, hvtMake<TVarnexaViewDoEffectPreviews>());
      }
    }
    endBlock();
  }
  if (has(ivbImageEditTools)) {
    addAction(1035, 2025, hvtMake<TVarnexaViewMouseColorPicker>());
    addAction(1034, 2080, hvtMake<TVarnexaViewPromptForColor>());
    addAction(1040, 2004, hvtMake<TVarnexaViewBrushSize>());
    addAction(1036, 2044, hvtMake<TVarnexaViewBrushTool>());
    addAction(1037, 2045, hvtMake<TVarnexaViewSprayTool>());
    addAction(1042, 2047, hvtMake<TVarnexaViewColorFillTool>());
    addAction(1038, 2046, hvtMake<TVarnexaViewCloneTool>());
    addDropDown(1041, 2099, VXMsg_Retouch);
    addAction(1043, 2048, hvtMake<TVarnexaViewEraserTool>());
    endBlock();
  }
  const bool block11 = has(ivbLayersEdit) || has(ivbLayersEditCurrent) || has(ivbLayersGroup);
  if (has(ivbLayersEdit)) {
    addDropDown(2003, 2033, VXMsg_NewLayer);
    addAction(2004, 2051, hvtMake<TVarnexaViewLayersMerge>());
    addAction(2005, 2081, hvtMake<TVarnexaViewLayersMergeAll>());
  }
  if (has(ivbLayersEditCurrent)) {
    addAction(2006, 2052, hvtMake<TVarnexaViewLayersMergeToBackground>());
    addAction(2007, 2053, hvtMake<TVarnexaViewLayersRemoveCurrent>());
    addAction(2008, 2054, hvtMake<TVarnexaViewLayersCropBackground>());
    addAction(2009, 2055, hvtMake<TVXLayerConvertToImageLayer>());
  }
  if (has(ivbLayersGroup)) {
    addAction(2010, 2056, hvtMake<TVarnexaViewLayersGroup>());
    addAction(2011, 2057, hvtMake<TVarnexaViewLayersUngroup>());
  }
  if (block11) endBlock();
  if (has(ivbLayersStyle)) {
    addAction(2012, 2059, hvtMake<TVXLayerBorder>());
    addAction(2015, 2004, hvtMake<TVXLayerBorderWidth>());
    addAction(2016, 2058, hvtMake<TVXLayerFill>());
    endBlock();
  }
  if (has(ivbLayersFont) && kindIs({vxlkText, vxlkLine, vxlkAngle})) {
    addAction(2025, 2000, hvtMake<TVXLayerFontSelect>());
    addAction(2027, 2004, hvtMake<TVXLayerFontSize>());
    addAction(2028, 2080, hvtMake<TVXLayerFontColorSelect>());
    endBlock();
  }
  if (has(ivbLayersFontStyle) && kindIs({vxlkText})) {
    addAction(2029, 2001, hvtMake<TVXLayerFontBold>());
    addAction(2030, 2002, hvtMake<TVXLayerFontItalic>());
    addAction(2031, 2003, hvtMake<TVXLayerFontUnderline>());
    endBlock();
  }
  if (has(ivbLayersFontAlignment) && kindIs({vxlkText})) {
    addAction(2032, 2005, hvtMake<TVXLayerTextAlignLeft>());
    addAction(2034, 2007, hvtMake<TVXLayerTextAlignCenter>());
    addAction(2033, 2006, hvtMake<TVXLayerTextAlignRight>());
    endBlock();
  }
  const bool block16 = has(ivbLayersProps) || has(ivbLayersPropsDlg);
  if (has(ivbLayersProps)) {
    if (kindIs({vxlkImage})) addAction(2040, 2066, hvtMake<TVXImageLayerExecuteOpenDialog>());
    if (kindIs({vxlkText, vxlkLine})) addAction(2036, 2064, hvtMake<TVXLayerEditText>());
    if (kindIs({vxlkLine})) {
      addAction(2037, 2065, hvtMake<TVXLineLayerShowLabel>());
      addAction(2038, 2078, hvtMake<TVXLineLayerStartShape>());
      addAction(2039, 2079, hvtMake<TVXLineLayerEndShape>());
      addAction(2045, 2069, hvtMake<TVXLineLayerIncreaseCurve>());
      addAction(2046, 2070, hvtMake<TVXLineLayerDecreaseCurve>());
    }
    if (kindIs({vxlkPolyline})) addAction(2041, 2067, hvtMake<TVXPolylineLayerPolylineClosed>());
    if (kindIs({vxlkAngle})) {
      addAction(2042, 2076, hvtMake<TVXAngleLayerIncreaseAngle>());
      addAction(2043, 2077, hvtMake<TVXAngleLayerDecreaseAngle>());
      addAction(2044, 2068, hvtMake<TVXAngleLayerInvertAngle>());
    }
  }
  if (has(ivbLayersPropsDlg)) addAction(2047, 2032, hvtMake<TVarnexaViewLayersShowPropertiesDialog>());
  if (block16) endBlock();
  const bool block17 = has(ivbLayersRotate) || has(ivbLayersOther);
  if (has(ivbLayersRotate)) {
    addAction(2018, 2034, hvtMake<TVXLayerRotateLeft>());
    addAction(2019, 2035, hvtMake<TVXLayerRotateRight>());
  }
  if (has(ivbLayersOther)) {
    addAction(2020, 2036, hvtMake<TVXLayerFlipHorz>());
    addAction(2021, 2037, hvtMake<TVXLayerFlipVert>());
  }
  if (block17) endBlock();
  if (has(ivbLayersSize)) {
    if (kindIs({vxlkText})) addAction(2023, 2061, hvtMake<TVXLayerSizeToFit>());
    addAction(2024, 2062, hvtMake<TVXImageLayerRestoreSize>());
    if (kindIs({vxlkImage, vxlkShape})) addAction(2022, 2060, hvtMake<TVXLayerRestoreAspectRatio>());
    endBlock();
  }
  if (has(ivbLayersMoveAndAlign)) {
    if (fWide) {
      addAction(2052, 2074, hvtMake<TVarnexaViewLayersMoveBringToFront>());
      addAction(2051, 2073, hvtMake<TVarnexaViewLayersMoveBringForward>());
      addAction(2050, 2072, hvtMake<TVarnexaViewLayersMoveSendBackward>());
      addAction(2049, 2071, hvtMake<TVarnexaViewLayersMoveSendToBack>());
    } else {
      addDropDown(2048, 2074, VXMsg_ArrangeLayers);
    }
    if (fView == nullptr || fView->LayerOptions().Contains(loAllowMultiSelect))
      addDropDown(2053, 2075, VXMsg_MoveLayers);
    endBlock();
  }
  if (has(ivbImageEditUndo)) {
    addAction(1044, 2015, hvtMake<TVarnexaViewUndo>());
    addAction(1045, 2016, hvtMake<TVarnexaViewRedo>());
  }
}

}  // namespace detail

// ---- placement ----------------------------------------------------------------------------

TRect VXHoverToolbarBounds(const TRect& Target, const TRect& Work, int32_t W, int32_t H, int32_t BW,
                           TVXToolbarPosition Position, TAlignment Alignment) {
  const int32_t L = Target.Left, T = Target.Top, width = Target.Width(), height = Target.Height();
  int32_t x = 0;
  switch (Alignment) {
    case taRightJustify: x = L + width - W - 2 - 2 * BW; break;
    case taCenter: x = L + (width - W) / 2; break;
    default: x = L - 2; break;
  }
  x = std::max(std::min(x, Work.Right - W - 2 - 2 * BW), Work.Left);
  int32_t y = 0;
  switch (Position) {
    case vxpAbove:
    case vxpAboveSelection: y = T - H - 4 - 2 * BW; break;
    case vxpTop: y = T - 2 * BW; break;
    case vxpBottom: y = T + height - H - 2 * BW; break;
    case vxpBelow:
    case vxpBelowSelection: y = T + height + 4; break;
  }
  y = std::min(std::max(y, Work.Top), Work.Bottom - H - 2 * BW);
  return TRect{x, y, x + W + 2 * BW, y + H + 2 * BW};
}

// ---- the hover window ---------------------------------------------------------------------

TVarnexaViewHoverToolbar::TVarnexaViewHoverToolbar(TComponent* AOwner, int32_t StartLocked)
    : TForm(AOwner), fTimer(std::make_unique<TTimer>(nullptr)) {
  fTimer->SetEnabled(false);
  fTimer->SetInterval(hvtPlacementInterval);
  fTimer->OnTimer = [this](TObject*) { place(); };
  SetBorderIcons(TBorderIcons{});
  SetBorderStyle(bsNone);
  SetFormStyle(fsStayOnTop);
  SetNoActivate(true);
  SetPosition(poDesigned);
  SetBounds(0, 0, 777, 69);
  fToolbar = new detail::HoverViewToolbar(this);
  fToolbar->setLockUpdate(true);
  fToolbar->SetBounds(hvtBorderWidth, hvtBorderWidth, 549, 34);
  fToolbar->SetWrapable(false);
  fToolbar->SetAutoSize(true);
  fToolbar->SetColor(clBtnFace);
  fToolbar->SetShowHint(true);
  fToolbar->SetParent(this);
  TVXVarnexaGlobalSettings* settings = VXGetGlobalSettings();
  fToolbar->setWideToolbar(settings->ImageEditingToolbar()->WideToolbar());
  fToolbar->setAutoScale(settings->AutoScale == vxdsEnabled);
  if (StartLocked != 1) SetLockUpdate(false);
}

TVarnexaViewHoverToolbar::~TVarnexaViewHoverToolbar() {
  fTimer.reset();
  delete fToolbar;
  fToolbar = nullptr;
}

void TVarnexaViewHoverToolbar::Notification(TComponent* AComponent, TOperation Operation) {
  TForm::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == fToolbar) {
    fToolbar = nullptr;
    if (fTimer) fTimer->SetEnabled(false);
  }
}

TVarnexaView* TVarnexaViewHoverToolbar::AttachedVarnexaView() const noexcept { return fToolbar->view(); }

void TVarnexaViewHoverToolbar::SetAttachedVarnexaView(TVarnexaView* Value) { fToolbar->setView(Value); }

TVXViewMode TVarnexaViewHoverToolbar::ButtonMode() const { return fToolbar->buttonMode(); }

void TVarnexaViewHoverToolbar::SetButtonMode(TVXViewMode Value) { fToolbar->setButtonMode(Value); }

bool TVarnexaViewHoverToolbar::LockUpdate() const noexcept { return fToolbar->lockUpdate(); }

void TVarnexaViewHoverToolbar::SetLockUpdate(bool Value) {
  fToolbar->setLockUpdate(Value);
  if (!Value) fitToToolbar();
}

int32_t TVarnexaViewHoverToolbar::CurrentLayerKind() const { return fToolbar->currentLayerKind(); }

TVarnexaViewButtons TVarnexaViewHoverToolbar::CurrentVarnexaViewButtons() const { return fToolbar->currentButtons(); }

TWinControl* TVarnexaViewHoverToolbar::InnerToolbar() const noexcept { return fToolbar; }

bool TVarnexaViewHoverToolbar::ToolbarHasFocus() const {
  if (!HandleAllocated()) return false;
  auto* self = const_cast<TVarnexaViewHoverToolbar*>(this);
  if (self->Focused() || (fToolbar->HandleAllocated() && fToolbar->Focused())) return true;
  auto* combo = dynamic_cast<TComboBox*>(ActiveControl());
  return combo != nullptr && combo->DroppedDown();
}

void TVarnexaViewHoverToolbar::PlaceNow() { place(); }

void TVarnexaViewHoverToolbar::DoShow() {
  // The one-pixel frame around the toolbar is the form's own colour.
  SetColor(clWindowFrame);
  TForm::DoShow();
  fTimer->SetEnabled(true);
  place();
}

void TVarnexaViewHoverToolbar::DoHide() {
  fTimer->SetEnabled(false);
  TForm::DoHide();
}

void TVarnexaViewHoverToolbar::fitToToolbar() {
  fToolbar->SetBounds(hvtBorderWidth, hvtBorderWidth, fToolbar->Width(), fToolbar->Height());
  SetBounds(Left(), Top(), fToolbar->Width() + 2 * hvtBorderWidth, fToolbar->Height() + 2 * hvtBorderWidth);
}

void TVarnexaViewHoverToolbar::place() {
  if (fToolbar == nullptr) return;
  TVarnexaView* view = fToolbar->view();
  if (!Visible() || view == nullptr) return;
  fitToToolbar();
  TVarnexaViewToolbarParams* params = hvtParamsOf(fToolbar->buttonMode());
  const TVXToolbarPosition position = params->Position();
  const bool nearSelection = position == vxpAboveSelection || position == vxpBelowSelection;
  const TPoint origin = view->ClientOrigin();
  TRect target{origin.X, origin.Y, origin.X + view->Width(), origin.Y + view->Height()};
  if (fToolbar->buttonMode() == vxvSelection && view->Selected() && nearSelection) {
    target = TRect{origin.X + view->XBmp2Scr(view->SelX1()), origin.Y + view->YBmp2Scr(view->SelY1()),
                   origin.X + view->XBmp2Scr(view->SelX2()), origin.Y + view->YBmp2Scr(view->SelY2())};
  } else if (fToolbar->buttonMode() == vxvLayerSelection && nearSelection) {
    TVXLayer* layer = view->FirstSelectedLayer();
    if (layer != nullptr && layer->Selectable()) {
      layer->CalcClientAreaBox(false);
      const TRect box = layer->ClientAreaBox();
      target = TRect{origin.X + box.Left, origin.Y + box.Top, origin.X + box.Right, origin.Y + box.Bottom};
    }
  }
  TCustomForm* form = GetParentForm(view);
  TMonitor* monitor = Screen()->MonitorFromWindow(form != nullptr ? form->Handle() : Handle());
  const TRect work = monitor != nullptr ? monitor->WorkareaRect() : TRect{0, 0, Screen()->Width(), Screen()->Height()};
  const TRect bounds = VXHoverToolbarBounds(target, work, fToolbar->Width(), fToolbar->Height(), hvtBorderWidth,
                                            position, params->Alignment());
  SetBounds(bounds.Left, bounds.Top, bounds.Width(), bounds.Height());
}

}  // namespace varnexa
