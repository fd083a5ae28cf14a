#pragma once
// The hooks of the layered container (ioVXN). The container belongs to the
// viewer, which lies above the input/output module: the viewer module
// installs these at start-up (LayersFileHooks{} removes them); without them
// the layered loads and saves raise that the codec is not available.

#include <cstdint>
#include <string>

#include "platform/rtl/export.h"

namespace varnexa {

class IVXIOViewer;
class TStream;
class TVXBitmap;

struct LayersFileHeader {
  int32_t Version = 0;
  int32_t Compression = 0;
  int32_t LayerCount = 0;
  // The largest layer's size and the description (version 7000 and above).
  int32_t Width = 0;
  int32_t Height = 0;
  std::string Description;
};
struct LayersFileHooks {
  // Reads the container's header at the stream's position; with
  // GetThumbnail the stored thumbnail goes into Thumbnail. False when the
  // stream holds no layered container.
  bool (*ReadHeader)(TStream& Stream, LayersFileHeader& Header, TVXBitmap* Thumbnail, bool GetThumbnail) = nullptr;
  // Whether Viewer is a view with layers that the container loads into.
  bool (*IsLayeredViewer)(IVXIOViewer* Viewer) = nullptr;
  // Loads the container into Viewer's layers (appended or replacing them).
  bool (*LoadIntoViewer)(IVXIOViewer* Viewer, TStream& Stream, bool Append) = nullptr;
  // Loads the container into a view of its own and gives its layers merged
  // into Bitmap.
  bool (*LoadMerged)(TStream& Stream, TVXBitmap& Bitmap) = nullptr;
  // Writes Viewer's layers: every layer, layer 0 only with StoreBackground,
  // with a thumbnail. Raises when the viewer has no layers to write.
  void (*Save)(IVXIOViewer* Viewer, TStream& Stream, int32_t Compression, bool StoreBackground) = nullptr;
};
VARNEXA_INTERNAL_API void installLayersFileHooks(const LayersFileHooks& Hooks) noexcept;
const LayersFileHooks& layersFileHooks() noexcept;

}  // namespace varnexa
