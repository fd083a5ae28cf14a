#pragma once
// Small rules behind the view's services that need no view: the measuring
// scale's unit table, the packing of the zone-cursor size, the index
// arithmetic of the delayed-frame ring and the names of the mouse modes that
// older stored forms wrote into one set.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/enumerations.h"
#include "platform/rtl/classes.h"

namespace varnexa::detail {

// An ownerless component that only listens: linked to another component by
// FreeNotification, it runs OnRemoved when that one is destroyed. The
// pointer it passes must only be compared, never called into.
class ComponentWatch : public TComponent {
public:
  explicit ComponentWatch(std::function<void(TComponent*)> Removed)
      : TComponent(nullptr), OnRemoved(std::move(Removed)) {}

protected:
  void Notification(TComponent* AComponent, TOperation Operation) override {
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && OnRemoved) OnRemoved(AComponent);
  }

private:
  std::function<void(TComponent*)> OnRemoved;
};

// ---- measuring scale

// Units per inch of a length unit. Pixels have no such ratio: raises
// EVXException "Invalid TVXUnit" for vxuPixels and for values outside the
// enumeration.
double unitsPerInch(TVXUnits Units);

// Image pixels per pixel at the image's resolution when Pixels image pixels
// span Value units: Pixels / (Dpi x Value / unitsPerInch). Nothing when the
// resolution or the value is 0 or the result is not finite; the caller then
// keeps the scale it has.
std::optional<double> measuringScale(int32_t Pixels, double Value, int32_t Dpi, double UnitsPerInch);

// ---- zone cursor size

// A packed size below 10000 is a square; a larger one holds the width in its
// ten-thousands and the height below them.
struct ZoneCursorExtent {
  int32_t Width = 0;
  int32_t Height = 0;
};
ZoneCursorExtent unpackZoneCursorSize(int32_t Value);
// The width alone when both sides agree, else width x 10000 + height.
int32_t packZoneCursorSize(int32_t Width, int32_t Height);

// ---- delayed-frame ring

// Slots of the ring for a delay and an interval (interval above 0): one more
// than the ticks the delay spans plus a spare, delay div interval + 2.
int32_t postFramesRingSize(int32_t Delay, int32_t Interval);
// The next read or write position. Positions run over the first
// RingSize - 1 slots: reaching the last slot wraps to 0.
int32_t postFramesNextIndex(int32_t Index, int32_t RingSize);

// ---- legacy mouse-mode names

// The checksum older stored forms are matched by: the sum over the
// characters of (character code xor its 1-based position).
constexpr int32_t legacyNameChecksum(std::string_view Name) {
  int32_t sum = 0;
  for (std::size_t i = 0; i < Name.size(); ++i)
    sum += static_cast<int32_t>(static_cast<unsigned char>(Name[i]) ^ static_cast<unsigned>(i + 1));
  return sum;
}

// A member of the old single mouse-mode set: either an item of the general
// modes (TVXMouseInteractItems) or of the layer modes
// (TVXMouseInteractLayerItems), by ordinal.
struct LegacyMouseMode {
  bool Layer = false;
  uint8_t Ordinal = 0;
};
// The mode whose old name has this checksum; nothing for an unknown one.
std::optional<LegacyMouseMode> legacyMouseModeByChecksum(int32_t Checksum);

// The member names of a stored set text "[a, b, c]". Raises EVXException
// "Not a set" when the text is not a set.
std::vector<std::string> legacySetMembers(std::string_view Text);

}  // namespace varnexa::detail
