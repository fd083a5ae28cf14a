// TVarnexaView: the floating toolbar shown while the view has the focus and
// the context menu of the right mouse button, each with the ready-made
// commands that suit what the user is doing.

#include <memory>
#include <string>
#include <vector>

#include "foundation/vxsettings.h"
#include "foundation/word_lookup.h"
#include "layers/layer.h"
#include "platform/gui/canvas.h"
#include "platform/gui/image_list.h"
#include "platform/widgets/application.h"
#include "platform/widgets/forms.h"
#include "platform/widgets/menus.h"
#include "platform/widgets/std_controls.h"
#include "procfront/proc_component.h"
#include "viewer/varnexa_view.h"
#include "viewer/varnexa_view_p.h"
#include "viewer/view_hover_toolbar.h"

namespace varnexa {

namespace {

// The first menu tag: 11000 plus the mode's ordinal.
constexpr int32_t kViewMenuTagBase = 11000;
constexpr int32_t kHoverToolbarMargin = 4;
constexpr int32_t kHoverToolbarButtonHeight = 24;

struct ViewCommand {
  TMsgLanguageWords caption;
  void (*run)(TVarnexaView* View);
};

// The ready-made commands of one button group, in menu order.
std::vector<ViewCommand> viewCommandsOf(TVarnexaViewButton Group) {
  switch (Group) {
    case ivbImageZoom:
      return {{VXMsg_ZoomIn, [](TVarnexaView* v) { v->ZoomIn(); }},
              {VXMsg_ZoomOut, [](TVarnexaView* v) { v->ZoomOut(); }},
              {VXMsg_FitImage, [](TVarnexaView* v) { v->Fit(); }}};
    case ivbImageClipboard:
      return {{VXMsg_Cut, [](TVarnexaView* v) { (void)v->Proc()->CutToClipboard(vxcpAuto, false, false); }},
              {VXMsg_Copy, [](TVarnexaView* v) { (void)v->Proc()->CopyToClipboard(vxcpAuto); }},
              {VXMsg_Paste, [](TVarnexaView* v) { (void)v->Proc()->PasteFromClipboard(vxcpAuto, true, true, true); }}};
    case ivbImageEditRotate:
      return {{VXMsg_RotateLeft, [](TVarnexaView* v) { v->Proc()->Rotate(90, vxrBilinear, -1); }},
              {VXMsg_RotateRight, [](TVarnexaView* v) { v->Proc()->Rotate(-90, vxrBilinear, -1); }},
              {VXMsg_Rotate180, [](TVarnexaView* v) { v->Proc()->Rotate(180, vxrBilinear, -1); }}};
    case ivbImageEditUndo:
      return {{VXMsg_Undo, [](TVarnexaView* v) { v->Proc()->Undo(true); }},
              {VXMsg_Redo, [](TVarnexaView* v) { v->Proc()->Redo(true); }}};
    case ivbLayersPropsDlg:
      return {{VXMsg_Properties, [](TVarnexaView* v) {
                 const int32_t cur = v->LayersCurrent();
                 if (v->LayersShowPropertiesDialog(-2)) v->DoLayerNotify(cur, vxlEditedProps);
               }}};
    default:
      return {};
  }
}

std::vector<TVarnexaViewButton> viewButtonGroupsOf(const TVarnexaViewButtons& Buttons) {
  std::vector<TVarnexaViewButton> groups;
  for (int32_t b = ivbImageOpen; b <= ivbLayersMoveAndAlign; ++b)
    if (Buttons.Contains(TVarnexaViewButton(b))) groups.push_back(TVarnexaViewButton(b));
  return groups;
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

TVarnexaViewButtons toolbarButtonsOf(TVXViewMode Mode) {
  TVXVarnexaGlobalSettings* settings = VXGetGlobalSettings();
  TVarnexaViewToolbarParams* params = nullptr;
  switch (Mode) {
    case vxvViewing: params = settings->ImageViewingToolbar(); break;
    case vxvEditing: params = settings->ImageEditingToolbar(); break;
    case vxvLayerEditing: params = settings->LayerEditingToolbar(); break;
    case vxvSelection: params = settings->ImageSelectionToolbar(); break;
    case vxvLayerSelection: params = settings->LayerSelectionToolbar(); break;
  }
  return params ? params->Buttons() : TVarnexaViewButtons();
}

bool toolbarRectInside(const TRect& Inner, const TRect& Outer) {
  return Inner.Left >= Outer.Left && Inner.Top >= Outer.Top && Inner.Right <= Outer.Right &&
         Inner.Bottom <= Outer.Bottom;
}

// The client area the toolbar may judge boxes against.
TRect toolbarFreeClientRect(TVarnexaView* View) { return TRect{0, 0, View->ClientWidth(), View->ClientHeight()}; }

}  // namespace

// ---- ready-made commands -------------------------------------------------------------

int32_t VXFillViewPopupMenu(TPopupMenu* Menu, TVarnexaView* View, const TVarnexaViewButtons& Buttons, int32_t Tag) {
  if (!Menu || !View) return 0;
  int32_t added = 0;
  for (TVarnexaViewButton group : viewButtonGroupsOf(Buttons)) {
    const std::vector<ViewCommand> commands = viewCommandsOf(group);
    if (commands.empty()) continue;
    if (added > 0) {
      auto line = std::make_unique<TMenuItem>(nullptr);
      line->SetCaption("-");
      Menu->Items()->Add(std::move(line));
    }
    for (const ViewCommand& c : commands) {
      auto item = std::make_unique<TMenuItem>(nullptr);
      item->SetCaption(VXGetMsgWord(c.caption));
      item->SetTag(Tag);
      const auto run = c.run;
      item->OnClick = [View, run](TObject*) { run(View); };
      Menu->Items()->Add(std::move(item));
      ++added;
    }
  }
  return added;
}

// ---- the hover toolbar ---------------------------------------------------------------

TVarnexaViewHoverToolbar::TVarnexaViewHoverToolbar(TComponent* AOwner) : TCustomControl(AOwner) {
  SetVisible(false);
}

TVarnexaViewHoverToolbar::~TVarnexaViewHoverToolbar() {
  // The buttons are children and owned here: they go before the window.
  for (TControl* b : fButtonControls) delete b;
  fButtonControls.clear();
}

void TVarnexaViewHoverToolbar::SetAttachedVarnexaView(TVarnexaView* Value) {
  fView = Value;
  if (Value) {
    SetParent(Value);
    SetBounds(kHoverToolbarMargin, kHoverToolbarMargin, Width(), kHoverToolbarButtonHeight);
  }
  rebuild();
}

void TVarnexaViewHoverToolbar::SetButtonMode(TVXViewMode Value) {
  if (Value == fButtonMode) return;
  fButtonMode = Value;
  rebuild();
}

void TVarnexaViewHoverToolbar::SetLockUpdate(bool Value) {
  fLockUpdate = Value;
  if (!Value) rebuild();
}

bool TVarnexaViewHoverToolbar::HasFocus() const {
  if (!HandleAllocated()) return false;
  if (const_cast<TVarnexaViewHoverToolbar*>(this)->Focused()) return true;
  for (TControl* c : fButtonControls)
    if (auto* w = dynamic_cast<TWinControl*>(c); w && w->HandleAllocated() && w->Focused()) return true;
  return false;
}

std::vector<std::string> TVarnexaViewHoverToolbar::ButtonCaptions() const {
  std::vector<std::string> captions;
  for (TControl* c : fButtonControls) captions.push_back(c->Caption());
  return captions;
}

void TVarnexaViewHoverToolbar::Paint() {
  Canvas()->Brush()->SetColor(clBtnFace);
  Canvas()->FillRect(ClientRect());
}

void TVarnexaViewHoverToolbar::rebuild() {
  if (fLockUpdate || !fView) return;
  for (TControl* b : fButtonControls) delete b;
  fButtonControls.clear();
  fButtons = toolbarButtonsOf(fButtonMode);
  TVXLayer* selected = fView->FirstSelectedLayer();
  fLayerKind = selected ? selected->Kind() : vxlkImage;
  int32_t x = 0;
  for (TVarnexaViewButton group : viewButtonGroupsOf(fButtons)) {
    for (const ViewCommand& c : viewCommandsOf(group)) {
      auto* button = new TButton(nullptr);
      const std::string caption = VXGetMsgWord(c.caption);
      button->SetCaption(caption);
      const int32_t w = 12 + 7 * int32_t(caption.size());
      button->SetBounds(x, 0, w, kHoverToolbarButtonHeight);
      TVarnexaView* view = fView;
      const auto run = c.run;
      button->OnClick = [view, run](TObject*) { run(view); };
      button->SetParent(this);
      fButtonControls.push_back(button);
      x += w;
    }
  }
  SetBounds(Left(), Top(), x, kHoverToolbarButtonHeight);
}

// ---- the view's side ----------------------------------------------------------------

TVXViewModes TVarnexaView::AutoToolbars() const noexcept { return fImpl->menus.autoToolbars; }

void TVarnexaView::SetAutoToolbars(TVXViewModes Value) {
  fImpl->menus.autoToolbars = Value;
  UpdateAutoToolbar();
}

TVXViewModes TVarnexaView::PopupMenus() const noexcept { return fImpl->menus.popupMenus; }

void TVarnexaView::SetPopupMenus(TVXViewModes Value) noexcept { fImpl->menus.popupMenus = Value; }

TVarnexaViewHoverToolbar* TVarnexaView::Toolbar() const noexcept { return fImpl->menus.toolbar.get(); }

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
          TVXLayer* first = FirstSelectedLayer();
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
    // Incomplete: the least toolbar holds no combo boxes, and the platform
    // layer tells no dropped-down list, so only the focus keeps it.
    if (show) show = Focused() || (menus.toolbar && menus.toolbar->HasFocus());
    if (!show) {
      if (atMainForm) {
        if (menus.toolbar) menus.toolbar->SetVisible(false);
      } else {
        menus.toolbar.reset();
      }
    } else if (Parent() && Parent()->Visible()) {
      if (menus.toolbar && menus.toolbar->ButtonMode() != mode) menus.toolbar.reset();
      if (menus.toolbar) {
        TVXLayer* selected = FirstSelectedLayer();
        const TVarnexaViewButtons kindGroups{ivbLayersSize, ivbLayersFont, ivbLayersFontStyle, ivbLayersFontAlignment,
                                             ivbLayersProps};
        if (selected && selected->Kind() != menus.toolbar->CurrentLayerKind() &&
            !(menus.toolbar->CurrentVarnexaViewButtons() * kindGroups).Empty())
          menus.toolbar.reset();
      }
      if (!menus.toolbar) {
        menus.toolbar = std::make_unique<TVarnexaViewHoverToolbar>(nullptr);
        menus.toolbar->SetAttachedVarnexaView(this);
        menus.toolbar->SetButtonMode(mode);
        menus.toolbar->SetLockUpdate(false);
      }
      if (!menus.toolbar->Visible()) {
        menus.toolbar->SetVisible(true);
        if (CanFocus()) SetFocus();
      }
      menus.toolbar->SetButtonMode(mode);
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
  menus.contextMenu.reset();
  menus.contextMenu = std::make_unique<TPopupMenu>(nullptr);
  menus.contextMenu->SetImages(VXGetGlobalSettings()->PopupMenuImageList());
  VXFillViewPopupMenu(menus.contextMenu.get(), this, popupButtonsOf(mode), kViewMenuTagBase + int32_t(mode));
  if (menus.contextMenu->Items()->Count() > 0) {
    Handled = true;
    const TPoint origin = ClientOrigin();
    menus.contextMenu->SetPopupComponent(this);
    menus.contextMenu->Popup(origin.X + MousePos.X, origin.Y + MousePos.Y);
  }
}

}  // namespace varnexa
