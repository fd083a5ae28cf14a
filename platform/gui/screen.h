#pragma once
// The screen as the pack sees it: size, resolution and colour depth of the
// primary screen while a GUI application runs, otherwise a fixed 1920 x 1080
// screen at 96 pixels per inch and 24 bits per pixel, so that code without a
// display (tools, tests) computes the same layouts everywhere.

#include <cstdint>

#include "platform/rtl/classes.h"

namespace varnexa {

class TScreen : public TComponent {
public:
  explicit TScreen(TComponent* AOwner);

  int32_t Width() const;
  int32_t Height() const;
  int32_t PixelsPerInch() const;
  // Bits per pixel.
  int32_t ColorDepth() const;
  // Degrees (0, 90, 180 or 270) the primary screen is turned from its
  // native orientation; 0 without a GUI application.
  int32_t Rotation() const;
};

// The process's screen object, made on first use; never nullptr.
TScreen* Screen();

// True once the process runs a GUI application (created by the application
// object or on demand by text drawing); until then the screen facts are the
// fixed defaults.
bool GuiApplicationRunning();

}  // namespace varnexa
