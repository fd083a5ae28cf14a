// The pen information and gesture records behind the pointer and gesture
// messages: kept here, filled by the widget half's event translation, read
// by the windows that receive the messages (all on the GUI thread).

#include "platform/gui/pointer_input.h"

#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace varnexa {

// Holds pointer, gesture and configuration state in function-local statics that the functions
// below share without locking. Event translation stores pen data with recordPointerInfo and hands
// out gesture handles from openGestureInfo; a window reads these with GetPointerPenInfo and
// GetGestureInfo, and ends a handle's life with CloseGestureInfoHandle. In the other direction,
// SetGestureConfig stores a window's wishes and wantedGestures reduces them to flags.
// forgetGestureWindow drops a window's entries.
struct GestureInfoRecord {
  GESTUREINFO info;
};

namespace {

constexpr double kGestureTwoPi = 6.2831853;

std::map<uint32_t, POINTER_PEN_INFO>& pointerRecords() {
  static std::map<uint32_t, POINTER_PEN_INFO> records;
  return records;
}

// A handle is the record's own address, so this set is what tells an open handle from a closed or
// made-up one. It has to be consulted before a handle is dereferenced.
std::set<GestureInfoRecord*>& openGestureRecords() {
  static std::set<GestureInfoRecord*> records;
  return records;
}

// A window without an entry gets the default gestures, while one with an empty list gets none; the
// two must not be merged.
std::map<HWND, std::vector<GESTURECONFIG>>& gestureConfigs() {
  static std::map<HWND, std::vector<GESTURECONFIG>> configs;
  return configs;
}

bool& gestureSourcePresent() {
  static bool present = false;
  return present;
}

}  // namespace

bool GetPointerPenInfo(uint32_t PointerId, POINTER_PEN_INFO* PenInfo) {
  if (!PenInfo) return false;
  const auto& records = pointerRecords();
  const auto found = records.find(PointerId);
  // Records of other pointer types may be stored too, so the type is tested here.
  if (found == records.end() || found->second.pointerInfo.pointerType != PT_PEN) return false;
  *PenInfo = found->second;
  return true;
}

uint16_t GID_ROTATE_ANGLE_TO_ARGUMENT(double Radians) {
  if (!std::isfinite(Radians)) return 0;
  const double a = std::fmod(Radians, kGestureTwoPi);
  // Maps -2π..2π onto 0..65535. fmod keeps the sign and stays inside that range, so the cast
  // cannot overflow. No rotation gives 0.5 * 65535 = 32767.5, rounded to 32768.
  return uint16_t(std::lround((a + kGestureTwoPi) / (2 * kGestureTwoPi) * 65535.0));
}

// Reverses the mapping above to within rounding: 0 gives -2π, 65535 gives 2π, and 32768 gives
// about 0.0001 rather than exactly 0.
double GID_ROTATE_ANGLE_FROM_ARGUMENT(uint64_t Argument) {
  return (double(Argument) / 65535.0) * 4.0 * 3.14159265 - kGestureTwoPi;
}

bool GetGestureInfo(HGESTUREINFO GestureInfo, GESTUREINFO* Info) {
  if (!Info || Info->cbSize != sizeof(GESTUREINFO)) return false;
  if (openGestureRecords().count(GestureInfo) == 0) return false;
  *Info = GestureInfo->info;
  return true;
}

bool CloseGestureInfoHandle(HGESTUREINFO GestureInfo) {
  auto& records = openGestureRecords();
  // Erasing first makes a second close of the same handle fail here instead of deleting the record
  // twice.
  if (records.erase(GestureInfo) == 0) return false;
  delete GestureInfo;
  return true;
}

bool SetGestureConfig(HWND Wnd, uint32_t Reserved, uint32_t Count, const GESTURECONFIG* Configs, uint32_t Size) {
  if (!IsWindow(Wnd) || Reserved != 0 || Size != sizeof(GESTURECONFIG) || (Count > 0 && !Configs) || Count > 64)
    return false;
  // Replaces the window's whole earlier list. A Count of 0 is valid and stores an empty list,
  // which turns all gestures off.
  gestureConfigs()[Wnd] = std::vector<GESTURECONFIG>(Configs, Configs + Count);
  return true;
}

bool UnregisterTouchWindow(HWND Wnd) { return IsWindow(Wnd); }

bool GestureFunctionsPresent() { return gestureSourcePresent(); }

namespace detail {

WantedGestures wantedGestures(HWND Wnd) {
  WantedGestures wanted;
  const auto& configs = gestureConfigs();
  const auto found = configs.find(Wnd);
  if (found == configs.end()) return wanted;
  // A configuration names what the window wants; what it leaves out it does
  // not get.
  wanted = WantedGestures{false, false, false, false, false, false};
  for (const GESTURECONFIG& c : found->second) {
    // Blocking wins over wanting when a bit is set in both. Entries apply in order, so "all
    // gestures" followed by a zoom entry that wants nothing leaves zoom off, while the reverse
    // order leaves it on.
    const uint32_t want = c.dwWant & ~c.dwBlock;
    switch (c.dwID) {
      case 0:
        if (want & GC_ALLGESTURES) wanted = WantedGestures{true, true, true, true, true, true};
        break;
      case GID_ZOOM: wanted.zoom = (want & GC_ZOOM) != 0; break;
      case GID_PAN:
        wanted.pan = (want & GC_PAN) != 0;
        wanted.panSingleVertical = (want & GC_PAN_WITH_SINGLE_FINGER_VERTICALLY) != 0;
        wanted.panSingleHorizontal = (want & GC_PAN_WITH_SINGLE_FINGER_HORIZONTALLY) != 0;
        wanted.panInertia = (want & GC_PAN_WITH_INERTIA) != 0;
        break;
      case GID_ROTATE: wanted.rotate = (want & GC_ROTATE) != 0; break;
      default: break;
    }
  }
  return wanted;
}

HGESTUREINFO openGestureInfo(const GESTUREINFO& Info) {
  auto record = std::make_unique<GestureInfoRecord>();
  record->info = Info;
  // Set here whatever the caller passed, so that the copy GetGestureInfo gives out has the right
  // size.
  record->info.cbSize = sizeof(GESTUREINFO);
  // The unique_ptr still owns the record during the insert, so a failed allocation there frees it.
  // After release, CloseGestureInfoHandle is what deletes it.
  openGestureRecords().insert(record.get());
  return record.release();
}

// Without this, a later window given the same handle value would inherit the old configuration and
// pen records. Open gesture handles are left alone and still need closing.
void forgetGestureWindow(HWND Wnd) noexcept {
  gestureConfigs().erase(Wnd);
  auto& pointers = pointerRecords();
  for (auto it = pointers.begin(); it != pointers.end();) {
    if (it->second.pointerInfo.hwndTarget == Wnd) it = pointers.erase(it);
    else ++it;
  }
}

void setGestureSourcePresent(bool Present) noexcept { gestureSourcePresent() = Present; }

void recordPointerInfo(const POINTER_PEN_INFO& Info) { pointerRecords()[Info.pointerInfo.pointerId] = Info; }

}  // namespace detail

}  // namespace varnexa
