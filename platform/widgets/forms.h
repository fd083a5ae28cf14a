#pragma once
// Forms: top-level windows with a caption, a border style, a placement rule
// for their first showing, and modal running (ShowModal returns the
// ModalResult that ended it, from a button or from code). A form paints like a
// custom control (OnPaint with Canvas).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/export.h"
#include "platform/widgets/controls.h"

namespace varnexa {

class TMonitor;

namespace detail {
class CaptionFitter;
}

using TModalResult = int32_t;
inline constexpr TModalResult mrNone = 0;
inline constexpr TModalResult mrOk = 1;
inline constexpr TModalResult mrCancel = 2;
inline constexpr TModalResult mrAbort = 3;
inline constexpr TModalResult mrRetry = 4;
inline constexpr TModalResult mrIgnore = 5;
inline constexpr TModalResult mrYes = 6;
inline constexpr TModalResult mrNo = 7;
inline constexpr TModalResult mrClose = 8;

enum TFormBorderStyle : uint8_t { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum TPosition : uint8_t {
  poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter, poDesktopCenter,
  poMainFormCenter, poOwnerFormCenter
};
enum TBorderIcon : uint8_t { biSystemMenu, biMinimize, biMaximize, biHelp };
using TBorderIcons = TSet<TBorderIcon, 4>;
enum TCloseAction : uint8_t { caNone, caHide, caFree, caMinimize };
enum TWindowState : uint8_t { wsNormal, wsMinimized, wsMaximized };
enum TFormStyle : uint8_t { fsNormal, fsStayOnTop };

// Sent to a form (its WndProc) when the user has finished moving or sizing
// its window. The window system reports no end of such a drag, only the
// new geometry: the drag counts as ended once the window has kept its place
// and size for kSizeMoveSettleMs with the left mouse button up. Bounds set
// by code start no such wait.
inline constexpr uint32_t WM_EXITSIZEMOVE = 0x0232;
inline constexpr int32_t kSizeMoveSettleMs = 200;

using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;
using TCloseQueryEvent = std::function<void(TObject* Sender, bool& CanClose)>;

class VARNEXA_API TCustomForm : public TWinControl {
public:
  explicit TCustomForm(TComponent* AOwner);
  ~TCustomForm() override;

  TFormBorderStyle BorderStyle() const noexcept { return fBorderStyle; }
  void SetBorderStyle(TFormBorderStyle Value);
  TBorderIcons BorderIcons() const noexcept { return fBorderIcons; }
  void SetBorderIcons(TBorderIcons Value);
  // fsStayOnTop keeps the window above the other windows.
  TFormStyle FormStyle() const noexcept { return fFormStyle; }
  void SetFormStyle(TFormStyle Value);
  // A form that never becomes active: showing or clicking it leaves the
  // focus where it was (floating tool windows). It has no task-bar entry.
  bool NoActivate() const noexcept { return fNoActivate; }
  void SetNoActivate(bool Value);
  // How the form is placed when it is first shown.
  TPosition Position() const noexcept { return fPosition; }
  void SetPosition(TPosition Value) { fPosition = Value; }

  // Normal, minimized or maximized: set before showing, it decides how the
  // form shows; read while shown, it tells what the user made of it.
  TWindowState WindowState() const;
  void SetWindowState(TWindowState Value);

  void Show() { SetVisible(true); }
  // Shows the form modally and runs an event loop until ModalResult becomes
  // non-zero or the form closes (mrCancel); returns that result.
  TModalResult ShowModal();
  // OnCloseQuery, then OnClose, whose action decides: caHide hides the form
  // (and ends the program's loop for the main form), caMinimize minimizes
  // it, caFree hides it and frees it (a form made with new) once the current
  // event has been handled, caNone keeps it. A modal form ends with
  // mrCancel instead, asking OnCloseQuery and OnClose as it ends.
  void Close();
  bool Modal() const noexcept { return fModal; }
  TModalResult ModalResult() const noexcept { return fModalResult; }
  void SetModalResult(TModalResult Value);

  TWinControl* ActiveControl() const noexcept { return fActiveControl; }
  void SetActiveControl(TWinControl* Value);
  bool Active() const;
  bool KeyPreview() const noexcept { return fKeyPreview; }
  void SetKeyPreview(bool Value) { fKeyPreview = Value; }

  // The monitor the form is on (the primary one while it has no window).
  TMonitor* Monitor();
  // The resolution the form was designed for and whether it scales.
  int32_t PixelsPerInch() const noexcept { return fPixelsPerInch; }
  void SetPixelsPerInch(int32_t Value) { fPixelsPerInch = Value; }
  bool Scaled() const noexcept { return fScaled; }
  void SetScaled(bool Value) { fScaled = Value; }

  TCanvas* Canvas() const noexcept { return fCanvas.get(); }

  TNotifyEvent OnCreate;
  TNotifyEvent OnShow;
  TNotifyEvent OnHide;
  TNotifyEvent OnActivate;
  TNotifyEvent OnDeactivate;
  TNotifyEvent OnPaint;
  TCloseEvent OnClose;
  TCloseQueryEvent OnCloseQuery;

  // Runs OnCreate; the code that makes a form calls it once the form is set
  // up (TApplication::CreateForm does).
  void DoCreate();
  // Whether the form may close: OnCloseQuery's answer (true without it).
  virtual bool CloseQuery();

  void WndProc(TMessage& Message) override;

protected:
  virtual void DoShow();
  virtual void DoHide();
  virtual void DoClose(TCloseAction& Action);
  virtual void Paint();
  void PaintWindow(HDC DC) override;
  bool IsTopLevel() const override { return true; }
  void VisibleChanged() override;
  void TextChanged() override;
  void KeyDown(uint16_t& Key, TShiftState Shift) override;
  void CreateWnd() override;
  // After the form's own handling (OnResize lays out its controls), the
  // captions of a shown form are fitted to their fonts again, from the
  // designed bounds and the new size.
  void Resize() override;

private:
  friend class detail::ControlWindow;
  void placeOnFirstShow();
  // The window system asked the window to close.
  bool closeRequested();
  void activated(bool Active);
  void fitCaptionsNow();

  TFormBorderStyle fBorderStyle = bsSizeable;
  TBorderIcons fBorderIcons{biSystemMenu, biMinimize, biMaximize};
  TPosition fPosition = poDefaultPosOnly;
  TFormStyle fFormStyle = fsNormal;
  bool fNoActivate = false;
  TWindowState fWindowState = wsNormal;
  bool fModal = false;
  TModalResult fModalResult = mrNone;
  TWinControl* fActiveControl = nullptr;
  bool fKeyPreview = false;
  int32_t fPixelsPerInch = USER_DEFAULT_SCREEN_DPI;
  bool fScaled = true;
  bool fPlaced = false;
  bool fActive = false;
  // The captions were fitted when the form first showed; a pass is running.
  bool fCaptionsFitted = false;
  bool fFittingCaptions = false;
  // What fitting the captions remembers from pass to pass.
  std::unique_ptr<detail::CaptionFitter> fCaptionFitter;
  std::unique_ptr<TCanvas> fCanvas;
};

class VARNEXA_API TForm : public TCustomForm {
public:
  explicit TForm(TComponent* AOwner) : TCustomForm(AOwner) {}
};

// The form that has the focus, nullptr when none.
VARNEXA_API TCustomForm* activeCustomForm();
// The form a control lies on (the control itself for a form), or nullptr.
VARNEXA_API TCustomForm* GetParentForm(TControl* Control);

// The application's task windows are its forms. disableTaskWindows disables
// every visible, enabled form except Keep (nullptr: none) and returns the
// ones it disabled; enableTaskWindows enables again those of such a list
// that still exist. An operation that runs its own loop without a window of
// its own brackets itself with the two.
VARNEXA_API std::vector<TCustomForm*> disableTaskWindows(TCustomForm* Keep);
VARNEXA_API void enableTaskWindows(const std::vector<TCustomForm*>& Windows);
// The window of the active form, nullptr when none (or it has no window).
VARNEXA_API HWND activeFormWindow();
// Activates the form whose window Window is, when it still exists and shows.
VARNEXA_API void activateFormWindow(HWND Window);

}  // namespace varnexa
