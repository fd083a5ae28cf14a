// Forms: top-level windows, their placement on first showing, closing and
// the modal loop, the end of the user's drag of their frame, and the
// screen's view of the forms.

#include "platform/widgets/forms.h"

#include <QtCore/QEventLoop>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <vector>

#include "platform/gui/canvas.h"
#include "platform/gui/graphics.h"
#include "platform/gui/screen.h"
#include "platform/rtl/exceptions.h"
#include "platform/widgets/application.h"
#include "platform/widgets/caption_fit_p.h"
#include "platform/widgets/control_helpers_p.h"
#include "platform/widgets/control_window_p.h"
#include "platform/widgets/release_later.h"

namespace varnexa {

namespace {

std::vector<TCustomForm*>& formList() {
  static auto* forms = new std::vector<TCustomForm*>;
  return *forms;
}

TRect primaryMonitorRect() {
  TMonitorInfo info;
  if (GetMonitorInfo(monitorAt(0), info)) return info.rcMonitor;
  return Bounds(0, 0, Screen()->Width(), Screen()->Height());
}

TRect monitorRectOf(HWND Wnd) {
  TMonitorInfo info;
  if (Wnd && GetMonitorInfo(MonitorFromWindow(Wnd, MONITOR_DEFAULTTONEAREST), info)) return info.rcMonitor;
  return primaryMonitorRect();
}

TRect desktopRect() {
  TRect all = primaryMonitorRect();
  for (int32_t i = 1; i < monitorCount(); ++i) {
    TMonitorInfo info;
    if (!GetMonitorInfo(monitorAt(i), info)) continue;
    all.Left = std::min(all.Left, info.rcMonitor.Left);
    all.Top = std::min(all.Top, info.rcMonitor.Top);
    all.Right = std::max(all.Right, info.rcMonitor.Right);
    all.Bottom = std::max(all.Bottom, info.rcMonitor.Bottom);
  }
  return all;
}

TCustomForm* mainCustomForm() { return dynamic_cast<TCustomForm*>(Application()->MainForm()); }

// Turns the window system's moves and sizes of a form's window into one
// WM_EXITSIZEMOVE once they have stopped. Only events that come from the
// window system (spontaneous ones) start the wait, not bounds set by code.
class SizeMoveWatch : public QObject {
public:
  // A child of the window's widget: it goes with it.
  explicit SizeMoveWatch(detail::ControlWindow* Window)
      : QObject(Window->widget()), fWindow(Window), fWidget(Window->widget()) {
    setObjectName(QStringLiteral("sizeMoveWatch"));
    fSettle.setSingleShot(true);
    fSettle.setInterval(kSizeMoveSettleMs);
    QObject::connect(&fSettle, &QTimer::timeout, this, [this] { settled(); });
    fWidget->installEventFilter(this);
  }

protected:
  // Also called while the widget is being destroyed, when the window's
  // other half is gone already: only the widget's address is compared.
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Watched == fWidget && Event->spontaneous() &&
        (Event->type() == QEvent::Resize || Event->type() == QEvent::Move))
      fSettle.start();
    return false;
  }

private:
  void settled() {
    // Still dragging: the button holds the frame.
    if (QGuiApplication::mouseButtons().testFlag(Qt::LeftButton)) {
      fSettle.start();
      return;
    }
    TWinControl* form = fWindow->control();
    if (form == nullptr) return;
    try {
      form->Perform(WM_EXITSIZEMOVE, 0, 0);
    } catch (...) {
      detail::reportEventException(form);
    }
  }

  detail::ControlWindow* fWindow;
  QObject* fWidget;
  QTimer fSettle;
};

}  // namespace

namespace detail {

TComponent* activeFormHook() { return activeCustomForm(); }
int32_t formCountHook() { return int32_t(formList().size()); }
TComponent* formAtHook(int32_t Index) {
  const auto& forms = formList();
  return Index >= 0 && Index < int32_t(forms.size()) ? forms[size_t(Index)] : nullptr;
}

}  // namespace detail

TCustomForm* activeCustomForm() {
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return nullptr;
  if (auto* window = dynamic_cast<detail::ControlWindow*>(QApplication::activeWindow()))
    if (auto* form = dynamic_cast<TCustomForm*>(window->control())) return form;
  // Platforms without window activation (offscreen) leave the active window
  // unset: the newest visible modal form, else the newest active one.
  const auto& forms = formList();
  for (auto it = forms.rbegin(); it != forms.rend(); ++it)
    if ((*it)->Modal() && (*it)->Visible()) return *it;
  for (auto it = forms.rbegin(); it != forms.rend(); ++it)
    if ((*it)->Active()) return *it;
  return nullptr;
}

TCustomForm* GetParentForm(TControl* Control) {
  TControl* c = Control;
  while (c && c->Parent()) c = c->Parent();
  return dynamic_cast<TCustomForm*>(c);
}

std::vector<TCustomForm*> disableTaskWindows(TCustomForm* Keep) {
  std::vector<TCustomForm*> disabled;
  // A copy: disabling may run handlers that make or free forms.
  const std::vector<TCustomForm*> forms = formList();
  for (TCustomForm* form : forms) {
    if (form == Keep || !form->Visible() || !form->Enabled()) continue;
    form->SetEnabled(false);
    disabled.push_back(form);
  }
  return disabled;
}

void enableTaskWindows(const std::vector<TCustomForm*>& Windows) {
  for (TCustomForm* form : Windows) {
    const auto& forms = formList();
    if (std::find(forms.begin(), forms.end(), form) != forms.end()) form->SetEnabled(true);
  }
}

HWND activeFormWindow() {
  TCustomForm* form = activeCustomForm();
  return form && form->HandleAllocated() ? form->Handle() : nullptr;
}

void activateFormWindow(HWND Window) {
  if (!Window) return;
  for (TCustomForm* form : formList()) {
    if (!form->HandleAllocated() || form->Handle() != Window) continue;
    if (form->Visible() && form->Enabled()) {
      QWidget* w = static_cast<detail::ControlWindow*>(Window)->widget();
      w->raise();
      w->activateWindow();
    }
    return;
  }
}

TCustomForm::TCustomForm(TComponent* AOwner) : TWinControl(AOwner), fCanvas(std::make_unique<TCanvas>()) {
  // A form starts hidden, unlike the controls on it.
  TControl::SetVisible(false);
  SetBounds(0, 0, 320, 240);
  formList().push_back(this);
}

TCustomForm::~TCustomForm() {
  auto& forms = formList();
  forms.erase(std::remove(forms.begin(), forms.end(), this), forms.end());
  // The window goes while this object is still whole: its destruction must
  // not call into the parts of the form already gone.
  releaseWindow();
}

void TCustomForm::SetBorderStyle(TFormBorderStyle Value) {
  fBorderStyle = Value;
  if (HandleAllocated()) CreateWnd();
}

void TCustomForm::SetBorderIcons(TBorderIcons Value) {
  fBorderIcons = Value;
  if (HandleAllocated()) CreateWnd();
}

void TCustomForm::SetFormStyle(TFormStyle Value) {
  fFormStyle = Value;
  if (HandleAllocated()) CreateWnd();
}

void TCustomForm::SetNoActivate(bool Value) {
  fNoActivate = Value;
  if (HandleAllocated()) CreateWnd();
}

void TCustomForm::CreateWnd() {
  QWidget* w = platformWindow()->widget();
  Qt::WindowFlags flags = Qt::Window;
  switch (fBorderStyle) {
    case bsNone: flags |= Qt::FramelessWindowHint; break;
    case bsDialog: flags = Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint; break;
    case bsToolWindow:
    case bsSizeToolWin: flags = Qt::Tool; break;
    default: break;
  }
  if (fBorderStyle != bsNone) {
    flags |= Qt::WindowTitleHint;
    if (fBorderIcons.Contains(biSystemMenu)) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (fBorderIcons.Contains(biMinimize) && fBorderStyle != bsDialog) flags |= Qt::WindowMinimizeButtonHint;
    if (fBorderIcons.Contains(biMaximize) && fBorderStyle != bsDialog) flags |= Qt::WindowMaximizeButtonHint;
    if (fBorderIcons.Contains(biHelp)) flags |= Qt::WindowContextHelpButtonHint;
  }
  if (fNoActivate) {
    // The window type of floating tips: no task-bar entry, no frame from
    // the window manager, never activated by showing or clicking (a tool
    // window would still be activated where the window system decides);
    // the window system is also asked not to give it the focus.
    flags = (flags & ~Qt::WindowType_Mask) | Qt::ToolTip | Qt::WindowDoesNotAcceptFocus;
    w->setAttribute(Qt::WA_ShowWithoutActivating, true);
  } else {
    w->setAttribute(Qt::WA_ShowWithoutActivating, false);
  }
  if (fFormStyle == fsStayOnTop) flags |= Qt::WindowStaysOnTopHint;
  if (w->findChild<QObject*>(QStringLiteral("sizeMoveWatch"), Qt::FindDirectChildrenOnly) == nullptr)
    new SizeMoveWatch(platformWindow());
  const bool visible = w->isVisible();
  if (w->windowFlags() != flags) w->setWindowFlags(flags);
  w->setWindowTitle(QString::fromStdString(Caption()));
  TWinControl::CreateWnd();
  if (visible) w->show();
}

TWindowState TCustomForm::WindowState() const {
  if (!HandleAllocated() || !Visible()) return fWindowState;
  const Qt::WindowStates states = platformWindow()->widget()->windowState();
  if (states & Qt::WindowMinimized) return wsMinimized;
  if (states & Qt::WindowMaximized) return wsMaximized;
  return wsNormal;
}

void TCustomForm::SetWindowState(TWindowState Value) {
  fWindowState = Value;
  if (!HandleAllocated() || !Visible()) return;
  QWidget* w = platformWindow()->widget();
  if (Value == wsMaximized) w->showMaximized();
  else if (Value == wsMinimized) w->showMinimized();
  else w->showNormal();
}

TModalResult TCustomForm::ShowModal() {
  if (Visible()) throw EInvalidOperation("Cannot make a visible window modal");
  HandleNeeded();
  QWidget* w = platformWindow()->widget();
  fModalResult = mrNone;
  fModal = true;
  w->setWindowModality(Qt::ApplicationModal);
  try {
    Show();
    QEventLoop loop;
    for (;;) {
      if (fModalResult == mrNone && Visible()) {
        loop.processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents);
        continue;
      }
      if (fModalResult == mrNone) fModalResult = mrCancel;
      // Ending: the form may refuse, or its OnClose keep it open.
      if (!CloseQuery()) {
        fModalResult = mrNone;
        if (!Visible()) Show();
        continue;
      }
      TCloseAction action = caHide;
      DoClose(action);
      if (action == caNone) {
        fModalResult = mrNone;
        continue;
      }
      break;
    }
  } catch (...) {
    fModal = false;
    Hide();
    if (platformWindow()) platformWindow()->widget()->setWindowModality(Qt::NonModal);
    throw;
  }
  fModal = false;
  Hide();
  if (platformWindow()) platformWindow()->widget()->setWindowModality(Qt::NonModal);
  return fModalResult;
}

void TCustomForm::Close() {
  if (fModal) {
    fModalResult = mrCancel;
    return;
  }
  if (!CloseQuery()) return;
  TCloseAction action = caHide;
  DoClose(action);
  switch (action) {
    case caNone: return;
    case caMinimize:
      if (HandleAllocated()) platformWindow()->widget()->showMinimized();
      return;
    case caFree:
      Hide();
      // Freed once the handler that closed it is over, and never inside a
      // modal loop one of its buttons opened.
      ReleaseLater(this);
      return;
    case caHide:
      Hide();
      if (mainCustomForm() == this) Application()->Terminate();
      return;
  }
}

bool TCustomForm::closeRequested() {
  if (fModal) {
    fModalResult = mrCancel;
    return false;
  }
  Close();
  // The form hides itself (or stays); the toolkit's own closing is not needed.
  return false;
}

void TCustomForm::SetModalResult(TModalResult Value) { fModalResult = Value; }

void TCustomForm::SetActiveControl(TWinControl* Value) {
  if (Value == fActiveControl) return;
  fActiveControl = Value;
  if (Value && Visible() && Value->CanFocus() && !Value->Focused()) Value->SetFocus();
}

bool TCustomForm::Active() const { return fActive; }

void TCustomForm::activated(bool IsActive) {
  if (IsActive == fActive) return;
  fActive = IsActive;
  if (IsActive) {
    if (OnActivate) OnActivate(this);
  } else if (OnDeactivate) {
    OnDeactivate(this);
  }
}

TMonitor* TCustomForm::Monitor() {
  if (HandleAllocated()) return Screen()->MonitorFromWindow(Handle());
  return Screen()->Monitors(0);
}

void TCustomForm::DoCreate() {
  if (OnCreate) OnCreate(this);
}

bool TCustomForm::CloseQuery() {
  bool canClose = true;
  if (OnCloseQuery) OnCloseQuery(this, canClose);
  return canClose;
}

void TCustomForm::DoShow() {
  if (OnShow) OnShow(this);
}

void TCustomForm::DoHide() {
  if (OnHide) OnHide(this);
}

void TCustomForm::DoClose(TCloseAction& Action) {
  if (OnClose) OnClose(this, Action);
}

void TCustomForm::Paint() {
  if (OnPaint) OnPaint(this);
}

void TCustomForm::PaintWindow(HDC DC) {
  TWinControl::PaintWindow(DC);
  detail::CanvasLockScope locked(*fCanvas);
  detail::CanvasOnContextScope painting(*fCanvas, DC, *this);
  Paint();
}

void TCustomForm::placeOnFirstShow() {
  if (fPlaced) return;
  fPlaced = true;
  TRect area;
  TCustomForm* mainForm = mainCustomForm();
  auto* ownerForm = dynamic_cast<TCustomForm*>(Owner());
  switch (fPosition) {
    case poScreenCenter:
      area = mainForm && mainForm != this && mainForm->HandleAllocated() ? monitorRectOf(mainForm->Handle())
                                                                         : primaryMonitorRect();
      break;
    case poDesktopCenter: area = desktopRect(); break;
    case poMainFormCenter:
      area = mainForm && mainForm != this ? mainForm->BoundsRect() : primaryMonitorRect();
      break;
    case poOwnerFormCenter:
      area = ownerForm && ownerForm != this ? ownerForm->BoundsRect()
             : mainForm && mainForm != this ? mainForm->BoundsRect()
                                            : primaryMonitorRect();
      break;
    default: return;
  }
  SetBounds(area.Left + (area.Width() - Width()) / 2, area.Top + (area.Height() - Height()) / 2, Width(),
            Height());
}

void TCustomForm::VisibleChanged() {
  if (Visible()) {
    HandleNeeded();
    placeOnFirstShow();
    DoShow();
    // The layout is final once OnShow has run: the captions are fitted to
    // the fonts before the window appears.
    fCaptionsFitted = true;
    fitCaptionsNow();
    QWidget* w = platformWindow()->widget();
    // The frame is known once the window is on screen: the outer rectangle
    // is set again so that the frame, not the client area, has the bounds.
    const TRect wanted = BoundsRect();
    if (fWindowState == wsMaximized) {
      w->showMaximized();
    } else if (fWindowState == wsMinimized) {
      w->showMinimized();
    } else {
      w->show();
      if (platformWindow()) platformWindow()->SetWindowBounds(wanted.Left, wanted.Top, wanted.Width(), wanted.Height());
    }
    if (!fNoActivate) {
      w->activateWindow();
      if (fActiveControl && fActiveControl->CanFocus()) fActiveControl->SetFocus();
    }
  } else {
    if (HandleAllocated()) platformWindow()->widget()->hide();
    DoHide();
  }
}

void TCustomForm::Resize() {
  TWinControl::Resize();
  if (fCaptionsFitted) fitCaptionsNow();
}

void TCustomForm::fitCaptionsNow() {
  if (fFittingCaptions) return;
  fFittingCaptions = true;
  try {
    if (!fCaptionFitter) fCaptionFitter = std::make_unique<detail::CaptionFitter>();
    fCaptionFitter->fit(*this);
  } catch (...) {
    fFittingCaptions = false;
    throw;
  }
  fFittingCaptions = false;
}

void TCustomForm::TextChanged() {
  if (HandleAllocated()) platformWindow()->widget()->setWindowTitle(QString::fromStdString(Caption()));
}

void TCustomForm::WndProc(TMessage& Message) {
  TWinControl::WndProc(Message);
}

void TCustomForm::KeyDown(uint16_t& Key, TShiftState Shift) { TWinControl::KeyDown(Key, Shift); }

}  // namespace varnexa

