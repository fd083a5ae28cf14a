#pragma once
// The layered container's header and its readers (the container itself is
// written and read by TVarnexaView::LayersSaveToStream / LayersLoadFromStream).

#include <cstdint>
#include <string>

#include "platform/rtl/export.h"

namespace varnexa {

class TStream;
class TVXBitmap;

// The 13 characters every layered container starts with (no terminator in
// the stream).
VARNEXA_API extern const char kLayersMagic[];

struct VARNEXA_API TVXLayersHeader {
  char Magic[13] = {};
  int32_t Version = 0;
  int32_t CompressionFormat = 0;
  int32_t LayerCount = 0;
};

// Reads the header and the extension block; with GetThumbnail the thumbnail
// is decoded into Thumbnail when given and skipped otherwise. False when the
// stream is not a layered container (or its header is damaged).
[[nodiscard]] VARNEXA_API bool VXReadLayersHeader(TStream* Stream, TVXLayersHeader& Header, int32_t& MaxWidth,
                                      int32_t& MaxHeight, std::string& Description, bool& StoreBackground,
                                      TVXBitmap* Thumbnail, bool GetThumbnail);
// The content test: the magic and a positive version; the position is kept.
bool isLayersContainer(TStream* Stream);

}  // namespace varnexa
