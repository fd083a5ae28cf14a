#pragma once
// The thumbnail grid's two caches besides its display cache:
//
// - TVXCachedIconList keeps the shell icons the grid builds for entries that
//   show an icon instead of a picture, one per file extension (and one for
//   folders) and kind of drawing, so that the same icon is not fetched and
//   resampled again for every cell.
// - TVXMDiskCache keeps the thumbnails the grid renders on disk between runs,
//   the way the desktop's thumbnail cache does: one PNG per source file and
//   thumbnail size, named by the MD5 of the source's file URI, carrying the
//   URI, the source's modification time and size and the original image
//   size as PNG text (Thumb::URI, Thumb::MTime, Thumb::Size,
//   Thumb::Image::Width, Thumb::Image::Height). A read serves a thumbnail
//   only when all of these still match the source. Thumbnails saved in
//   another format carry the same keys in a container (see SaveFormat).

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/rtl/classes.h"
#include "platform/rtl/export.h"

namespace varnexa {

class TVXBitmap;
class TVXCustomMView;

// How a cached icon is used: drawn as the whole cell content (with its
// shadow, already fitted to the box), or the plain icon that the cell
// painter still fits and decorates.
enum TCachedIconType : uint8_t { citFullDraw, citIconOnly };

// One cached icon. The icon owns its bitmap.
class VARNEXA_API TVXCachedIcon : public TObject {
public:
  TVXCachedIcon(std::unique_ptr<TVXBitmap> aBmp, const std::string& sExt, TCachedIconType aType = citFullDraw);
  ~TVXCachedIcon() override;
  TVXCachedIcon(const TVXCachedIcon&) = delete;
  TVXCachedIcon& operator=(const TVXCachedIcon&) = delete;

  // Whether the icon stands for that extension (compared ignoring ASCII
  // case; the extensions are kept as the list's keys give them).
  [[nodiscard]] bool MatchesExt(const std::string& sExt) const;

  TVXBitmap* Bitmap() const noexcept { return fBitmap.get(); }
  const std::string& Ext() const noexcept { return fExt; }
  TCachedIconType IconType() const noexcept { return fType; }

private:
  std::unique_ptr<TVXBitmap> fBitmap;
  std::string fExt;
  TCachedIconType fType;
};

// The grid's icon cache: at most MaxIconCount icons, the least recently
// used one dropped to make room. The list may be used from the loader
// threads and the painter at once; its operations hold its own lock.
class VARNEXA_API TVXCachedIconList : public TObject {
public:
  // The grid keeps room for 50 icons. A count below 1 keeps none.
  TVXCachedIconList(TVXCustomMView* Owner, int32_t MaxIconCount);
  ~TVXCachedIconList() override;
  TVXCachedIconList(const TVXCachedIconList&) = delete;
  TVXCachedIconList& operator=(const TVXCachedIconList&) = delete;

  // The icon of type aType for sFilename's extension (for folders when
  // bIsFolder; a file without extension has no shared icon and never hits).
  // On a hit with bWantCopy, Dest (which must be a bitmap) receives a copy;
  // without bWantCopy Dest is set to the cached bitmap itself, which stays
  // valid only until the next SaveToCache or Clear, so a caller that shares
  // the list with another thread asks for a copy. False on a miss and while
  // Enabled is off (Dest untouched).
  [[nodiscard]] bool RetrieveFromCache(TCachedIconType aType, const std::string& sFilename, bool bIsFolder,
                                       TVXBitmap*& Dest, bool bWantCopy);
  // Keeps a copy of Image as the icon of that type for the file's extension
  // (or for folders), replacing one already kept. Nothing while Enabled is
  // off, for an empty image and for a file without extension.
  void SaveToCache(TVXBitmap* Image, TCachedIconType aType, const std::string& sFilename, bool bIsFolder);
  // Frees every icon.
  void Clear();

  int32_t Count() const;
  int32_t MaxIconCount() const noexcept { return fMaxIconCount; }
  TVXCustomMView* Owner() const noexcept { return fOwner; }

  // True after creation; the grid turns it on again when StoreType becomes
  // vxtFastThumb.
  std::atomic<bool> Enabled{true};

private:
  // The list's key of a file: its lower-case extension with the dot, "/" for
  // folders (no extension can hold one); empty when there is none.
  static std::string keyOf(const std::string& sFilename, bool bIsFolder);

  TVXCustomMView* fOwner;
  int32_t fMaxIconCount;
  mutable std::mutex fLock;
  // Most recently used first.
  std::vector<std::unique_ptr<TVXCachedIcon>> fIcons;
};

// The thumbnails kept on disk between runs (the grid's DiskCache).
//
// Files live under Folder (by default "varnexa/thumbnails" in the user's
// cache folder, $XDG_CACHE_HOME or ~/.cache), in one sub-folder per
// thumbnail size named "<width>x<height>", as "<md5 of the file URI>.png"
// (or ".vxt" for other formats, see SaveFormat).
// Folders are made private to the user (0700), files 0600. Writes go
// through a temporary file renamed into place, so a reader never sees half
// a thumbnail; a file that is cut, damaged or does not describe the source
// as it is now is a miss, never an error.
class VARNEXA_API TVXMDiskCache : public TObject {
public:
  TVXMDiskCache();
  ~TVXMDiskCache() override;

  // ---- published ---------------------------------------------------------

  // Off after creation: nothing is read or written until it is turned on.
  bool Enabled = false;
  const std::string& Folder() const noexcept { return fFolder; }
  // Empty goes back to the default folder.
  void SetFolder(const std::string& Value);
  // A source whose image is smaller than MinWidth in width and than
  // MinHeight in height loads fast enough and is not cached.
  int32_t MinWidth = 0;
  int32_t MinHeight = 0;

  // ---- public --------------------------------------------------------------

  // Extensions whose files are never cached, separated by commas or
  // semicolons, each with or without "*." (for example "gif;*.ico").
  std::string ExcludedTypes;
  // The file type thumbnails are written in (ioPNG). PNG thumbnails carry
  // their checks as PNG text ("<md5>.png"); any other type the front end
  // can write and read goes into a container file of the pack's own,
  // "<md5>.vxt", holding the same checks, the image file and a checksum over
  // the whole. A type that cannot be both written and read saves nothing.
  // Reading takes either form (that of SaveFormat first); saving one form
  // removes the other.
  int32_t SaveFormat;

  // The folder in use: Folder, or the default one when Folder is empty.
  std::string ActualFolder() const;
  // The cache file of FileName's thumbnail at that size; empty when the
  // source does not exist.
  std::string CacheFileName(const std::string& FileName, int32_t Width, int32_t Height) const;

  // Whether a thumbnail of FileName at that size is kept and still describes
  // the file (its pixels are not decoded).
  [[nodiscard]] bool IsCached(const std::string& FileName, int32_t Width, int32_t Height) const;
  // The thumbnail of FileName at that size into Dest, with the size of the
  // image it was made from. False (Dest untouched) when the cache is off,
  // has none, or has one that is damaged or made from another state of the
  // file.
  [[nodiscard]] bool LoadFromCache(const std::string& FileName, int32_t Width, int32_t Height, TVXBitmap* Dest,
                                   int32_t& OriginalWidth, int32_t& OriginalHeight) const;
  // Keeps Thumbnail as FileName's thumbnail at that size. False when the
  // cache is off, the file is excluded, too small or missing, or the
  // thumbnail cannot be written (the cache never raises for that).
  bool SaveToCache(const std::string& FileName, int32_t Width, int32_t Height, TVXBitmap* Thumbnail,
                   int32_t OriginalWidth, int32_t OriginalHeight) const;

  // ParseCacheFolder over ActualFolder, deleting: the number of thumbnails
  // removed.
  int32_t CleanUp(int32_t MaxDays, bool DeleteFolder) const;
  // The folder in use, and the number and total bytes of the thumbnails in it.
  void CacheInfo(std::string& Path, int32_t& Count, int64_t& Size) const;
  // Walks the thumbnails under Folder (only files this cache writes: sized
  // sub-folders holding "<32 hex digits>.png" or ".vxt", and the temporary
  // files of interrupted writes). With DeleteFiles it removes those last
  // written more than MaxDays days ago (all of them for MaxDays 0 or less),
  // and with DeleteFolder also the sub-folders and Folder itself once empty;
  // nothing else is ever deleted. Count and Size receive the thumbnails that
  // remain and their bytes. The result is the number removed.
  int32_t ParseCacheFolder(const std::string& Folder, bool DeleteFiles, int32_t MaxDays, bool DeleteFolder,
                           int32_t& Count, int64_t& Size) const;

private:
  std::string fFolder;
};

}  // namespace varnexa
