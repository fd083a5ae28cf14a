// Controls: bounds, parenting, alignment, the window procedure's default
// handling, and the windowed and painted kinds.

#include "platform/widgets/controls.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <algorithm>

#include "platform/gui/bitmap.h"
#include "platform/gui/canvas.h"
#include "platform/gui/gdi.h"
#include "platform/gui/gdi_fonts_p.h"
#include "platform/gui/graphics.h"
#include "platform/rtl/exceptions.h"
#include "platform/widgets/application.h"
#include "platform/widgets/control_helpers_p.h"
#include "platform/widgets/control_window_p.h"
#include "platform/widgets/forms.h"
#include "platform/widgets/menus.h"
#include "platform/widgets/tool_bar.h"

namespace varnexa {

namespace {

// The cast to int16_t keeps the sign of a packed coordinate: an LPARAM of 0x000AFFFB gives x = -5
// here and y = 10 in hiWordSigned. Without it, a point left of or above the control would read as
// a large positive number.
int32_t loWordSigned(LPARAM v) { return int16_t(uint16_t(uintptr_t(v) & 0xFFFF)); }
int32_t hiWordSigned(LPARAM v) { return int16_t(uint16_t((uintptr_t(v) >> 16) & 0xFFFF)); }

// Falls back to USER_DEFAULT_SCREEN_DPI when the monitor gives no positive resolution, so callers
// can scale by the result without testing for zero.
int32_t primaryPixelsPerInch() {
  const int32_t ppi = monitorPixelsPerInch(monitorAt(0));
  return ppi > 0 ? ppi : USER_DEFAULT_SCREEN_DPI;
}

}  // namespace

// The MK_ bits have no flag for Alt, so Alt is read from the keyboard state, where a negative
// value means the key is down. It reflects the moment of this call, not a bit carried by the
// message.
TShiftState KeysToShiftState(WPARAM Keys) {
  TShiftState s;
  if (Keys & MK_SHIFT) s.Include(ssShift);
  if (Keys & MK_CONTROL) s.Include(ssCtrl);
  if (Keys & MK_LBUTTON) s.Include(ssLeft);
  if (Keys & MK_RBUTTON) s.Include(ssRight);
  if (Keys & MK_MBUTTON) s.Include(ssMiddle);
  if (GetKeyState(VK_MENU) < 0) s.Include(ssAlt);
  return s;
}

// ---- TControl ----------------------------------------------------------------

TControl::TControl(TComponent* AOwner) : TComponent(AOwner), fFont(std::make_unique<TFont>()) {
  // Edits made directly on the font object arrive here too. The lambda holds a bare this, which is
  // why the destructor clears OnChange.
  fFont->OnChange = [this](TObject*) { FontChanged(); };
}

// The destroy watches are told first, so a WndProc still on the stack learns not to touch the
// control again. The parent is left last; by then a windowed control has already given up its
// window in ~TWinControl.
TControl::~TControl() {
  detail::ControlDestroyWatch::controlGone(this);
  detail::dragControlGone(this);
  fFont->OnChange = nullptr;
  if (fParent) fParent->RemoveControl(this);
}

// Negative sizes become 0, and unchanged bounds return without raising any event. The new fields
// are stored before BoundsChanged, so overrides and Resize handlers read the new values, and a
// windowed control's window is moved before its children are aligned.
void TControl::SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
  AWidth = std::max(AWidth, 0);
  AHeight = std::max(AHeight, 0);
  if (ALeft == fLeft && ATop == fTop && AWidth == fWidth && AHeight == fHeight) return;
  const bool resized = AWidth != fWidth || AHeight != fHeight;
  // A control without a window is drawn by its parent, so the parent has to repaint the spot being
  // left. A TWinControl moves its own window instead.
  if (fParent && fVisible && !dynamic_cast<TWinControl*>(this)) fParent->Invalidate();
  fLeft = ALeft;
  fTop = ATop;
  fWidth = AWidth;
  fHeight = AHeight;
  BoundsChanged();
  if (resized) Resize();
  // An aligned control does not decide its own place, so the parent lays out again and may
  // override these bounds. When the call comes from Realign itself, fAligning turns this into a
  // no-op.
  if (fParent && fAlign != alNone) fParent->Realign();
}

// Takes over bounds the window already has, so BoundsChanged is not called and nothing is pushed
// back to the window. When the report merely echoes SetBounds, the fields already match and the
// method returns at once.
void TControl::updateBoundsFromWindow(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
  if (ALeft == fLeft && ATop == fTop && AWidth == fWidth && AHeight == fHeight) return;
  const bool resized = AWidth != fWidth || AHeight != fHeight;
  fLeft = ALeft;
  fTop = ATop;
  fWidth = AWidth;
  fHeight = AHeight;
  if (resized) Resize();
}

TRect TControl::ClientRect() const { return Bounds(0, 0, fWidth, fHeight); }

void TControl::SetClientSize(int32_t AWidth, int32_t AHeight) {
  const TRect client = ClientRect();
  // The difference between outer and client size is kept as the frame. With Width 320 and a client
  // width of 300, asking for 400 sets Width to 320 - 300 + 400 = 420.
  SetBounds(fLeft, fTop, fWidth - client.Width() + AWidth, fHeight - client.Height() + AHeight);
}

// Leaving the old parent destroys the window of a windowed control; InsertControl then makes a new
// one if the new parent has a window. A null parent just leaves the control unparented.
void TControl::SetParent(TWinControl* AParent) {
  if (AParent == fParent) return;
  if (AParent == this) throw EInvalidOperation("A control cannot have itself as its parent");
  if (fParent) fParent->RemoveControl(this);
  if (AParent) AParent->InsertControl(this);
}

// True only if the control and its whole chain of parents are visible; a control without a parent
// answers by its own flag.
bool TControl::Showing() const {
  if (!fVisible) return false;
  return fParent ? fParent->Showing() : true;
}

void TControl::SetVisible(bool Value) {
  if (Value == fVisible) return;
  fVisible = Value;
  VisibleChanged();
  if (fParent) {
    fParent->Invalidate();
    // Realign skips invisible controls, so hiding an aligned control frees its strip for the
    // others and showing it claims the strip again.
    if (fAlign != alNone) fParent->Realign();
  }
}

void TControl::SetEnabled(bool Value) {
  if (Value == fEnabled) return;
  fEnabled = Value;
  EnabledChanged();
}

void TControl::SetText(const std::string& Value) {
  if (Value == fCaption) return;
  fCaption = Value;
  TextChanged();
}

// The control keeps its own font object, with the OnChange hook attached, and only assigns from
// Value. The caller keeps its font; null and the control's own font are ignored.
void TControl::SetFont(TFont* Value) {
  if (Value && Value != fFont.get()) fFont->Assign(Value);
}

void TControl::SetColor(TColor Value) {
  if (Value == fColor) return;
  fColor = Value;
  Invalidate();
}

void TControl::SetHint(const std::string& Value) {
  fHint = Value;
  HintChanged();
}

void TControl::SetShowHint(bool Value) {
  fShowHint = Value;
  HintChanged();
}

void TControl::HintChanged() {}

void TControl::SetBiDiMode(TBiDiMode Value) {
  if (Value == fBiDiMode) return;
  fBiDiMode = Value;
  BiDiModeChanged();
}

void TControl::BiDiModeChanged() { Invalidate(); }
void TControl::SetCursor(TCursor Value) { fCursor = Value; }

void TControl::SetAlign(TAlign Value) {
  if (Value == fAlign) return;
  fAlign = Value;
  if (fParent) fParent->Realign();
}

// The question climbs the parents until a windowed one answers from its window; with no window on
// the way, the primary monitor decides.
int32_t TControl::CurrentPPI() const { return fParent ? fParent->CurrentPPI() : primaryPixelsPerInch(); }

// Positions add up along the parents: a child at (10, 5) in a parent whose client area starts at
// (100, 200) has its origin at (110, 205). Without a parent, Left and Top are taken as screen
// coordinates.
TPoint TControl::ClientOrigin() const {
  if (!fParent) return TPoint{fLeft, fTop};
  const TPoint p = fParent->ClientOrigin();
  return TPoint{p.X + fLeft, p.Y + fTop};
}

TPoint TControl::ClientToScreen(const TPoint& Point) const {
  const TPoint o = ClientOrigin();
  return TPoint{Point.X + o.X, Point.Y + o.Y};
}

TPoint TControl::ScreenToClient(const TPoint& Point) const {
  const TPoint o = ClientOrigin();
  return TPoint{Point.X - o.X, Point.Y - o.Y};
}

// Such a control has no surface of its own, so the parent is repainted and draws it again through
// PaintHandler.
void TControl::Invalidate() {
  if (fParent && fVisible) fParent->Invalidate();
}

void TControl::Update() {
  if (fParent) fParent->Update();
}

void TControl::Repaint() {
  Invalidate();
  Update();
}

// Calls WndProc directly, not through a queue, so the handlers have finished when this returns.
LRESULT TControl::Perform(uint32_t Msg, WPARAM WParam, LPARAM LParam) {
  TMessage message;
  message.Msg = Msg;
  message.WParam = WParam;
  message.LParam = LParam;
  WndProc(message);
  return message.Result;
}

void TControl::WndProc(TMessage& Message) {
  const int32_t x = loWordSigned(Message.LParam), y = hiWordSigned(Message.LParam);
  const TShiftState shift = KeysToShiftState(Message.WParam);
  // The capture bits of the left, right and middle buttons.
  constexpr uint8_t leftCaptureBit = 1, rightCaptureBit = 2, middleCaptureBit = 4;
  switch (Message.Msg) {
    case WM_LBUTTONDOWN:
      // Pairs this press with the release that may become a click. The second press of a double
      // click does not set it.
      fMousePressed = true;
      fCaptureButtons |= leftCaptureBit;
      MouseDown(mbLeft, shift, x, y);
      return;
    case WM_RBUTTONDOWN:
      fCaptureButtons |= rightCaptureBit;
      MouseDown(mbRight, shift, x, y);
      return;
    case WM_MBUTTONDOWN:
      fCaptureButtons |= middleCaptureBit;
      MouseDown(mbMiddle, shift, x, y);
      return;
    // The sequence is press, release with Click, this message with DblClick, then a release
    // without a second Click, because fMousePressed stays false here.
    case WM_LBUTTONDBLCLK: {
      TShiftState s = shift;
      s.Include(ssDouble);
      fCaptureButtons |= leftCaptureBit;
      // The MouseDown handler may free the control; the watch lives on the stack, so it can still
      // be read afterwards.
      const detail::ControlDestroyWatch watch(this);
      MouseDown(mbLeft, s, x, y);
      if (!watch.gone) DblClick();
      return;
    }
    case WM_LBUTTONUP: {
      // Decided before any handler runs, since a handler may resize the control. The release must
      // fall inside the bounds: at a width of 80, x = 79 clicks and x = 80 or x = -1 does not.
      const bool click = fMousePressed && x >= 0 && y >= 0 && x < fWidth && y < fHeight;
      fMousePressed = false;
      fCaptureButtons &= uint8_t(~leftCaptureBit);
      detail::dragButtonReleased(this, x, y);
      // A handler of the release may free the control: no click then.
      const detail::ControlDestroyWatch watch(this);
      MouseUp(mbLeft, shift, x, y);
      if (click && !watch.gone) Click();
      return;
    }
    case WM_RBUTTONUP:
      fCaptureButtons &= uint8_t(~rightCaptureBit);
      MouseUp(mbRight, shift, x, y);
      return;
    case WM_MBUTTONUP:
      fCaptureButtons &= uint8_t(~middleCaptureBit);
      MouseUp(mbMiddle, shift, x, y);
      return;
    case WM_MOUSEMOVE:
      // A drag under way learns of the move before the control's own handler does.
      detail::dragPointerMoved(this, x, y);
      MouseMove(shift, x, y);
      return;
    case WM_MOUSEWHEEL: {
      // The high word is the signed wheel movement and the low word holds the key flags:
      // 0xFF880008 means a delta of -120 with MK_CONTROL. The mask below keeps the movement bits
      // out of the shift state.
      const int32_t delta = int16_t(uint16_t((Message.WParam >> 16) & 0xFFFF));
      Message.Result = DoMouseWheel(KeysToShiftState(Message.WParam & 0xFFFF), delta, TPoint{x, y}) ? 1 : 0;
      return;
    }
    case CM_MOUSEENTER:
      if (OnMouseEnter) OnMouseEnter(this);
      return;
    // Sent on through WndProc as CM_MOUSELEAVE, so an override needs to handle only that one
    // message.
    case WM_MOUSELEAVE: Perform(CM_MOUSELEAVE, 0, 0); return;
    case CM_MOUSELEAVE:
      if (OnMouseLeave) OnMouseLeave(this);
      return;
    case WM_CONTEXTMENU: {
      // The message carries a screen point. The handler receives it in client coordinates, while
      // the menu opens at the screen position.
      const TPoint screen{x, y};
      bool handled = false;
      DoContextPopup(ScreenToClient(screen), handled);
      Message.Result = handled ? 1 : 0;
      // A handler that sets Handled suppresses the menu, and the result of 1 reports the request
      // as taken. With neither a handler's consent nor a menu, the result stays 0.
      if (handled || !fPopupMenu) return;
      // Set before Popup so that the menu's handlers can tell which control it was opened for.
      fPopupMenu->SetPopupComponent(this);
      fPopupMenu->Popup(screen.X, screen.Y);
      Message.Result = 1;
      return;
    }
    default: DefaultHandler(Message);
  }
}

void TControl::DefaultHandler(TMessage&) {}

void TControl::DoContextPopup(TPoint MousePos, bool& Handled) {
  if (OnContextPopup) OnContextPopup(this, MousePos, Handled);
}

// The menu is not owned here. FreeNotification makes its destruction reach Notification, which
// clears the pointer; the registration with the previous menu is withdrawn first.
void TControl::SetPopupMenu(TPopupMenu* Value) {
  if (Value == fPopupMenu) return;
  if (fPopupMenu) fPopupMenu->RemoveFreeNotification(this);
  fPopupMenu = Value;
  if (Value) Value->FreeNotification(this);
}

void TControl::Click() {
  if (OnClick) OnClick(this);
}

void TControl::DblClick() {
  if (OnDblClick) OnDblClick(this);
}

void TControl::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
}

void TControl::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
}

void TControl::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  if (OnMouseMove) OnMouseMove(this, Shift, X, Y);
}

bool TControl::DoMouseWheel(TShiftState Shift, int32_t WheelDelta, TPoint MousePos) {
  bool handled = false;
  if (OnMouseWheel) OnMouseWheel(this, Shift, WheelDelta, MousePos, handled);
  return handled;
}

void TControl::Resize() {
  if (OnResize) OnResize(this);
}

void TControl::BoundsChanged() {}
void TControl::FontChanged() { Invalidate(); }
void TControl::VisibleChanged() {}
void TControl::EnabledChanged() { Invalidate(); }
void TControl::TextChanged() { Invalidate(); }

void TControl::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  // Without this, the next WM_CONTEXTMENU would use a menu that has been freed.
  if (Operation == opRemove && AComponent == fPopupMenu) fPopupMenu = nullptr;
}

// ---- TWinControl -------------------------------------------------------------

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) {}

TWinControl::~TWinControl() { releaseWindow(); }

// Children are unlinked before the window goes, so a child destroyed later finds no parent and
// does not call RemoveControl on an object that is gone.
void TWinControl::releaseWindow() noexcept {
  // The children may live on (owned elsewhere) or go later with the owner.
  for (TControl* c : fControls) c->fParent = nullptr;
  fControls.clear();
  DestroyHandle();
}

// Makes the window on first use, parents first. Asking for a button on a panel on a form climbs to
// the form, whose createChildHandles makes the panel and then the button, so each waiting call
// finds its window already there. A top-level control does not ask its parent.
HWND TWinControl::Handle() {
  if (fWindow) return fWindow;
  detail::ControlWindow* parentWindow = nullptr;
  if (Parent() && !IsTopLevel()) {
    Parent()->HandleNeeded();
    // Making the parent's window makes its children's, this one's included.
    if (fWindow) return fWindow;
    parentWindow = Parent()->fWindow;
  }
  // The toolkit needs a QApplication before the first widget is constructed.
  QApplication* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  if (!app) Application()->Initialize();
  // Stored before CreateWnd and the children run: a child's Handle calls back to this one, which
  // must return at once instead of making a second window.
  fWindow = CreatePlatformWindow(parentWindow);
  CreateWnd();
  createChildHandles();
  return fWindow;
}

detail::ControlWindow* TWinControl::CreatePlatformWindow(detail::ControlWindow* ParentWindow) {
  return detail::createGenericWindow(ParentWindow ? ParentWindow->widget() : nullptr, this);
}

// Copies the state collected in the fields to the widget, as the setters leave the toolkit alone
// while there is no window. InsertControl calls it again for a window that moved to another
// parent.
void TWinControl::CreateWnd() {
  QWidget* w = fWindow->widget();
  fWindow->SetWindowBounds(Left(), Top(), Width(), Height());
  w->setEnabled(Enabled());
  w->setFont(detail::qfontOf(Font()->LogFont(), true));
  HintChanged();
  detail::applyCursor(w, Cursor());
  if (fTabStop) w->setFocusPolicy(Qt::StrongFocus);
  if (UseRightToLeftAlignment()) w->setLayoutDirection(Qt::RightToLeft);
  // QWidget::setParent hides a widget, so this also brings a reparented window back. A top-level
  // window is not shown at this point.
  if (!IsTopLevel()) w->setVisible(Visible());
}

void TWinControl::createChildHandles() {
  for (TControl* c : fControls)
    if (auto* w = dynamic_cast<TWinControl*>(c); w && !w->fWindow) w->Handle();
}

void TWinControl::DestroyHandle() {
  if (!fWindow) return;
  detail::ControlWindow* window = fWindow;
  // Cleared before the teardown, so code reached during it sees a control without a window. detach
  // then cuts the opposite link, from the window back to the control.
  fWindow = nullptr;
  window->detach();
  // The children's windows go with this one; they learn it from their own
  // windows' destruction. A window in the middle of one of its own events
  // (a handler freed the control) goes once that event is over.
  QWidget* widget = window->widget();
  if (window->dispatching()) {
    widget->hide();
    widget->deleteLater();
  } else {
    delete widget;
  }
}

// An index out of range gives nullptr, which FontChanged relies on when a handler shortens the
// list during its loop.
TControl* TWinControl::Controls(int32_t Index) const {
  return Index >= 0 && Index < ControlCount() ? fControls[size_t(Index)] : nullptr;
}

// The new control goes to the end of the list, which makes it the topmost for ControlAtPos and the
// last painted among graphic children. Null and a control already here are ignored.
void TWinControl::InsertControl(TControl* AControl) {
  if (!AControl || AControl->fParent == this) return;
  if (AControl->fParent) AControl->fParent->RemoveControl(AControl);
  fControls.push_back(AControl);
  // Must precede the window work below, because Handle looks up the parent through this link.
  AControl->fParent = this;
  if (auto* w = dynamic_cast<TWinControl*>(AControl)) {
    if (w->fWindow) {
      // Two existing windows are joined by reparenting the widget, then the state is applied
      // again. If this control has no window, the child's is dropped and made anew along with the
      // parent's.
      if (fWindow) {
        w->fWindow->widget()->setParent(fWindow->widget());
        w->CreateWnd();
      } else {
        w->DestroyHandle();
      }
    } else if (fWindow) {
      w->Handle();
    }
  }
  if (AControl->Align() != alNone) Realign();
  Invalidate();
  (void)Perform(CM_CONTROLLISTCHANGE, WPARAM(AControl), 1);
}

// Does not delete the control; it only unlinks it, and a control that is not a child here is
// ignored.
void TWinControl::RemoveControl(TControl* AControl) {
  const auto it = std::find(fControls.begin(), fControls.end(), AControl);
  if (it == fControls.end()) return;
  fControls.erase(it);
  AControl->fParent = nullptr;
  // The window lies inside this one's widget and cannot stay without it. For a control already in
  // ~TControl the cast gives null, and ~TWinControl has released the window by then.
  if (auto* w = dynamic_cast<TWinControl*>(AControl)) w->DestroyHandle();
  // While this control is itself being destroyed, no layout, repaint or message is started on it.
  if (!(ComponentState().Contains(csDestroying))) {
    if (AControl->Align() != alNone) Realign();
    Invalidate();
    (void)Perform(CM_CONTROLLISTCHANGE, WPARAM(AControl), 0);
  }
}

// Searches from the last inserted control back, so the one on top wins an overlap. Pos is in this
// control's client coordinates, and the right and bottom edges are outside: Left 10 with Width 20
// covers 10 to 29.
TControl* TWinControl::ControlAtPos(const TPoint& Pos, bool AllowDisabled) const {
  for (auto it = fControls.rbegin(); it != fControls.rend(); ++it) {
    TControl* c = *it;
    if (!c->Visible() || (!AllowDisabled && !c->Enabled())) continue;
    if (Pos.X >= c->Left() && Pos.Y >= c->Top() && Pos.X < c->Left() + c->Width() &&
        Pos.Y < c->Top() + c->Height())
      return c;
  }
  return nullptr;
}

// One hidden or disabled parent anywhere up the chain is enough to refuse the focus.
bool TWinControl::CanFocus() const {
  for (const TControl* c = this; c; c = c->Parent())
    if (!c->Visible() || !c->Enabled()) return false;
  return true;
}

void TWinControl::SetFocus() {
  HandleNeeded();
  // The form records its active control before the toolkit focus moves. A form is not made its own
  // active control.
  if (TCustomForm* form = GetParentForm(this); form && form != this) form->SetActiveControl(this);
  fWindow->widget()->setFocus(Qt::OtherFocusReason);
}

bool TWinControl::Focused() const { return fWindow && fWindow->widget()->hasFocus(); }

void TWinControl::SetTabStop(bool Value) {
  fTabStop = Value;
  // Without a tab stop the control can still take the focus by a click; only the Tab key passes it
  // by.
  if (fWindow) fWindow->widget()->setFocusPolicy(Value ? Qt::StrongFocus : Qt::ClickFocus);
}

void TWinControl::Realign() {
  // SetBounds on an aligned child calls Realign on its parent again; the flag stops that
  // recursion.
  if (fAligning) return;
  fAligning = true;
  // The space not yet taken; each placed strip shrinks it. In a 400 by 300 client area, a top
  // strip of 30, a bottom strip of 20 and a left strip of 100 leave the alClient child 300 by 250
  // at (100, 30).
  TRect free = ClientRect();
  auto place = [&](TAlign which) {
    for (TControl* c : fControls) {
      if (!c->Visible() || c->Align() != which) continue;
      switch (which) {
        case alTop:
          c->SetBounds(free.Left, free.Top, free.Width(), c->Height());
          // The height is read back after SetBounds, so the strip taken is the one the child
          // really ended up with.
          free.Top += c->Height();
          break;
        case alBottom:
          // Bottom strips stack upwards, so the first inserted lies lowest. If the strips exceed
          // the space, the remaining height turns negative and SetBounds makes it 0 for later
          // children.
          c->SetBounds(free.Left, free.Bottom - c->Height(), free.Width(), c->Height());
          free.Bottom -= c->Height();
          break;
        case alLeft:
          c->SetBounds(free.Left, free.Top, c->Width(), free.Height());
          free.Left += c->Width();
          break;
        case alRight:
          c->SetBounds(free.Right - c->Width(), free.Top, c->Width(), free.Height());
          free.Right -= c->Width();
          break;
        // The free area is not reduced here, so several visible alClient children all get the same
        // rectangle.
        case alClient: c->SetBounds(free.Left, free.Top, free.Width(), free.Height()); break;
        default: break;
      }
    }
  };
  // The order sets who gets the corners: top and bottom strips span the full width, and left and
  // right ones fit between them. alClient comes last because it takes what is left.
  for (TAlign a : {alTop, alBottom, alLeft, alRight, alClient}) place(a);
  fAligning = false;
}

// The window knows its real client area; until there is one, the full bounds stand in for it.
TRect TWinControl::ClientRect() const {
  if (fWindow) return fWindow->WindowClientRect();
  return TControl::ClientRect();
}

TPoint TWinControl::ClientOrigin() const {
  if (fWindow) return fWindow->WindowClientOrigin();
  return TControl::ClientOrigin();
}

int32_t TWinControl::CurrentPPI() const {
  if (fWindow) return fWindow->WindowPixelsPerInch();
  return TControl::CurrentPPI();
}

void TWinControl::Invalidate() {
  if (fWindow) fWindow->InvalidateWindow(nullptr);
}

void TWinControl::Update() {
  if (fWindow) fWindow->UpdateWindowNow();
}

void TWinControl::SetCursor(TCursor Value) {
  // Stored even without a window, so CreateWnd can apply it later.
  TControl::SetCursor(Value);
  if (fWindow) detail::applyCursor(fWindow->widget(), Value);
}

void TWinControl::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case WM_ERASEBKGND: {
      // The background in Color over what is to be painted.
      const auto dc = reinterpret_cast<HDC>(Message.WParam);
      TRect r;
      // An opaque control covers its client area in Paint.
      if (dc && !ControlStyle().Contains(csOpaque) && GetClipBox(dc, &r)) {
        HBRUSH brush = CreateSolidBrush(ColorToRGB(Color()));
        FillRect(dc, &r, brush);
        DeleteObject(brush);
      }
      Message.Result = 1;
      return;
    }
    case WM_PAINT: PaintHandler(reinterpret_cast<HDC>(Message.WParam)); return;
    case WM_KEYDOWN:
    case WM_KEYUP: {
      // A local copy that KeyDown or KeyUp receives by reference, so a handler can change the key
      // or set it to 0. The modifiers come from the keyboard state, as WParam holds only the key.
      uint16_t key = uint16_t(Message.WParam);
      TShiftState shift;
      if (GetKeyState(VK_SHIFT) < 0) shift.Include(ssShift);
      if (GetKeyState(VK_CONTROL) < 0) shift.Include(ssCtrl);
      if (GetKeyState(VK_MENU) < 0) shift.Include(ssAlt);
      if (Message.Msg == WM_KEYDOWN) KeyDown(key, shift);
      else KeyUp(key, shift);
      // 0 tells the sender that the key was taken.
      Message.Result = key;
      return;
    }
    case WM_CHAR: {
      char16_t ch = char16_t(Message.WParam);
      KeyPress(ch);
      // Returns the character as the handler left it: changing 'a' to 'A' gives 0x41, and 0 means
      // there is nothing more to insert.
      Message.Result = ch;
      return;
    }
    default: TControl::WndProc(Message);
  }
}

void TWinControl::KeyDown(uint16_t& Key, TShiftState Shift) {
  if (OnKeyDown) OnKeyDown(this, Key, Shift);
}

void TWinControl::KeyUp(uint16_t& Key, TShiftState Shift) {
  if (OnKeyUp) OnKeyUp(this, Key, Shift);
}

void TWinControl::KeyPress(char16_t& Key) {
  if (OnKeyPress) OnKeyPress(this, Key);
}

void TWinControl::DoEnter() {
  if (OnEnter) OnEnter(this);
}

void TWinControl::DoExit() {
  if (OnExit) OnExit(this);
}

void TWinControl::PaintWindow(HDC) {}

// The control paints itself first and the graphic children over it in insertion order. Windowed
// children are passed over, since they paint in windows of their own.
void TWinControl::PaintHandler(HDC DC) {
  if (!DC) return;
  PaintWindow(DC);
  for (TControl* c : fControls)
    if (auto* g = dynamic_cast<TGraphicControl*>(c); g && g->Visible() && g->Width() > 0 && g->Height() > 0)
      g->paintOn(DC);
}

void TWinControl::BoundsChanged() {
  if (fWindow) fWindow->SetWindowBounds(Left(), Top(), Width(), Height());
}

void TWinControl::FontChanged() {
  if (fWindow) fWindow->widget()->setFont(detail::qfontOf(Font()->LogFont(), true));
  Invalidate();
  // The children hear of it; a child's handler may remove children.
  for (int32_t i = 0; i < ControlCount(); ++i)
    if (TControl* child = Controls(i)) child->Perform(CM_PARENTFONTCHANGED, 0, 0);
}

void TWinControl::VisibleChanged() {
  if (fWindow) fWindow->widget()->setVisible(Visible());
}

void TWinControl::EnabledChanged() {
  if (fWindow) fWindow->widget()->setEnabled(Enabled());
}

// Qt mirrors the window's layouts, alignments and styles by its layout
// direction, which the windows inside inherit.
void TWinControl::BiDiModeChanged() {
  // Unsetting, rather than forcing left to right, lets the widget follow its parent's direction
  // again.
  if (fWindow) {
    if (UseRightToLeftAlignment()) fWindow->widget()->setLayoutDirection(Qt::RightToLeft);
    else fWindow->widget()->unsetLayoutDirection();
  }
  Invalidate();
}

void TWinControl::TextChanged() { Invalidate(); }

void TWinControl::HintChanged() {
  // An empty tool tip is set when ShowHint is off, which removes a text set earlier.
  if (fWindow) fWindow->widget()->setToolTip(ShowHint() ? QString::fromStdString(Hint()) : QString());
}

void TWinControl::Resize() {
  // The children are aligned before OnResize fires, so its handler finds them in their new places.
  Realign();
  TControl::Resize();
}

// ---- TCustomControl ----------------------------------------------------------

TCustomControl::TCustomControl(TComponent* AOwner) : TWinControl(AOwner), fCanvas(std::make_unique<TCanvas>()) {}

TCustomControl::~TCustomControl() = default;

void TCustomControl::Paint() {}

void TCustomControl::PaintWindow(HDC DC) {
  TWinControl::PaintWindow(DC);
  // Paint draws on DC through the canvas only while these two scope objects live. They are undone
  // in reverse order after Paint, even when it throws.
  detail::CanvasLockScope locked(*fCanvas);
  detail::CanvasOnContextScope painting(*fCanvas, DC, *this);
  Paint();
}

// ---- TGraphicControl ---------------------------------------------------------

TGraphicControl::TGraphicControl(TComponent* AOwner)
    : TControl(AOwner), fCanvas(std::make_unique<TCanvas>()) {}

TGraphicControl::~TGraphicControl() = default;

void TGraphicControl::Paint() {}

void TGraphicControl::paintOn(HDC DC) {
  // The control draws on a bitmap of its size holding the parent's pixels
  // under it, which then goes back in place: its canvas starts at (0, 0)
  // whatever its position.
  TBitmap scratch;
  scratch.SetPixelFormat(pf32bit);
  scratch.SetSize(Width(), Height());
  HDC local = scratch.Canvas()->Handle();
  // Starting from the parent's pixels lets the control leave parts undrawn: what lies behind it
  // shows there after the copy back.
  BitBlt(local, 0, 0, Width(), Height(), DC, Left(), Top(), SRCCOPY);
  {
    // The inner block ends the canvas's tie to the bitmap before the finished picture is copied to
    // DC.
    detail::CanvasOnContextScope painting(*fCanvas, local, *this);
    Paint();
  }
  BitBlt(DC, Left(), Top(), Width(), Height(), local, 0, 0, SRCCOPY);
}

}  // namespace varnexa
