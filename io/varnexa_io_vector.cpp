// TVarnexaIO: the vector-object files (ioVXV) and the vector advanced files
// (ioALL, layers followed by objects). They belong to the vector viewer,
// reached through the hooks the vector-object module installs: with a
// vector viewer attached the file loads into it (the objects stay objects)
// and is saved from it; otherwise a vector viewer of the hooks' own loads
// the file and draws it, and the drawing becomes the current image.

#include <exception>
#include <string>

#include "bitmap/bitmap.h"
#include "foundation/failure.h"
#include "foundation/wide_file_stream.h"
#include "io/format_registry.h"
#include "io/io_params.h"
#include "io/io_viewer.h"
#include "io/load_protocol_p.h"
#include "io/varnexa_io.h"
#include "io/varnexa_io_p.h"
#include "io/vector_file_hooks.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"

namespace varnexa {

namespace {

VectorFileHooks& installedVectorFileHooks() noexcept {
  static VectorFileHooks hooks;
  return hooks;
}

bool vectorFilesTypeIsVector(int32_t FileType) { return FileType == ioVXV || FileType == ioALL; }

std::string vectorFileCodecName(int32_t FileType) {
  return FileType == ioVXV ? "Vector objects file codec" : "Vector advanced file codec";
}

}  // namespace

void installVectorFileHooks(const VectorFileHooks& Hooks) noexcept { installedVectorFileHooks() = Hooks; }

const VectorFileHooks& vectorFileHooks() noexcept { return installedVectorFileHooks(); }

bool TVarnexaIO::LoadFromFileVect(const std::string& FileName, int32_t FileType) {
  if (!vectorFilesTypeIsVector(FileType)) return false;
  fImpl->failWithoutWork();
  bool result = false;
  try {
    TVXWideFileStream file(FileName, detail::kLoadFileMode);
    result = LoadFromStreamVect(&file, FileType);
    Params()->FileName = FileName;
  } catch (...) {
    Params()->FileType = FileType;
    throw;
  }
  Params()->FileType = FileType;
  return result;
}

bool TVarnexaIO::LoadFromStreamVect(TStream* Stream, int32_t FileType) {
  if (!vectorFilesTypeIsVector(FileType)) return false;
  CheckHasBitmap();
  const VectorFileHooks& hooks = vectorFileHooks();
  if (hooks.LoadIntoViewer == nullptr || hooks.LoadDrawn == nullptr)
    fImpl->notAvailable(vectorFileCodecName(FileType));
  if (Stream == nullptr) {
    fImpl->failWithoutWork();
    DoFinishWork();
    return false;
  }
  FailureScope failure;
  fImpl->failWithoutWork();
  IVXIOViewer* view = fImpl->image.view;
  const bool intoViewer = view != nullptr && view->IsVectorView();
  const bool result = detail::finishLoad(*this, [&] {
    bool loaded = false;
    try {
      if (intoViewer) {
        loaded = hooks.LoadIntoViewer(view, *Stream, FileType);
        // The layers of an advanced file replace the viewer's, and with
        // them the image the component works on.
        fImpl->rereadViewerImage();
      } else if (MakeConsistentBitmap({})) {
        // The drawing is copied into the current image only once it is
        // complete: a file that fails leaves the image as it was.
        loaded = hooks.LoadDrawn(*Stream, FileType, *fImpl->image.vxBitmap);
      }
    } catch (const std::exception& Error) {
      // A damaged layer of an advanced file raises; nothing was replaced.
      noteFailure(Error.what());
      loaded = false;
    }
    if (!loaded) noteFailure("the vector file is damaged or cut");
    SetAborting(!loaded);
    if (loaded) {
      Update();
      ClearModified(false);
    }
    Params()->FileType = FileType;
    if (!loaded) detail::logReason("Loading a vector file", failure.reason());
    fImpl->work.keepFailure(!loaded, failure.reason());
    return loaded;
  });
  return result;
}

void TVarnexaIO::Impl::saveVectorFile(const std::string& FileName, int32_t FileType) {
  // The file is the viewer's: a viewer of another kind has none to write.
  if (!image.view->IsVectorView()) {
    failWithoutWork();
    throw EInvalidCast("Invalid class typecast");
  }
  const VectorFileHooks& hooks = vectorFileHooks();
  if (hooks.SaveViewer == nullptr) notAvailable(vectorFileCodecName(FileType));
  failWithoutWork();
  try {
    hooks.SaveViewer(image.view, FileName, FileType);
  } catch (const std::exception& Error) {
    // The viewer writes through the safe save: the old file stays.
    detail::logReason("Saving " + FileName, Error.what());
    work.keepFailure(true, Error.what());
    owner->DoFinishWork();
    throw;
  }
  owner->SetAborting(false);
  TIOParams* params = owner->Params();
  params->FileName = FileName;
  params->FileType = FileType;
  work.keepFailure(false, std::string());
  owner->DoFinishWork();
}

}  // namespace varnexa
