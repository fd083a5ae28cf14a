// The thumbnail grid's snapshot stream (layout in mview_snapshot.h).

#include "multiview/mview_snapshot.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>
#include <vector>

#include "bitmap/bitmap.h"
#include "bitmap/virtual_image_list.h"
#include "foundation/definitions.h"
#include "foundation/failure.h"
#include "foundation/hash_stream.h"
#include "foundation/stream_records.h"
#include "foundation/wide_file_stream.h"
#include "mio/multi_bitmap.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/save_file_stream.h"
#include "platform/rtl/streams.h"

namespace varnexa {

namespace {

// Thirteen characters, which is why the reader expects the bytes 0D 00 00 00 in front of them: the
// mark is stored as a string with a four-byte length, 17 bytes in all.
constexpr std::string_view kCchSnapshotMark = "MVIEWSNAPSHOT";
constexpr uint8_t kCchFlagCompressed = 1;
constexpr uint8_t kCchFlagCache = 2;
constexpr uint8_t kCchFlagParams = 4;
// A new flag must be added to this mask too, or the reader refuses each stream that carries it.
constexpr uint8_t kCchKnownFlags = kCchFlagCompressed | kCchFlagCache | kCchFlagParams;
// Nine 32-bit integers and the double zoom, 44 bytes. It has to follow cchWriteSettings and
// cchReadSettings, since the least body length (1 + 44 + 4 + 8 + 8 = 65) is built on it.
constexpr int64_t kCchSettingsBytes = 9 * 4 + 8;
// Flags, settings, entry count and the lengths of the two parts always there.
constexpr int64_t kCchLeastBodyBytes = 1 + kCchSettingsBytes + 4 + 8 + 8;
// Kind, two dates, file size, filtered flag, identifier hash.
constexpr int64_t kCchEntryFieldBytes = 1 + 8 + 8 + 8 + 1 + 4;
// The digest is kept as hexadecimal text, two characters for each of the 16 bytes of an MD5 hash,
// with no length in front of it.
constexpr int64_t kCchDigestChars = 32;
// The body is read in pieces of this size, so that a length claimed by a
// stream that cannot tell its size costs no more memory than the data it
// really holds.
constexpr int64_t kCchReadPiece = int64_t{1} << 20;

// The ordinal ranges of the enumerations the settings carry.
constexpr int32_t kCchStoreTypeCount = 3;
// Counts, not largest values: the checks accept ordinals from 0 to the count less one, so styles
// run from 0 to 4. An enumeration that grows needs its count raised here, or snapshots using the
// new value are refused on loading.
constexpr int32_t kCchStyleCount = 5;
constexpr int32_t kCchDefaultTextCount = 24;
constexpr int32_t kCchLargestThumbSide = 65536;
constexpr double kCchLargestZoom = 100000.0;

// The grid's fields of an entry that the image list's records leave out.
struct CchEntryFields {
  uint8_t kind = 0;
  double createDate = 0;
  double editDate = 0;
  // -1 is the lowest value the reader accepts.
  int64_t fileSize = 0;
  bool filtered = false;
  // Written as 0 when the snapshot has no display cache or the entry has no cached image.
  uint32_t identifierHash = 0;
};

// Returns false in every case, so that a check can note its reason and leave in one statement.
bool cchRefuse(const std::string& Reason) {
  noteFailure("Grid snapshot: " + Reason);
  return false;
}

// Saving and loading both come through here, so the two digests can only differ if the body bytes
// do. Empty data skip the write and give the hash of nothing.
std::string cchDigestOf(const void* Data, int64_t Size) {
  TVXHashStream hash(CALG_MD5, false);
  if (Size > 0) hash.WriteBuffer(Data, Size);
  return hash.GetHash();
}

// The counterpart of cchReadBlock: a 64-bit length, then the bytes. An empty block is still
// written as its eight-byte zero length, because the reader expects the length to be there.
void cchWriteBlock(TStream& Target, TStringStream& Block) {
  Target.WriteValue<int64_t>(Block.Size());
  if (Block.Size() > 0) Target.WriteBuffer(Block.Memory(), Block.Size());
}

// -1 means that the stream cannot tell its size, which differs from 0, nothing left. A position
// beyond the end also counts as 0.
int64_t cchBytesLeft(TStream& Stream) {
  const int64_t size = Stream.Size();
  return size < 0 ? -1 : std::max<int64_t>(0, size - Stream.Position());
}

// A length-prefixed part of the body; false when its length does not fit
// in what is left.
bool cchReadBlock(TStream& Body, std::string& Block, const char* What) {
  const int64_t length = Body.ReadValue<int64_t>();
  // The length is checked before any memory is taken for it. If the size were unknown, the -1 from
  // cchBytesLeft would make every length too long, so this suits only streams that know their
  // size, such as the body held in memory.
  if (length < 0 || length > cchBytesLeft(Body))
    return cchRefuse(std::string(What) + " claims " + std::to_string(length) + " bytes, " +
                     std::to_string(cchBytesLeft(Body)) + " are left");
  Block.assign(static_cast<size_t>(length), '\0');
  if (length > 0) Body.ReadBuffer(Block.data(), length);
  return true;
}

// The order and widths are the stored format: cchReadSettings must mirror them field by field, and
// a change to them calls for a new version number and a new kCchSettingsBytes.
void cchWriteSettings(TStream& Body, const TVXMViewSnapshotSettings& S) {
  Body.WriteValue<int32_t>(S.StoreType);
  Body.WriteValue<int32_t>(S.ThumbWidth);
  Body.WriteValue<int32_t>(S.ThumbHeight);
  Body.WriteValue<int32_t>(S.Style);
  Body.WriteValue<double>(S.Zoom);
  Body.WriteValue<int32_t>(S.GridWidth);
  Body.WriteValue<int32_t>(S.DefaultTopText);
  Body.WriteValue<int32_t>(S.DefaultInfoText);
  Body.WriteValue<int32_t>(S.DefaultBottomText);
  Body.WriteValue<int32_t>(S.SelectedImage);
}

// Takes the values as they come; cchSettingsHold judges them later, once the entry count is known,
// because the selected image is checked against it.
void cchReadSettings(TStream& Body, TVXMViewSnapshotSettings& S) {
  S.StoreType = Body.ReadValue<int32_t>();
  S.ThumbWidth = Body.ReadValue<int32_t>();
  S.ThumbHeight = Body.ReadValue<int32_t>();
  S.Style = Body.ReadValue<int32_t>();
  S.Zoom = Body.ReadValue<double>();
  S.GridWidth = Body.ReadValue<int32_t>();
  S.DefaultTopText = Body.ReadValue<int32_t>();
  S.DefaultInfoText = Body.ReadValue<int32_t>();
  S.DefaultBottomText = Body.ReadValue<int32_t>();
  S.SelectedImage = Body.ReadValue<int32_t>();
}

bool cchInRange(int32_t Value, int32_t Low, int32_t High) { return Value >= Low && Value <= High; }

// Count must already be known not to be negative. With no entries the only selection that passes
// is -1, no image; with 5 entries -1 to 4 pass.
bool cchSettingsHold(const TVXMViewSnapshotSettings& S, int32_t Count) {
  if (!cchInRange(S.StoreType, 0, kCchStoreTypeCount - 1)) return cchRefuse("store type " + std::to_string(S.StoreType));
  if (!cchInRange(S.Style, 0, kCchStyleCount - 1)) return cchRefuse("style " + std::to_string(S.Style));
  for (const int32_t text : {S.DefaultTopText, S.DefaultInfoText, S.DefaultBottomText})
    if (!cchInRange(text, 0, kCchDefaultTextCount - 1)) return cchRefuse("default text " + std::to_string(text));
  // Negative sides are accepted as well, down to the same limit.
  if (!cchInRange(S.ThumbWidth, -kCchLargestThumbSide, kCchLargestThumbSide) ||
      !cchInRange(S.ThumbHeight, -kCchLargestThumbSide, kCchLargestThumbSide))
    return cchRefuse("thumbnail size " + std::to_string(S.ThumbWidth) + " x " + std::to_string(S.ThumbHeight));
  // The finite test comes first because a NaN would pass both comparisons that follow it.
  if (!std::isfinite(S.Zoom) || S.Zoom <= 0 || S.Zoom > kCchLargestZoom) return cchRefuse("zoom out of range");
  if (!cchInRange(S.GridWidth, -1, kCchLargestThumbSide)) return cchRefuse("grid width " + std::to_string(S.GridWidth));
  if (!cchInRange(S.SelectedImage, -1, Count - 1))
    return cchRefuse("selected image " + std::to_string(S.SelectedImage) + " of " + std::to_string(Count));
  return true;
}

// The identifier hash the display cache keeps with an image; a handle is
// the address of the image's record.
uint32_t cchIdentifierHash(void* Handle) {
  return Handle ? static_cast<TVXVirtualImage*>(Handle)->IdentifierHash : 0;
}

// Entry i of the result holds entry i's rendered thumbnail, or nothing.
void cchCollectThumbnails(TVXCustomMultiBitmap& Images, TVXVirtualImageList* Cache, TVXMultiBitmap& Thumbnails) {
  for (int32_t i = 0; i < Images.Count(); ++i) {
    // Without a cache each handle counts as null, so Cache is never used below unless it exists.
    void* handle = Cache ? Images.GetImageInfo(i)->CacheImage : nullptr;
    if (!handle) {
      // The empty entry keeps the numbering in step: if entries 0 and 2 have thumbnails and 1 has
      // none, entry 2's must still land at index 2, as the loader matches them by index and
      // compares the counts.
      Thumbnails.AppendImage();
      continue;
    }
    TVXBitmap thumbnail;
    Cache->CopyToVXBitmap(handle, &thumbnail);
    const int32_t at = Thumbnails.AppendImage(&thumbnail);
    // The thumbnail's own size is that of the rendered picture, so the original size has to be
    // carried over separately.
    Thumbnails.SetImageOriginalWidth(at, Cache->GetImageOriginalWidth(handle));
    Thumbnails.SetImageOriginalHeight(at, Cache->GetImageOriginalHeight(handle));
  }
}

// The thumbnails as a display cache; Handles[i] is entry i's, or nullptr.
bool cchRebuildCache(TVXMultiBitmap& Thumbnails, const std::vector<CchEntryFields>& Fields, TVXVirtualImageList& Cache,
                     std::vector<void*>& Handles) {
  // When the snapshot has no cache part, Thumbnails is empty, the loop does not run and every
  // handle stays null. Otherwise the caller has checked that Thumbnails and Fields have the same
  // count, which keeps the indexing below in range.
  Handles.assign(Fields.size(), nullptr);
  for (int32_t i = 0; i < Thumbnails.Count(); ++i) {
    if (!Thumbnails.GetImageInfo(i)->Image) continue;
    TVXBitmap thumbnail;
    Thumbnails.CopyToVXBitmap(i, &thumbnail);
    void* handle = Cache.AddVXBitmapNoMap(&thumbnail);
    if (!handle) return cchRefuse("the thumbnail of entry " + std::to_string(i) + " cannot be kept");
    Cache.SetImageOriginalWidth(handle, Thumbnails.GetImageOriginalWidth(i));
    Cache.SetImageOriginalHeight(handle, Thumbnails.GetImageOriginalHeight(i));
    // The hash travels with the grid's entry fields, not in the thumbnail list, so it is put back
    // on the new record by hand.
    static_cast<TVXVirtualImage*>(handle)->IdentifierHash = Fields[static_cast<size_t>(i)].identifierHash;
    Handles[static_cast<size_t>(i)] = handle;
  }
  return true;
}

// Reads the body length, the body and its digest; false when the stream
// does not hold them whole.
bool cchReadBody(TStream& Stream, TMemoryStream& Body) {
  const int64_t length = Stream.ReadValue<int64_t>();
  const int64_t left = cchBytesLeft(Stream);
  // The digest is subtracted from what is left rather than added to the length, as a huge claimed
  // length could overflow the sum. With 100 bytes left, a body of at most 68 fits. A stream of
  // unknown size (-1) passes here and is found short while reading.
  if (length < kCchLeastBodyBytes || (left >= 0 && left - kCchDigestChars < length))
    return cchRefuse("body of " + std::to_string(length) + " bytes in a stream with " + std::to_string(left) + " left");
  for (int64_t read = 0; read < length;) {
    const int64_t piece = std::min(kCchReadPiece, length - read);
    // Grows the body only by the next piece; a body of 2.5 MiB takes steps of 1, 1 and 0.5 MiB.
    // Memory() is asked for again after each step, since growing may move the buffer.
    Body.SetSize(read + piece);
    const int64_t got = Stream.Read(static_cast<char*>(Body.Memory()) + read, piece);
    if (got != piece) return cchRefuse("the stream ends inside the body");
    read += piece;
  }
  std::string digest(static_cast<size_t>(kCchDigestChars), '\0');
  if (Stream.Read(digest.data(), kCchDigestChars) != kCchDigestChars) return cchRefuse("the stream ends before the digest");
  // The digest covers the body alone, not the mark, version, class or length before it.
  if (digest != cchDigestOf(Body.Memory(), Body.Size())) return cchRefuse("the body does not match its digest");
  // The reads above filled the memory directly, so the position is set to the start for the
  // caller's parsing.
  Body.SetPosition(0);
  return true;
}

// Works in two stages: everything is read and checked into temporaries first, and only then are
// the caller's image list and Loaded changed. New checks belong before the hand-over, so that a
// refusal leaves both as they were.
bool cchLoadSnapshot(TStream& Stream, int32_t ClassID, TVXCustomMultiBitmap& Images, bool CacheUseDisk,
                     TObject* Sender, const TVXMViewSnapshotParamsEvent& SetExtraParams,
                     TVXMViewSnapshotContent& Loaded) {
  // ---- the head ----
  std::string mark(4 + kCchSnapshotMark.size(), '\0');
  // The four length bytes are compared through a string built with an explicit size, because the
  // literal contains zero bytes that would otherwise end it.
  if (Stream.Read(mark.data(), static_cast<int64_t>(mark.size())) != static_cast<int64_t>(mark.size()) ||
      mark.compare(0, 4, std::string("\x0D\0\0\0", 4)) != 0 || mark.compare(4, std::string::npos, kCchSnapshotMark) != 0)
    return cchRefuse("not a grid snapshot");
  const uint8_t version = Stream.ReadValue<uint8_t>();
  // Only the current version is accepted, so raising VXMViewSnapshotVersion shuts out older
  // snapshots unless this test is widened.
  if (version != VXMViewSnapshotVersion) return cchRefuse("version " + std::to_string(version) + " is not known");
  const int32_t classID = Stream.ReadValue<int32_t>();
  if (classID != ClassID)
    return cchRefuse("snapshot of class " + std::to_string(classID) + ", not " + std::to_string(ClassID));
  TMemoryStream body;
  if (!cchReadBody(Stream, body)) return false;

  // ---- the body, into temporaries ----
  const uint8_t flags = body.ReadValue<uint8_t>();
  // Flags of 9, for instance, leave 8 after masking and are refused. Of the known flags only the
  // cache flag steers the reading below.
  if ((flags & ~kCchKnownFlags) != 0) return cchRefuse("unknown flags " + std::to_string(flags));
  TVXMViewSnapshotSettings settings;
  cchReadSettings(body, settings);
  const int32_t count = body.ReadValue<int32_t>();
  // Bounds the count before the field vector is sized by it. The product is taken in 64 bits:
  // 2,000,000,000 entries would need 60,000,000,000 bytes, which overflows 32.
  if (count < 0 || int64_t{count} * kCchEntryFieldBytes > cchBytesLeft(body))
    return cchRefuse(std::to_string(count) + " entries claimed, " + std::to_string(cchBytesLeft(body)) + " bytes left");
  if (!cchSettingsHold(settings, count)) return false;

  std::string imagesBlock;
  if (!cchReadBlock(body, imagesBlock, "the image list")) return false;
  {
    // A trial load into a throwaway list, so that a bad image part is found while Images still has
    // its old content.
    TVXMultiBitmap check(Images.ImageCacheUseDisk());
    TStringStream in(imagesBlock);
    if (!check.LoadSnapshot(&in)) return cchRefuse("the image list does not read");
    if (in.Position() != in.Size()) return cchRefuse("data follow the image list");
    if (check.Count() != count)
      return cchRefuse("the image list holds " + std::to_string(check.Count()) + " entries, not " +
                       std::to_string(count));
  }
  // Stays empty when the cache flag is not set, which gives an empty display cache and null
  // handles later on.
  TVXMultiBitmap thumbnails(false);
  if (flags & kCchFlagCache) {
    std::string cacheBlock;
    if (!cchReadBlock(body, cacheBlock, "the display cache")) return false;
    TStringStream in(cacheBlock);
    if (!thumbnails.LoadSnapshot(&in)) return cchRefuse("the display cache does not read");
    if (in.Position() != in.Size()) return cchRefuse("data follow the display cache");
    if (thumbnails.Count() != count)
      return cchRefuse("the display cache holds " + std::to_string(thumbnails.Count()) + " entries, not " +
                       std::to_string(count));
  }
  std::vector<CchEntryFields> fields(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    CchEntryFields& f = fields[static_cast<size_t>(i)];
    f.kind = body.ReadValue<uint8_t>();
    f.createDate = body.ReadValue<double>();
    f.editDate = body.ReadValue<double>();
    f.fileSize = body.ReadValue<int64_t>();
    const uint8_t filtered = body.ReadValue<uint8_t>();
    f.identifierHash = body.ReadValue<uint32_t>();
    // The filtered byte is checked as a number before it becomes a bool, so any value but 0 and 1
    // is refused.
    if (!std::isfinite(f.createDate) || !std::isfinite(f.editDate) || f.fileSize < -1 || filtered > 1)
      return cchRefuse("the fields of entry " + std::to_string(i) + " are out of range");
    f.filtered = filtered != 0;
  }
  std::string extraBlock;
  if (!cchReadBlock(body, extraBlock, "the extra data")) return false;
  if (body.Position() != body.Size()) return cchRefuse("data follow the body");

  // Until the hand-over the new cache belongs to this function, so every refusal from here on
  // frees it together with its thumbnails.
  auto cache = std::make_unique<TVXVirtualImageList>("ICACHE", CacheUseDisk);
  std::vector<void*> handles;
  if (!cchRebuildCache(thumbnails, fields, *cache, handles)) return false;

  // ---- the descendant's data, the last part that may refuse ----
  if (SetExtraParams) {
    TStringStream extra(extraBlock);
    try {
      SetExtraParams(Sender, &extra, version);
    } catch (const Exception& e) {
      // Only exceptions of the Exception family become a refusal here; the caller's grid entries
      // have not been touched at this point.
      return cchRefuse("the extra data do not read: " + e.Message());
    }
  }

  // ---- hand-over ----
  // The image list takes the stored entries through its own snapshot reader,
  // which replaces its content only when the whole part reads (as it just
  // did into the check above).
  TStringStream in(imagesBlock);
  if (!Images.LoadSnapshot(&in) || Images.Count() != count) return cchRefuse("the image list refused its entries");
  // Must follow the load, which replaces the entries. The handles point to records in the new
  // cache, so they are good only as long as the list passed to Loaded lives.
  for (int32_t i = 0; i < count; ++i) {
    TVXImageInfo* entry = Images.GetImageInfo(i);
    const CchEntryFields& f = fields[static_cast<size_t>(i)];
    entry->ItemKind = f.kind;
    entry->CreateDate = f.createDate;
    entry->EditDate = f.editDate;
    entry->FileSize = f.fileSize;
    entry->Filtered = f.filtered;
    entry->CacheImage = handles[static_cast<size_t>(i)];
  }
  Loaded.Settings = settings;
  // Moving the pointer hands over ownership but leaves the list where it is, so the handles just
  // stored in the entries remain valid.
  Loaded.DisplayCache = std::move(cache);
  Loaded.Version = version;
  return true;
}

}  // namespace

void VXSaveMViewSnapshot(TStream* Stream, int32_t ClassID, TVXCustomMultiBitmap& Images,
                         TVXVirtualImageList* DisplayCache, const TVXMViewSnapshotSettings& Settings, bool SaveCache,
                         bool Compressed, bool SaveParams, TObject* Sender,
                         const TVXMViewSnapshotParamsEvent& GetExtraParams) {
  // Saving reports failure by exception, unlike loading, which returns false.
  if (!Stream) throw EVXException("No stream to write the snapshot to");
  // The flag, the cache part and the identifier hashes all depend on this one value and must
  // agree, as the reader looks for a cache part only when the flag is set.
  const bool withCache = SaveCache && DisplayCache;
  TVXSaveSnapshotOptions options;
  if (Compressed) options.Include(vxssoCompressed);
  if (SaveParams) options.Include(vxssoSaveIOParams);

  // The body is gathered in memory because its length goes in front of it and its digest behind
  // it.
  TStringStream body;
  body.WriteValue<uint8_t>(static_cast<uint8_t>((Compressed ? kCchFlagCompressed : 0) |
                                                (withCache ? kCchFlagCache : 0) | (SaveParams ? kCchFlagParams : 0)));
  cchWriteSettings(body, Settings);
  body.WriteValue<int32_t>(Images.Count());
  {
    TStringStream block;
    Images.SaveSnapshot(&block, options);
    cchWriteBlock(body, block);
  }
  if (withCache) {
    TVXMultiBitmap thumbnails(false);
    cchCollectThumbnails(Images, DisplayCache, thumbnails);
    TStringStream block;
    thumbnails.SaveSnapshot(&block, Compressed ? TVXSaveSnapshotOptions{vxssoCompressed} : TVXSaveSnapshotOptions{});
    cchWriteBlock(body, block);
  }
  // Thirty bytes for each entry, in the order the loader reads them; kCchEntryFieldBytes must
  // change with this list.
  for (int32_t i = 0; i < Images.Count(); ++i) {
    const TVXImageInfo* entry = Images.GetImageInfo(i);
    body.WriteValue<uint8_t>(entry->ItemKind);
    body.WriteValue<double>(entry->CreateDate);
    body.WriteValue<double>(entry->EditDate);
    body.WriteValue<int64_t>(entry->FileSize);
    body.WriteValue<uint8_t>(entry->Filtered ? 1 : 0);
    body.WriteValue<uint32_t>(withCache ? cchIdentifierHash(entry->CacheImage) : 0);
  }
  {
    TStringStream block;
    // Without a handler the block stays empty, yet it is still written, as the loader always
    // expects this part.
    if (GetExtraParams) GetExtraParams(Sender, &block, VXMViewSnapshotVersion);
    cchWriteBlock(body, block);
  }

  // This call puts the 32-bit length before the text, which the loader checks as part of the mark.
  // Mark, version, class and body length make a head of 17 + 1 + 4 + 8 = 30 bytes.
  VXWriteAnsiStringToStream(Stream, std::string(kCchSnapshotMark));
  Stream->WriteValue<uint8_t>(static_cast<uint8_t>(VXMViewSnapshotVersion));
  Stream->WriteValue<int32_t>(ClassID);
  Stream->WriteValue<int64_t>(body.Size());
  Stream->WriteBuffer(body.Memory(), body.Size());
  const std::string digest = cchDigestOf(body.Memory(), body.Size());
  Stream->WriteBuffer(digest.data(), static_cast<int64_t>(digest.size()));
}

void VXSaveMViewSnapshot(const std::string& FileName, int32_t ClassID, TVXCustomMultiBitmap& Images,
                         TVXVirtualImageList* DisplayCache, const TVXMViewSnapshotSettings& Settings, bool SaveCache,
                         bool Compressed, bool SaveParams, TObject* Sender,
                         const TVXMViewSnapshotParamsEvent& GetExtraParams) {
  TSaveFileStream file(FileName);
  VXSaveMViewSnapshot(&file, ClassID, Images, DisplayCache, Settings, SaveCache, Compressed, SaveParams, Sender,
                      GetExtraParams);
  // Reached only when the whole snapshot has been written; an exception while saving leaves the
  // function without a commit.
  file.Commit();
}

bool VXLoadMViewSnapshot(TStream* Stream, int32_t ClassID, TVXCustomMultiBitmap& Images, bool CacheUseDisk,
                         TObject* Sender, const TVXMViewSnapshotParamsEvent& SetExtraParams,
                         TVXMViewSnapshotContent& Loaded) {
  if (!Stream) return cchRefuse("no stream");
  // Turns an Exception raised by any read into a noted failure and false, so the loader itself can
  // read values without testing each one.
  try {
    return cchLoadSnapshot(*Stream, ClassID, Images, CacheUseDisk, Sender, SetExtraParams, Loaded);
  } catch (const Exception& e) {
    return cchRefuse(e.Message());
  }
}

bool VXLoadMViewSnapshot(const std::string& FileName, int32_t ClassID, TVXCustomMultiBitmap& Images,
                         bool CacheUseDisk, TObject* Sender, const TVXMViewSnapshotParamsEvent& SetExtraParams,
                         TVXMViewSnapshotContent& Loaded) {
  // Others may read the file during the load but not write to it. The file is opened outside the
  // stream overload's try block, so an exception from opening it goes on to the caller.
  TVXWideFileStream file(FileName, static_cast<uint16_t>(fmOpenRead | fmShareDenyWrite));
  return VXLoadMViewSnapshot(&file, ClassID, Images, CacheUseDisk, Sender, SetExtraParams, Loaded);
}

}  // namespace varnexa
