#pragma once
// The layered container's header and its readers (the container itself is
// written and read by TVarnexaView::LayersSaveToStream / LayersLoadFromStream).

#include <cstdint>
#include <string>

namespace varnexa {

class TStream;
class TVXBitmap;

// The 13 characters every layered container starts with (no terminator in
// the stream).
extern const char VXLayersMagic[];

struct TVXLayersHeader {
  char Magic[13] = {};
  int32_t Version = 0;
  int32_t CompressionFormat = 0;
  int32_t LayerCount = 0;
};

// Reads the header and the extension block; with GetThumbnail the thumbnail
// is decoded into Thumbnail when given and skipped otherwise. False when the
// stream is not a layered container (or its header is damaged).
[[nodiscard]] bool VXReadLayersHeader(TStream* Stream, TVXLayersHeader& Header, int32_t& MaxWidth,
                                      int32_t& MaxHeight, std::string& Description, bool& StoreBackground,
                                      TVXBitmap* Thumbnail, bool GetThumbnail);
// The content test: the magic and a positive version; the position is kept.
bool VXIsLayersContainer(TStream* Stream);

}  // namespace varnexa
