// DPI scaling, the dialog font and window placement on monitors.

#include "foundation/ui/dpi_placement.h"

#include <cmath>

#include "foundation/measure_units.h"
#include "foundation/vxsettings.h"
#include "platform/gui/graphics.h"
#include "platform/gui/screen.h"
#include "platform/widgets/application.h"
#include "platform/widgets/forms.h"

namespace varnexa {

namespace {

// The monitor dialogs go to: the active form's while the application has a
// main form, the main form's when no form is active, the first one without a
// main form.
bool placementMonitor(TRect& Monitor) {
  TMonitor* monitor = nullptr;
  // The cast yields null for a missing main form as well, which leads to the first monitor.
  if (auto* mainForm = dynamic_cast<TCustomForm*>(Application()->MainForm())) {
    TCustomForm* form = activeCustomForm();
    monitor = (form ? form : mainForm)->Monitor();
  } else {
    monitor = Screen()->Monitors(0);
  }
  if (!monitor) return false;
  Monitor = monitor->BoundsRect();
  // Empty bounds count as failure, and the callers then leave the window where it is.
  return !Monitor.IsEmpty();
}

}  // namespace

double VXGetDPIScale(TControl* Control) {
  if (!Control || VXGetGlobalSettings()->AutoScale == vxdsDisabledInternalEx) return 1.0;
  // Converted to double first so the fraction survives: 144 pixels per inch gives 1.5, not 1.
  return double(Control->CurrentPPI()) / USER_DEFAULT_SCREEN_DPI;
}

bool VXIsActiveFormScaled() {
  TCustomForm* form = activeCustomForm();
  // Unlike VXGetDPIScale, this does not look at AutoScale.
  return form && form->CurrentPPI() != USER_DEFAULT_SCREEN_DPI;
}

void VXSetBoundsScaled(TControl* Control, int32_t Left, int32_t Top, int32_t Width, int32_t Height) {
  if (!Control) return;
  const double s = VXGetDPIScale(Control);
  // Each value is truncated separately, so edges can shift by a pixel: at 1.25, left 3 and width 3
  // both become 3, putting the right edge at 6, although 6 alone would scale to 7.
  Control->SetBounds(int32_t(std::trunc(Left * s)), int32_t(std::trunc(Top * s)), int32_t(std::trunc(Width * s)),
                     int32_t(std::trunc(Height * s)));
}

TFont* VXGetDialogFont(TControl* Control) {
  TVXVarnexaGlobalSettings* settings = VXGetGlobalSettings();
  if (!settings->DefaultDialogFont()) {
    TFont* icon = Screen()->IconFont();
    auto font = std::make_unique<TFont>();
    font->Assign(icon);
    settings->SetDefaultDialogFont(font.release());
    // Points to pixels at 96 per inch, negative to mean character height: size 9 gives -12. It is
    // kept unscaled so that repeated calls do not compound the scale.
    settings->DefaultDialogFont_Height = -double(icon->Size()) * 96.0 / 72.0;
  }
  TFont* font = settings->DefaultDialogFont();
  // At scale 1.5 a base of -12 becomes -18. The font object is shared, so the next call for
  // another control may change its height; copy it before then.
  if (settings->AutoScale == vxdsDisabled || settings->AutoScale == vxdsEnabled)
    font->SetHeight(int32_t(std::trunc(settings->DefaultDialogFont_Height * VXGetDPIScale(Control))));
  return font;
}

void VXCenterWindowOnMonitor(HWND Wnd) {
  if (TVXDialogCenter center = VXGetGlobalSettings()->DefDialogCenter) {
    center(Wnd);
    return;
  }
  TRect window, monitor;
  if (!GetWindowRect(Wnd, window) || !placementMonitor(monitor)) return;
  // Halves rounded toward zero, as integer division does.
  const int32_t left = monitor.Left + (monitor.Width() - window.Width()) / 2;
  // A 600 high window on a 1080 high monitor starts 240 below its top; one 1200 high starts 60
  // above it.
  const int32_t top = monitor.Top + (monitor.Height() - window.Height()) / 2;
  SetWindowPos(Wnd, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void VXPlaceWindowWithinMonitor(HWND Wnd, int32_t X, int32_t Y) {
  TRect window, monitor;
  if (!GetWindowRect(Wnd, window) || !placementMonitor(monitor)) return;
  const int64_t right = monitor.Right, bottom = monitor.Bottom;
  // 64 bits keep X plus the width from overflowing when X is near the int32_t limit.
  int64_t x = X, y = Y;
  // With the right edge at 1920 and a width of 400, X 1700 becomes 1520.
  if (x + window.Width() > right) x = right - window.Width();
  if (y + window.Height() > bottom) y = bottom - window.Height();
  SetWindowPos(Wnd, nullptr, int32_t(x), int32_t(y), 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

int32_t VXPosCodeBelowControl(TObject* Obj) {
  auto* control = dynamic_cast<TControl*>(Obj);
  if (!control) return 0;
  const TPoint origin = control->ClientToScreen(TPoint{0, 0});
  return VXPosCodeFromPoint(origin.X, origin.Y + control->Height());
}

HWND VXGetOwnerWindowHandle(TComponent* Component) {
  // The first windowed control ends the search even when it has no window yet; owners further up
  // are not tried.
  for (TComponent* c = Component; c; c = c->Owner())
    if (auto* control = dynamic_cast<TWinControl*>(c)) return control->HandleAllocated() ? control->Handle() : nullptr;
  return nullptr;
}

}  // namespace varnexa
