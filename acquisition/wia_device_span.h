#pragma once
// One span of work (an acquisition, the reads and writes of a dialog) during
// which the device connected to a TVXWia stays open once an operation has
// opened it, so that the span opens it once rather than once per property
// (see WiaDeviceHold in platform/devices/wia_devices.h). A device connected
// during the span is held from then on; the one it replaces is let go.
//
// The device is closed when the last span ends, whichever way its scope is
// left. A span must end before the TVXWia it was taken from.

#include <utility>

#include "platform/rtl/export.h"

namespace varnexa {

class TVXWia;

class VARNEXA_API WiaDeviceSpan {
public:
  // Spans nothing.
  WiaDeviceSpan() noexcept = default;
  ~WiaDeviceSpan();
  WiaDeviceSpan(WiaDeviceSpan&& Other) noexcept : fWia(std::exchange(Other.fWia, nullptr)) {}
  WiaDeviceSpan& operator=(WiaDeviceSpan&& Other) noexcept;
  WiaDeviceSpan(const WiaDeviceSpan&) = delete;
  WiaDeviceSpan& operator=(const WiaDeviceSpan&) = delete;

private:
  friend class TVXWia;
  explicit WiaDeviceSpan(TVXWia* Wia);
  TVXWia* fWia = nullptr;
};

}  // namespace varnexa
