#pragma once
// The screen as the pack sees it: size, resolution and colour depth of the
// primary screen while a GUI application runs, otherwise a fixed 1920 x 1080
// screen at 96 pixels per inch and 24 bits per pixel, so that code without a
// display (tools, tests) computes the same layouts everywhere.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gui/cursors.h"
#include "platform/gui/window.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/export.h"

namespace varnexa {

class TFont;

// One connected monitor, as the screen object lists it. Its facts are read
// live; a monitor that was disconnected reports an empty rectangle.
class VARNEXA_API TMonitor : public TObject {
public:
  TMonitor(HMONITOR AHandle, int32_t AMonitorNum) : fHandle(AHandle), fMonitorNum(AMonitorNum) {}
  HMONITOR Handle() const noexcept { return fHandle; }
  int32_t MonitorNum() const noexcept { return fMonitorNum; }
  TRect BoundsRect() const;
  TRect WorkareaRect() const;
  int32_t Left() const { return BoundsRect().Left; }
  int32_t Top() const { return BoundsRect().Top; }
  int32_t Width() const { return BoundsRect().Width(); }
  int32_t Height() const { return BoundsRect().Height(); }
  bool Primary() const;
  int32_t PixelsPerInch() const;

private:
  HMONITOR fHandle;
  int32_t fMonitorNum;
};

class VARNEXA_API TScreen : public TComponent {
public:
  explicit TScreen(TComponent* AOwner);
  ~TScreen() override;

  int32_t Width() const;
  int32_t Height() const;
  int32_t PixelsPerInch() const;
  // Bits per pixel.
  int32_t ColorDepth() const;
  // Degrees (0, 90, 180 or 270) the primary screen is turned from its
  // native orientation; 0 without a GUI application.
  int32_t Rotation() const;

  // The connected monitors, the primary first; none without a GUI
  // application. The objects stay valid until the set of monitors changes.
  int32_t MonitorCount();
  TMonitor* Monitors(int32_t Index);
  // The monitor holding most of the window (nearest when none does), or
  // nullptr without monitors.
  TMonitor* MonitorFromWindow(HWND Wnd);
  TMonitor* MonitorFromPoint(TPoint Point);

  // The forms of the widget half (nullptr and 0 without it); a form is a
  // TComponent here, the widget half's TCustomForm.
  TComponent* ActiveForm() const;
  int32_t FormCount() const;
  TComponent* Forms(int32_t Index) const;

  // The desktop's font for icon titles and small dialogs (the toolkit's
  // general font while a GUI application runs, else Sans at 9 points);
  // owned by the screen.
  TFont* IconFont();

  // The screen-wide cursor (ScreenCursor / SetScreenCursor in cursors.h).
  TCursor Cursor() const;
  void SetCursor(TCursor Value);
  // Whether a cursor image is registered under Index (RegisterCursor in
  // cursors.h); the stock ids (crDefault and below) always are.
  bool Cursors(TCursor Index) const;

private:
  void refreshMonitors();
  TMonitor* monitorOf(HMONITOR Handle);

  std::vector<std::unique_ptr<TMonitor>> fMonitors;
  std::unique_ptr<TFont> fIconFont;
};

// The process's screen object, made on first use; never nullptr.
VARNEXA_API TScreen* Screen();

// True once the process runs a GUI application (created by the application
// object or on demand by text drawing); until then the screen facts are the
// fixed defaults.
VARNEXA_API bool GuiApplicationRunning();

}  // namespace varnexa
