#pragma once
// The multi-image container: an ordered list of images, each position one
// TVXImageInfo entry whose pixels live in the container's own virtual image
// list, with one parameter set per position kept parallel in ParamsList. An
// entry may exist without pixels: it then stands for an image fetched on
// demand, from the attached multi-image view, through the identifier
// callback, or from its file name.
//
// Invariants after every public operation: the entry list and ParamsList
// have the same length; an entry's Image is nullptr or a live handle of the
// store; no two entries share a handle.
//
// Getters answer the empty value of their type for an index outside the
// list, setters ignore it. One thread at a time; the store serialises its
// own work.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/definitions.h"
#include "foundation/enumerations.h"
#include "platform/gui/colors.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/export.h"
#include "platform/rtl/tset.h"
#include "platform/rtl/types.h"
#include "procfront/transition_types.h"

namespace varnexa {

class TBitmap;
class TIOMultiParams;
class TIOParams;
class TStream;
class TStrings;
class TVXBaseBitmap;
class TVXBitmap;
class TVXCustomMultiBitmap;
class TVXDictionary;
class TVXVirtualImageList;

// idx >= 0: that image changed; -1: the list changed.
using TVXImageNotifyEvent = std::function<void(TObject* Sender, int32_t idx)>;
using TVXMViewImageNotifyEvent = std::function<void(TObject* Sender, int32_t idx)>;

enum TVXSaveSnapshotOptionsItem : uint8_t { vxssoCompressed, vxssoSaveIOParams };
using TVXSaveSnapshotOptions = TSet<TVXSaveSnapshotOptionsItem, 8>;

// What the container asks of the multi-image view attached to it. The view
// lies above the container; it implements this and attaches itself.
class VARNEXA_API MultiImageView {
public:
  virtual ~MultiImageView() = default;
  // Repaints the view from the container.
  virtual void refresh() = 0;
  // Loads item idx the view's own way and stores the result in the
  // container's entry idx (or leaves it without image).
  virtual void obtainImageNow(int32_t idx) = 0;
};

class VARNEXA_API TVXImageInfo : public TObject {
public:
  explicit TVXImageInfo(TObject* AParent);
  ~TVXImageInfo() override;
  TVXImageInfo(const TVXImageInfo&) = delete;
  TVXImageInfo& operator=(const TVXImageInfo&) = delete;

  // A new entry read from Stream by the rules of StreamVersion; Images
  // turns the stored position into a handle. Raises what the stream raises
  // (EReadError at its end) and EReadError for a position that is not in
  // Images; nothing is returned then.
  static std::unique_ptr<TVXImageInfo> CreateFromStream(TObject* Parent, TStream* Stream, uint8_t StreamVersion,
                                                        bool LoadCache, TVXVirtualImageList* Images,
                                                        TVXVirtualImageList* Caches);
  void SaveToStream(TStream* Stream, bool SaveCache, TVXVirtualImageList* Images, TVXVirtualImageList* Caches);

  TObject* Parent = nullptr;
  void* Image = nullptr;
  // Kept by the multi-image view in its own cache store.
  void* CacheImage = nullptr;
  int32_t X = 0;
  int32_t Y = 0;
  int32_t Row = 0;
  int32_t Col = 0;
  TColor Background = 0xFFFFFF;
  std::string FileName;
  int32_t ID = -1;
  double DelayTime = 0;
  std::string TopText;
  std::string BottomText;
  std::string InfoText;
  int32_t Tag = 0;
  void* UserPointer = nullptr;
  // Created on first request (103 buckets, keys ignoring case).
  std::unique_ptr<TVXDictionary> Dictionary;
  uint8_t ItemKind = 0;
  bool Checked = false;
  TDateTime CreateDate = 0;
  TDateTime EditDate = 0;
  int64_t FileSize = 0;
  // Lower-case hexadecimal MD5 of the pixels; empty until computed.
  std::string Hash;
  bool Filtered = false;
  // A number given to every entry once and never reused: what the view's
  // background loading recognises an entry by while indexes shift.
  const uint64_t Serial;
};

class VARNEXA_API TVXCustomMultiBitmap : public TObject {
public:
  TVXCustomMultiBitmap();
  explicit TVXCustomMultiBitmap(bool bCacheToDisk);
  ~TVXCustomMultiBitmap() override;
  TVXCustomMultiBitmap(const TVXCustomMultiBitmap&) = delete;
  TVXCustomMultiBitmap& operator=(const TVXCustomMultiBitmap&) = delete;

  // ---- hooks -------------------------------------------------------------

  virtual void BeforeImageAccess(int32_t idx) {}
  virtual void SetActiveImage(int32_t idx) {}
  // A descendant that can load images by identifier answers true and fills
  // Bitmap in InternalLoadImageByID (keeping ownership of it).
  virtual bool InternalLoadImageByID_Assigned() { return false; }
  virtual void InternalLoadImageByID(TObject* Sender, int32_t Index, int32_t ID, TVXBitmap*& Bitmap,
                                     TIOParams* IOParams) {}

  // ---- insertion: AppendImage(...) is InsertImage(Count(), ...) ----------

  virtual int32_t AppendImage();
  virtual int32_t AppendImage(TStream* Stream, int32_t FileFormat);
  virtual int32_t AppendImage(TVXBitmap* Bitmap);
  virtual int32_t AppendImage(TVXCustomMultiBitmap* MBitmap);
  virtual int32_t AppendImage(TBitmap* Bitmap);
  virtual int32_t AppendImage(int32_t Width, int32_t Height, TVXPixelFormat PixelFormat);
  virtual int32_t AppendImage(const std::string& FileName);
  // An entry without image at Idx (at the end for Idx >= Count()); a
  // negative Idx raises EListError.
  virtual void InsertImage(int32_t Idx);
  virtual void InsertImage(int32_t Idx, TStream* Stream, int32_t FileFormat);
  virtual void InsertImage(int32_t Idx, TVXBitmap* Bitmap);
  virtual void InsertImage(int32_t Idx, TVXCustomMultiBitmap* MBitmap);
  virtual void InsertImage(int32_t Idx, TBitmap* Bitmap);
  virtual void InsertImage(int32_t Idx, int32_t Width, int32_t Height, TVXPixelFormat PixelFormat);
  virtual void InsertImage(int32_t Idx, const std::string& FileName);

  // ---- replacing pixels ----------------------------------------------------

  virtual void SetImage(int32_t idx, TBitmap* srcImage);
  // A copy of srcImage; nothing for nullptr or an invalid index.
  virtual void SetImage(int32_t idx, TVXBaseBitmap* srcImage);
  virtual void SetImage(int32_t idx, int32_t width, int32_t height, TVXPixelFormat PixelFormat);
  virtual bool SetImage(int32_t idx, const std::string& FileName, int32_t SourceImageIndex, int32_t FileFormat);
  virtual bool SetImage(int32_t idx, TStream* Stream, int32_t SourceImageIndex, int32_t FileFormat);
  // Loads page SourceImageIndex of Stream (or of FileName when Stream is
  // nullptr; FileFormat 0 detects) into entry idx. False, entry unchanged,
  // when the load fails.
  virtual bool SetImageFromStreamOrFile(int32_t idx, TStream* Stream, const std::string& FileName,
                                        int32_t SourceImageIndex, int32_t FileFormat);

  // ---- lending and copying ---------------------------------------------------

  // The image lent as a bitmap (loading it on demand); nullptr when there
  // is none. Give it back with ReleaseBitmap.
  TVXBitmap* GetTVXBitmap(int32_t idx);
  TBitmap* GetBitmap(int32_t idx);
  // EListError for an index outside the list.
  virtual void ReleaseBitmap(int32_t idx, bool SaveChanges);
  // EVXException "Invalid image" for an invalid index or an entry without
  // image.
  void CopyToVXBitmap(int32_t idx, TVXBitmap* bmp);
  // EVXException "Bitmap not available" when the image cannot be had.
  void GetImageToFile(int32_t idx, const std::string& FileName, TIOParams* IOParams);
  void GetImageToStream(int32_t idx, TStream* Stream, int32_t ImageFormat, TIOParams* IOParams);

  // ---- removal and storage --------------------------------------------------

  virtual void DeleteImage(int32_t idx);
  void Clear();
  void PrepareSpaceFor(int32_t Width, int32_t Height, int32_t Bitcount, int32_t ImageCount);
  void DuplicateCompressionInfo();

  // ---- entries ---------------------------------------------------------------

  TVXImageInfo* GetImageInfo(int32_t idx);
  TIOParams* GetParams(int32_t idx);
  int32_t GetImageWidth(int32_t idx);
  int32_t GetImageHeight(int32_t idx);
  int32_t GetImageBitCount(int32_t idx);
  int32_t GetImageOriginalWidth(int32_t idx);
  int32_t GetImageOriginalHeight(int32_t idx);
  void SetImageOriginalWidth(int32_t idx, int32_t Value);
  void SetImageOriginalHeight(int32_t idx, int32_t Value);
  int32_t GetImageTag(int32_t idx);
  void SetImageTag(int32_t idx, int32_t Value);
  void* GetImageUserPointer(int32_t idx);
  void SetImageUserPointer(int32_t idx, void* Value);
  std::string GetImageFileName(int32_t idx);
  // Also resets the entry's ID to -1.
  void SetImageFileName(int32_t idx, const std::string& Value);
  TVXDictionary* GetImageDictionary(int32_t idx);
  TColor GetImageBackground(int32_t idx);
  void SetImageBackground(int32_t idx, TColor Value);
  double GetImageDelayTime(int32_t idx);
  void SetImageDelayTime(int32_t idx, double Value);
  // Lower-case hexadecimal MD5 of the pixels, computed once until the image
  // changes; empty when the image cannot be had.
  std::string GetImageHash(int32_t idx);

  // ---- search ----------------------------------------------------------------

  // The first image whose digest equals Hash ignoring case; -1 for none.
  int32_t IndexOf(const std::string& Hash);
  int32_t IndexOf(TVXBitmap* Bitmap);

  // ---- geometry: EVXException "Cannot access image" without an image -------

  virtual void Flip(int32_t idx, TFlipDir Dir);
  virtual void Rotate(int32_t idx, double Angle, TVXAntialiasMode AntialiasMode, TColor BackgroundColor);
  virtual void Resample(int32_t idx, double ScaleBy, TResampleFilter FilterType);
  virtual void Resample(int32_t idx, int32_t NewWidth, int32_t NewHeight, TResampleFilter FilterType,
                        bool MaintainAspectRatio, bool ShrinkOnly);
  void FlipAll(TFlipDir Dir);
  void RotateAll(double Angle, TVXAntialiasMode AntialiasMode, TColor BackgroundColor);
  void ResampleAll(double ScaleBy, TResampleFilter FilterType);
  void ResampleAll(int32_t NewWidth, int32_t NewHeight, TResampleFilter FilterType, bool MaintainAspectRatio,
                   bool ShrinkOnly);

  // ---- view refresh ----------------------------------------------------------

  void LockUpdate() noexcept { ++fLockUpdateCount; }
  int32_t UnlockUpdate();
  virtual void Update();
  virtual void UpdateEx(bool bFullUpdate);
  // The view that takes the container attaches itself (nullptr detaches).
  void attachView(MultiImageView* View) noexcept { fMView = View; }
  MultiImageView* attachedView() const noexcept { return fMView; }

  // ---- whole files --------------------------------------------------------------
  // Through a multi-image front end (TVarnexaMIO) on this container: loads
  // add the file's pages at the end, the given parameter sets going in
  // before and coming back after, and the view is refreshed; writes save
  // every image (FileType 0: by the file name's extension). The result is
  // the front end's success. Internet addresses do not load.
  bool Read(const std::string& FileName, TIOMultiParams* IOParams, bool bCheckUnknown);
  bool Read(TStream* Stream, int32_t FileType, TIOMultiParams* IOParams);
  bool Read(const void* Buffer, int32_t BufferSize, int32_t FileType, TIOMultiParams* IOParams);
  bool Write(const std::string& FileName, int32_t FileType, TIOMultiParams* IOParams);
  bool Write(TStream* Stream, int32_t FileType, TIOMultiParams* IOParams);

  // ---- snapshot stream (multi_snapshot.cpp) ---------------------------------------

  // Writes the container at the stream's position. With vxssoSaveIOParams
  // and ParamsEnabled on, each entry is followed by its parameter set
  // (TIOParams::SaveToStream). Stream errors pass through.
  void SaveSnapshot(TStream* Stream, TVXSaveSnapshotOptions Options);
  void SaveSnapshot(const std::string& FileName, TVXSaveSnapshotOptions Options);
  // Reads a snapshot from the stream's position into a fresh container and
  // takes its content only when the whole snapshot read well (stored
  // parameter sets included; they turn ParamsEnabled on); otherwise
  // false, with this container as it was and the reason with the innermost
  // FailureScope. The file form raises the file stream's open error.
  [[nodiscard]] bool LoadSnapshot(TStream* Stream);
  [[nodiscard]] bool LoadSnapshot(const std::string& FileName);

  // ---- properties ----------------------------------------------------------------

  int32_t Count() const noexcept { return static_cast<int32_t>(fImageInfoList.size()); }
  int32_t ImageCacheSize() const noexcept { return fImageCacheSize; }
  void SetImageCacheSize(int32_t Value);
  bool ImageCacheUseDisk() const noexcept { return fImageCacheUseDisk; }
  // A new value empties the container (Clear) so that the store lives where
  // the flag says.
  void SetImageCacheUseDisk(bool Value);
  bool ParamsEnabled() const noexcept { return fParamsEnabled; }
  void SetParamsEnabled(bool Value) noexcept { fParamsEnabled = Value; }
  TIOMultiParams* ParamsList() const noexcept { return fParamsList.get(); }
  int32_t LockUpdateCount() const noexcept { return fLockUpdateCount; }
  bool Modified() const noexcept { return fModified; }
  // True notifies the list; false only clears the flag.
  void SetModified(bool Value);
  // The background every inserted entry gets.
  TColor defaultBackground() const noexcept { return fDefaultBackground; }
  void setDefaultBackground(TColor Value) noexcept { fDefaultBackground = Value; }
  TVXVirtualImageList* imageList() const noexcept { return fImageList.get(); }

  std::string Filename;
  TVXImageNotifyEvent OnChanged;
  TVXProgressEvent OnProgress;
  // Kept for the multi-image view; the container never calls it.
  TVXMViewImageNotifyEvent OnImageLoaded;

protected:
  void DoChanged(int32_t idx);
  void DoProgress(int32_t cur, int32_t total);
  void EnsureImageLoaded(int32_t idx);
  bool validIndex(int32_t idx) const noexcept { return idx >= 0 && idx < Count(); }
  TVXImageInfo* entry(int32_t idx) const noexcept { return fImageInfoList[static_cast<size_t>(idx)].get(); }
  std::unique_ptr<TVXVirtualImageList> newStore() const;
  // Exchanges the content of two containers: entries, store, parameter
  // sets and their enabling. Events, view and settings stay.
  void swapContent(TVXCustomMultiBitmap& Other) noexcept;
  // Every entry and the parameter list, as kept in step.
  std::vector<std::unique_ptr<TVXImageInfo>>& imageInfoList() noexcept { return fImageInfoList; }

private:
  // Entry idx's image handle, loaded on demand first; nullptr for an index
  // outside the list or an entry whose image cannot be had.
  void* loadedImage(int32_t idx);
  // Step(i) for every image with progress reports, the view's refreshes
  // held back until the last.
  void forEachImage(const std::function<void(int32_t idx)>& Step);
  void loadFromFileOnDemand(int32_t idx, TVXImageInfo& Entry);
  void loadByIdOnDemand(int32_t idx, TVXImageInfo& Entry);
  bool readSnapshot(TStream* Stream);

  int32_t fImageCacheSize = 100;
  bool fImageCacheUseDisk = true;
  std::unique_ptr<TIOMultiParams> fParamsList;
  int32_t fLockUpdateCount = 0;
  bool fModified = false;
  bool fParamsEnabled = true;
  bool fUpdatePending = true;
  TColor fDefaultBackground = static_cast<TColor>(0xFF000005);
  std::unique_ptr<TVXVirtualImageList> fImageList;
  std::vector<std::unique_ptr<TVXImageInfo>> fImageInfoList;
  MultiImageView* fMView = nullptr;
};

// The container for use on its own, with whole-list editing
// (multi_editing.cpp).
class VARNEXA_API TVXMultiBitmap : public TVXCustomMultiBitmap {
public:
  using TVXCustomMultiBitmap::TVXCustomMultiBitmap;
  // PageCount zero-filled images; Modified false.
  TVXMultiBitmap(int32_t ImageWidth, int32_t ImageHeight, int32_t PageCount, TVXPixelFormat ImagePixelFormat);
  // A copy of MBitmap's images with their parameters; Modified false.
  explicit TVXMultiBitmap(TVXCustomMultiBitmap* MBitmap);
  // The pages of the file (Read with bCheckUnknown false); a file that does
  // not load leaves the container empty, one that cannot be opened raises
  // the file stream's error. The const char* form keeps a literal name from
  // choosing the bool constructor.
  explicit TVXMultiBitmap(const std::string& FileName);
  explicit TVXMultiBitmap(const char* FileName) : TVXMultiBitmap(std::string(FileName)) {}

  // From a TVXBitmap, a platform TBitmap, another container (all its
  // images), a multi-image view (IVXMultiImageView: the images of its own
  // container) or a platform image list (its images without their masks);
  // nullptr keeps everything. Anything else raises EVXException
  // "Unrecognized source". With CopyParams false the images get fresh
  // parameter sets.
  void Assign(TObject* Source, bool CopyParams);

  void MoveImage(int32_t idx, int32_t destination);
  // EListError for an index outside the list.
  void SwapImages(int32_t idx1, int32_t idx2);
  // Cells of cellWidth x cellHeight, row by row, each appended at full cell
  // size; at most maxCount when it is above 0. The number appended.
  int32_t AppendSplit(TVXBitmap* SourceGrid, int32_t cellWidth, int32_t cellHeight, int32_t maxCount);
  void SetImageRect(int32_t idx, TVXBitmap* srcImage, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  void SetImageRect(int32_t idx, TBitmap* srcImage, int32_t x1, int32_t y1, int32_t x2, int32_t y2);

  // Pages whose most frequent colour covers at least 1 - Tolerance of the
  // image are blank. Without Complete only the run at the start (or the end,
  // right to left) goes. The number removed.
  int32_t RemoveBlankPages(double Tolerance, bool Complete, bool LeftToRight);
  // Later images with the same pixels as an earlier one go. The number
  // removed.
  int32_t RemoveDuplicates();

  // iFrameCount frames of the transition from image Idx - 1 to image Idx,
  // inserted at Idx; at Idx 0 the transition starts from a blank image and
  // at Count it ends in one (iWidth x iHeight, or the image's size when
  // either is negative, filled with BackgroundColor). EVXException "Invalid
  // Index" for Idx outside 0..Count, "Invalid index for vxttPanZoom" for a
  // pan-zoom at 0, "Invalid image" when an image to join cannot be had.
  void InsertTransitionFrames(int32_t Idx, int32_t iFrameCount, TVXTransitionType Effect, const TRect& StartRect,
                              const TRect& EndRect, bool RectMaintainAspectRatio, int32_t iWidth, int32_t iHeight,
                              bool bStretchSmall, TColor BackgroundColor, TResampleFilter ResamplingFilter,
                              int32_t Smoothing, TVXTransitionTiming Timing);
  // Empty rectangles, aspect kept, small images enlarged, smoothing 255,
  // linear timing.
  void InsertTransitionFrames(int32_t Idx, int32_t iFrameCount, TVXTransitionType Effect, int32_t iWidth,
                              int32_t iHeight, TColor BackgroundColor, TResampleFilter ResamplingFilter);
  void InsertTransitionFramesEx(int32_t Idx, int32_t iFrameCount, TVXTransitionType Effect, const TRect& StartRect,
                                const TRect& EndRect, bool RectMaintainAspectRatio, int32_t iWidth, int32_t iHeight,
                                bool bStretchSmall, TColor BackgroundColor, TResampleFilter ResamplingFilter,
                                int32_t Smoothing, TVXTransitionTiming Timing);

  // Appends Directory/name for every name; files that do not load stay as
  // entries without image.
  void FillFromList(TStrings* ssFiles, const std::string& Directory);
  // The files of Directory that are images by extension (or by content with
  // DetectFileFormat, or any with AllowUnknownFormats), not excluded and
  // matching the filter (comma lists of extensions without the dot), at
  // most Limit when it is above -1.
  void FillFromDirectory(const std::string& Directory, int32_t Limit, bool AllowUnknownFormats,
                         const std::string& ExcludeExtensions, bool DetectFileFormat, const std::string& FilterMask,
                         bool bGetHiddenFiles);
};

}  // namespace varnexa
