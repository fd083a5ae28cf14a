// The snapshot stream of a multi-image container ("MULTIBMPSNAPSHOT"),
// little-endian:
//   astr tag, version byte (94), int32 marker 102 (from version 93 on),
//   compressed byte; then, through a zlib stream when compressed: int32
//   count, has-parameters byte, the image store's own stream, and count
//   entry records (each followed by its parameter stream, TIOParams::
//   SaveToStream, when has-parameters is 1). Has-parameters is 1 when the
//   sets were asked for, ParamsEnabled is on and there is an entry.
// Entry record: int32 image position (-1: none), int32 background, wstr
// file name, int32 ID, double delay time, int32 tag, wstr top, info and
// bottom captions (in that order), Checked byte, wstr dictionary as JSON.
// Older versions differ as CreateFromStream reads them.

#include <array>
#include <set>
#include <string_view>

#include "bitmap/virtual_image_list.h"
#include "foundation/dictionary.h"
#include "foundation/failure.h"
#include "foundation/image_limits.h"
#include "foundation/stream_records.h"
#include "foundation/wide_file_stream.h"
#include "io/io_params.h"
#include "mio/multi_bitmap.h"
#include "mio/multi_params.h"
#include "mio/zlib_streams_p.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/save_file_stream.h"
#include "platform/rtl/streams.h"

namespace varnexa {

namespace {

constexpr std::string_view kSnapshotTag = "MULTIBMPSNAPSHOT";
constexpr uint8_t kSnapshotVersion = 94;
constexpr int32_t kSnapshotMarker = 102;
// The fewest bytes any entry record takes (image position, background, an
// empty file name, ID and a 32-bit delay time), whatever its version.
constexpr int64_t kLeastEntryBytes = 16;

// The caption record of versions up to 7: only the caption is kept.
std::string readLegacyCaption(TStream* Stream) {
  std::string caption;
  std::string dropped;
  (void)Stream->ReadValue<uint8_t>();
  VXReadWideStringFromStream(Stream, caption);
  (void)Stream->ReadValue<uint8_t>();
  (void)Stream->ReadValue<int32_t>();
  (void)Stream->ReadValue<int32_t>();
  VXReadAnsiStringFromStream(Stream, dropped);
  std::array<uint8_t, 2> bytes{};
  Stream->ReadBuffer(bytes.data(), 2);
  (void)Stream->ReadValue<int32_t>();
  std::array<uint8_t, 3> tail{};
  Stream->ReadBuffer(tail.data(), 3);
  return caption;
}

bool failSnapshot(const std::string& Reason) {
  noteFailure("Multi-image snapshot: " + Reason);
  return false;
}

}  // namespace

// ---- entry records ---------------------------------------------------------------------

void TVXImageInfo::SaveToStream(TStream* Stream, bool SaveCache, TVXVirtualImageList* Images,
                                TVXVirtualImageList* Caches) {
  Stream->WriteValue<int32_t>(Image && Images ? Images->FindImageIndex(Image) : -1);
  if (SaveCache) Stream->WriteValue<int32_t>(CacheImage && Caches ? Caches->FindImageIndex(CacheImage) : -1);
  Stream->WriteValue<int32_t>(Background);
  VXWriteWideStringToStream(Stream, FileName);
  Stream->WriteValue<int32_t>(ID);
  Stream->WriteValue<double>(DelayTime);
  Stream->WriteValue<int32_t>(Tag);
  VXWriteWideStringToStream(Stream, TopText);
  VXWriteWideStringToStream(Stream, InfoText);
  VXWriteWideStringToStream(Stream, BottomText);
  Stream->WriteValue<uint8_t>(Checked ? 1 : 0);
  VXWriteWideStringToStream(Stream, Dictionary ? Dictionary->Dump(vxplJSON) : std::string());
}

std::unique_ptr<TVXImageInfo> TVXImageInfo::CreateFromStream(TObject* Parent, TStream* Stream, uint8_t StreamVersion,
                                                             bool LoadCache, TVXVirtualImageList* Images,
                                                             TVXVirtualImageList* Caches) {
  const uint8_t v = StreamVersion;
  auto e = std::make_unique<TVXImageInfo>(Parent);
  // A stored position must name an image of the store: anything else would
  // leave the entry with a handle that is not one.
  auto handleOf = [](TVXVirtualImageList* List, int32_t Position) -> void* {
    if (Position == -1) return nullptr;
    void* handle = List ? List->GetImageFromIndex(Position) : nullptr;
    if (!handle) throw EReadError("Image position " + std::to_string(Position) + " is not in the store");
    return handle;
  };
  e->Image = handleOf(Images, Stream->ReadValue<int32_t>());
  if (LoadCache) e->CacheImage = handleOf(Caches, Stream->ReadValue<int32_t>());
  e->Background = Stream->ReadValue<int32_t>();
  if (v == 1) {
    std::string ansi;
    VXReadAnsiStringFromStream(Stream, ansi);
    e->FileName = Utf16ToUtf8(AnsiToUtf16(ansi));
  } else {
    VXReadWideStringFromStream(Stream, e->FileName);
  }
  e->ID = Stream->ReadValue<int32_t>();
  e->DelayTime = v >= 5 ? Stream->ReadValue<double>() : static_cast<double>(Stream->ReadValue<int32_t>());
  if (v >= 6) e->Tag = Stream->ReadValue<int32_t>();
  if (v <= 7) {
    e->TopText = readLegacyCaption(Stream);
    e->InfoText = readLegacyCaption(Stream);
    e->BottomText = readLegacyCaption(Stream);
  } else {
    VXReadWideStringFromStream(Stream, e->TopText);
    VXReadWideStringFromStream(Stream, e->InfoText);
    VXReadWideStringFromStream(Stream, e->BottomText);
  }
  if (v >= 7) e->Checked = Stream->ReadValue<uint8_t>() != 0;
  if (v >= 9) {
    std::string text;
    VXReadWideStringFromStream(Stream, text);
    if (!text.empty()) {
      e->Dictionary = std::make_unique<TVXDictionary>(103, false);
      // A text that does not parse keeps what was read of it.
      (void)e->Dictionary->Parse(text);
    }
  }
  return e;
}

// ---- the container ---------------------------------------------------------------------

void TVXCustomMultiBitmap::SaveSnapshot(TStream* Stream, TVXSaveSnapshotOptions Options) {
  const bool compressed = Options.Contains(vxssoCompressed);
  VXWriteAnsiStringToStream(Stream, std::string(kSnapshotTag));
  Stream->WriteValue<uint8_t>(kSnapshotVersion);
  Stream->WriteValue<int32_t>(kSnapshotMarker);
  Stream->WriteValue<uint8_t>(compressed ? 1 : 0);
  std::unique_ptr<detail::ZlibCompressStream> zip;
  if (compressed) zip = std::make_unique<detail::ZlibCompressStream>(*Stream);
  TStream* target = compressed ? static_cast<TStream*>(zip.get()) : Stream;
  target->WriteValue<int32_t>(Count());
  // An empty container has no parameter set to store: its byte says none.
  const bool withParams = Options.Contains(vxssoSaveIOParams) && fParamsEnabled && Count() > 0;
  target->WriteValue<uint8_t>(withParams ? 1 : 0);
  fImageList->SaveToStream(target);
  for (int32_t i = 0; i < Count(); ++i) {
    GetImageInfo(i)->SaveToStream(target, false, fImageList.get(), nullptr);
    if (withParams) GetParams(i)->SaveToStream(target);
  }
  if (zip) zip->finish();
}

// The snapshot replaces FileName only once it is written whole.
void TVXCustomMultiBitmap::SaveSnapshot(const std::string& FileName, TVXSaveSnapshotOptions Options) {
  TSaveFileStream file(FileName);
  SaveSnapshot(&file, Options);
  file.Commit();
}

bool TVXCustomMultiBitmap::LoadSnapshot(const std::string& FileName) {
  TVXWideFileStream file(FileName, static_cast<uint16_t>(fmOpenRead | fmShareDenyWrite));
  return LoadSnapshot(&file);
}

bool TVXCustomMultiBitmap::LoadSnapshot(TStream* Stream) {
  if (!Stream) return false;
  try {
    return readSnapshot(Stream);
  } catch (const Exception& e) {
    return failSnapshot(e.Message());
  }
}

bool TVXCustomMultiBitmap::readSnapshot(TStream* Stream) {
  std::array<uint8_t, 4> length{};
  if (Stream->Read(length.data(), 4) != 4) return failSnapshot("the stream ends before the tag");
  const int32_t tagLength = static_cast<int32_t>(length[0] | (length[1] << 8) | (length[2] << 16) |
                                                 (static_cast<uint32_t>(length[3]) << 24));
  if (tagLength != static_cast<int32_t>(kSnapshotTag.size())) return failSnapshot("not a snapshot");
  std::string tag(kSnapshotTag.size(), '\0');
  if (Stream->Read(tag.data(), static_cast<int64_t>(tag.size())) != static_cast<int64_t>(tag.size()) ||
      tag != kSnapshotTag)
    return failSnapshot("not a snapshot");
  const uint8_t version = Stream->ReadValue<uint8_t>();
  if (version >= 93) {
    const int32_t marker = Stream->ReadValue<int32_t>();
    if (marker != kSnapshotMarker) return failSnapshot("marker " + std::to_string(marker) + " is not 102");
  }

  // Everything is read into a fresh container; this one takes its content
  // only when the whole snapshot has been read.
  TVXCustomMultiBitmap fresh(fImageCacheUseDisk);
  fresh.SetImageCacheSize(fImageCacheSize);
  fresh.fParamsEnabled = fParamsEnabled;

  const bool compressed = Stream->ReadValue<uint8_t>() != 0;
  std::unique_ptr<detail::ZlibDecompressStream> unzip;
  if (compressed) unzip = std::make_unique<detail::ZlibDecompressStream>(*Stream);
  TStream* source = compressed ? static_cast<TStream*>(unzip.get()) : Stream;

  const int32_t count = source->ReadValue<int32_t>();
  const bool hasParams = source->ReadValue<uint8_t>() != 0;
  if (count < 0) return failSnapshot("negative entry count " + std::to_string(count));
  if (const int64_t left = streamBytesLeft(*source); left >= 0 && int64_t{count} * kLeastEntryBytes > left)
    return failSnapshot(std::to_string(count) + " entries claimed, " + std::to_string(left) + " bytes left");

  if (!fresh.fImageList->LoadFromStream(source)) return failSnapshot("the image store does not load");
  std::set<void*> taken;
  for (int32_t i = 0; i < count; ++i) {
    auto e = TVXImageInfo::CreateFromStream(&fresh, source, version, false, fresh.fImageList.get(), nullptr);
    if (e->Image && !taken.insert(e->Image).second)
      return failSnapshot("entry " + std::to_string(i) + " shares its image with an earlier entry");
    fresh.fImageInfoList.push_back(std::move(e));
    fresh.fParamsList->UpdateEx(1, i, -1);
    if (hasParams) {
      fresh.fParamsEnabled = true;
      fresh.GetParams(i)->LoadFromStream(source, true);
    }
  }
  // The compressed section must end where the snapshot does, with its
  // checksum: a cut or damaged one is refused even when every field could
  // be read.
  if (unzip && !unzip->atEnd()) return failSnapshot("data follow the snapshot in its compressed section");

  swapContent(fresh);
  DoChanged(-1);
  return true;
}

}  // namespace varnexa
