// The ready-made toolbars: lifecycle, properties, the rebuild (its button
// groups are in toolbar_button_groups.cpp), the deferred refresh and the
// sizes.

#include "uikit/view_toolbars.h"

#include <algorithm>

#include "foundation/ui/dpi_placement.h"
#include "foundation/vxsettings.h"
#include "layers/layer.h"
#include "layers/shape_layer.h"
#include "platform/gui/image_list.h"
#include "platform/rtl/rtl_math.h"
#include "platform/widgets/actions.h"
#include "platform/widgets/application.h"
#include "platform/widgets/choice_controls.h"
#include "platform/widgets/forms.h"
#include "platform/widgets/menus.h"
#include "platform/widgets/rich_edit.h"
#include "platform/widgets/timers.h"
#include "uikit/button_images.h"
#include "uikit/view_toolbars_p.h"
#include "uikit/vx_rich_edit.h"
#include "viewer/brush_tool.h"
#include "viewer/varnexa_view.h"
#include "viewer/view_background.h"

namespace varnexa {

namespace {

// Milliseconds. UpdateToolbar restarts the countdown on each request, so requests at 0, 100 and
// 150 ms give a single refresh at about 350 ms.
constexpr uint32_t vtbRefreshInterval = 200;

// The groups whose controls depend on the kind of the selected layer.
bool vtbHasKindGroups(const TVarnexaViewButtons& Buttons) {
  // RefreshButtons uses this answer to decide whether a new layer kind needs a rebuild, and
  // InitializeButtons to decide whether the bar stays visible while it is rebuilt.
  return Buttons.Contains(ivbLayersSize) || Buttons.Contains(ivbLayersFont) || Buttons.Contains(ivbLayersFontStyle) ||
         Buttons.Contains(ivbLayersFontAlignment) || Buttons.Contains(ivbLayersProps);
}

// Depth first through the windowed children of Parent: the first control
// that Accept takes.
template <class Accept>
TControl* vtbFindControl(TWinControl* Parent, Accept&& accept) {
  // The direct children are all tested before any of them is entered, so a direct child wins over
  // a match nested inside an earlier sibling.
  for (int32_t i = 0; i < Parent->ControlCount(); ++i)
    if (TControl* c = Parent->Controls(i); accept(c)) return c;
  for (int32_t i = 0; i < Parent->ControlCount(); ++i)
    if (auto* w = dynamic_cast<TWinControl*>(Parent->Controls(i)))
      if (TControl* found = vtbFindControl(w, accept)) return found;
  return nullptr;
}

}  // namespace

TVarnexaViewToolbarParams* vtbViewParams(TVXViewMode Mode) {
  TVXVarnexaGlobalSettings* settings = VXGetGlobalSettings();
  switch (Mode) {
    case vxvEditing: return settings->ImageEditingToolbar();
    case vxvLayerEditing: return settings->LayerEditingToolbar();
    case vxvSelection: return settings->ImageSelectionToolbar();
    case vxvLayerSelection: return settings->LayerSelectionToolbar();
    // Leaves the switch for the return below, which also serves a value outside the enumeration,
    // so every mode yields a parameter set.
    case vxvViewing: break;
  }
  return settings->ImageViewingToolbar();
}

// ---- lifecycle -------------------------------------------------------------------------------------

TCustomVarnexaToolbar::TCustomVarnexaToolbar(TComponent* AOwner) : TToolBar(AOwner) {
  // As high as the buttons of the 24-pixel images (the platform's tool bar
  // gives them a 3-pixel frame), as UpdateSize makes it at scale 1.
  SetHeight(30);
  // The toolbar owns the timer, which stays idle until UpdateToolbar first enables it.
  fUpdateTimer = new TTimer(this);
  fUpdateTimer->SetEnabled(false);
  fUpdateTimer->SetInterval(vtbRefreshInterval);
  fUpdateTimer->OnTimer = [this](TObject* Sender) { timerStep(Sender); };
  VXGetGlobalSettings()->AddToolbar(this);
}

TCustomVarnexaToolbar::~TCustomVarnexaToolbar() {
  // Sets csDestroying before anything is torn down; UpdateToolbar, SetParent and timerStep test
  // that state and then start no new build.
  Destroying();
  VXGetGlobalSettings()->RemoveToolbar(this);
  // Withdraws the request made in SetAttachedControl, so the control does not later notify a
  // toolbar that no longer exists.
  if (fAttachedControl != nullptr) fAttachedControl->RemoveFreeNotification(this);
  fAttachedControl = nullptr;
  freeGeneratedControls();
  // Notification may null an entry while this loop runs but never erases one, so the iteration
  // stays valid. An entry that is already null is harmless to delete.
  for (auto& [id, menu] : fDropDownMenus) delete menu;
  fDropDownMenus.clear();
  delete fUpdateTimer;
  fUpdateTimer = nullptr;
  freeImageLists();
}

void TCustomVarnexaToolbar::freeGeneratedControls() {
  // Runs backwards and tests the index again, because deleting one action can remove further
  // components from the list. Only actions are deleted here; the drop-down menus are not actions
  // and stay.
  for (int32_t i = ComponentCount() - 1; i >= 0; --i)
    if (i < ComponentCount())
      if (auto* action = dynamic_cast<TBasicAction*>(Components(i))) delete action;
  // Takes every child control, not just those a build created, so a control the application placed
  // on the bar does not survive a rebuild.
  for (int32_t i = ControlCount() - 1; i >= 0; --i) delete Controls(i);
}

void TCustomVarnexaToolbar::freeImageLists() {
  // The bar is detached from a list before that list is deleted. A list assigned by the
  // application differs from fImageList and is left in place.
  if (Images() == fImageList) SetImages(nullptr);
  if (DisabledImages() == fDisabledImageList) SetDisabledImages(nullptr);
  delete fImageList;
  fImageList = nullptr;
  delete fDisabledImageList;
  fDisabledImageList = nullptr;
}

void TCustomVarnexaToolbar::Notification(TComponent* AComponent, TOperation Operation) {
  TToolBar::Notification(AComponent, Operation);
  // Only removal matters here: each pointer the toolbar keeps to another component must be cleared
  // before that component's memory goes.
  if (Operation != opRemove) return;
  if (AComponent == fAttachedControl) fAttachedControl = nullptr;
  if (AComponent == fImageList) fImageList = nullptr;
  if (AComponent == fDisabledImageList) fDisabledImageList = nullptr;
  if (AComponent == fUpdateTimer) fUpdateTimer = nullptr;
  // The key stays in the map with a null menu, which DropDownMenu then returns just as it does for
  // an unknown ID.
  for (auto& [id, menu] : fDropDownMenus)
    if (menu == AComponent) menu = nullptr;
}

void TCustomVarnexaToolbar::Loaded() {
  TToolBar::Loaded();
  // During loading InitializeButtons only postpones itself, so this is the first point where the
  // loaded properties can produce buttons. Without an attached control RefreshButtons still does
  // nothing.
  if (!fLockUpdate) RefreshButtons(true);
}

void TCustomVarnexaToolbar::SetParent(TWinControl* AParent) {
  // Compared before the inherited call, after which Parent() would already be the new parent.
  const bool changed = AParent != Parent();
  TToolBar::SetParent(AParent);
  if (changed && !fLockUpdate && !ComponentState().Contains(csDestroying)) InitializeButtons();
}

void TCustomVarnexaToolbar::SetAttachedControl(TControl* Value) {
  // Leaving early for the same control keeps the free notification requests paired one to one with
  // their removal.
  if (fAttachedControl == Value) return;
  if (fAttachedControl != nullptr) fAttachedControl->RemoveFreeNotification(this);
  fAttachedControl = Value;
  if (fAttachedControl != nullptr) fAttachedControl->FreeNotification(this);
}

// Goes through the virtual GetAttachedControl, so with nothing attached explicitly each call may
// search the owner's controls again; callers keep the result in a local variable.
TVarnexaView* TCustomVarnexaToolbar::attachedView() { return dynamic_cast<TVarnexaView*>(GetAttachedControl()); }

TCustomRichEdit* TCustomVarnexaToolbar::attachedRichEdit() {
  return dynamic_cast<TCustomRichEdit*>(GetAttachedControl());
}

// ---- properties ------------------------------------------------------------------------------------

void TCustomVarnexaToolbar::settingChanged() {
  // A change made while locked is not lost: the setter has stored the value already, and
  // SetLockUpdate(false) builds with it.
  if (!fLockUpdate) InitializeButtons();
}

void TCustomVarnexaToolbar::SetImageHue(int32_t Value) {
  if (Value == fImageHue) return;
  fImageHue = Value;
  // InitializeButtons fills the list only when it is null, so the old one must go for the new hue
  // to show. The disabled list is filled with a fixed hue code and can stay.
  if (Images() == fImageList) SetImages(nullptr);
  delete fImageList;
  fImageList = nullptr;
  settingChanged();
}

void TCustomVarnexaToolbar::SetAutoScale(bool Value) {
  if (Value == fAutoScale) return;
  fAutoScale = Value;
  settingChanged();
}

void TCustomVarnexaToolbar::SetScaling(double Value) {
  if (Value == fScaling) return;
  fScaling = Value;
  // RefreshButtons, unlike InitializeButtons, follows the rebuild with UpdateSize when the scale
  // has changed.
  if (!fLockUpdate) RefreshButtons(true);
}

void TCustomVarnexaToolbar::SetLockUpdate(bool Value) {
  if (Value == fLockUpdate) return;
  // The lock is a flag, not a counter: one release ends it, however many times it was set.
  fLockUpdate = Value;
  if (!fLockUpdate) InitializeButtons();
}

TVarnexaViewButtons TCustomVarnexaToolbar::CurrentVarnexaViewButtons() {
  if (!fViewButtons.Empty()) return fViewButtons;
  return vtbViewParams(fButtonMode)->Buttons();
}

TPopupMenu* TCustomVarnexaToolbar::DropDownMenu(int32_t ButtonID) const {
  const auto found = fDropDownMenus.find(ButtonID);
  return found != fDropDownMenus.end() ? found->second : nullptr;
}

TControl* TCustomVarnexaToolbar::ControlByID(int32_t ButtonID) const {
  // Looks at direct children only. The pointer is good until the next rebuild, which deletes all
  // controls.
  for (int32_t i = 0; i < ControlCount(); ++i)
    if (Controls(i)->Tag() == ButtonID) return Controls(i);
  return nullptr;
}

// ---- scale and size --------------------------------------------------------------------------------

double TCustomVarnexaToolbar::GetScaleFactor() {
  double scale = fScaling;
  if (fAutoScale) {
    // Without an attached control even a hover toolbar falls back to its own resolution. With
    // Scaling 1.5 and a DPI factor of 2 the result is 3.
    TControl* attached = fInHoverToolbar ? GetAttachedControl() : nullptr;
    scale *= VXGetDPIScale(attached != nullptr ? attached : this);
  }
  return scale;
}

void TCustomVarnexaToolbar::UpdateSize() {
  // Scale 1 gives 30 pixels, 1.5 gives 33 and 2 gives 36.
  const int32_t h = int32_t(Round(24 + 6 * GetScaleFactor()));
  SetButtonHeight(h);
  SetButtonWidth(ButtonHeight());
  // Above scale 1 the images outgrow ButtonHeight and the platform's bar
  // enlarges the buttons around them: the toolbar takes their height, so
  // that no image is cut at the bottom.
  SetHeight(shownButtonHeight());
}

int32_t TCustomVarnexaToolbar::shownButtonHeight() const {
  int32_t height = ButtonHeight();
  // With the toolbar's own images at scale 1.5, ButtonHeight is 33 but the images are 36 pixels
  // high, so 36 + 6 = 42 wins. At scale 1 both values are 30.
  if (TCustomImageList* images = Images()) height = std::max(height, images->Height() + 6);
  return height;
}

// ---- refresh requests ------------------------------------------------------------------------------

void TCustomVarnexaToolbar::UpdateToolbar(bool FullUpdate) {
  if (ComponentState().Contains(csDestroying) || fUpdateTimer == nullptr) return;
  // Switching the timer off and on starts its interval afresh.
  fUpdateTimer->SetEnabled(false);
  fUpdateTimer->SetEnabled(true);
  // The flag is only ever set here, so a later light request cannot cancel a pending rebuild.
  // InitializeButtons clears it once a build has run.
  if (FullUpdate) fFullUpdatePending = true;
}

void TCustomVarnexaToolbar::UpdateLanguage() {
  if (!fLockUpdate) InitializeButtons();
}

void TCustomVarnexaToolbar::timerStep(TObject*) {
  // The second size pass after a change of scale, requested by RefreshButtons. This tick does
  // nothing else; when a rebuild is pending too, that goes first and the size flag stays set.
  if (fSizeUpdatePending && !fFullUpdatePending) {
    UpdateSize();
    if (fUpdateTimer != nullptr) fUpdateTimer->SetEnabled(false);
    fSizeUpdatePending = false;
    return;
  }
  // Returns without stopping the timer or clearing the pending flag, so a request that arrives
  // under the lock is not dropped.
  if (fLockUpdate || ComponentState().Contains(csDestroying)) return;
  RefreshButtons(fFullUpdatePending);
}

void TCustomVarnexaToolbar::RefreshButtons(bool Force) {
  TVarnexaView* view = attachedView();
  TCustomRichEdit* rich = attachedRichEdit();
  if (view == nullptr && rich == nullptr) return;
  // An empty toolbar skips this test, so its first build can happen while the form is still
  // hidden.
  if (ControlCount() > 0 && !ComponentState().Contains(csDesigning)) {
    // On a hidden form the refresh waits until the form shows.
    TWinControl* form = Parent();
    while (form != nullptr && dynamic_cast<TCustomForm*>(form) == nullptr) form = form->Parent();
    if (form != nullptr && !form->Visible()) return;
  }
  // Stopped only after the early returns above, so a tick that finds nothing attached or a hidden
  // form leaves the timer running and tries again 200 ms later.
  if (fUpdateTimer != nullptr) fUpdateTimer->SetEnabled(false);
  const double scale = GetScaleFactor();
  // The last scale and width are those recorded at the end of the previous build. The width starts
  // at 0, so the first refresh normally rebuilds.
  bool rebuild = Force || scale != fLastScale || ButtonWidth() != fLastButtonWidth;
  if (!rebuild && fAutoHideButtons && view != nullptr) {
    TVXLayer* layer = view->FirstSelectedLayer();
    // With no layer selected the present buttons stay, so clearing a selection causes no rebuild;
    // selecting a layer of another kind does.
    rebuild = layer != nullptr && int32_t(layer->Kind()) != fCurrentLayerKind &&
              vtbHasKindGroups(CurrentVarnexaViewButtons());
  }
  if (rebuild) {
    // Must be read before InitializeButtons, which overwrites fLastScale when it finishes.
    const bool scaleChanged = scale != fLastScale;
    InitializeButtons();
    if (scaleChanged) {
      UpdateSize();
      Application()->ProcessMessages();
      // Arms a light tick; together with the flag set below it makes timerStep run UpdateSize once
      // more, after the events of this rebuild have been handled.
      UpdateToolbar(false);
      fSizeUpdatePending = true;
    }
    return;
  }
  updateSpecialControls();
  Invalidate();
}

// The state of the controls that no action drives.
void TCustomVarnexaToolbar::updateSpecialControls() {
  TVarnexaView* view = attachedView();
  for (int32_t i = 0; i < ControlCount(); ++i) {
    TControl* c = Controls(i);
    auto* button = dynamic_cast<TToolButton*>(c);
    // The Tag holds the ButtonID given when the control was added, and is the only link between a
    // control and its case below.
    const int32_t id = int32_t(c->Tag());
    if (id == 6012) {
      // Image IDs start at 2000 in the list, so index 5 is image 2005; an alignment value of 2
      // gives index 7, the centre image.
      if (button != nullptr)
        if (auto* rich = dynamic_cast<TVXRichEdit*>(attachedRichEdit())) {
          // Images 2005 left, 2006 right, 2007 centre, 2008 justify.
          button->SetImageIndex(5 + int32_t(rich->Paragraph()->Alignment()));
          button->SetEnabled(rich->Enabled());
        }
      continue;
    }
    if (id == 1031) {
      if (button != nullptr) button->SetEnabled(view != nullptr && view->Enabled() && !view->IsEmpty2());
      continue;
    }
    // Without a viewer the controls below keep their last state, whereas 1031 above is disabled.
    if (view == nullptr) continue;
    const TVXMouseInteractGeneral mi = view->MouseInteract();
    switch (id) {
      case 1016:
        if (button == nullptr) break;
        button->SetEnabled(view->Enabled() && !view->IsEmpty2());
        // The button stands for a group of tools, so it shows as pressed while any one of them is
        // active.
        button->SetDown(mi.Contains(miSelect) || mi.Contains(miSelectCircle) || mi.Contains(miSelectLasso) ||
                        mi.Contains(miSelectPolygon) || mi.Contains(miSelectMagicWand));
        break;
      case 1017:
        if (button == nullptr) break;
        button->SetEnabled(view->Enabled() && !view->IsEmpty2());
        button->SetDown(mi.Contains(miMeasureLength) || mi.Contains(miMeasureRect) ||
                        mi.Contains(miMeasureEllipse) || mi.Contains(miMeasureAngle));
        break;
      case 1019: {
        if (button == nullptr) break;
        const TVXMouseInteractLayers ml = view->MouseInteractLayers();
        button->SetDown(ml.Contains(mlCreateImageLayers) || ml.Contains(mlCreateShapeLayers) ||
                        ml.Contains(mlClickCreateLineLayers) || ml.Contains(mlClickCreatePolylineLayers) ||
                        ml.Contains(mlClickCreateAngleLayers) || ml.Contains(mlCreateTextLayers));
        // Needs no loaded content, unlike 1016 and 1017: the button stays enabled in an empty
        // viewer.
        button->SetEnabled(view->Enabled());
        break;
      }
      case 1041:
        if (button == nullptr) break;
        button->SetEnabled(view->Enabled() && !view->IsEmpty2());
        // The brush tool counts only while it fills as the smart eraser; with any other fill the
        // button is not pressed.
        button->SetDown(mi.Contains(miRetouchTool) ||
                        (mi.Contains(miBrushTool) && view->BrushTool()->BrushFill() == vxbfSmartEraser));
        break;
      case 2003:
        if (button != nullptr) button->SetEnabled(view->Enabled());
        break;
      case 2048:
        // Counts all layers, while 2053 below counts the selected ones. Both need at least two.
        if (button != nullptr) button->SetEnabled(view->Enabled() && view->LayersCount() >= 2);
        break;
      case 2053:
        if (button != nullptr) button->SetEnabled(view->Enabled() && view->LayersSelCount(false) >= 2);
        break;
      case 2035:
        if (auto* box = dynamic_cast<TComboBox*>(c)) {
          if (auto* shape = dynamic_cast<TVXShapeLayer*>(view->CurrentLayer())) {
            // The shape's enumeration value is used directly as the item index, so the box must
            // list the shapes in enumeration order.
            box->SetItemIndex(int32_t(shape->Shape()));
            box->SetEnabled(view->Enabled());
            box->Invalidate();
          } else {
            box->SetEnabled(false);
          }
        }
        break;
      default:
        break;
    }
  }
}

// ---- the rebuild -----------------------------------------------------------------------------------

void TCustomVarnexaToolbar::InitializeButtons() {
  // Nothing can be built yet, so the request goes back to the timer as a full update and
  // fFullUpdatePending stays set.
  if (Parent() == nullptr || ComponentState().Contains(csLoading)) {
    UpdateToolbar(true);
    return;
  }
  TVXVarnexaGlobalSettings* settings = VXGetGlobalSettings();
  const bool richToolbar = dynamic_cast<TVXRichEditToolbar*>(this) != nullptr;
  TVarnexaViewButtons viewButtons;
  TVXRichEditButtons richButtons;
  int32_t hue = fImageHue;
  // The toolbar's own WideToolbar; the parameter set's reaches it only
  // through whoever copies it there (the hover toolbars).
  const bool wide = fWideToolbar;
  if (richToolbar) {
    TVXRichEditToolbarParams* params = settings->RichEditorToolbar();
    // The rich-edit groups start out filled in the class, so the settings' set applies only after
    // the application has assigned an empty one.
    richButtons = fRichButtons.Empty() ? params->Buttons() : fRichButtons;
    if (hue < -999) hue = params->ImageHue();
  } else {
    TVarnexaViewToolbarParams* params = vtbViewParams(fButtonMode);
    viewButtons = fViewButtons.Empty() ? params->Buttons() : fViewButtons;
    // The default of -1000 takes the parameter set's hue; -999 and above are the toolbar's own.
    if (hue < -999) hue = params->ImageHue();
  }
  fBuildToolbarID = ToolbarID();

  // Qt paints only from the event loop, so no half-built toolbar is ever
  // drawn; what remains of suspending the drawing is the viewer's update
  // afterwards.
  const bool suspend = (fAlwaysSetRedraw && ControlCount() > 0) ||
                       (fAutoHideButtons && !richToolbar && vtbHasKindGroups(viewButtons));
  TWinControl* hidden = nullptr;
  bool restoreVisible = false;
  // HideParent takes precedence over suspending. With suspend alone nothing is hidden, and the
  // guard below repaints at the end.
  if (fHideParent && Parent() != nullptr) {
    hidden = Parent();
  } else if (!suspend) {
    hidden = this;
  }
  if (hidden != nullptr) {
    // Remembers the former state, so that a control hidden before the build is not shown by it.
    restoreVisible = hidden->Visible();
    hidden->SetVisible(false);
  }

  // Measured once, so that the images, the build and the recorded fLastScale all agree on the same
  // value.
  const double scale = GetScaleFactor();
  fBuildScale = scale;
  TVarnexaView* view = attachedView();
  TCustomRichEdit* rich = attachedRichEdit();
  // Runs on every exit from here on, including an exception from a button event, so the bar cannot
  // stay hidden. It is declared after the early return above, so a postponed build does not count
  // as done.
  struct Finally {
    TCustomVarnexaToolbar* bar;
    TWinControl* hidden;
    bool restoreVisible;
    bool suspend;
    TVarnexaView* view;
    double scale;
    ~Finally() {
      if (suspend) bar->Invalidate();
      if (hidden != nullptr) hidden->SetVisible(restoreVisible);
      if (suspend && view != nullptr) {
        view->SetUpdateReason(vxurScrolled);
        view->Update();
      }
      bar->fLastButtonWidth = bar->ButtonWidth();
      bar->fLastScale = scale;
      bar->fFullUpdatePending = false;
      // These two pointers are valid only during a build; the viewer may free the layer at any
      // time afterwards.
      bar->fBuildView = nullptr;
      bar->fBuildLayer = nullptr;
    }
  } finally{this, hidden, restoreVisible, suspend, view, scale};

  freeGeneratedControls();
  // fLastScale still holds the previous build's scale here. At an unchanged scale the filled lists
  // are reused.
  if (scale != fLastScale) freeImageLists();

  fBuildStyled = styled();
  // The image edge in pixels: 24 at scale 1, 36 at 1.5.
  const int32_t imageSize = int32_t(Round(24 * scale));
  // A list set by the application is neither replaced nor refilled.
  if (Images() == nullptr || Images() == fImageList) {
    if (fImageList == nullptr) {
      fImageList = new TImageList(this);
      VXFillButtonImageList(fImageList, imageSize, hue, OnAddButtonImage, true);
    }
    SetImages(fImageList);
  }
  // With hue 0 and no style no separate disabled images are made. The list ignores the chosen hue,
  // and OnAddButtonImage is not asked for it.
  if ((DisabledImages() == nullptr || DisabledImages() == fDisabledImageList) && (hue != 0 || fBuildStyled)) {
    if (fDisabledImageList == nullptr) {
      fDisabledImageList = new TImageList(this);
      VXFillButtonImageList(fDisabledImageList, imageSize, -990, nullptr, true);
    }
    SetDisabledImages(fDisabledImageList);
  }

  fSeparatorPending = false;
  fBuildView = view;
  fBuildLayer = nullptr;
  // A viewer toolbar gets its buttons even with no viewer attached; fCurrentLayerKind then keeps
  // its former value.
  if (!richToolbar || view != nullptr) {
    if (view != nullptr) {
      fBuildLayer = view->FirstSelectedLayer();
      // RefreshButtons compares against this value. After a build with no layer it is -1, so the
      // first layer selected later counts as a change of kind.
      fCurrentLayerKind = fBuildLayer != nullptr ? int32_t(fBuildLayer->Kind()) : -1;
    }
    buildViewGroups(viewButtons, wide);
  }
  // Without an editor no rich-edit groups are added, so an unattached rich-edit toolbar stays
  // empty.
  if (rich != nullptr) buildRichGroups(richButtons, wide);
  ArrangeControls();
}

bool TCustomVarnexaToolbar::styled() {
  // A custom style needs the platform's style services; this platform has no
  // style engine, so the toolbar is never styled.
  return VXStyleServicesEnabled(this);
}

// ---- TVarnexaViewToolbar ---------------------------------------------------------------------------

TVarnexaViewToolbar::TVarnexaViewToolbar(TComponent* AOwner) : TCustomVarnexaToolbar(AOwner) {}

void TVarnexaViewToolbar::SetButtons(const TVarnexaViewButtons& Value) {
  if (Value == fViewButtons) return;
  fViewButtons = Value;
  settingChanged();
}

void TVarnexaViewToolbar::SetButtonMode(TVXViewMode Value) {
  if (Value == fButtonMode) return;
  fButtonMode = Value;
  // With an explicit button set the mode selects no parameter set, so no rebuild is requested.
  // Otherwise it waits for the timer rather than running at once.
  if (fViewButtons.Empty() && !LockUpdate()) UpdateToolbar(true);
}

void TVarnexaViewToolbar::SetAttachedVarnexaView(TVarnexaView* Value) { SetAttachedControl(Value); }

void TVarnexaViewToolbar::SetAutoHideButtons(bool Value) {
  if (Value == fAutoHideButtons) return;
  fAutoHideButtons = Value;
  settingChanged();
}

void TVarnexaViewToolbar::SetWideToolbar(bool Value) {
  if (Value == fWideToolbar) return;
  fWideToolbar = Value;
  settingChanged();
}

TControl* TVarnexaViewToolbar::GetAttachedControl() {
  if (fAttachedControl != nullptr) return fAttachedControl;
  // Only a windowed owner can be searched. The viewer found is not stored, so it gets no free
  // notification and the next call searches again.
  auto* owner = dynamic_cast<TWinControl*>(Owner());
  if (owner == nullptr) return nullptr;
  return vtbFindControl(owner, [](TControl* c) { return dynamic_cast<TVarnexaView*>(c) != nullptr; });
}

void TVarnexaViewToolbar::SetAttachedControl(TControl* Value) {
  // A control of any other class becomes null here and so detaches the current viewer.
  auto* view = dynamic_cast<TVarnexaView*>(Value);
  TCustomVarnexaToolbar::SetAttachedControl(view);
  // Asked for even when the same viewer is attached again. Detaching requests nothing, so the
  // existing buttons remain.
  if (view != nullptr) UpdateToolbar(true);
}

// ---- TVXRichEditToolbar ----------------------------------------------------------------------------

TVXRichEditToolbar::TVXRichEditToolbar(TComponent* AOwner) : TCustomVarnexaToolbar(AOwner) { fWideToolbar = true; }

void TVXRichEditToolbar::SetButtons(const TVXRichEditButtons& Value) {
  // Compared with the filled default, so assigning those same groups to a new toolbar triggers no
  // build.
  if (Value == fRichButtons) return;
  fRichButtons = Value;
  settingChanged();
}

void TVXRichEditToolbar::SetAttachedRichEdit(TCustomRichEdit* Value) { SetAttachedControl(Value); }

void TVXRichEditToolbar::SetWideToolbar(bool Value) {
  if (Value == fWideToolbar) return;
  fWideToolbar = Value;
  settingChanged();
}

TControl* TVXRichEditToolbar::GetAttachedControl() {
  // An explicitly attached editor wins; otherwise the owner's first rich edit is looked up anew on
  // each call.
  if (fAttachedControl != nullptr) return fAttachedControl;
  auto* owner = dynamic_cast<TWinControl*>(Owner());
  if (owner == nullptr) return nullptr;
  return vtbFindControl(owner, [](TControl* c) { return dynamic_cast<TCustomRichEdit*>(c) != nullptr; });
}

void TVXRichEditToolbar::SetAttachedControl(TControl* Value) {
  // As with the viewer toolbar, a control of the wrong class ends up as null and detaches the
  // present editor.
  auto* rich = dynamic_cast<TCustomRichEdit*>(Value);
  TCustomVarnexaToolbar::SetAttachedControl(rich);
  // Any rich edit is kept; only the pack's editor asks for the refresh.
  if (dynamic_cast<TVXRichEdit*>(rich) != nullptr) UpdateToolbar(true);
}

}  // namespace varnexa
