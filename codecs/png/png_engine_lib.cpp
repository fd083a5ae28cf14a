// The codec-library PNG engines and the choice of engine.
//
// The library's binary interface on this platform is its version entry point
// only; it offers no PNG objects. Every creating operation therefore ends in
// the required-library exception, whether or not a library of the right
// version is loaded.

#include <algorithm>
#include <cstring>
#include <string>

#include "codecs/png/png_engine.h"
#include "foundation/plugin_loader.h"
#include "foundation/vxsettings.h"

namespace varnexa {

namespace {

constexpr uint8_t kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};

[[noreturn]] void requireLibrary() {
  // Asked first, as the engine must; a loaded library still has no PNG
  // objects to give here.
  (void)VXIsVXLibAvailable(false);
  throw EVXPNGException(pngRequiredLibraryText());
}

}  // namespace

std::string pngRequiredLibraryText() {
  std::string text = kRequiredLibraryMessage;
  const std::string::size_type at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, kPluginLibraryVersion);
  return text;
}

bool TVXLibPngR::Decomp_create(void* /*errorPtr*/, PngErrorFunc /*errorFunc*/, PngErrorFunc /*warnFunc*/) {
  requireLibrary();
}

void TVXLibPngR::Decomp_getIHDR(uint32_t& width, uint32_t& height, int32_t& bitDepth, int32_t& colorType,
                                int32_t& interlaceType, int32_t& compressionType, int32_t& filterType) {
  width = 0;
  height = 0;
  bitDepth = 0;
  colorType = 0;
  interlaceType = 0;
  compressionType = 0;
  filterType = 0;
}

int32_t TVXLibPngR::sigCmp(const uint8_t* sig, size_t start, size_t numToCheck) {
  // The signature is fixed: comparing it needs no library.
  if (sig == nullptr || start >= sizeof kSignature) return 1;
  const size_t count = std::min(numToCheck, sizeof kSignature - start);
  return std::memcmp(sig + start, kSignature + start, count) == 0 ? 0 : 1;
}

bool TVXLibPngW::Comp_create(void* /*errorPtr*/, PngErrorFunc /*errorFunc*/, PngErrorFunc /*warnFunc*/) {
  requireLibrary();
}

std::unique_ptr<TVXGenericPngR> createPngReadEngine() {
  switch (VXGetGlobalSettings()->ActivePNGEngine()) {
    case vxenNative:
    case vxenWIC:
      return std::make_unique<TVXNativePngR>();
    default:
      return std::make_unique<TVXLibPngR>();
  }
}

std::unique_ptr<TVXGenericPngW> createPngWriteEngine() {
  switch (VXGetGlobalSettings()->ActivePNGEngine()) {
    case vxenNative:
    case vxenWIC:
      return std::make_unique<TVXNativePngW>();
    default:
      return std::make_unique<TVXLibPngW>();
  }
}

}  // namespace varnexa
