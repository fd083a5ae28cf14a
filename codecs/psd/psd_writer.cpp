// The Photoshop writer: the merged image with PackBits-coded channels, the
// resolution, IPTC, EXIF and XMP resources, and the layers: the viewer's,
// or for an image with transparency the image itself as the one layer.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "bitmap/mask.h"
#include "codecs/psd/psd_codec.h"
#include "codecs/psd/psd_format_p.h"
#include "foundation/failure.h"
#include "foundation/packbits.h"
#include "foundation/pixel_memory.h"
#include "io/exif_block.h"
#include "io/io_params.h"
#include "io/iptc_info.h"
#include "layers/layer.h"
#include "platform/rtl/streams.h"

namespace varnexa {

namespace {

using namespace detail::psd;

void putBE(std::vector<uint8_t>& Out, uint64_t Value, int Bytes) {
  for (int i = Bytes - 1; i >= 0; --i) Out.push_back(static_cast<uint8_t>(Value >> (8 * i)));
}

// An "8BIM" image resource with an empty name, padded to an even length.
void putResource(std::vector<uint8_t>& Out, uint16_t Id, const uint8_t* Data, int64_t Length) {
  Out.insert(Out.end(), {'8', 'B', 'I', 'M'});
  putBE(Out, Id, 2);
  putBE(Out, 0, 2);
  putBE(Out, static_cast<uint64_t>(Length), 4);
  Out.insert(Out.end(), Data, Data + Length);
  if (Length % 2 != 0) Out.push_back(0);
}

// One row of channel C as Photoshop stores it. With transparency the
// merged image's colours are stored composed over white, as readers of the
// format expect of a merged image (they take the white out again).
void channelRow(TVXBitmap& Bitmap, TVXMask* Alpha, int32_t C, int32_t y, std::vector<uint8_t>& Row) {
  const int32_t w = Bitmap.GetWidth();
  const auto* src = static_cast<const uint8_t*>(Bitmap.ScanLine(y));
  Row.clear();
  switch (Bitmap.GetPixelFormat()) {
    case vx1g:
      // Photoshop's set bits are black.
      for (int32_t i = 0; i < (w + 7) / 8; ++i) Row.push_back(static_cast<uint8_t>(~src[i]));
      if (w % 8 != 0) Row.back() = static_cast<uint8_t>(Row.back() & (0xFF << (8 - w % 8)));
      return;
    case vx8g:
      Row.assign(src, src + w);
      return;
    case vx16g:
      for (int32_t x = 0; x < w; ++x) putBE(Row, reinterpret_cast<const uint16_t*>(src)[x], 2);
      return;
    default: {
      const uint8_t* m = Alpha != nullptr ? Alpha->GetScanLine(y) : nullptr;
      if (C == 3) {
        Row.assign(m, m + w);
        return;
      }
      for (int32_t x = 0; x < w; ++x) {
        const TRGB& px = reinterpret_cast<const TRGB*>(src)[x];
        const int32_t v = C == 0 ? px.r : C == 1 ? px.g : px.b;
        Row.push_back(m == nullptr ? static_cast<uint8_t>(v) : static_cast<uint8_t>((v * m[x] + 255 * (255 - m[x]) + 127) / 255));
      }
    }
  }
}

// The blend key of an operation; any other operation is written "norm".
const char* keyOfOperation(TVXRenderOperation Operation) {
  for (const BlendKey& k : kBlendKeys)
    if (k.operation == Operation) return k.key;
  return kBlendKeys[0].key;
}

// What a layer record and its channels are written from: a vx24RGB image
// and its transparency (a bitmap of the layer's or a mask; neither: opaque).
struct LayerOut {
  TVXBitmap* image = nullptr;
  TVXBitmap* alpha = nullptr;
  TVXMask* mask = nullptr;
  int32_t x = 0, y = 0;
  const char* key = kBlendKeys[0].key;
  uint8_t opacity = 255, clipping = 0, flags = 0;
  std::string name;
};

// The channels written for each layer: transparency, red, green, blue.
constexpr int16_t kLayerChannels[4] = {-1, 0, 1, 2};

// A layer channel, PackBits-coded: the compression, the row byte counts,
// the rows.
void putLayerChannel(std::vector<uint8_t>& Out, const LayerOut& L, int16_t Id, bool Large) {
  TVXBitmap& b = *L.image;
  const int32_t w = b.GetWidth(), h = b.GetHeight();
  const int countBytes = Large ? 4 : 2;
  putBE(Out, 1, 2);
  const size_t counts = Out.size();
  Out.resize(counts + static_cast<size_t>(countBytes) * h);
  std::vector<uint8_t> row(static_cast<size_t>(w));
  for (int32_t y = 0; y < h; ++y) {
    const auto* rgb = static_cast<const TRGB*>(b.ScanLine(y));
    const uint8_t* a = L.alpha != nullptr ? static_cast<const uint8_t*>(L.alpha->ScanLine(y))
                       : L.mask != nullptr ? L.mask->GetScanLine(y)
                                           : nullptr;
    for (int32_t x = 0; x < w; ++x)
      row[static_cast<size_t>(x)] = Id == -1  ? (a != nullptr ? a[x] : 255)
                                    : Id == 0 ? rgb[x].r
                                    : Id == 1 ? rgb[x].g
                                              : rgb[x].b;
    const size_t before = Out.size();
    detail::packBitsEncode(row.data(), w, Out);
    const size_t length = Out.size() - before;
    for (int i = 0; i < countBytes; ++i)
      Out[counts + static_cast<size_t>(countBytes) * y + i] = static_cast<uint8_t>(length >> (8 * (countBytes - 1 - i)));
  }
}

// The layer and mask section: one record per layer (bottom first) with its
// bounds, channels, blend key, opacity, clipping, visibility and name, then
// each layer's channels. A negative count tells readers that the merged
// image's first extra channel is its transparency.
void putLayers(std::vector<uint8_t>& Out, const std::vector<LayerOut>& Layers, bool MergedTransparency, bool Large) {
  const int lengthBytes = Large ? 8 : 4;
  std::vector<uint8_t> data;
  std::vector<std::vector<uint64_t>> lengths;
  for (const LayerOut& L : Layers) {
    lengths.emplace_back();
    for (const int16_t id : kLayerChannels) {
      const size_t before = data.size();
      putLayerChannel(data, L, id, Large);
      lengths.back().push_back(data.size() - before);
    }
  }
  std::vector<uint8_t> info;
  const auto count = static_cast<int16_t>(Layers.size());
  putBE(info, static_cast<uint16_t>(MergedTransparency ? -count : count), 2);
  for (size_t i = 0; i < Layers.size(); ++i) {
    const LayerOut& L = Layers[i];
    const int32_t w = L.image->GetWidth(), h = L.image->GetHeight();
    putBE(info, static_cast<uint32_t>(L.y), 4);
    putBE(info, static_cast<uint32_t>(L.x), 4);
    putBE(info, static_cast<uint32_t>(L.y + h), 4);
    putBE(info, static_cast<uint32_t>(L.x + w), 4);
    putBE(info, 4, 2);
    for (size_t c = 0; c < 4; ++c) {
      putBE(info, static_cast<uint16_t>(kLayerChannels[c]), 2);
      putBE(info, lengths[i][c], lengthBytes);
    }
    info.insert(info.end(), {'8', 'B', 'I', 'M'});
    info.insert(info.end(), L.key, L.key + 4);
    info.insert(info.end(), {L.opacity, L.clipping, L.flags, 0});
    // No mask, no blending ranges, the name padded to four bytes.
    const std::string name = L.name.substr(0, 255);
    const size_t padded = (1 + name.size() + 3) / 4 * 4;
    putBE(info, 8 + padded, 4);
    putBE(info, 0, 4);
    putBE(info, 0, 4);
    info.push_back(static_cast<uint8_t>(name.size()));
    info.insert(info.end(), name.begin(), name.end());
    info.insert(info.end(), padded - 1 - name.size(), 0);
  }
  info.insert(info.end(), data.begin(), data.end());
  if (info.size() % 2 != 0) info.push_back(0);
  putBE(Out, info.size() + lengthBytes + 4, lengthBytes);
  putBE(Out, info.size(), lengthBytes);
  Out.insert(Out.end(), info.begin(), info.end());
  putBE(Out, 0, 4);  // no global layer mask
}

// The viewer's layers as records, each image made vx24RGB (in a copy Kept
// holds when it is not); false when a layer has no image.
bool layersOut(const std::vector<TVXLayer*>& Layers, std::vector<LayerOut>& Out,
               std::vector<std::unique_ptr<TVXBitmap>>& Kept) {
  for (TVXLayer* layer : Layers) {
    TVXBitmap* b = layer != nullptr ? layer->GetBitmap() : nullptr;
    if (b == nullptr || b->IsEmpty()) return false;
    if (b->GetPixelFormat() != vx24RGB) {
      auto copy = std::make_unique<TVXBitmap>();
      copy->Assign(b);
      if (!copy->SetPixelFormat(vx24RGB)) return false;
      Kept.push_back(std::move(copy));
      b = Kept.back().get();
    }
    LayerOut L;
    L.image = b;
    L.alpha = b->HasAlphaChannel() ? b->AlphaChannel() : nullptr;
    L.x = layer->PosX();
    L.y = layer->PosY();
    L.key = keyOfOperation(layer->Operation());
    L.opacity = static_cast<uint8_t>(std::lround(std::clamp(layer->Opacity(), 0.0, 1.0) * 255));
    L.clipping = layer->Cropped() ? 0 : 1;
    L.flags = layer->Visible() ? 0 : 2;
    L.name = layer->Name();
    Out.push_back(std::move(L));
  }
  return true;
}

}  // namespace

void VXWritePSDStream(TStream& Stream, TIOParams& IOParams, TProgressRec& Progress, TVXBitmap& MergedBitmap,
                      TVXMask* Alpha, const std::vector<TVXLayer*>& Layers) {
  const TVXPixelFormat format = MergedBitmap.GetPixelFormat();
  if (format != vx1g && format != vx8g && format != vx16g && format != vx24RGB)
    return abortWith(Progress, "PSD: pixel format " + std::to_string(format) + " cannot be written");
  const int32_t w = MergedBitmap.GetWidth(), h = MergedBitmap.GetHeight();
  const bool large = IOParams.PSD_LargeDocumentFormat;
  if (w < 1 || h < 1 || w > (large ? 300000 : 30000) || h > (large ? 300000 : 30000))
    return abortWith(Progress, "PSD: a " + std::to_string(w) + " x " + std::to_string(h) + " image cannot be written");
  if (Alpha != nullptr &&
      (format != vx24RGB || Alpha->Width() != w || Alpha->Height() != h || Alpha->BitsPerPixel() != 8))
    Alpha = nullptr;
  const int32_t channels = format == vx24RGB ? (Alpha ? 4 : 3) : 1;

  std::vector<uint8_t> out{'8', 'B', 'P', 'S'};
  putBE(out, large ? 2 : 1, 2);
  out.insert(out.end(), 6, 0);
  putBE(out, static_cast<uint64_t>(channels), 2);
  putBE(out, static_cast<uint64_t>(h), 4);
  putBE(out, static_cast<uint64_t>(w), 4);
  putBE(out, format == vx1g ? 1 : format == vx16g ? 16 : 8, 2);
  putBE(out, format == vx1g ? kModeBitmap : format == vx24RGB ? kModeRGB : kModeGrey, 2);
  putBE(out, 0, 4);  // colour mode data

  // Resolution: 16.16 fixed-point dots per inch, shown in inches.
  std::vector<uint8_t> resources{'8', 'B', 'I', 'M'};
  putBE(resources, kResResolution, 2);
  putBE(resources, 0, 2);  // an empty name, padded
  putBE(resources, 16, 4);
  for (const int32_t dpi : {IOParams.DpiX(), IOParams.DpiY()}) {
    putBE(resources, static_cast<uint64_t>(std::max(1, dpi)) << 16, 4);
    putBE(resources, 1, 2);
    putBE(resources, 1, 2);
  }
  if (const TVXIPTCInfoList* iptc = IOParams.IPTC_Info(); iptc != nullptr && iptc->Count() > 0) {
    void* block = nullptr;
    int32_t length = 0;
    iptc->SaveToStandardBuffer(block, length, false);
    if (block != nullptr && length > 0) putResource(resources, kResIPTC, static_cast<const uint8_t*>(block), length);
    freeMem(block);
  }
  if (IOParams.EXIF_HasEXIFData) {
    std::vector<uint8_t> exif;
    VXBuildEXIFBlock(IOParams, exif, false);
    putResource(resources, kResEXIF, exif.data(), static_cast<int64_t>(exif.size()));
  }
  if (const std::string& xmp = IOParams.XMP_Info(); !xmp.empty())
    putResource(resources, kResXMP, reinterpret_cast<const uint8_t*>(xmp.data()), static_cast<int64_t>(xmp.size()));
  putBE(out, resources.size(), 4);
  out.insert(out.end(), resources.begin(), resources.end());
  if (format == vx24RGB && !Layers.empty()) {
    std::vector<LayerOut> layers;
    std::vector<std::unique_ptr<TVXBitmap>> kept;
    if (!layersOut(Layers, layers, kept)) return abortWith(Progress, "PSD: a layer has no image to write");
    putLayers(out, layers, Alpha != nullptr, large);
  } else if (Alpha != nullptr) {
    // Readers take an image's transparency from its layers: the image is
    // its document's one layer as well.
    LayerOut layer;
    layer.image = &MergedBitmap;
    layer.mask = Alpha;
    layer.name = "Layer 1";
    putLayers(out, {layer}, true, large);
  } else {
    putBE(out, 0, large ? 8 : 4);  // no layers
  }

  // PackBits: the row byte counts of every channel, then the rows.
  putBE(out, 1, 2);
  const int countBytes = large ? 4 : 2;
  const size_t counts = out.size();
  out.resize(counts + static_cast<size_t>(countBytes) * h * channels);
  std::vector<uint8_t> row;
  for (int32_t c = 0; c < channels; ++c)
    for (int32_t y = 0; y < h; ++y) {
      channelRow(MergedBitmap, Alpha, c, y, row);
      const size_t before = out.size();
      detail::packBitsEncode(row.data(), static_cast<int64_t>(row.size()), out);
      const size_t length = out.size() - before;
      uint8_t* slot = out.data() + counts + static_cast<size_t>(countBytes) * (int64_t{c} * h + y);
      for (int i = 0; i < countBytes; ++i) slot[i] = static_cast<uint8_t>(length >> (8 * (countBytes - 1 - i)));
    }
  if (Stream.Write(out.data(), static_cast<int64_t>(out.size())) != static_cast<int64_t>(out.size()))
    abortWith(Progress, "PSD: the stream took only part of the file");
}

}  // namespace varnexa
