#include "mio/multi_bitmap.h"

#include <atomic>

#include <algorithm>
#include <cctype>
#include <utility>

#include "bitmap/bitmap.h"
#include "bitmap/virtual_image_list.h"
#include "foundation/dictionary.h"
#include "foundation/string_routines.h"
#include "foundation/vxsettings.h"
#include "io/format_detection.h"
#include "io/io_params.h"
#include "io/varnexa_io.h"
#include "mio/multi_params.h"
#include "mio/update_lock_p.h"
#include "platform/gui/bitmap.h"
#include "platform/rtl/exceptions.h"

namespace varnexa {

namespace {

constexpr const char* kStoreDescriptor = "ILIST";
constexpr uint16_t kMD5 = 0x8003;

void listIndexError(int32_t idx) { throw EListError("List index out of bounds (" + std::to_string(idx) + ")"); }

// The EXIF date rule: the picture's original date replaces the entry's
// creation date when the settings ask for it.
void takeExifDate(TVXImageInfo& Entry, TIOParams* Params) {
  if (!Params || !VXGetGlobalSettings()->UseEXIFDateTime) return;
  const TDateTime taken = Params->EXIF_DateTimeOriginal2();
  if (taken > 0) Entry.CreateDate = taken;
}

// Detaches the front end from the bitmap before either is freed.
struct FrontEndOverBitmap {
  std::unique_ptr<TVXBitmap> bitmap = std::make_unique<TVXBitmap>();
  std::unique_ptr<TVarnexaIO> io = TVarnexaIO::CreateFromBitmap(bitmap.get());
  ~FrontEndOverBitmap() {
    if (io) io->SetAttachedVXBitmap(nullptr);
  }
};

// A measure the store keeps of Image; 0 without an image.
int32_t storedValue(TVXVirtualImageList& Store, void* Image, int32_t (TVXVirtualImageList::*Measure)(void*)) {
  return Image ? (Store.*Measure)(Image) : 0;
}

// Saves image idx through a front end of its own attached to the lent
// bitmap, with IOParams or else the entry's parameters; SaveThrough(io)
// does the writing. The bitmap is detached and given back unchanged also
// when the save raises.
template <class Save>
void saveImage(TVXCustomMultiBitmap& Owner, int32_t idx, TIOParams* IOParams, Save&& SaveThrough) {
  auto io = std::make_unique<TVarnexaIO>(nullptr);
  io->OnProgress = Owner.OnProgress;
  if (IOParams) io->Params()->Assign(IOParams);
  else if (Owner.ParamsEnabled() && Owner.GetParams(idx)) io->Params()->Assign(Owner.GetParams(idx));
  TVXBitmap* b = Owner.GetTVXBitmap(idx);
  if (!b) throw EVXException("Bitmap not available");
  try {
    io->SetAttachedVXBitmap(b);
    SaveThrough(*io);
  } catch (...) {
    io->SetAttachedVXBitmap(nullptr);
    Owner.ReleaseBitmap(idx, false);
    throw;
  }
  io->SetAttachedVXBitmap(nullptr);
  Owner.ReleaseBitmap(idx, false);
}

// EditBitmap(bitmap) on image idx lent as a bitmap, given back as changed;
// then the view is refreshed.
template <class Edit>
void editImage(TVXCustomMultiBitmap& Owner, int32_t idx, Edit&& EditBitmap) {
  TVXBitmap* b = Owner.GetTVXBitmap(idx);
  if (!b) throw EVXException("Cannot access image");
  EditBitmap(*b);
  Owner.ReleaseBitmap(idx, true);
  Owner.Update();
}

}  // namespace

// ---- entries ------------------------------------------------------------------------

namespace {
std::atomic<uint64_t> gMultiImageInfoSerial{0};
}  // namespace

TVXImageInfo::TVXImageInfo(TObject* AParent) : Parent(AParent), Serial(++gMultiImageInfoSerial) {}

TVXImageInfo::~TVXImageInfo() = default;

// ---- construction -------------------------------------------------------------------

TVXCustomMultiBitmap::TVXCustomMultiBitmap()
    : fParamsList(std::make_unique<TIOMultiParams>()), fImageList(newStore()) {}

TVXCustomMultiBitmap::TVXCustomMultiBitmap(bool bCacheToDisk) : TVXCustomMultiBitmap() {
  SetImageCacheUseDisk(bCacheToDisk);
}

TVXCustomMultiBitmap::~TVXCustomMultiBitmap() {
  while (!fImageInfoList.empty()) fImageInfoList.pop_back();
  fImageList.reset();
}

std::unique_ptr<TVXVirtualImageList> TVXCustomMultiBitmap::newStore() const {
  auto store = std::make_unique<TVXVirtualImageList>(kStoreDescriptor, fImageCacheUseDisk);
  store->MaxImagesInMemory = fImageCacheSize;
  return store;
}

void TVXCustomMultiBitmap::swapContent(TVXCustomMultiBitmap& Other) noexcept {
  std::swap(fImageInfoList, Other.fImageInfoList);
  std::swap(fImageList, Other.fImageList);
  std::swap(fParamsList, Other.fParamsList);
  std::swap(fParamsEnabled, Other.fParamsEnabled);
  for (auto& e : fImageInfoList) e->Parent = this;
  for (auto& e : Other.fImageInfoList) e->Parent = &Other;
  fImageList->MaxImagesInMemory = fImageCacheSize;
  Other.fImageList->MaxImagesInMemory = Other.fImageCacheSize;
}

void TVXCustomMultiBitmap::SetImageCacheSize(int32_t Value) {
  fImageCacheSize = Value;
  fImageList->MaxImagesInMemory = Value;
}

void TVXCustomMultiBitmap::SetImageCacheUseDisk(bool Value) {
  if (Value == fImageCacheUseDisk) return;
  fImageCacheUseDisk = Value;
  Clear();
}

void TVXCustomMultiBitmap::SetModified(bool Value) {
  if (Value) DoChanged(-1);
  else fModified = false;
}

// ---- notification -------------------------------------------------------------------

void TVXCustomMultiBitmap::DoChanged(int32_t idx) {
  fModified = true;
  if (validIndex(idx)) entry(idx)->Hash.clear();
  if (OnChanged) OnChanged(this, idx);
}

void TVXCustomMultiBitmap::DoProgress(int32_t cur, int32_t total) {
  if (OnProgress && total > 0) OnProgress(this, static_cast<int32_t>(static_cast<double>(cur) / total * 100));
}

int32_t TVXCustomMultiBitmap::UnlockUpdate() {
  if (fLockUpdateCount > 0) --fLockUpdateCount;
  if (fLockUpdateCount == 0) {
    if (fUpdatePending) UpdateEx(false);
    else if (fMView) fMView->refresh();
  }
  return fLockUpdateCount;
}

void TVXCustomMultiBitmap::Update() { UpdateEx(true); }

void TVXCustomMultiBitmap::UpdateEx(bool bFullUpdate) {
  if (fLockUpdateCount > 0) {
    fUpdatePending = true;
    return;
  }
  if (fMView) fMView->refresh();
}

// ---- insertion ------------------------------------------------------------------------

int32_t TVXCustomMultiBitmap::AppendImage() {
  const int32_t idx = Count();
  InsertImage(idx);
  return idx;
}

int32_t TVXCustomMultiBitmap::AppendImage(TStream* Stream, int32_t FileFormat) {
  const int32_t idx = Count();
  InsertImage(idx, Stream, FileFormat);
  return idx;
}

int32_t TVXCustomMultiBitmap::AppendImage(TVXBitmap* Bitmap) {
  const int32_t idx = Count();
  InsertImage(idx, Bitmap);
  return idx;
}

int32_t TVXCustomMultiBitmap::AppendImage(TVXCustomMultiBitmap* MBitmap) {
  const int32_t idx = Count();
  InsertImage(idx, MBitmap);
  return idx;
}

int32_t TVXCustomMultiBitmap::AppendImage(TBitmap* Bitmap) {
  const int32_t idx = Count();
  InsertImage(idx, Bitmap);
  return idx;
}

int32_t TVXCustomMultiBitmap::AppendImage(int32_t Width, int32_t Height, TVXPixelFormat PixelFormat) {
  const int32_t idx = Count();
  InsertImage(idx, Width, Height, PixelFormat);
  return idx;
}

int32_t TVXCustomMultiBitmap::AppendImage(const std::string& FileName) {
  const int32_t idx = Count();
  InsertImage(idx, FileName);
  return idx;
}

void TVXCustomMultiBitmap::InsertImage(int32_t Idx) {
  if (Idx < 0) listIndexError(Idx);
  auto info = std::make_unique<TVXImageInfo>(this);
  info->Background = fDefaultBackground;
  if (Idx >= Count()) {
    fImageInfoList.push_back(std::move(info));
    Idx = Count() - 1;
  } else {
    fImageInfoList.insert(fImageInfoList.begin() + Idx, std::move(info));
  }
  fParamsList->UpdateEx(1, Idx, -1);
  DoChanged(-1);
}

void TVXCustomMultiBitmap::InsertImage(int32_t Idx, TStream* Stream, int32_t FileFormat) {
  InsertImage(Idx);
  SetImage(std::min(Idx, Count() - 1), Stream, 0, FileFormat);
}

void TVXCustomMultiBitmap::InsertImage(int32_t Idx, TVXBitmap* Bitmap) {
  InsertImage(Idx);
  Idx = std::min(Idx, Count() - 1);
  SetImage(Idx, static_cast<TVXBaseBitmap*>(Bitmap));
  if (Bitmap && fParamsEnabled && Bitmap->ParamsEnabled()) GetParams(Idx)->Assign(Bitmap->Params());
}

void TVXCustomMultiBitmap::InsertImage(int32_t Idx, TVXCustomMultiBitmap* MBitmap) {
  if (!MBitmap) return;
  // Inserting a container into itself copies the images it had before: the
  // i entries inserted so far push the later ones on by i.
  const int32_t sourceCount = MBitmap->Count();
  for (int32_t i = 0; i < sourceCount; ++i) {
    const int32_t sourceIdx = (MBitmap == this && i >= Idx) ? i + i : i;
    TVXBitmap* b = MBitmap->GetTVXBitmap(sourceIdx);
    InsertImage(Idx + i, b);
    if (TVXImageInfo* source = MBitmap->GetImageInfo(sourceIdx); source && source->Dictionary)
      GetImageDictionary(std::min(Idx + i, Count() - 1))->Assign(source->Dictionary.get());
    if (b) MBitmap->ReleaseBitmap(sourceIdx, false);
  }
}

void TVXCustomMultiBitmap::InsertImage(int32_t Idx, TBitmap* Bitmap) {
  InsertImage(Idx);
  SetImage(std::min(Idx, Count() - 1), Bitmap);
}

void TVXCustomMultiBitmap::InsertImage(int32_t Idx, int32_t Width, int32_t Height, TVXPixelFormat PixelFormat) {
  InsertImage(Idx);
  TVXBitmap blank;
  if (blank.Allocate(Width, Height, PixelFormat)) {
    blank.Fill(0.0);
    SetImage(std::min(Idx, Count() - 1), static_cast<TVXBaseBitmap*>(&blank));
  }
}

void TVXCustomMultiBitmap::InsertImage(int32_t Idx, const std::string& FileName) {
  InsertImage(Idx);
  Idx = std::min(Idx, Count() - 1);
  if (SetImage(Idx, FileName, 0, 0)) SetImageFileName(Idx, FileName);
}

// ---- replacing pixels -------------------------------------------------------------------

void TVXCustomMultiBitmap::SetImage(int32_t idx, TVXBaseBitmap* srcImage) {
  if (!srcImage || !validIndex(idx)) return;
  BeforeImageAccess(idx);
  TVXImageInfo* e = entry(idx);
  if (e->Image) {
    fImageList->Delete(e->Image);
    e->Image = nullptr;
  }
  e->Image = fImageList->AddVXBitmapNoMap(srcImage);
  fImageList->SetImageOriginalWidth(e->Image, srcImage->Width());
  fImageList->SetImageOriginalHeight(e->Image, srcImage->Height());
  DoChanged(idx);
}

void TVXCustomMultiBitmap::SetImage(int32_t idx, TBitmap* srcImage) {
  if (!srcImage || !validIndex(idx)) return;
  TVXBitmap wrapper;
  if (srcImage->PixelFormat() == pfDevice) wrapper.CopyFromTBitmap(srcImage);
  else if (!wrapper.EncapsulateTBitmap(srcImage, false)) return;
  SetImage(idx, static_cast<TVXBaseBitmap*>(&wrapper));
}

void TVXCustomMultiBitmap::SetImage(int32_t idx, int32_t width, int32_t height, TVXPixelFormat PixelFormat) {
  TVXBitmap image(width, height, PixelFormat);
  SetImage(idx, static_cast<TVXBaseBitmap*>(&image));
}

bool TVXCustomMultiBitmap::SetImage(int32_t idx, const std::string& FileName, int32_t SourceImageIndex,
                                    int32_t FileFormat) {
  return SetImageFromStreamOrFile(idx, nullptr, FileName, SourceImageIndex, FileFormat);
}

bool TVXCustomMultiBitmap::SetImage(int32_t idx, TStream* Stream, int32_t SourceImageIndex, int32_t FileFormat) {
  return SetImageFromStreamOrFile(idx, Stream, std::string(), SourceImageIndex, FileFormat);
}

bool TVXCustomMultiBitmap::SetImageFromStreamOrFile(int32_t idx, TStream* Stream, const std::string& FileName,
                                                    int32_t SourceImageIndex, int32_t FileFormat) {
  if (!validIndex(idx)) return false;
  TVXImageInfo* e = GetImageInfo(idx);
  const uint8_t kind = e->ItemKind;
  FrontEndOverBitmap load;
  load.io->SetBackground(e->Background);
  load.io->Params()->SetImageIndex(SourceImageIndex);
  try {
    if (Stream) {
      (void)load.io->LoadFromStream(Stream, FileFormat);
    } else {
      // An Internet address is downloaded by the front end; its content decides the format.
      if (FileFormat == 0 && VXIsURL(FileName) == 0) FileFormat = VXDetectFileFormat(FileName, 2);
      if (load.io->LoadFromFile(FileName, FileFormat) && e->FileName.empty()) SetImageFileName(idx, FileName);
    }
  } catch (const std::exception&) {
    load.io->SetAborting(true);
  }
  if (load.io->Aborting()) return false;
  if (fParamsEnabled) GetParams(idx)->Assign(load.io->Params());
  e->Background = load.io->Background();
  e->ItemKind = kind;
  SetImage(idx, static_cast<TVXBaseBitmap*>(load.bitmap.get()));
  fImageList->SetImageOriginalWidth(e->Image, load.io->Params()->OriginalWidth);
  fImageList->SetImageOriginalHeight(e->Image, load.io->Params()->OriginalHeight);
  takeExifDate(*e, load.io->Params());
  DoChanged(idx);
  return true;
}

// ---- loading on demand --------------------------------------------------------------------

void TVXCustomMultiBitmap::EnsureImageLoaded(int32_t idx) {
  TVXImageInfo* e = entry(idx);
  if (e->Image) return;
  try {
    if (fMView) {
      fMView->obtainImageNow(idx);
    } else if (e->ID > -1 && InternalLoadImageByID_Assigned()) {
      loadByIdOnDemand(idx, *e);
    } else if (!e->FileName.empty()) {
      loadFromFileOnDemand(idx, *e);
    }
  } catch (const std::exception&) {
    // A failed load leaves the entry without image; the getter answers its
    // empty value.
  }
}

void TVXCustomMultiBitmap::loadByIdOnDemand(int32_t idx, TVXImageInfo& Entry) {
  std::unique_ptr<TIOParams> params = fParamsEnabled ? std::make_unique<TIOParams>(nullptr) : nullptr;
  TVXBitmap* bitmap = nullptr;
  InternalLoadImageByID(this, idx, Entry.ID, bitmap, params.get());
  if (!bitmap) throw EVXException("Load Error");
  if (fParamsEnabled) GetParams(idx)->Assign(params.get());
  Entry.Image = fImageList->AddVXBitmapNoMap(bitmap);
  fImageList->SetImageOriginalWidth(Entry.Image, bitmap->Width());
  fImageList->SetImageOriginalHeight(Entry.Image, bitmap->Height());
  takeExifDate(Entry, params.get());
}

void TVXCustomMultiBitmap::loadFromFileOnDemand(int32_t idx, TVXImageInfo& Entry) {
  FrontEndOverBitmap load;
  load.io->SetBackground(Entry.Background);
  (void)load.io->LoadFromFileAuto(Entry.FileName);
  if (load.bitmap->Width() < 2 && load.bitmap->Height() < 2) throw EVXException("Load Error");
  if (fParamsEnabled) GetParams(idx)->Assign(load.io->Params());
  Entry.Background = load.io->Background();
  Entry.ItemKind = 0;
  Entry.Image = fImageList->AddVXBitmapNoMap(load.bitmap.get());
  fImageList->SetImageOriginalWidth(Entry.Image, load.bitmap->Width());
  fImageList->SetImageOriginalHeight(Entry.Image, load.bitmap->Height());
  takeExifDate(Entry, load.io->Params());
}

// ---- lending and copying -------------------------------------------------------------------

void* TVXCustomMultiBitmap::loadedImage(int32_t idx) {
  if (!validIndex(idx)) return nullptr;
  EnsureImageLoaded(idx);
  return entry(idx)->Image;
}

TVXBitmap* TVXCustomMultiBitmap::GetTVXBitmap(int32_t idx) {
  void* image = loadedImage(idx);
  if (!image) return nullptr;
  TVXBitmap* b = fImageList->GetBitmap(image);
  if (b && fParamsEnabled) {
    b->SetParamsEnabled(true);
    if (b->Params()) b->Params()->Assign(GetParams(idx));
  }
  return b;
}

TBitmap* TVXCustomMultiBitmap::GetBitmap(int32_t idx) {
  void* image = loadedImage(idx);
  if (!image) return nullptr;
  TVXBitmap* b = fImageList->GetBitmap(image);
  return b ? b->VclBitmap() : nullptr;
}

void TVXCustomMultiBitmap::ReleaseBitmap(int32_t idx, bool SaveChanges) {
  if (!validIndex(idx)) listIndexError(idx);
  fImageList->ReleaseBitmapByImage(entry(idx)->Image, SaveChanges);
  if (SaveChanges) DoChanged(idx);
}

void TVXCustomMultiBitmap::CopyToVXBitmap(int32_t idx, TVXBitmap* bmp) {
  if (!validIndex(idx) || !entry(idx)->Image) throw EVXException("Invalid image");
  fImageList->CopyToVXBitmap(entry(idx)->Image, bmp);
}

void TVXCustomMultiBitmap::GetImageToFile(int32_t idx, const std::string& FileName, TIOParams* IOParams) {
  saveImage(*this, idx, IOParams, [&](TVarnexaIO& io) { io.SaveToFile(FileName); });
}

void TVXCustomMultiBitmap::GetImageToStream(int32_t idx, TStream* Stream, int32_t ImageFormat,
                                            TIOParams* IOParams) {
  saveImage(*this, idx, IOParams, [&](TVarnexaIO& io) { io.SaveToStream(Stream, ImageFormat); });
}

// ---- removal and storage ----------------------------------------------------------------

void TVXCustomMultiBitmap::DeleteImage(int32_t idx) {
  if (!validIndex(idx)) return;
  if (void* image = entry(idx)->Image) fImageList->Delete(image);
  fImageInfoList.erase(fImageInfoList.begin() + idx);
  fParamsList->UpdateEx(2, idx, -1);
  DoChanged(-1);
}

void TVXCustomMultiBitmap::Clear() {
  while (!fImageInfoList.empty()) fImageInfoList.pop_back();
  fParamsList->UpdateEx(6, -1, -1);
  fImageList.reset();
  fImageList = newStore();
  DoChanged(-1);
}

void TVXCustomMultiBitmap::PrepareSpaceFor(int32_t Width, int32_t Height, int32_t Bitcount, int32_t ImageCount) {
  fImageList->PrepareSpaceFor(Width, Height, Bitcount, ImageCount);
}

void TVXCustomMultiBitmap::DuplicateCompressionInfo() {
  if (fParamsEnabled) fParamsList->DuplicateCompressionInfo();
}

// ---- entry fields ---------------------------------------------------------------------------

TVXImageInfo* TVXCustomMultiBitmap::GetImageInfo(int32_t idx) {
  if (!validIndex(idx)) return nullptr;
  BeforeImageAccess(idx);
  return entry(idx);
}

TIOParams* TVXCustomMultiBitmap::GetParams(int32_t idx) { return fParamsList->GetParams(idx); }

int32_t TVXCustomMultiBitmap::GetImageWidth(int32_t idx) {
  return storedValue(*fImageList, loadedImage(idx), &TVXVirtualImageList::GetImageWidth);
}

int32_t TVXCustomMultiBitmap::GetImageHeight(int32_t idx) {
  return storedValue(*fImageList, loadedImage(idx), &TVXVirtualImageList::GetImageHeight);
}

int32_t TVXCustomMultiBitmap::GetImageBitCount(int32_t idx) {
  return storedValue(*fImageList, loadedImage(idx), &TVXVirtualImageList::GetImageBitCount);
}

int32_t TVXCustomMultiBitmap::GetImageOriginalWidth(int32_t idx) {
  return storedValue(*fImageList, loadedImage(idx), &TVXVirtualImageList::GetImageOriginalWidth);
}

int32_t TVXCustomMultiBitmap::GetImageOriginalHeight(int32_t idx) {
  return storedValue(*fImageList, loadedImage(idx), &TVXVirtualImageList::GetImageOriginalHeight);
}

void TVXCustomMultiBitmap::SetImageOriginalWidth(int32_t idx, int32_t Value) {
  if (validIndex(idx) && entry(idx)->Image) fImageList->SetImageOriginalWidth(entry(idx)->Image, Value);
}

void TVXCustomMultiBitmap::SetImageOriginalHeight(int32_t idx, int32_t Value) {
  if (validIndex(idx) && entry(idx)->Image) fImageList->SetImageOriginalHeight(entry(idx)->Image, Value);
}

int32_t TVXCustomMultiBitmap::GetImageTag(int32_t idx) { return validIndex(idx) ? entry(idx)->Tag : 0; }

void TVXCustomMultiBitmap::SetImageTag(int32_t idx, int32_t Value) {
  if (validIndex(idx)) entry(idx)->Tag = Value;
}

void* TVXCustomMultiBitmap::GetImageUserPointer(int32_t idx) {
  return validIndex(idx) ? entry(idx)->UserPointer : nullptr;
}

void TVXCustomMultiBitmap::SetImageUserPointer(int32_t idx, void* Value) {
  if (validIndex(idx)) entry(idx)->UserPointer = Value;
}

std::string TVXCustomMultiBitmap::GetImageFileName(int32_t idx) {
  return validIndex(idx) ? entry(idx)->FileName : std::string();
}

void TVXCustomMultiBitmap::SetImageFileName(int32_t idx, const std::string& Value) {
  if (!validIndex(idx)) return;
  entry(idx)->FileName = Value;
  entry(idx)->ID = -1;
}

TVXDictionary* TVXCustomMultiBitmap::GetImageDictionary(int32_t idx) {
  if (!validIndex(idx)) return nullptr;
  TVXImageInfo* e = entry(idx);
  if (!e->Dictionary) e->Dictionary = std::make_unique<TVXDictionary>(103, false);
  return e->Dictionary.get();
}

TColor TVXCustomMultiBitmap::GetImageBackground(int32_t idx) {
  return validIndex(idx) ? entry(idx)->Background : 0;
}

void TVXCustomMultiBitmap::SetImageBackground(int32_t idx, TColor Value) {
  if (!validIndex(idx)) return;
  entry(idx)->Background = Value;
  DoChanged(idx);
}

double TVXCustomMultiBitmap::GetImageDelayTime(int32_t idx) { return validIndex(idx) ? entry(idx)->DelayTime : 0; }

void TVXCustomMultiBitmap::SetImageDelayTime(int32_t idx, double Value) {
  if (!validIndex(idx)) return;
  entry(idx)->DelayTime = Value;
  DoChanged(idx);
}

std::string TVXCustomMultiBitmap::GetImageHash(int32_t idx) {
  if (!validIndex(idx)) return std::string();
  EnsureImageLoaded(idx);
  TVXImageInfo* e = entry(idx);
  if (e->Hash.empty() && e->Image) {
    if (TVXBitmap* b = GetTVXBitmap(idx)) {
      e->Hash = b->GetHash(kMD5);
      ReleaseBitmap(idx, false);
    }
  }
  return e->Hash;
}

// ---- search -----------------------------------------------------------------------------------

int32_t TVXCustomMultiBitmap::IndexOf(const std::string& Hash) {
  if (Hash.empty()) return -1;
  auto lower = [](std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  };
  const std::string wanted = lower(Hash);
  for (int32_t i = 0; i < Count(); ++i)
    if (lower(GetImageHash(i)) == wanted) return i;
  return -1;
}

int32_t TVXCustomMultiBitmap::IndexOf(TVXBitmap* Bitmap) { return Bitmap ? IndexOf(Bitmap->GetHash(kMD5)) : -1; }

// ---- geometry -------------------------------------------------------------------------------------

void TVXCustomMultiBitmap::Flip(int32_t idx, TFlipDir Dir) {
  editImage(*this, idx, [&](TVXBitmap& b) { b.Flip(Dir); });
}

void TVXCustomMultiBitmap::Rotate(int32_t idx, double Angle, TVXAntialiasMode AntialiasMode, TColor BackgroundColor) {
  editImage(*this, idx, [&](TVXBitmap& b) { b.Rotate(Angle, AntialiasMode, BackgroundColor); });
}

void TVXCustomMultiBitmap::Resample(int32_t idx, double ScaleBy, TResampleFilter FilterType) {
  editImage(*this, idx, [&](TVXBitmap& b) { b.Resample(ScaleBy, FilterType); });
}

void TVXCustomMultiBitmap::Resample(int32_t idx, int32_t NewWidth, int32_t NewHeight, TResampleFilter FilterType,
                                    bool MaintainAspectRatio, bool ShrinkOnly) {
  editImage(*this, idx,
            [&](TVXBitmap& b) { b.Resample(NewWidth, NewHeight, FilterType, MaintainAspectRatio, ShrinkOnly); });
}

void TVXCustomMultiBitmap::forEachImage(const std::function<void(int32_t idx)>& Step) {
  detail::UpdateLock lock(*this);
  for (int32_t i = 0; i < Count(); ++i) {
    DoProgress(i, Count());
    Step(i);
  }
}

void TVXCustomMultiBitmap::FlipAll(TFlipDir Dir) {
  forEachImage([&](int32_t i) { Flip(i, Dir); });
}

void TVXCustomMultiBitmap::RotateAll(double Angle, TVXAntialiasMode AntialiasMode, TColor BackgroundColor) {
  forEachImage([&](int32_t i) { Rotate(i, Angle, AntialiasMode, BackgroundColor); });
}

void TVXCustomMultiBitmap::ResampleAll(double ScaleBy, TResampleFilter FilterType) {
  forEachImage([&](int32_t i) { Resample(i, ScaleBy, FilterType); });
}

void TVXCustomMultiBitmap::ResampleAll(int32_t NewWidth, int32_t NewHeight, TResampleFilter FilterType,
                                       bool MaintainAspectRatio, bool ShrinkOnly) {
  forEachImage([&](int32_t i) { Resample(i, NewWidth, NewHeight, FilterType, MaintainAspectRatio, ShrinkOnly); });
}

}  // namespace varnexa
