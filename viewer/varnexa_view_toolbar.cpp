// TVarnexaView: the floating toolbar shown while the view has the focus and
// the context menu of the right mouse button, each with the ready-made
// commands that suit what the user is doing.

#include <algorithm>
#include <memory>
#include <vector>

#include "foundation/vxsettings.h"
#include "foundation/word_lookup.h"
#include "layers/layer.h"
#include "platform/gui/canvas.h"
#include "platform/gui/image_list.h"
#include "platform/widgets/application.h"
#include "platform/widgets/forms.h"
#include "platform/widgets/menus.h"
#include "platform/widgets/choice_controls.h"
#include "platform/widgets/release_later.h"
#include "viewer/varnexa_view.h"
#include "viewer/varnexa_view_hooks.h"
#include "viewer/varnexa_view_p.h"
#include "viewer/view_hover_toolbar.h"

namespace varnexa {

namespace {

// The first menu tag: 11000 plus the mode's ordinal.
constexpr int32_t kViewMenuTagBase = 11000;

ViewToolbarHooks& viewToolbarHooks() {
  static ViewToolbarHooks hooks;
  return hooks;
}

TVarnexaViewButtons popupButtonsOf(TVXViewMode Mode) {
  TVXVarnexaGlobalSettings* settings = VXGetGlobalSettings();
  switch (Mode) {
    case vxvViewing: return settings->ImageViewingPopupMenu;
    case vxvEditing: return settings->ImageEditingPopupMenu;
    case vxvLayerEditing: return settings->LayerEditingPopupMenu;
    case vxvSelection: return settings->ImageSelectionPopupMenu;
    case vxvLayerSelection: return settings->LayerSelectionPopupMenu;
  }
  return {};
}

bool toolbarRectInside(const TRect& Inner, const TRect& Outer) {
  return Inner.Left >= Outer.Left && Inner.Top >= Outer.Top && Inner.Right <= Outer.Right &&
         Inner.Bottom <= Outer.Bottom;
}

// The client area the toolbar may judge boxes against: what a negative
// drawing offset hides comes off both sides.
TRect toolbarFreeClientRect(TVarnexaView* View) {
  const int32_t hiddenX = -std::min(View->OffsetX(), 0);
  const int32_t hiddenY = -std::min(View->OffsetY(), 0);
  return TRect{hiddenX, hiddenY, View->ClientWidth() - hiddenX - 1, View->ClientHeight() - hiddenY - 1};
}

// The active control of the screen's active form is a combo box with its
// list dropped down (it took the focus from the view, for a moment).
bool activeComboDroppedDown() {
  TCustomForm* form = activeCustomForm();
  auto* combo = form ? dynamic_cast<TComboBox*>(form->ActiveControl()) : nullptr;
  return combo != nullptr && combo->DroppedDown();
}

// Frees those of Added that Owner still owns; the list is emptied.
void freeContextMenuComponents(TComponent* Owner, std::vector<TComponent*>& Added) {
  for (TComponent* c : Added) {
    for (int32_t i = 0; i < Owner->ComponentCount(); ++i) {
      if (Owner->Components(i) != c) continue;
      delete c;
      break;
    }
  }
  Added.clear();
}

// The toolbar goes: hidden and forgotten at once, freed once none of its own
// events is being handled (one of its buttons may have made the change, or
// opened the dialog during which it came).
void releaseToolbar(std::unique_ptr<IVXViewHoverToolbar>& Toolbar) {
  std::unique_ptr<IVXViewHoverToolbar> going = std::move(Toolbar);
  if (!going) return;
  try {
    going->SetToolbarVisible(false);
  } catch (...) {
  }
  // A toolbar of the component tree is freed later; any other holds no
  // window of its own and goes now.
  if (auto* component = dynamic_cast<TComponent*>(going.get())) {
    going.release();
    ReleaseLater(component);
  }
}

}  // namespace

void installViewToolbarHooks(const ViewToolbarHooks& Hooks) noexcept { viewToolbarHooks() = Hooks; }

// ---- the view's side ----------------------------------------------------------------

TVXViewModes TVarnexaView::AutoToolbars() const noexcept { return fImpl->menus.autoToolbars; }

void TVarnexaView::SetAutoToolbars(TVXViewModes Value) {
  fImpl->menus.autoToolbars = Value;
  UpdateAutoToolbar();
}

TVXViewModes TVarnexaView::PopupMenus() const noexcept { return fImpl->menus.popupMenus; }

void TVarnexaView::SetPopupMenus(TVXViewModes Value) noexcept { fImpl->menus.popupMenus = Value; }

TVarnexaViewHoverToolbar* TVarnexaView::Toolbar() const noexcept {
  return fImpl->menus.toolbar ? fImpl->menus.toolbar->HoverToolbar() : nullptr;
}

TPopupMenu* TVarnexaView::ContextPopupMenu() const noexcept { return fImpl->menus.contextMenu.get(); }

void TVarnexaView::UpdateAutoToolbar() {
  auto& menus = fImpl->menus;
  try {
    bool atMainForm = false;
    TVXViewMode mode = vxvEditing;
    const TVXViewModes modes = menus.autoToolbars;
    bool show = !modes.Empty() && Application()->Active() && Visible() && Enabled() && HandleAllocated();
    TCustomForm* form = GetParentForm(this);
    if (show && form) {
      show = form->Visible() && form->WindowState() != wsMinimized;
      atMainForm = Application()->MainForm() == form;
    }
    if (show) {
      if (modes.Contains(vxvLayerSelection) && LayersCurrent() > 0 && CurrentLayer() && CurrentLayer()->Selected()) {
        mode = vxvLayerSelection;
        auto* creator = FindUserInteraction<TVXLayerCreateInteraction>(fImpl->tools.userInteractions);
        if (creator && creator->Enabled() && creator->Active()) {
          show = false;
        } else {
          // The box is computed afresh for the present zoom and scroll.
          TVXLayer* first = FirstSelectedLayer();
          if (first) first->CalcClientAreaBox(true);
          show = first && toolbarRectInside(first->ClientAreaBox(), toolbarFreeClientRect(this));
        }
      } else if (modes.Contains(vxvSelection) && Selected()) {
        mode = vxvSelection;
        if (fImpl->selectionInProgress() || fImpl->mouse.leftHeld) {
          show = false;
        } else {
          const TRect box{XBmp2Scr(SelX1()), YBmp2Scr(SelY1()), XBmp2Scr(SelX2()), YBmp2Scr(SelY2())};
          show = toolbarRectInside(box, toolbarFreeClientRect(this));
        }
      } else if (modes.Contains(vxvLayerEditing)) {
        mode = vxvLayerEditing;
      } else if (modes.Contains(vxvEditing)) {
        mode = vxvEditing;
      } else if (modes.Contains(vxvViewing)) {
        mode = vxvViewing;
      } else {
        show = false;
      }
    }
    // A combo box of the toolbar, or of the form, takes the focus while its
    // list is open: that keeps the toolbar too.
    if (show) show = Focused() || (menus.toolbar && menus.toolbar->ToolbarHasFocus()) || activeComboDroppedDown();
    if (!show) {
      if (atMainForm) {
        if (menus.toolbar) menus.toolbar->SetToolbarVisible(false);
      } else {
        releaseToolbar(menus.toolbar);
      }
    } else if (Parent() && Parent()->Visible()) {
      if (menus.toolbar && menus.toolbar->ButtonMode() != mode) releaseToolbar(menus.toolbar);
      if (menus.toolbar) {
        TVXLayer* selected = FirstSelectedLayer();
        const TVarnexaViewButtons kindGroups{ivbLayersSize, ivbLayersFont, ivbLayersFontStyle, ivbLayersFontAlignment,
                                             ivbLayersProps};
        if (selected && int32_t(selected->Kind()) != menus.toolbar->CurrentLayerKind() &&
            !(menus.toolbar->CurrentVarnexaViewButtons() * kindGroups).Empty())
          releaseToolbar(menus.toolbar);
      }
      if (!menus.toolbar && viewToolbarHooks().CreateHoverToolbar) {
        menus.toolbar = viewToolbarHooks().CreateHoverToolbar(this);
        if (menus.toolbar) {
          menus.toolbar->SetButtonMode(mode);
          menus.toolbar->SetLockUpdate(false);
        }
      }
      if (menus.toolbar) {
        if (!menus.toolbar->ToolbarVisible()) {
          menus.toolbar->SetToolbarVisible(true);
          if (CanFocus()) SetFocus();
        }
        menus.toolbar->SetButtonMode(mode);
      }
    }
  } catch (...) {
    // The view goes on without a toolbar change.
  }
  try {
    VXGetGlobalSettings()->UpdateToolbars(false);
  } catch (...) {
  }
}

void TVarnexaView::VisibleChanged() {
  TVXView::VisibleChanged();
  if (HandleAllocated()) fImpl->postAfterUpdate();
}

void TVarnexaView::EnabledChanged() {
  TVXView::EnabledChanged();
  if (HandleAllocated()) fImpl->postAfterUpdate();
}

void TVarnexaView::DoContextPopup(TPoint MousePos, bool& Handled) {
  TVXView::DoContextPopup(MousePos, Handled);
  Handled = false;
  auto& menus = fImpl->menus;
  const TVXViewModes modes = menus.popupMenus;
  if (PopupMenu() || modes.Empty()) return;
  TVXViewMode mode = vxvViewing;
  if (modes.Contains(vxvLayerSelection) && LayersCount() > 0 &&
      FindLayerAt(MousePos.X, MousePos.Y, true) == LayersCurrent()) {
    mode = vxvLayerSelection;
  } else if (modes.Contains(vxvSelection) && Selected() && SelectionMask() &&
             SelectionMask()->IsPointInside(XScr2Bmp(MousePos.X, true), YScr2Bmp(MousePos.Y, true))) {
    mode = vxvSelection;
  } else if (modes.Contains(vxvLayerEditing)) {
    mode = vxvLayerEditing;
  } else if (modes.Contains(vxvEditing)) {
    mode = vxvEditing;
  } else if (modes.Contains(vxvViewing)) {
    mode = vxvViewing;
  } else {
    return;
  }
  // The previous menu goes with the actions its filling made, so repeated
  // requests leave nothing behind.
  menus.contextMenu.reset();
  freeContextMenuComponents(this, menus.contextMenuComponents);
  if (!viewToolbarHooks().FillPopupMenu) return;
  menus.contextMenu = std::make_unique<TPopupMenu>(nullptr);
  menus.contextMenu->SetImages(VXGetGlobalSettings()->PopupMenuImageList());
  const int32_t ownedBefore = ComponentCount();
  viewToolbarHooks().FillPopupMenu(menus.contextMenu.get(), this, popupButtonsOf(mode),
                                   kViewMenuTagBase + int32_t(mode));
  for (int32_t i = ownedBefore; i < ComponentCount(); ++i) menus.contextMenuComponents.push_back(Components(i));
  if (menus.contextMenu->Items()->Count() > 0) {
    Handled = true;
    const TPoint origin = ClientOrigin();
    menus.contextMenu->SetPopupComponent(this);
    menus.contextMenu->Popup(origin.X + MousePos.X, origin.Y + MousePos.Y);
  }
}

}  // namespace varnexa
