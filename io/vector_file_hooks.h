#pragma once
// The hooks of the vector-object files (ioVXV) and the vector advanced files
// (ioALL, the layers followed by the objects). Both belong to the vector
// viewer, which lies above the input/output module: the vector-object
// module installs these at start-up (VectorFileHooks{} removes them);
// without them the front end's loads of these files raise that the codec is
// not available.

#include <cstdint>
#include <string>

#include "platform/rtl/export.h"

namespace varnexa {

class IVXIOViewer;
class TStream;
class TVXBitmap;

struct VectorFileHooks {
  // Loads the file at the stream's position into the vector viewer Viewer
  // (one whose IsVectorView answers true).
  // ioVXV: the objects replace the viewer's and its background becomes as
  // large as their extent, white and fully transparent. ioALL: the layers
  // and the objects replace the viewer's. False, with the viewer as it was,
  // for a damaged or cut file and for objects reaching further than an
  // image may be large; a damaged layer may also raise.
  bool (*LoadIntoViewer)(IVXIOViewer* Viewer, TStream& Stream, int32_t FileType) = nullptr;
  // Loads the file into a vector viewer of its own, draws its objects onto
  // its background (ioVXV: sized and whitened as above; ioALL: its layers
  // merged) and gives that image in Bitmap. False, with Bitmap as it was,
  // on the same failures.
  bool (*LoadDrawn)(TStream& Stream, int32_t FileType, TVXBitmap& Bitmap) = nullptr;
  // Writes the vector viewer's objects (ioVXV) or its layers and objects
  // (ioALL) into the file FileName; a save that raises leaves the file that
  // was there.
  void (*SaveViewer)(IVXIOViewer* Viewer, const std::string& FileName, int32_t FileType) = nullptr;
};
VARNEXA_INTERNAL_API void installVectorFileHooks(const VectorFileHooks& Hooks) noexcept;
const VectorFileHooks& vectorFileHooks() noexcept;

}  // namespace varnexa
