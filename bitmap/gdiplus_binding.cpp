// One start-up of the drawing layer shared by all its users.

#include "bitmap/gdiplus_binding.h"

#include <mutex>

#include "foundation/colour_spaces.h"
#include "foundation/pack_startup.h"
#include "foundation/vxsettings.h"
#include "platform/gui/gdiplus.h"

namespace varnexa {

namespace {

struct BindingState {
  std::mutex lock;
  bool loaded = false;  // stands for a non-zero library handle
  int32_t usageCount = 0;
  gdiplus::ULONG_PTR token = 0;
  bool libraryModule = false;
};

// The function-local static is built on the first call, under the language's own thread-safe
// initialisation, so it is ready for whichever caller comes first.
BindingState& state() {
  static BindingState s;
  return s;
}

// The caller must hold s.lock. The mutex is not recursive, so VXGdiPlusLoad, which already holds
// it, calls this and not VXGdiPlusUnload.
void unloadLocked(BindingState& s, bool Force) {
  if (!Force && s.usageCount <= 0) return;
  --s.usageCount;
  // Going from 2 uses to 1 leaves the layer running in either mode; going from 1 to 0 without
  // Force stops it only for a library.
  const bool unload = s.libraryModule ? s.usageCount <= 0 : Force;
  if (unload && s.loaded) {
    gdiplus::GdiplusShutdown(s.token);
    s.token = 0;
    s.loaded = false;
  }
}

}  // namespace

void VXGdiPlusLoad() {
  BindingState& s = state();
  std::lock_guard guard(s.lock);
  ++s.usageCount;
  // The use is counted before this test, so a later call can still start the layer once the
  // setting is turned on.
  if (s.loaded || !VXGetGlobalSettings()->UseGDIPlus()) return;
  s.loaded = true;
  const gdiplus::GdiplusStartupInput input;
  if (gdiplus::GdiplusStartup(&s.token, &input, nullptr) != gdiplus::Ok) {
    // The library stays "loaded" but unstarted, so every object creation
    // fails and its user reports it.
    s.token = 0;
    unloadLocked(s, false);
  }
}

void VXGdiPlusUnload(bool Force) {
  BindingState& s = state();
  std::lock_guard guard(s.lock);
  unloadLocked(s, Force);
}

uint32_t VXMakeARGB(uint8_t R, uint8_t G, uint8_t B, uint8_t A) noexcept {
  // Each byte is widened before shifting, as 255 << 24 would not fit a signed int. R 1, G 2, B 3,
  // A 255 gives 0xFF010203.
  return (uint32_t(A) << 24) | (uint32_t(R) << 16) | (uint32_t(G) << 8) | uint32_t(B);
}

uint32_t VXColorToARGB(TColor Color, uint8_t Alpha) noexcept {
  const TRGB c = VXColorToRGB(Color);
  return VXMakeARGB(c.r, c.g, c.b, Alpha);
}

namespace detail {

bool gdiPlusLoaded() noexcept {
  BindingState& s = state();
  std::lock_guard guard(s.lock);
  return s.loaded;
}

int32_t gdiPlusUsageCount() noexcept {
  BindingState& s = state();
  std::lock_guard guard(s.lock);
  return s.usageCount;
}

void setGdiPlusLibraryModule(bool Library) noexcept {
  BindingState& s = state();
  std::lock_guard guard(s.lock);
  s.libraryModule = Library;
}

}  // namespace detail

void registerGdiPlusModule() {
  registerModule(
      PackModule::GdiPlus,
      [] {
        BindingState& s = state();
        std::lock_guard guard(s.lock);
        // Only the count is reset; the started flag and the token keep their values.
        s.usageCount = 0;
      },
      [] { VXGdiPlusUnload(true); });
}

}  // namespace varnexa
