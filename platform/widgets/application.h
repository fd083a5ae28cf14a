#pragma once
// The application object: owner of the program's long-lived components and
// driver of the message loop, over a Qt widget application. Part of the
// widget half (libvarnexa-widgets.so): a program that links it gets a widget
// application even where the drawing layer made the Qt application first.
//
// Initialize creates the Qt application when none exists, with the process's
// real command line (from /proc/self/cmdline); without DISPLAY,
// WAYLAND_DISPLAY and QT_QPA_PLATFORM it picks Qt's offscreen platform, so
// a program without a display still runs. Run, ProcessMessages and the
// clipboard belong to the thread that called Initialize.

#include <cstdint>
#include <exception>
#include <functional>
#include <string>

#include "platform/rtl/classes.h"
#include "platform/rtl/export.h"

namespace varnexa {

class VARNEXA_API TApplication : public TComponent {
public:
  explicit TApplication(TComponent* AOwner);
  ~TApplication() override;

  void Initialize();
  bool Initialized() const noexcept { return fInitialized; }

  // The program's name as the desktop shows it; defaults to the executable's
  // file name without extension.
  const std::string& Title() const noexcept { return fTitle; }
  void SetTitle(const std::string& Value);

  // A modal message box with one OK button, titled Caption (the Title when
  // empty), with the error icon when Error is set.
  void MessageBox(const std::string& Text, const std::string& Caption = {}, bool Error = false);
  // A modal question box with Yes and No buttons, No the default, titled
  // Caption (the Title when empty); true when the user answers Yes. Closing
  // the box answers No.
  [[nodiscard]] bool Confirm(const std::string& Text, const std::string& Caption = {});
  // The error message box a program shows for an exception its event
  // handling raised (what an OnException handler calls to show it).
  void ShowException(const std::exception& E);

  // Handles the pending events and returns.
  void ProcessMessages();
  // Runs the event loop until Terminate; returns at once when Terminate came
  // first.
  void Run();
  void Terminate();
  bool Terminated() const noexcept { return fTerminated; }
  // True while one of the application's windows has the desktop's focus
  // (false before the toolkit runs).
  bool Active() const;

  // The main window (a TCustomForm): the first form made by CreateForm, or
  // one set here; the application does not own it through this pointer.
  TComponent* MainForm() const noexcept { return fMainForm; }
  void SetMainForm(TComponent* Value);

  // Makes a form of type T owned by the application, the main form when
  // there is none yet, and runs its OnCreate (assigned by T's constructor).
  template <class T>
  void CreateForm(T*& Reference) {
    Reference = new T(this);
    if (!fMainForm) SetMainForm(Reference);
    Reference->DoCreate();
  }

  // Full path of the running executable.
  std::string ExeName() const;

  // What happens to an exception that a control's event handling raised
  // (the toolkit's event loop cannot unwind): HandleException, called in the
  // catch block, passes it to OnException, or without one writes its message
  // to the error output.
  std::function<void(TObject* Sender, const std::exception& E)> OnException;
  void HandleException(TObject* Sender);

protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

private:
  std::string fTitle;
  bool fInitialized = false;
  bool fTerminated = false;
  TComponent* fMainForm = nullptr;
};

// The process's application object, made on first use.
VARNEXA_API TApplication* Application();
// Frees the application object and, with it, every component it owns (the
// program's last step before leaving main). Application() makes a new one
// afterwards.
VARNEXA_API void DoneApplication();

// The sound types of MessageBeep.
inline constexpr uint32_t MB_ICONHAND = 0x10;
inline constexpr uint32_t MB_ICONSTOP = MB_ICONHAND;
inline constexpr uint32_t MB_ICONASTERISK = 0x40;
// The desktop's warning sound; every type sounds the one beep the toolkit
// has. Nothing happens before the application exists.
VARNEXA_API bool MessageBeep(uint32_t uType);

}  // namespace varnexa
