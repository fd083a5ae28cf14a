#pragma once
// The thumbnail grid's snapshot: the whole grid (its entries with their
// images, texts and file data, optionally the rendered thumbnails of the
// display cache and the per-image parameters, and the settings the images
// were made for) in one stream, and back.
//
// The stream, little-endian:
//   int32 13, the mark "MVIEWSNAPSHOT", version byte (94), int32 class
//   identifier, int64 body length B, B body bytes, and the MD5 of the body
//   as 32 lower-case hexadecimal characters.
// The body:
//   flags byte (1 compressed, 2 display cache stored, 4 parameters stored),
//   the settings record (int32 StoreType, ThumbWidth, ThumbHeight, Style,
//   double Zoom, int32 GridWidth, DefaultTopText, DefaultInfoText,
//   DefaultBottomText, SelectedImage), int32 entry count N,
//   int64 length + the image list's own snapshot (MULTIBMPSNAPSHOT: pixels,
//   the entry records, the parameter sets when stored, compressed when
//   asked),
//   when the display cache is stored: int64 length + a MULTIBMPSNAPSHOT of
//   N entries holding entry i's rendered thumbnail (or none) with its
//   original size,
//   N records of the entry fields that the image list's snapshot does not
//   keep (kind byte, double create date, double edit date, int64 file size,
//   filtered byte, uint32 hash of the thumbnail's cache identifier),
//   int64 length + the descendant's extra data.
//
// A reader refuses the whole snapshot, leaving the grid's image list as it
// was, when anything does not hold: a wrong mark, version or class, a body
// that is cut, longer than the stream or not matching its digest, a length
// or count beyond the data, a setting out of its range, or a part that does
// not read.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/rtl/classes.h"
#include "platform/rtl/export.h"

namespace varnexa {

class TStream;
class TVXCustomMultiBitmap;
class TVXVirtualImageList;

// The version this pack writes, and the one it reads.
inline constexpr int32_t VXMViewSnapshotVersion = 94;
// The thumbnail grid's own class identifier (the folder grid uses 101).
inline constexpr int32_t VXMViewSnapshotClassID = 100;

// The grid settings a snapshot carries. The enumerations travel as their
// ordinal values: StoreType (TVXStoreType, 0..2), Style (TVXMStyle, 0..4),
// the default texts (TVXVarnexaMViewDefaultText, 0..23).
struct TVXMViewSnapshotSettings {
  int32_t StoreType = 0;
  int32_t ThumbWidth = 100;
  int32_t ThumbHeight = 100;
  int32_t Style = 0;
  double Zoom = 100.0;
  int32_t GridWidth = -1;
  int32_t DefaultTopText = 0;
  int32_t DefaultInfoText = 0;
  int32_t DefaultBottomText = 0;
  int32_t SelectedImage = -1;
};

// A descendant's own data after the grid's: GetExtraParams writes them,
// SetExtraParams reads them back (Stream then holds exactly what was
// written). Version is the snapshot's version. SetExtraParams runs only once
// the rest of the snapshot has been read and checked, and before anything is
// handed over; if it raises, the snapshot is refused, so it keeps what it
// reads aside until the load has succeeded or leaves nothing to undo.
using TVXMViewSnapshotParamsEvent = std::function<void(TObject* Sender, TStream* Stream, int32_t Version)>;

// What a successful load gives besides the entries.
struct TVXMViewSnapshotContent {
  TVXMViewSnapshotSettings Settings;
  // The new display cache: the stored thumbnails, each entry's CacheImage
  // pointing into it (empty when the snapshot stored none). The caller
  // makes it its display cache in place of the old one, whose handles no
  // entry holds any more.
  std::unique_ptr<TVXVirtualImageList> DisplayCache;
  int32_t Version = 0;
};

// Writes the grid to Stream at its position: the entries of Images; with
// SaveCache the thumbnails of DisplayCache that the entries' CacheImage
// handles name (DisplayCache may be nullptr without SaveCache); with
// SaveParams the per-image parameters; the image data compressed when
// Compressed. Stream errors pass through. The caller holds its loader lock
// (or has stopped loading) so that no entry changes meanwhile.
VARNEXA_API void VXSaveMViewSnapshot(TStream* Stream, int32_t ClassID, TVXCustomMultiBitmap& Images,
                                     TVXVirtualImageList* DisplayCache, const TVXMViewSnapshotSettings& Settings,
                                     bool SaveCache, bool Compressed, bool SaveParams, TObject* Sender,
                                     const TVXMViewSnapshotParamsEvent& GetExtraParams);
// The same into a file, which is replaced only once the snapshot is written
// whole.
VARNEXA_API void VXSaveMViewSnapshot(const std::string& FileName, int32_t ClassID, TVXCustomMultiBitmap& Images,
                                     TVXVirtualImageList* DisplayCache, const TVXMViewSnapshotSettings& Settings,
                                     bool SaveCache, bool Compressed, bool SaveParams, TObject* Sender,
                                     const TVXMViewSnapshotParamsEvent& GetExtraParams);

// Reads a snapshot of class ClassID from Stream's position. Everything is
// read and checked into temporaries first; only then SetExtraParams runs
// and Images' entries are replaced by the stored ones (with their kind,
// dates, size, filtered flag and CacheImage). The new display cache (made
// with CacheUseDisk) and the settings go to Loaded. False, with Images and
// Loaded untouched and the reason with the innermost FailureScope, for a
// stream that does not hold such a snapshot whole. The caller has cancelled
// loading and locked painting: Images notifies its view while it changes.
[[nodiscard]] VARNEXA_API bool VXLoadMViewSnapshot(TStream* Stream, int32_t ClassID, TVXCustomMultiBitmap& Images,
                                                   bool CacheUseDisk, TObject* Sender,
                                                   const TVXMViewSnapshotParamsEvent& SetExtraParams,
                                                   TVXMViewSnapshotContent& Loaded);
// The same from a file; a file that cannot be opened raises the file
// stream's error.
[[nodiscard]] VARNEXA_API bool VXLoadMViewSnapshot(const std::string& FileName, int32_t ClassID,
                                                   TVXCustomMultiBitmap& Images, bool CacheUseDisk, TObject* Sender,
                                                   const TVXMViewSnapshotParamsEvent& SetExtraParams,
                                                   TVXMViewSnapshotContent& Loaded);

}  // namespace varnexa
