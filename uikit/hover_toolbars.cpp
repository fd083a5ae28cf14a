/*
 * Floating windows that hold a toolbar and keep it beside an image view or a rich-text editor. The
 * shared form owns the toolbar, draws a frame and margin around it and runs a timer while shown;
 * each tick calls the derived class's place(). That method shrinks the window to the toolbar,
 * chooses a target rectangle in screen coordinates (the whole control or its selection) and has a
 * bounds function turn it into a position. The toolbar may be freed before its window, so the
 * methods that use it check for null first.
 */
#include "uikit/hover_toolbars.h"

#include <algorithm>

#include "foundation/vxsettings.h"
#include "layers/layer.h"
#include "platform/gui/canvas.h"
#include "platform/gui/screen.h"
#include "platform/widgets/choice_controls.h"
#include "platform/widgets/rich_edit.h"
#include "platform/widgets/timers.h"
#include "uikit/view_toolbars.h"
#include "uikit/view_toolbars_p.h"
#include "uikit/vx_rich_edit.h"
#include "viewer/varnexa_view.h"
#include "viewer/view_background.h"

namespace varnexa {

namespace {

// In milliseconds: a shown window follows its moving or scrolling target ten times a second.
constexpr uint32_t hvtPlacementInterval = 100;
// The window's first size; it shrinks to the toolbar once that is built.
constexpr int32_t hvtFormWidth = 777;
constexpr int32_t hvtFormHeight = 69;
// The inner toolbar's first size, its margin included.
constexpr int32_t hvtToolbarWidth = 549;
constexpr int32_t hvtToolbarHeight = 34;
// The style-colour kind of a window frame.
constexpr int32_t hvtFrameColorKind = 3;

// The window's left edge for an alignment. With a target from 100 to 500, W = 300 and BW = 1, left
// alignment gives 98 and right alignment 196, where the window's right edge, 498, lies 2 pixels
// inside the target.
int32_t hvtLeft(const TRect& Target, int32_t W, int32_t BW, TAlignment Alignment) {
  switch (Alignment) {
    case taRightJustify: return Target.Left + Target.Width() - W - 2 - 2 * BW;
    case taCenter: return Target.Left + (Target.Width() - W) / 2;
    default: return Target.Left - 2;
  }
}

}  // namespace

// ---- placement ----------------------------------------------------------------------------

TRect VXHoverToolbarBounds(const TRect& Target, const TRect& Work, int32_t W, int32_t H, int32_t BW,
                           TVXToolbarPosition Position, TAlignment Alignment) {
  // W and H exclude the frame, so BW is added on both sides. With the target's top at 200, H = 30
  // and BW = 1, the position above gives y = 164 and a bottom edge of 196, a gap of 4.
  const int32_t T = Target.Top, height = Target.Height();
  int32_t x = hvtLeft(Target, W, BW, Alignment);
  // The left limit is applied last, so a window wider than the work area keeps its left end in
  // view.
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
  // Here the bottom limit is applied last: a window taller than the work area sticks out at the
  // top.
  y = std::min(std::max(y, Work.Top), Work.Bottom - H - 2 * BW);
  return TRect{x, y, x + W + 2 * BW, y + H + 2 * BW};
}

// Differs from VXHoverToolbarBounds() in its limits: x is not held within the work area, and y is
// held only at the edge that the position moves towards. vxpBottom has no limit at all.
TRect VXRichEditHoverToolbarBounds(const TRect& Target, const TRect& Work, int32_t W, int32_t H, int32_t BW,
                                   TVXToolbarPosition Position, TAlignment Alignment) {
  const int32_t T = Target.Top, height = Target.Height();
  const int32_t x = hvtLeft(Target, W, BW, Alignment);
  int32_t y = 0;
  switch (Position) {
    case vxpAbove:
    case vxpAboveSelection: y = std::max(Work.Top, T - H - 4 - 2 * BW); break;
    case vxpTop: y = std::max(Work.Top, T - 2 * BW); break;
    case vxpBottom: y = T + height - H - 2 * BW; break;
    case vxpBelow:
    case vxpBelowSelection:
      y = T + height + 4;
      if (y + H + 2 * BW > Work.Bottom) y = Work.Bottom - H - 2 * BW;
      break;
  }
  return TRect{x, y, x + W + 2 * BW, y + H + 2 * BW};
}

// ---- the window both share ----------------------------------------------------------------

HoverToolbarForm::HoverToolbarForm(TComponent* AOwner, bool BorderStyled)
    : TForm(AOwner), fTimer(std::make_unique<TTimer>(nullptr)), fBorderStyled(BorderStyled) {
  // The timer stays off until DoShow(), so a window that was never shown does no placement work.
  fTimer->SetEnabled(false);
  fTimer->SetInterval(hvtPlacementInterval);
  fTimer->OnTimer = [this](TObject*) { place(); };
  SetBorderIcons(TBorderIcons{});
  SetBorderStyle(bsNone);
  SetFormStyle(fsStayOnTop);
  SetNoActivate(true);
  SetPosition(poDesigned);
  SetBounds(0, 0, hvtFormWidth, hvtFormHeight);
}

HoverToolbarForm::~HoverToolbarForm() {
  // The timer goes first so that no tick can call place() during destruction. The pointer is
  // cleared before the delete, so Notification() no longer matches the toolbar while it is being
  // freed.
  fTimer.reset();
  TCustomVarnexaToolbar* bar = fToolbar;
  fToolbar = nullptr;
  delete bar;
}

// Bar must be of the type that the derived class's InnerToolbar() casts to, as that cast is
// unchecked.
void HoverToolbarForm::setUpToolbar(TCustomVarnexaToolbar* Bar) {
  fToolbar = Bar;
  // The whole window hides while the buttons change.
  Bar->SetHideParent(true);
  // Locked before the properties are set. The derived constructors release the lock once the
  // buttons are chosen, unless they are told to start locked.
  Bar->SetLockUpdate(true);
  Bar->SetInHoverToolbar(true);
  Bar->SetParent(this);
  Bar->SetBounds(FrameWidth + ToolbarMargin, FrameWidth + ToolbarMargin, hvtToolbarWidth - 2 * ToolbarMargin,
                 hvtToolbarHeight - 2 * ToolbarMargin);
  Bar->SetWrapable(false);
  Bar->SetAutoSize(true);
  Bar->SetColor(clBtnFace);
  Bar->SetShowHint(true);
  // The parameter set's hue.
  Bar->SetImageHue(-1000);
}

bool HoverToolbarForm::innerHasFocus() const {
  if (!HandleAllocated()) return false;
  auto* self = const_cast<HoverToolbarForm*>(this);
  if (self->Focused() || (fToolbar != nullptr && fToolbar->HandleAllocated() && fToolbar->Focused())) return true;
  // An open drop-down list counts as focus too, even when neither the window nor the toolbar
  // reports having it.
  auto* combo = dynamic_cast<TComboBox*>(ActiveControl());
  return combo != nullptr && combo->DroppedDown();
}

// Includes the margin but not the frame, which is what the bounds functions expect as W.
int32_t HoverToolbarForm::ToolbarWidth() const {
  return fToolbar != nullptr ? fToolbar->Width() + 2 * ToolbarMargin : 0;
}

int32_t HoverToolbarForm::ToolbarHeight() const {
  return fToolbar != nullptr ? fToolbar->Height() + 2 * ToolbarMargin : 0;
}

void HoverToolbarForm::PlaceNow() { place(); }

// Sizes the toolbar to the right edge of its last visible control, then the window to the toolbar
// plus margin and frame. If no control is visible, the toolbar keeps its width.
void HoverToolbarForm::fitToToolbar() {
  if (fToolbar == nullptr) return;
  int32_t right = 0;
  for (int32_t i = 0; i < fToolbar->ControlCount(); ++i) {
    TControl* c = fToolbar->Controls(i);
    if (c->Visible()) right = std::max(right, c->Left() + c->Width());
  }
  const int32_t inset = FrameWidth + ToolbarMargin;
  const int32_t width = right > 0 ? right : fToolbar->Width();
  // Bounds are set only when they differ, because this runs on every timer tick.
  if (fToolbar->Left() != inset || fToolbar->Top() != inset || fToolbar->Width() != width)
    fToolbar->SetBounds(inset, inset, width, fToolbar->Height());
  const int32_t w = ToolbarWidth() + 2 * FrameWidth, h = ToolbarHeight() + 2 * FrameWidth;
  if (Width() != w || Height() != h) SetBounds(Left(), Top(), w, h);
}

// Uses the monitor showing the control's form, or this window's own when there is no such form. If
// no monitor is found, the whole screen serves as the work area.
TRect HoverToolbarForm::workAreaFor(TControl* Control) {
  TCustomForm* form = Control != nullptr ? GetParentForm(Control) : nullptr;
  TMonitor* monitor = Screen()->MonitorFromWindow(form != nullptr ? form->Handle() : Handle());
  return monitor != nullptr ? monitor->WorkareaRect() : TRect{0, 0, Screen()->Width(), Screen()->Height()};
}

void HoverToolbarForm::DoShow() {
  // The frame around the toolbar is the window's own colour.
  SetColor(VXGetStyleColor(this, hvtFrameColorKind, clWindowFrame, fBorderStyled, false));
  TForm::DoShow();
  fTimer->SetEnabled(true);
  // Placed at once, without waiting for the first tick.
  place();
}

void HoverToolbarForm::DoHide() {
  fTimer->SetEnabled(false);
  TForm::DoHide();
}

void HoverToolbarForm::Paint() {
  TCanvas* canvas = Canvas();
  canvas->Brush()->SetColor(Color());
  // Fills everything in the frame's colour; the smaller fill below leaves a border of FrameWidth
  // showing.
  canvas->FillRect(TRect{0, 0, ClientWidth(), ClientHeight()});
  if (fToolbar != nullptr) {
    // The toolbar's margin, in the toolbar's colour.
    canvas->Brush()->SetColor(fToolbar->Color());
    canvas->FillRect(TRect{FrameWidth, FrameWidth, ClientWidth() - FrameWidth, ClientHeight() - FrameWidth});
  }
  TForm::Paint();
}

void HoverToolbarForm::Notification(TComponent* AComponent, TOperation Operation) {
  TForm::Notification(AComponent, Operation);
  // Handles a toolbar freed before its window. With the timer stopped and the pointer null, the
  // window can live on without it.
  if (Operation == opRemove && AComponent != nullptr && AComponent == fToolbar) {
    fToolbar = nullptr;
    if (fTimer) fTimer->SetEnabled(false);
  }
}

// ---- the viewer's hover toolbar -----------------------------------------------------------

TVarnexaViewHoverToolbar::TVarnexaViewHoverToolbar(TComponent* AOwner, int32_t StartLocked)
    : HoverToolbarForm(AOwner, false) {
  auto* bar = new TVarnexaViewToolbar(this);
  setUpToolbar(bar);
  // The settings' set of the mode.
  bar->SetButtons(TVarnexaViewButtons{});
  TVXVarnexaGlobalSettings* settings = VXGetGlobalSettings();
  bar->SetWideToolbar(settings->ImageEditingToolbar()->WideToolbar());
  bar->SetAutoScale(settings->AutoScale == vxdsEnabled);
  // A StartLocked of 1 leaves the toolbar locked, and the caller has to call SetLockUpdate(false)
  // itself, which also fits the window.
  if (StartLocked != 1) SetLockUpdate(false);
}

TVarnexaViewHoverToolbar::~TVarnexaViewHoverToolbar() = default;

TVarnexaViewToolbar* TVarnexaViewHoverToolbar::InnerToolbar() const noexcept {
  return static_cast<TVarnexaViewToolbar*>(innerToolbar());
}

TVarnexaView* TVarnexaViewHoverToolbar::AttachedVarnexaView() const {
  return InnerToolbar() != nullptr ? InnerToolbar()->AttachedVarnexaView() : nullptr;
}

void TVarnexaViewHoverToolbar::SetAttachedVarnexaView(TVarnexaView* Value) {
  if (InnerToolbar() != nullptr) InnerToolbar()->SetAttachedVarnexaView(Value);
}

TVXViewMode TVarnexaViewHoverToolbar::ButtonMode() const {
  return InnerToolbar() != nullptr ? InnerToolbar()->ButtonMode() : vxvEditing;
}

void TVarnexaViewHoverToolbar::SetButtonMode(TVXViewMode Value) {
  if (InnerToolbar() != nullptr) InnerToolbar()->SetButtonMode(Value);
}

// Reports locked when there is no toolbar left to update.
bool TVarnexaViewHoverToolbar::LockUpdate() const noexcept {
  return InnerToolbar() == nullptr || InnerToolbar()->LockUpdate();
}

void TVarnexaViewHoverToolbar::SetLockUpdate(bool Value) {
  if (InnerToolbar() == nullptr) return;
  InnerToolbar()->SetLockUpdate(Value);
  // The buttons may have changed while locked, so the window is fitted again on release.
  if (!Value) fitToToolbar();
}

int32_t TVarnexaViewHoverToolbar::CurrentLayerKind() const {
  return InnerToolbar() != nullptr ? InnerToolbar()->CurrentLayerKind() : -1;
}

TVarnexaViewButtons TVarnexaViewHoverToolbar::CurrentVarnexaViewButtons() const {
  return InnerToolbar() != nullptr ? InnerToolbar()->CurrentVarnexaViewButtons() : TVarnexaViewButtons{};
}

void TVarnexaViewHoverToolbar::place() {
  TVarnexaViewToolbar* bar = InnerToolbar();
  if (bar == nullptr) return;
  TVarnexaView* view = bar->AttachedVarnexaView();
  if (!Visible() || view == nullptr) return;
  // Has to come before the bounds are computed, since they use the toolbar's fitted size.
  fitToToolbar();
  const TVXViewMode mode = bar->ButtonMode();
  TVarnexaViewToolbarParams* params = vtbViewParams(mode);
  const TVXToolbarPosition position = params->Position();
  const bool nearSelection = position == vxpAboveSelection || position == vxpBelowSelection;
  const TPoint origin = view->ClientOrigin();
  // The whole view is the default target. It also remains in use for the selection positions when
  // nothing is selected, which then act like plain above and below.
  TRect target{origin.X, origin.Y, origin.X + view->Width(), origin.Y + view->Height()};
  if (mode == vxvSelection && view->Selected() && nearSelection) {
    // Selection corners are in bitmap coordinates: they are converted to the view's pixels, then
    // moved by its origin on the screen.
    target = TRect{origin.X + view->XBmp2Scr(view->SelX1()), origin.Y + view->YBmp2Scr(view->SelY1()),
                   origin.X + view->XBmp2Scr(view->SelX2()), origin.Y + view->YBmp2Scr(view->SelY2())};
  } else if (mode == vxvLayerSelection && nearSelection) {
    TVXLayer* layer = view->FirstSelectedLayer();
    if (layer != nullptr && layer->Selectable()) {
      // Recalculates the box before it is read, so that the toolbar follows the layer's present
      // place.
      layer->CalcClientAreaBox(false);
      const TRect box = layer->ClientAreaBox();
      target = TRect{origin.X + box.Left, origin.Y + box.Top, origin.X + box.Right, origin.Y + box.Bottom};
    }
  }
  const TRect bounds = VXHoverToolbarBounds(target, workAreaFor(view), ToolbarWidth(), ToolbarHeight(), FrameWidth,
                                            position, params->Alignment());
  // The size equals the one fitToToolbar() has set, so the two calls do not work against each
  // other.
  SetBounds(bounds.Left, bounds.Top, bounds.Width(), bounds.Height());
}

// ---- the rich-text editor's hover toolbar -------------------------------------------------

TVXRichEditHoverToolbar::TVXRichEditHoverToolbar(TComponent* AOwner, int32_t StartLocked)
    : HoverToolbarForm(AOwner, true) {
  auto* bar = new TVXRichEditToolbar(this);
  setUpToolbar(bar);
  // The settings' rich-text set.
  bar->SetButtons(TVXRichEditButtons{});
  TVXVarnexaGlobalSettings* settings = VXGetGlobalSettings();
  bar->SetWideToolbar(settings->RichEditorToolbar()->WideToolbar());
  bar->SetAutoScale(settings->AutoScale == vxdsEnabled);
  if (StartLocked != 1) SetLockUpdate(false);
}

TVXRichEditHoverToolbar::~TVXRichEditHoverToolbar() {
  Destroying();
  // Freed by other hands than the editor's: the editor must not free it
  // again.
  if (auto* editor = dynamic_cast<TVXRichEdit*>(Owner()); editor != nullptr && editor->Toolbar() == this)
    editor->SetToolbar(nullptr);
}

TVXRichEditToolbar* TVXRichEditHoverToolbar::InnerToolbar() const noexcept {
  return static_cast<TVXRichEditToolbar*>(innerToolbar());
}

TCustomRichEdit* TVXRichEditHoverToolbar::AttachedRichEdit() const {
  return InnerToolbar() != nullptr ? InnerToolbar()->AttachedRichEdit() : nullptr;
}

void TVXRichEditHoverToolbar::SetAttachedRichEdit(TCustomRichEdit* Value) {
  if (InnerToolbar() != nullptr) InnerToolbar()->SetAttachedRichEdit(Value);
}

bool TVXRichEditHoverToolbar::LockUpdate() const noexcept {
  return InnerToolbar() == nullptr || InnerToolbar()->LockUpdate();
}

// Unlocking also fits the window, as the toolbar's width may have changed with its buttons.
void TVXRichEditHoverToolbar::SetLockUpdate(bool Value) {
  if (InnerToolbar() == nullptr) return;
  InnerToolbar()->SetLockUpdate(Value);
  if (!Value) fitToToolbar();
}

void TVXRichEditHoverToolbar::place() {
  TVXRichEditToolbar* bar = InnerToolbar();
  if (bar == nullptr) return;
  TCustomRichEdit* edit = bar->AttachedRichEdit();
  if (!Visible() || edit == nullptr) return;
  fitToToolbar();
  TVXRichEditToolbarParams* params = VXGetGlobalSettings()->RichEditorToolbar();
  const TVXToolbarPosition position = params->Position();
  const TPoint origin = edit->ClientOrigin();
  TRect target{origin.X, origin.Y, origin.X + edit->Width(), origin.Y + edit->Height()};
  // Only a TVXRichEdit is asked for its selection; other rich edits are placed by their whole
  // area.
  auto* editor = dynamic_cast<TVXRichEdit*>(edit);
  if (editor != nullptr && (position == vxpAboveSelection || position == vxpBelowSelection)) {
    const int32_t start = editor->SelStart();
    const TPoint a = editor->GetCharPos(start);
    const TPoint b = editor->GetCharPos(start + editor->SelLength());
    const int32_t left = origin.X + a.X, top = origin.Y + a.Y;
    // Adds 30 pixels below the end position, so the target has height even for a selection within
    // one line. With the origin at (100, 200) and positions (40, 60) and (120, 60), the target
    // runs from (140, 260) to (220, 290). An empty selection gives a target of zero width at the
    // caret.
    const int32_t width = origin.X + b.X - left, height = origin.Y + b.Y - top + 30;
    target = TRect{left, top, left + width, top + height};
  }
  const TRect bounds = VXRichEditHoverToolbarBounds(target, workAreaFor(edit), ToolbarWidth(), ToolbarHeight(),
                                                    FrameWidth, position, params->Alignment());
  SetBounds(bounds.Left, bounds.Top, bounds.Width(), bounds.Height());
}

}  // namespace varnexa
