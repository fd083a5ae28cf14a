// The layered container (a header, an extension block with an optional
// thumbnail, then one record per layer), its file forms, and what the
// processing component's undo asks of the layers: single layer records by
// identifier and snapshots of the whole stack.

#include <algorithm>
#include <climits>
#include <cstring>

#include "foundation/file_routines.h"
#include "foundation/vxsettings.h"
#include "io/format_detection.h"
#include "io/io_params.h"
#include "io/varnexa_io.h"
#include "layers/image_layer.h"
#include "layers/layer_factory.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/rtl_math.h"
#include "platform/rtl/save_file_stream.h"
#include "platform/rtl/streams.h"
#include "viewer/varnexa_view.h"
#include "viewer/varnexa_view_hooks.h"
#include "viewer/varnexa_view_p.h"
#include "viewer/varnexa_view_layer_stream.h"

namespace varnexa {

const char kLayersMagic[] = "VARNEXALAYERS";

namespace {

constexpr int32_t kContainerVersion = 9030;
constexpr int32_t kJpegFileType = 3;
constexpr int32_t kPngFileType = 8;
// The smallest record (size, version, kind and GUID) bounds the count a
// stream of a given length can hold.
constexpr int64_t kMinRecordBytes = 28;

void writeWide(TStream& S, const std::string& Text) {
  const std::u16string units = Utf8ToUtf16(Text);
  S.WriteValue<int32_t>(int32_t(units.size()));
  for (char16_t u : units) S.WriteValue<uint16_t>(uint16_t(u));
}

// Reads an int32 count of UTF-16 code units and the units, refusing counts
// the stream cannot hold.
bool readWide(TStream& S, std::string& Text) {
  const int32_t n = S.ReadValue<int32_t>();
  if (n < 0 || int64_t{n} * 2 > S.Size() - S.Position()) return false;
  std::u16string units(size_t(n), u'\0');
  for (auto& u : units) u = char16_t(S.ReadValue<uint16_t>());
  Text = Utf16ToUtf8(units);
  return true;
}

// Decodes an image file held in the next Length bytes of S into Thumbnail.
void decodeThumbnail(TStream& S, int64_t Length, int32_t FileType, TVXBitmap* Thumbnail) {
  TMemoryStream image;
  image.CopyFrom(&S, Length);
  image.SetPosition(0);
  TVarnexaIO io(nullptr);
  io.SetAttachedVXBitmap(Thumbnail);
  // A thumbnail that does not decode leaves the bitmap as the reader left it.
  (void)io.LoadFromStream(&image, FileType);
}

}  // namespace

bool VXReadLayersHeader(TStream* Stream, TVXLayersHeader& Header, int32_t& MaxWidth, int32_t& MaxHeight,
                        std::string& Description, bool& StoreBackground, TVXBitmap* Thumbnail, bool GetThumbnail) {
  MaxWidth = MaxHeight = 0;
  Description.clear();
  StoreBackground = true;
  if (!Stream) return false;
  TStream& s = *Stream;
  if (s.Size() - s.Position() < 25) return false;
  char magic[13];
  s.ReadBuffer(magic, 13);
  if (std::memcmp(magic, kLayersMagic, 13) != 0) return false;
  std::memcpy(Header.Magic, magic, 13);
  Header.Version = s.ReadValue<int32_t>();
  Header.CompressionFormat = s.ReadValue<int32_t>();
  Header.LayerCount = s.ReadValue<int32_t>();
  if (Header.Version <= 0) return false;
  bool hasThumbnail = false;
  if (Header.Version >= 7000) {
    if (s.Size() - s.Position() < 12) return false;
    MaxWidth = s.ReadValue<int32_t>();
    MaxHeight = s.ReadValue<int32_t>();
    if (!readWide(s, Description)) return false;
    if (Header.Version >= 8002) StoreBackground = s.ReadValue<uint8_t>() != 0;
    if (GetThumbnail) hasThumbnail = s.ReadValue<uint8_t>() != 0;
  }
  if (hasThumbnail) {
    if (Header.Version >= 7003) {
      const int64_t p = s.Position();
      const int32_t length = s.ReadValue<int32_t>();
      if (length < 4 || int64_t{length} > s.Size() - p) return false;
      if (Thumbnail)
        decodeThumbnail(s, length - 4, Header.Version >= 9030 ? kJpegFileType : kPngFileType, Thumbnail);
      s.SetPosition(p + length);
    } else {
      // Old streams hold the PNG without a length: decoding consumes it.
      TVXBitmap scratch;
      TVarnexaIO io(nullptr);
      io.SetAttachedVXBitmap(Thumbnail ? Thumbnail : &scratch);
      if (!io.LoadFromStream(&s, kPngFileType)) return false;
    }
  } else if (Thumbnail) {
    Thumbnail->FreeImage(true);
  }
  return true;
}

bool isLayersContainer(TStream* Stream) {
  if (!Stream) return false;
  const int64_t start = Stream->Position();
  bool result = false;
  if (Stream->Size() - start >= 17) {
    char magic[13];
    Stream->ReadBuffer(magic, 13);
    result = std::memcmp(magic, kLayersMagic, 13) == 0 && Stream->ReadValue<int32_t>() > 0;
  }
  Stream->SetPosition(start);
  return result;
}

// ---- writing ------------------------------------------------------------------------

void TVarnexaView::LayersSaveToStream(TStream* Stream, int32_t CompressionFormat, bool SelectedOnly,
                                      bool ExcludeLayer0, bool ExcludeImageLayers, bool SaveThumbnail) {
  LayersSaveToStream(Stream, CompressionFormat, SelectedOnly, ExcludeLayer0, ExcludeImageLayers, SaveThumbnail,
                     TVXProgressEvent());
}

void TVarnexaView::LayersSaveToStream(TStream* Stream, int32_t CompressionFormat, bool SelectedOnly,
                                      bool ExcludeLayer0, bool ExcludeImageLayers, bool SaveThumbnail,
                                      const TVXProgressEvent& ProgressEvent) {
  if (!Stream) return;
  WaitForImageReady();
  if (ProgressEvent) ProgressEvent(IO(), 0);
  TVXVarnexaGlobalSettings* settings = VXGetGlobalSettings();
  if (CompressionFormat == kPngFileType && settings->ActivePNGEngine() == vxenWIC) CompressionFormat = -1;
  const int32_t oldCurrent = fImpl->layers.current;
  const bool oldConstrains = fImpl->layers.selectConstrains;
  fImpl->layers.selectConstrains = false;
  std::unique_ptr<TVXBitmap> thumbnail;
  auto restore = [&] {
    if (fImpl->layers.current != oldCurrent) SetLayersCurrent(oldCurrent);
    fImpl->layers.selectConstrains = oldConstrains;
  };
  try {
    auto written = [&](int32_t i) {
      TVXLayer* l = fImpl->layers.list[size_t(i)].get();
      return (!SelectedOnly || l->Selected()) && (!ExcludeImageLayers || l->Kind() != vxlkImage) &&
             (!ExcludeLayer0 || i > 0);
    };
    int32_t count = 0;
    for (int32_t i = 0; i < LayersCount(); ++i)
      if (written(i)) ++count;
    TStream& s = *Stream;
    s.WriteBuffer(kLayersMagic, 13);
    s.WriteValue<int32_t>(kContainerVersion);
    s.WriteValue<int32_t>(CompressionFormat);
    s.WriteValue<int32_t>(count);
    s.WriteValue<int32_t>(MaxLayerWidth());
    s.WriteValue<int32_t>(MaxLayerHeight());
    writeWide(s, fImpl->links.io ? fImpl->links.io->Params()->VXN_Description : std::string());
    s.WriteValue<uint8_t>(ExcludeLayer0 ? 0 : 1);
    const int32_t size = settings->ThumbnailSize;
    if (size < 1) SaveThumbnail = false;
    if (SaveThumbnail) {
      thumbnail = std::make_unique<TVXBitmap>();
      if (!LayersSaveMergedTo(thumbnail.get(), size < 1000)) SaveThumbnail = false;
      const int32_t w = thumbnail->Width(), h = thumbnail->Height();
      if (w < 5 || h < 5) {
        SaveThumbnail = false;
      } else if (w >= h ? h > size : (w > size || h > size)) {
        // The side that decides is brought to the thumbnail size, the other
        // follows the aspect ratio.
        if (w < h && w > size)
          thumbnail->Resample(size, std::max(1, int32_t(Round(double(h) * size / w))), rfFastLinear, false, false);
        else
          thumbnail->Resample(std::max(1, int32_t(Round(double(w) * size / h))), size, rfFastLinear, false, false);
      }
    }
    s.WriteValue<uint8_t>(SaveThumbnail ? 1 : 0);
    if (SaveThumbnail) {
      // The JPEG is made apart, so the writer sees a stream of its own.
      TMemoryStream jpeg;
      TVarnexaIO io(nullptr);
      io.SetAttachedVXBitmap(thumbnail.get());
      io.SaveToStream(&jpeg, kJpegFileType);
      if (io.Aborting() || jpeg.Size() > INT32_MAX - 4) throw EVXException("The layers thumbnail cannot be written");
      s.WriteValue<int32_t>(int32_t(jpeg.Size() + 4));
      s.WriteBuffer(jpeg.Memory(), jpeg.Size());
    }
    for (int32_t i = 0; i < LayersCount(); ++i) {
      if (!written(i)) continue;
      if (ProgressEvent) ProgressEvent(IO(), std::min(100, MulDiv(i + 1, 100, count + 1)));
      fImpl->layers.list[size_t(i)]->SaveToStream(&s, false, CompressionFormat);
    }
  } catch (...) {
    restore();
    throw;
  }
  restore();
}

// The layers replace FileName only once they are all written.
void TVarnexaView::LayersSaveToFile(const std::string& FileName, int32_t CompressionFormat) {
  TSaveFileStream file(FileName);
  LayersSaveToStream(&file, CompressionFormat, false, false, false, false, TVXProgressEvent());
  file.Commit();
}

// ---- reading ------------------------------------------------------------------------

bool TVarnexaView::LayersLoadFromStream(TStream* Stream, bool Append) {
  return LayersLoadFromStream(Stream, Append, TVXProgressEvent());
}

namespace {

// A container read through once, every record loaded into a layer of its
// own, before the view is touched: a damaged or cut stream then fails with
// the view as it was. Where each record starts is kept, so that the view
// reads the (now known good) records again into its own layers.
struct CheckedLayersContainer {
  TVXLayersHeader header;
  int32_t maxWidth = 0;
  int32_t maxHeight = 0;
  std::string description;
  bool storeBackground = true;
  std::vector<int64_t> recordStarts;
  std::vector<TVXLayerKind> kinds;
  int64_t end = 0;
};

// False when the stream holds no layered container (position restored);
// the record readers' exceptions for a damaged one.
bool checkLayersContainer(TVarnexaView* View, TStream* Stream, bool Append, const TVXProgressEvent& ProgressEvent,
                          CheckedLayersContainer& C) {
  const int64_t start = Stream->Position();
  bool ok = false;
  try {
    ok = VXReadLayersHeader(Stream, C.header, C.maxWidth, C.maxHeight, C.description, C.storeBackground, nullptr,
                            true);
  } catch (const EVXException&) {
    ok = false;
  } catch (const EReadError&) {
    ok = false;
  }
  // A damaged count is refused before anything is read for it.
  if (ok && (C.header.LayerCount < 0 ||
             int64_t{C.header.LayerCount} * kMinRecordBytes > Stream->Size() - Stream->Position()))
    ok = false;
  if (!ok) {
    Stream->SetPosition(start);
    return false;
  }
  for (int32_t i = 0; i < C.header.LayerCount; ++i) {
    if (ProgressEvent) ProgressEvent(View->IO(), MulDiv(i + 1, 100, C.header.LayerCount + 1));
    TVXLayerKind kind = vxlkImage;
    if (C.header.Version >= 6400) {
      int32_t size = 0;
      TGUID guid;
      VXReadLayerRecordHeader(Stream, true, size, kind, guid);
      if (kind > vxlkAngle) throw EVXException("VXN File has been corrupted");
    }
    // The first record of a stack with its background goes into layer 0,
    // an image layer, whatever kind the record names.
    const bool intoBackground = !Append && i == 0 && C.storeBackground;
    std::unique_ptr<TVXLayer> probe = detail::createLayerOfKind(View, intoBackground ? vxlkImage : kind);
    if (!probe) throw EVXException("VXN File has been corrupted");
    C.recordStarts.push_back(Stream->Position());
    C.kinds.push_back(kind);
    if (C.header.Version < 6400)
      probe->LoadFromLegacyStream(Stream, C.header.Version, C.header.CompressionFormat);
    else
      probe->LoadFromStream(Stream);
  }
  C.end = Stream->Position();
  return true;
}

}  // namespace

bool TVarnexaView::LayersLoadFromStream(TStream* Stream, bool Append, const TVXProgressEvent& ProgressEvent) {
  auto& layers = fImpl->layers;
  auto& links = fImpl->links;
  if (!Stream) return false;
  WaitForImageReady();
  LockUpdate();
  try {
    if (ProgressEvent) ProgressEvent(IO(), 0);
    CheckedLayersContainer c;
    if (!checkLayersContainer(this, Stream, Append, ProgressEvent, c)) {
      UnlockUpdate();
      return false;
    }
    const TVXLayersHeader& header = c.header;
    if (links.io) {
      TIOParams* p = links.io->Params();
      p->VXN_Compression = header.CompressionFormat;
      p->VXN_LayerCount = header.LayerCount;
      p->VXN_Version = header.Version;
      p->VXN_Description.clear();
      p->SetImageCount(1);
      if (header.Version >= 7000) {
        p->VXN_Description = c.description;
        p->Width = p->OriginalWidth = c.maxWidth;
        p->Height = p->OriginalHeight = c.maxHeight;
      }
    }
    if (!Append)
      for (int32_t i = LayersCount() - 1; i >= 1; --i) LayersRemoveEx(i, false, false, false, true);
    for (int32_t i = 0; i < header.LayerCount; ++i) {
      if (Append || i > 0 || !c.storeBackground)
        LayersAddEx(c.kinds[size_t(i)], 0, 0, 0, 0, nullptr, true, false, false, true);
      TVXLayer* layer = CurrentLayer();
      Stream->SetPosition(c.recordStarts[size_t(i)]);
      if (header.Version < 6400)
        layer->LoadFromLegacyStream(Stream, header.Version, header.CompressionFormat);
      else
        layer->LoadFromStream(Stream);
      // The record may have brought a new bitmap object: follow it.
      fImpl->adoptCurrentLayer(layers.current);
    }
    Stream->SetPosition(c.end);
    if (header.Version < 7000 && links.io && layers.list.front()->Kind() == vxlkImage) {
      TIOParams* p = links.io->Params();
      TVXBitmap* b = layers.list.front()->GetBitmap();
      p->Width = p->OriginalWidth = b->Width();
      p->Height = p->OriginalHeight = b->Height();
    }
    if (!Append) {
      layers.current = -1;
      SetLayersCurrentEx(0, false, true, true);
    }
  } catch (...) {
    if (layers.current < 0) fImpl->adoptCurrentLayer(0);
    UnlockUpdate();
    throw;
  }
  layers.pendingChange = true;
  UnlockUpdate();
  return true;
}

bool TVarnexaView::LayersLoadFromFile(const std::string& FileName, bool Append) {
  TFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
  return LayersLoadFromStream(&file, Append, TVXProgressEvent());
}

// ---- importing vector files ---------------------------------------------------------

namespace {

constexpr int32_t kImportVXV = 25;
constexpr int32_t kImportAll = 27;
constexpr int32_t kImportDXF = 9001;

VectorViewerHooks& vectorViewerHooks() noexcept {
  static VectorViewerHooks hooks;
  return hooks;
}

}  // namespace

void installVectorViewerHooks(const VectorViewerHooks& Hooks) noexcept { vectorViewerHooks() = Hooks; }

int32_t TVarnexaView::LayersImport(const std::string& FileName, TStream* Stream, int32_t FileFormat, bool Append) {
  const VectorViewerHooks& hooks = vectorViewerHooks();
  if (hooks.Create == nullptr || hooks.Load == nullptr || hooks.CopyObjectsTo == nullptr) return -1;
  WaitForImageReady();
  const std::unique_ptr<TVarnexaView> vector = hooks.Create();
  if (FileFormat == 0) {
    if (!FileName.empty() && VXIsExtension(FileName, ".dxf"))
      FileFormat = kImportDXF;
    else if (Stream != nullptr)
      FileFormat = VXDetectStreamFormat(Stream);
    else if (!FileName.empty())
      FileFormat = VXDetectFileFormat(FileName, 0);
    if (FileFormat == 0) return -1;
  }
  bool loaded = false;
  if (Stream != nullptr) {
    loaded = FileFormat == kImportVXV || FileFormat == kImportAll
                 ? hooks.Load(*vector, std::string(), Stream, FileFormat)
                 : vector->IO()->LoadFromStream(Stream, FileFormat);
  } else if (!FileName.empty()) {
    if (FileFormat == kImportDXF) {
      // The drawing is scaled into the image it lands on: the client area
      // of an empty view (or of one the import replaces), else the image.
      const bool own = IsEmpty() || !Append;
      const int32_t width = own ? GetClientWidth() : OwnBitmap()->Width();
      const int32_t height = own ? GetClientHeight() : OwnBitmap()->Height();
      TVXBitmap* image = vector->GetVXBitmap();
      if (image == nullptr || !image->Allocate(std::max(width, 1), std::max(height, 1), vx24RGB)) return -1;
      image->Fill(TRGBA{255, 255, 255, 255});
      loaded = hooks.Load(*vector, FileName, nullptr, FileFormat);
    } else if (FileFormat == kImportVXV || FileFormat == kImportAll) {
      loaded = hooks.Load(*vector, FileName, nullptr, FileFormat);
    } else {
      loaded = vector->IO()->LoadFromFile(FileName, FileFormat);
    }
  }
  if (!loaded) return -1;
  LockUpdate();
  int32_t before = 0;
  try {
    if (!Append) {
      ClearAll();
      Assign(vector.get());
    }
    before = LayersCount();
    hooks.CopyObjectsTo(*vector, *this);
  } catch (...) {
    UnlockUpdate();
    throw;
  }
  UnlockUpdate();
  return LayersCount() - before;
}

// ---- undo snapshots -----------------------------------------------------------------

void TVarnexaView::Impl::adoptCurrentLayer(int32_t Index) {
  layers.current = std::clamp(Index, 0, owner->LayersCount() - 1);
  TVXLayer* layer = layers.list[size_t(layers.current)].get();
  const bool isImage = layer->Kind() == vxlkImage;
  TVXLayer* source = isImage ? layer : layers.list.front().get();
  image.bitmap = source->Kind() == vxlkImage ? source->GetBitmap() : nullptr;
  image.bitmapValid = isImage && image.bitmap != nullptr;
  owner->CallBitmapChangeEvents(vxctGeneral);
}

// The whole stack as the undo keeps it: the container of every layer with
// raw pixels, then the current layer's index, then the pictures the layer
// record leaves out (one pixel wide) as raw bitmap records by layer index.
// Selection flags, order and every property travel in the records.
void TVarnexaView::LayersSaveAll(TStream* Stream) {
  if (!Stream) return;
  SyncCurrentLayerBitmap();
  const int32_t current = fImpl->layers.current;
  LayersSaveToStream(Stream, -2, false, false, false, false, TVXProgressEvent());
  Stream->WriteValue<int32_t>(current);
  std::vector<int32_t> narrow;
  for (int32_t i = 0; i < LayersCount(); ++i) {
    TVXLayer* l = fImpl->layers.list[size_t(i)].get();
    if (l->Kind() == vxlkImage && l->GetBitmap()->Width() == 1) narrow.push_back(i);
  }
  Stream->WriteValue<int32_t>(int32_t(narrow.size()));
  for (int32_t i : narrow) {
    Stream->WriteValue<int32_t>(i);
    fImpl->layers.list[size_t(i)]->GetBitmap()->SaveRAWToBufferOrStream(nullptr, Stream, false);
  }
}

// Restores a snapshot of LayersSaveAll exactly. The records are read into a
// new list first: a damaged snapshot leaves the layers as they were.
void TVarnexaView::LayersLoadAll(TStream* Stream) {
  if (!Stream) return;
  WaitForImageReady();
  TVXLayersHeader header;
  int32_t maxWidth = 0, maxHeight = 0;
  std::string description;
  bool storeBackground = true;
  if (!VXReadLayersHeader(Stream, header, maxWidth, maxHeight, description, storeBackground, nullptr, true) ||
      header.Version < 6400 || !storeBackground || header.LayerCount < 1 ||
      int64_t{header.LayerCount} * kMinRecordBytes > Stream->Size() - Stream->Position())
    throw EVXException("VXN File has been corrupted");
  std::vector<std::unique_ptr<TVXLayer>> layers;
  for (int32_t i = 0; i < header.LayerCount; ++i) {
    int32_t size = 0;
    TVXLayerKind kind = vxlkImage;
    TGUID guid;
    VXReadLayerRecordHeader(Stream, true, size, kind, guid);
    std::unique_ptr<TVXLayer> layer = detail::createLayerOfKind(this, kind);
    if (!layer || (i == 0 && kind != vxlkImage)) throw EVXException("VXN File has been corrupted");
    layer->LoadFromStream(Stream);
    layers.push_back(std::move(layer));
  }
  int32_t current = 0;
  if (Stream->Size() - Stream->Position() >= 4) current = Stream->ReadValue<int32_t>();
  if (Stream->Size() - Stream->Position() >= 4) {
    const int32_t narrow = Stream->ReadValue<int32_t>();
    if (narrow < 0 || narrow > header.LayerCount) throw EVXException("VXN File has been corrupted");
    for (int32_t k = 0; k < narrow; ++k) {
      const int32_t i = Stream->Size() - Stream->Position() >= 4 ? Stream->ReadValue<int32_t>() : -1;
      if (i < 0 || i >= int32_t(layers.size()) || layers[size_t(i)]->Kind() != vxlkImage ||
          !layers[size_t(i)]->GetBitmap()->LoadRAWFromBufferOrStream(nullptr, 0, Stream))
        throw EVXException("VXN File has been corrupted");
    }
  }
  LayersCancelEditor(false);
  fImpl->layers.beingCreated = -1;
  fImpl->image.bitmap = nullptr;
  fImpl->image.bitmapValid = false;
  fImpl->layers.list = std::move(layers);
  fImpl->adoptCurrentLayer(current);
  fImpl->layers.pendingChange = true;
  Update();
}

// ---- single layer records for the undo of property changes --------------------------

TVXBitmap* TVarnexaView::LayerBitmap(int32_t Index) {
  TVXLayer* layer = Layer(Index);
  return layer && layer->Kind() == vxlkImage ? layer->GetBitmap() : nullptr;
}

void TVarnexaView::SaveLayerRecord(int32_t Index, TStream* Stream, bool WithPixels) {
  TVXLayer* layer = GetLayer(Index);
  if (Stream) layer->SaveToStream(Stream, !WithPixels, -2);
}

namespace {

// A layer's identifier in the undo records: the first part of its GUID.
int32_t uniqueIdOf(const TGUID& Guid) { return static_cast<int32_t>(Guid.D1); }

}  // namespace

bool TVarnexaView::ReadLayerRecordHeader(TStream* Stream, int64_t& Length, int32_t& UniqueID) {
  Length = 0;
  UniqueID = -1;
  if (!Stream) return false;
  int32_t size = 0;
  TVXLayerKind kind = vxlkImage;
  TGUID guid;
  try {
    VXReadLayerRecordHeader(Stream, true, size, kind, guid);
  } catch (const Exception&) {
    return false;
  }
  Length = size;
  UniqueID = uniqueIdOf(guid);
  return true;
}

int32_t TVarnexaView::FindLayerByUniqueID(int32_t UniqueID) {
  for (int32_t i = 0; i < LayersCount(); ++i)
    if (uniqueIdOf(fImpl->layers.list[size_t(i)]->Guid()) == UniqueID) return i;
  return -1;
}

void TVarnexaView::LoadLayerRecord(int32_t Index, TStream* Stream) {
  TVXLayer* layer = GetLayer(Index);
  if (!Stream) return;
  layer->LoadFromStream(Stream);
  if (Index == fImpl->layers.current || Index == 0) fImpl->adoptCurrentLayer(fImpl->layers.current);
}

// The vector objects are the vector view's; a single-image view has none.
void TVarnexaView::SaveObjectsToStream(TStream*) {}
void TVarnexaView::LoadObjectsFromStream(TStream*) {}
void TVarnexaView::SaveAllToStream(TStream* Stream) { LayersSaveAll(Stream); }
void TVarnexaView::LoadAllFromStream(TStream* Stream) { LayersLoadAll(Stream); }

}  // namespace varnexa
