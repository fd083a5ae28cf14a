// The codec-library JPEG engine and the choice of engine.
//
// The library's binary interface on this platform is its version entry point
// only; it offers no JPEG objects. Every creating operation therefore ends
// in the required-library exception, whether or not a library of the right
// version is loaded.

#include <string>

#include "codecs/jpeg/jpeg_engine.h"
#include "foundation/plugin_loader.h"
#include "foundation/vxsettings.h"

namespace varnexa {

namespace {

std::string requiredLibraryText() {
  std::string text = kRequiredLibraryMessage;
  const std::string::size_type at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, kPluginLibraryVersion);
  return text;
}

}  // namespace

void TVXLibJPEG::RequireLibrary() {
  // Asked first, as the engine must; a loaded library still has no JPEG
  // objects to give here.
  (void)VXIsVXLibAvailable(false);
  throw EVXJpegException(requiredLibraryText());
}

void TVXLibJPEG::Decomp_AllocDecompStruct() { RequireLibrary(); }
void TVXLibJPEG::CreateErrorManager(pboolean /*aborting*/) { RequireLibrary(); }
void TVXLibJPEG::Decomp_CreateDecompress() { RequireLibrary(); }
void TVXLibJPEG::Decomp_SetupReadStream(TStream* /*stream*/, pboolean /*aborting*/) { RequireLibrary(); }
void TVXLibJPEG::Comp_AllocCompStruct() { RequireLibrary(); }
void TVXLibJPEG::Comp_CreateCompress() { RequireLibrary(); }
void TVXLibJPEG::Comp_SetupWriteStream(TStream* /*stream*/, pboolean /*aborting*/) { RequireLibrary(); }

std::unique_ptr<TVXGenericJPEG> createJPEGEngine() {
  switch (VXGetGlobalSettings()->ActiveJPEGEngine()) {
    case vxenNative:
    case vxenWIC:
      return std::make_unique<TVXNativeJPEG>();
    default:
      return std::make_unique<TVXLibJPEG>();
  }
}

}  // namespace varnexa
