#pragma once
// Style hooks: objects a style engine attaches to the windows of a control
// class to paint their frame and background in the active visual style. This
// platform has no style engine, so nothing creates hooks yet; the registry
// keeps which hook class goes with which control class, as the controls
// register them at start-up.

#include <functional>
#include <memory>
#include <string>

#include "platform/gui/window.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/export.h"

namespace varnexa {

class TWinControl;

// The base of the style hooks: it sees the control's messages first.
class VARNEXA_API TStyleHook : public TObject {
public:
  explicit TStyleHook(TWinControl* AControl) : fControl(AControl) {}
  ~TStyleHook() override = default;

  TWinControl* Control() const noexcept { return fControl; }
  // Whether the hook paints the non-client area, and erases the background,
  // instead of the control.
  bool OverridePaintNC() const noexcept { return fOverridePaintNC; }
  bool OverrideEraseBkgnd() const noexcept { return fOverrideEraseBkgnd; }

  // Offered each message of the control; the default handles none.
  virtual void WndProc(TMessage& Message) {}

protected:
  void SetOverridePaintNC(bool Value) noexcept { fOverridePaintNC = Value; }
  void SetOverrideEraseBkgnd(bool Value) noexcept { fOverrideEraseBkgnd = Value; }

private:
  TWinControl* fControl;
  bool fOverridePaintNC = false;
  bool fOverrideEraseBkgnd = false;
};

// The hook of scrolling controls (their scroll bars are styled too).
class VARNEXA_API TScrollingStyleHook : public TStyleHook {
public:
  using TStyleHook::TStyleHook;
};

// Makes a style hook for a control.
using TStyleHookClass = std::function<std::unique_ptr<TStyleHook>(TWinControl* Control)>;

// Registers Hook for the control class named ClassKey, replacing an earlier
// one.
VARNEXA_API void RegisterStyleHook(const std::string& ClassKey, TStyleHookClass Hook);
// Removes the hook of ClassKey; nothing when there is none.
VARNEXA_API void UnregisterStyleHook(const std::string& ClassKey);
// Whether a hook is registered for ClassKey.
VARNEXA_API bool StyleHookRegistered(const std::string& ClassKey);
// A new hook for Control from the class registered for ClassKey; nullptr
// when none is.
VARNEXA_API std::unique_ptr<TStyleHook> CreateStyleHook(const std::string& ClassKey, TWinControl* Control);

}  // namespace varnexa
