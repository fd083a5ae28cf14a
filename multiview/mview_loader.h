#pragma once
// The loading machinery of the thumbnail grid: entries that name a source
// (a file, one frame of a video, a portable-device object or an identifier)
// but hold no pixels yet are filled here, ordinary files in the background
// and everything else synchronously.
//
// MViewLoader owns the loader lock, the request list, the look-ahead list,
// the loader pool of input/output front ends (each loading in its own
// background thread), the starter thread TVXStarter that hands requests to
// the pool, the media-frame list and the synchronous front end. It knows the
// grid only through IMViewLoaderHost, which the grid implements.
//
// Locks: the loader lock is re-entrant. The host's image store has its own
// lock, which the host takes only inside the loader lock (every host call
// that touches the store is made with the loader lock held) and never holds
// while it calls into the loader.
//
// Entry identity: requests and jobs carry the entry's serial (a number the
// host gives every entry once and never reuses) besides its index. The host
// tells the loader about inserts, deletes and moves (EntriesInserted,
// EntriesDeleted, EntryMoved, EntriesRearranged) with the loader lock held
// around its own change and the call, so a job that finishes after its entry
// moved lands on the entry's new index, and one whose entry is gone is
// dropped. Before storing, the serial is checked once more against the
// entry at the index, so a change the host did not tell is dropped as well.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/definitions.h"
#include "platform/gui/colors.h"
#include "platform/rtl/threads.h"
#include "platform/rtl/types.h"

namespace varnexa {

class TIOParams;
class TStream;
class TVarnexaIO;
class TVXBitmap;
class TVXStarter;

// What the grid stores for an entry (the grid's StoreType).
enum class MViewLoaderStore : uint8_t { Normal, Thumb, FastThumb };

// The grid's settings that govern loading; read by the loader (under its
// lock, from any of its threads) whenever it needs them.
struct MViewLoaderSettings {
  int32_t ThreadPoolSize = 10;  // 0 switches background loading off
  int32_t LookAhead = 0;
  int32_t MaintainInvisibleImages = 15;  // -1 keeps every loaded image
  MViewLoaderStore StoreType = MViewLoaderStore::Normal;
  int32_t ThumbnailClipping = 0;
  // The thumbnail box: the image size of a cell.
  int32_t ThumbBoxWidth = 100;
  int32_t ThumbBoxHeight = 100;
  bool EnableLoadEXIFThumbnails = false;
  bool EnableLoadExplorerThumbnails = false;
  bool WicFastLoading = false;
  bool EnableAdjustOrientation = false;
  // IOOptionsEx.
  bool LoadOnlyByFileExt = false;
  bool WantParams = false;
  bool RemoveCorrupted = false;
  // ThumbnailOptionsEx.
  bool OnlyShowIcons = false;
  // The MIO companion's state, when it exists.
  bool MIOAborting = false;
  bool HasMIO = false;
  bool MIOAutoAdjustDPI = false;
  // Fill under an imported metafile; clNone imports it with alpha.
  TColor MetafileBackground = clWhite;
};

// An entry as the loader sees it.
struct MViewLoaderEntry {
  uint64_t Serial = 0;
  std::string FileName;
  int32_t ID = -1;
  // 0 image, 1 shown as an icon, 2 folder, 3 drive, 4 wrong image handled
  // by OnWrongImage; other values are special entries of the folder grid.
  uint8_t Kind = 0;
  TColor Background = clWhite;
  bool HasImage = false;
  bool HasCacheImage = false;
  // Has a position in the virtual grid (laid out and not filtered out).
  bool HasGridPosition = true;
  // Size of the stored image and the original size recorded with it.
  int32_t ImageWidth = 0;
  int32_t ImageHeight = 0;
  int32_t OriginalWidth = 0;
  int32_t OriginalHeight = 0;
};

// What a finished load hands to the host's store together with the image.
struct MViewLoadedImage {
  // The loaded parameters (the Photoshop resource arrays already emptied
  // for thumbnail stores); nullptr for images given by an identifier event.
  const TIOParams* Params = nullptr;
  TColor Background = clWhite;
  bool HasBackground = false;
  // A new kind from the icon step (never applied to folders and drives).
  bool HasKind = false;
  uint8_t Kind = 0;
  // The image's size before any thumbnail reduction.
  int32_t OriginalWidth = 0;
  int32_t OriginalHeight = 0;
  // A video frame's delay in milliseconds.
  bool HasDelayTime = false;
  double DelayTime = 0;
};

// What the grid gives the loader. Calls marked "under the lock" are made
// with the loader lock held, from the user-interface thread, the starter
// thread or a job's thread; the others are made without it.
class IMViewLoaderHost {
public:
  virtual ~IMViewLoaderHost() = default;

  // Under the lock.
  virtual MViewLoaderSettings LoaderSettings() = 0;
  virtual int32_t EntryCount() = 0;
  // False for an index out of range.
  virtual bool GetEntry(int32_t idx, MViewLoaderEntry& Entry) = 0;
  // Whether one of the identifier loaders exists: the image list's own
  // loader by identifier, OnImageIDRequest or OnImageIDRequestEx.
  virtual bool HasIDLoader() = 0;
  // Loads entry idx by its identifier into Target, trying those loaders in
  // that order; Params is prepared for the load (the image list's own loader
  // fills it). False when nothing was given; may raise (the image list's
  // own loader), which counts as a failure.
  virtual bool LoadByID(int32_t idx, int32_t ID, TIOParams& Params, TVXBitmap& Target) = 0;
  // OnGetLoadFilename.
  virtual void GetLoadFilename(int32_t idx, std::string& FileName) = 0;
  // OnCreateParams.
  virtual void CreateParams(int32_t idx, TIOParams& Params) = 0;
  // OnIOProgress: the progress event of the synchronous loads (empty when
  // not assigned).
  virtual TVXProgressEvent IOProgress() = 0;
  // Whether FileName is a portable-device path.
  virtual bool IsDevicePath(const std::string& FileName) = 0;
  // Copies the portable-device object ID of entry idx (its thumbnail when
  // Thumbnail) into Dest; false when the device list does not exist, the
  // object is not a supported image (video files not counted) or the copy
  // failed.
  virtual bool ReadDeviceObject(int32_t idx, int32_t ID, bool Thumbnail, TStream& Dest) = 0;
  // The thumbnail of Source by the grid's store rules, or nullptr when no
  // reduction is needed (Source is stored as it is). Without the lock, in
  // the job's thread; must not touch the image store.
  virtual std::unique_ptr<TVXBitmap> MakeThumbnail(TVXBitmap& Source) = 0;
  // Under the lock: drops the entry's image and display-cache image, then
  // stores a copy of Image as given (already reduced) with Info: the
  // parameters into the MIO companion, background, kind, original size,
  // delay time and, when the global settings ask for it, the EXIF date.
  virtual void StoreLoadedImage(int32_t idx, TVXBitmap& Image, const MViewLoadedImage& Info) = 0;
  // Under the lock: the entry loses its image (the entry stays), and its
  // display-cache image too with AlsoDisplayCache.
  virtual void DropImage(int32_t idx, bool AlsoDisplayCache) = 0;
  // Under the lock: OnWrongImage (Sender, Bitmap, idx, Handled) when
  // assigned; Bitmap is a 24-bit image of the thumbnail box. The result is
  // Handled (False when the event is not assigned).
  virtual bool WrongImage(TVXBitmap& Bitmap, int32_t idx) = 0;
  // Under the lock: the icon of an entry that could not be loaded into
  // Bitmap (drive icon, icon cache and shell icons, internal icons or the
  // "?" placeholder).
  virtual void BuildEntryIcon(TVXBitmap& Bitmap, int32_t idx) = 0;
  // Under the lock: OnImageLoaded (Sender, idx).
  virtual void ImageLoaded(int32_t idx) = 0;
  // Under the lock: the cell of entry idx in client coordinates.
  virtual TRect CellClientRect(int32_t idx) = 0;
  // From any thread, normally without the lock: invalidates R in the grid's
  // window without erasing (a thread other than the user-interface thread
  // must hand this to it). Must not take the loader lock.
  virtual void InvalidateCellRect(const TRect& R) = 0;
};

// What the painter must do after asking for one image it draws.
enum class MViewPaintAnswer : uint8_t {
  Ready,        // holds an image or a display-cache image
  Waiting,      // requested in the background, or still empty
  LoadedNow,    // loaded synchronously now
  Failed,       // a synchronous load fell back to an icon
  RemoveEntry   // failed, vxixRemoveCorrupted set and the kind still 0:
                // delete the entry (telling EntriesDeleted) and walk again
};

class MViewLoader {
public:
  explicit MViewLoader(IMViewLoaderHost& Host);
  // Shutdown.
  ~MViewLoader();
  MViewLoader(const MViewLoader&) = delete;
  MViewLoader& operator=(const MViewLoader&) = delete;

  // The loader lock (re-entrant). The grid's painter takes it while it
  // reads or writes an image's cache handles, and the pixel getters for
  // their whole work.
  TCriticalSection& LoaderLock() noexcept { return fLock; }

  // Stops the starter, cancels every load and waits until every job's
  // thread has ended, then frees the front ends and their bitmaps. Nothing
  // is stored once it has started (a job already past its load may still
  // ask for settings, entries or a thumbnail while it runs), and no host
  // call is made after it returns. The grid calls it first thing in its
  // destructor, while everything the host calls use is alive. Runs once.
  void Shutdown();

  // ---- the painter's walk -------------------------------------------------------------------
  // BeginPaintWalk, then PaintRequest for every image drawn inside the
  // paint rectangle that has a grid position (in drawing order; the first
  // and last of them become the visible range), then EndPaintWalk.
  void BeginPaintWalk();
  MViewPaintAnswer PaintRequest(int32_t idx, bool IsSelected);
  // Look-ahead and release of far images. True when OnAllDisplayed fires.
  [[nodiscard]] bool EndPaintWalk();
  // True when the last walk found every visible image ready to draw.
  bool AllDisplayed() const noexcept { return fAllDisplayed; }
  // The visible range as the layout knows it outside a walk (first > last:
  // none). A walk replaces it with the images it saw.
  void SetVisibleRange(int32_t First, int32_t Last);

  // ---- requests --------------------------------------------------------------------------------
  // Asks for a background load of idx at Position (-1: at the end); True when
  // the entry is taken care of, False when the caller loads it itself.
  bool RequestLoad(int32_t idx, int32_t Position);
  // Loads entry idx at once in the calling thread. False when the load fell
  // back to an icon.
  bool ObtainImageNow(int32_t idx, bool FullResolution);
  // Loads entry idx synchronously when it holds no image.
  void EnsureImageLoaded(int32_t idx);
  // For the pixel getters, called with the loader lock held: loads idx when
  // it has no image, or when FullResolution is asked for, the store keeps
  // thumbnails and the stored image is smaller than the original.
  void PrepareForPixels(int32_t idx, bool FullResolution);
  // When the entry can be loaded and holds an image, the host drops it; the
  // grid then refreshes without a cache update. True when dropped.
  bool ReloadImage(int32_t idx);
  // Whether the entry has a source the loader can use.
  bool CanBeLoaded(int32_t idx);
  // Empties both lists and cancels every running job, then waits up to
  // about a second for the pool to empty.
  void CancelLoading();
  // Drops the requests for idx and cancels a job that loads it (its result
  // is thrown away): the entry is about to get an image by other means.
  void CancelEntry(int32_t idx);
  // Loader pool size and request count.
  int32_t JobsRunning();
  int32_t JobsWaiting();
  // Whether idx is queued ahead of the visible range by the last walk.
  bool InLookAhead(int32_t idx);

  // ---- the host's list changes (take LoaderLock around the change and the call) ----------------
  void EntriesInserted(int32_t idx, int32_t Count);
  void EntriesDeleted(int32_t idx, int32_t Count);
  // One entry moved from From to To (the others close up behind it).
  void EntryMoved(int32_t From, int32_t To);
  // Any other reordering (sorting, clearing): every request is dropped and
  // every running job cancelled; the next paint asks again.
  void EntriesRearranged();

private:
  friend class TVXStarter;
  struct Job;
  struct Request {
    int32_t Index;
    uint64_t Serial;
  };

  // All under the lock.
  bool isVisibleOrAhead(int32_t idx) const;
  void pruneRequests(const MViewLoaderSettings& Settings);
  void sweepPool(std::vector<std::unique_ptr<Job>>& Disposed);
  void cancelJob(Job& J);
  void cancelBackground(int32_t idx);
  void startJob(const Request& R, const MViewLoaderSettings& Settings);
  void buildItemIcon(TVXBitmap& Bitmap, int32_t idx, const MViewLoaderSettings& Settings, bool& HasKind,
                     uint8_t& Kind);
  void prepareParams(TIOParams& Params, int32_t idx, bool FullResolution, const MViewLoaderSettings& Settings);
  // The starter's pass; finished jobs are handed out for freeing outside the
  // lock. True when there is nothing left to do.
  bool dispatchPass(bool Terminating, std::vector<std::unique_ptr<Job>>& Disposed);
  // The completion of a job, in the job's thread (or the starter's).
  void jobFinished(Job& J);
  bool loadNow(int32_t idx, bool FullResolution);
  TVarnexaIO& mediaFrameIO(const std::string& VideoFile);
  void shiftIndexes(int32_t (*Map)(int32_t idx, int32_t A, int32_t B), int32_t A, int32_t B);

  IMViewLoaderHost& fHost;
  TCriticalSection fLock;
  std::vector<Request> fRequests;
  std::vector<int32_t> fLookAhead;  // ascending
  std::vector<std::unique_ptr<Job>> fPool;
  std::unique_ptr<TVarnexaIO> fSyncIO;
  std::map<std::string, std::unique_ptr<TVarnexaIO>> fMediaFrames;
  TVXStarter* fStarter = nullptr;
  std::atomic<bool> fDestroying{false};
  bool fShutDown = false;

  // The visible range: the last walk's, and the one being walked.
  int32_t fFirstVisible = 0;
  int32_t fLastVisible = -1;
  bool fWalking = false;
  int32_t fWalkFirst = 0;
  int32_t fWalkLast = -1;
  int32_t fQueuePosition = 0;
  bool fAllDisplayed = false;
  bool fAllDisplayedBefore = false;
};

}  // namespace varnexa
