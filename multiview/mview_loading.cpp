// The grid as its background loader sees it (the loader's host), and the
// grid's own loading operations: the painter's requests, the synchronous
// loads, lending an entry's pixels, and the icons of entries that could not
// be loaded.

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "acquisition/vxxWPD.h"
#include "bitmap/bitmap.h"
#include "bitmap/canvas.h"
#include "bitmap/virtual_image_list.h"
#include "foundation/file_routines.h"
#include "foundation/vxsettings.h"
#include "io/format_registry.h"
#include "io/io_params.h"
#include "mio/varnexa_mio.h"
#include "multiview/mview_caches.h"
#include "multiview/mview_loader.h"
#include "multiview/mview_thumbnail.h"
#include "multiview/varnexa_folder_mview.h"
#include "multiview/varnexa_mview.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/canvas.h"
#include "platform/gui/desktop_icons.h"
#include "platform/gui/window.h"
#include "platform/rtl/file_utils.h"
#include "platform/rtl/threads.h"

namespace varnexa {

namespace {

// The name of the special entry that stands for the computer's drives.
constexpr const char* kLdgDrivesFolder = "VXF_DRIVES_FOLDER";

bool ldgIsDevicePath(const std::string& Path) {
  return Path.rfind("\\\\?\\", 0) == 0 || Path.rfind("WPD:", 0) == 0;
}

// A sheet with a folded corner, the icon of a file whose format is not
// known; with Missing a red cross over it.
void ldgDrawFileIcon(TVXBitmap& Icon, int32_t Size, bool Missing) {
  if (!Icon.Allocate(Size, Size, vx24RGB)) return;
  Icon.Fill(TRGBA{255, 255, 255, 255});
  TCanvas* c = Icon.GetCanvas();
  if (c == nullptr) return;
  const int32_t m = std::max(1, Size / 8), fold = std::max(2, Size / 4);
  const int32_t l = m + Size / 8, t = m, r = Size - m - Size / 8, b = Size - m;
  c->Pen()->SetColor(static_cast<TColor>(0x808080));
  c->Pen()->SetWidth(std::max(1, Size / 48));
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(static_cast<TColor>(0xF4F4F4));
  c->Polygon({TPoint{l, t}, TPoint{r - fold, t}, TPoint{r, t + fold}, TPoint{r, b}, TPoint{l, b}});
  c->MoveTo(r - fold, t);
  c->LineTo(r - fold, t + fold);
  c->LineTo(r, t + fold);
  if (Missing) {
    c->Pen()->SetColor(static_cast<TColor>(0x2020D0));
    c->Pen()->SetWidth(std::max(2, Size / 16));
    c->MoveTo(l + fold / 2, t + fold);
    c->LineTo(r - fold / 2, b - fold / 2);
    c->MoveTo(r - fold / 2, t + fold);
    c->LineTo(l + fold / 2, b - fold / 2);
  }
}

// The desktop's icon for an entry that shows no picture: the theme's icon
// IconName when given, else that of the file's type (of a folder when
// Folder). Large icons (as large as the box, at most 256 pixels) with the
// stretching icon sizes; otherwise the standard 32 pixels, doubled by
// nearest neighbour unless vxicStandardSize. False (Icon untouched) without
// a theme icon.
bool ldgShellIcon(const std::string& FileName, bool Folder, const std::string& IconName,
                  TVXVarnexaMViewIconSize IconSize, const TPoint& Box, TVXBitmap& Icon) {
  const bool large = IconSize == vxicStretchHD || IconSize == vxicStretchAll;
  const int32_t side = large ? std::clamp(std::min(Box.X, Box.Y), 16, 256) : 32;
  TBitmap found;
  const bool ok = IconName.empty() ? VXGetShellIcon(FileName, Folder, side, &found)
                                   : VXGetThemedIcon(IconName, side, &found);
  if (!ok || found.Width() <= 0 || found.Height() <= 0 || found.PixelFormat() != pf32bit) return false;
  const int32_t w = found.Width(), h = found.Height();
  // Doubled by nearest neighbour: each pixel becomes a 2 x 2 block.
  const int32_t k = !large && IconSize != vxicStandardSize ? 2 : 1;
  if (!Icon.Allocate(w * k, h * k, vx24RGB)) return false;
  TVXBitmap* alpha = Icon.AlphaChannel();
  for (int32_t y = 0; y < h * k; ++y) {
    const auto* row = static_cast<const uint8_t*>(found.ScanLine(y / k));
    for (int32_t x = 0; x < w * k; ++x) {
      const uint8_t* p = row + size_t(x / k) * 4;
      Icon.SetPixels_vx24RGB(x, y, TRGB{p[0], p[1], p[2]});
      Icon.SetAlpha(x, y, p[3]);
    }
  }
  if (alpha != nullptr) alpha->SyncFull();
  return true;
}

}  // namespace

// ---- the host ------------------------------------------------------------------------------

class MViewGridLoaderHost : public IMViewLoaderHost {
public:
  explicit MViewGridLoaderHost(TVXCustomMView& Grid) : fGrid(Grid) {}

  // The window the loaded cells are repainted in, recorded from the
  // user-interface thread (the other threads must not create it).
  std::atomic<HWND> Window{nullptr};

  // What the loader threads know of the grid: the user-interface thread
  // publishes it whenever it asks (every paint walk and request does), and
  // the other threads read the last published copy, never the grid's own
  // fields and fonts, which the user-interface thread may be changing.
  MViewLoaderSettings LoaderSettings() override {
    const GridSnapshot snap = current();
    MViewLoaderSettings s = snap.Settings;
    // The front end's abort flag is read as it stands: it is how a
    // running load is told to stop.
    if (TVarnexaMIO* mio = snap.MIO) {
      s.HasMIO = true;
      s.MIOAborting = mio->Aborting();
      s.MIOAutoAdjustDPI = mio->AutoAdjustDPI();
    }
    return s;
  }

  int32_t EntryCount() override { return fGrid.fImageList != nullptr ? fGrid.fImageList->Count() : 0; }

  bool GetEntry(int32_t idx, MViewLoaderEntry& Entry) override {
    TVXImageInfo* info = fGrid.entry(idx);
    if (info == nullptr) return false;
    Entry.Serial = info->Serial;
    Entry.FileName = info->FileName;
    Entry.ID = info->ID;
    Entry.Kind = info->ItemKind;
    Entry.Background = info->Background;
    Entry.HasImage = info->Image != nullptr;
    Entry.HasCacheImage = info->CacheImage != nullptr;
    Entry.HasGridPosition = !info->Filtered;
    Entry.ImageWidth = Entry.HasImage ? fGrid.fImageList->GetImageWidth(idx) : 0;
    Entry.ImageHeight = Entry.HasImage ? fGrid.fImageList->GetImageHeight(idx) : 0;
    Entry.OriginalWidth = Entry.HasImage ? fGrid.fImageList->GetImageOriginalWidth(idx) : 0;
    Entry.OriginalHeight = Entry.HasImage ? fGrid.fImageList->GetImageOriginalHeight(idx) : 0;
    return true;
  }

  bool HasIDLoader() override {
    if (fGrid.fImageList->InternalLoadImageByID_Assigned()) return true;
    auto* g = dynamic_cast<TVarnexaMView*>(&fGrid);
    return g != nullptr && (g->OnImageIDRequest || g->OnImageIDRequestEx);
  }

  bool LoadByID(int32_t idx, int32_t ID, TIOParams& Params, TVXBitmap& Target) override {
    if (fGrid.fImageList->InternalLoadImageByID_Assigned()) {
      TVXBitmap* loaded = &Target;
      fGrid.fImageList->InternalLoadImageByID(&fGrid, idx, ID, loaded, &Params);
      if (loaded != nullptr && loaded != &Target) Target.Assign(static_cast<TObject*>(loaded));
      return !Target.IsEmpty();
    }
    auto* g = dynamic_cast<TVarnexaMView*>(&fGrid);
    if (g == nullptr) return false;
    if (g->OnImageIDRequest) {
      // The application keeps the bitmap it hands over.
      TBitmap* given = nullptr;
      g->OnImageIDRequest(&fGrid, idx, ID, given);
      if (given == nullptr) return false;
      Target.CopyFromTBitmap(given);
      return !Target.IsEmpty();
    }
    if (g->OnImageIDRequestEx) {
      TVXBitmap* given = nullptr;
      g->OnImageIDRequestEx(&fGrid, idx, ID, given);
      if (given == nullptr) return false;
      Target.Assign(static_cast<TObject*>(given));
      return !Target.IsEmpty();
    }
    return false;
  }

  void GetLoadFilename(int32_t idx, std::string& FileName) override {
    auto* g = dynamic_cast<TVarnexaMView*>(&fGrid);
    if (g != nullptr && g->OnGetLoadFilename) g->OnGetLoadFilename(&fGrid, idx, FileName);
  }

  void CreateParams(int32_t idx, TIOParams& Params) override {
    auto* g = dynamic_cast<TVarnexaMView*>(&fGrid);
    if (g != nullptr && g->OnCreateParams) g->OnCreateParams(&fGrid, idx, &Params);
  }

  TVXProgressEvent IOProgress() override {
    auto* g = dynamic_cast<TVarnexaMView*>(&fGrid);
    return g != nullptr ? g->OnIOProgress : TVXProgressEvent{};
  }

  bool IsDevicePath(const std::string& FileName) override { return ldgIsDevicePath(FileName); }

  bool ReadDeviceObject(int32_t idx, int32_t ID, bool Thumbnail, TStream& Dest) override {
    // Only a folder grid holds a device list, and only one that listed a
    // device folder has made it.
    auto* folderGrid = dynamic_cast<TVarnexaFolderMView*>(&fGrid);
    TVXPortableDevices* devices = folderGrid != nullptr ? folderGrid->ExistingPortableDevices() : nullptr;
    if (devices == nullptr || ID < 0) return false;
    const std::string name = devices->GetObjects(ID).Filename;
    (void)idx;
    if (!VXIsKnownImageFile(name, false)) return false;
    return devices->CopyStreamFromDevice(ID, &Dest, Thumbnail);
  }

  std::unique_ptr<TVXBitmap> MakeThumbnail(TVXBitmap& Source) override {
    const GridSnapshot snap = current();
    if (snap.Settings.StoreType != MViewLoaderStore::Thumb) return nullptr;
    return VXMViewMakeThumbnail(&Source, snap.Settings.ThumbBoxWidth, snap.Settings.ThumbBoxHeight,
                                snap.Settings.ThumbnailClipping, snap.StretchSmallImages, snap.ResampleFilter);
  }

  void StoreLoadedImage(int32_t idx, TVXBitmap& Image, const MViewLoadedImage& Info) override {
    TVXImageInfo* info = fGrid.entry(idx);
    if (info == nullptr) return;
    DropImage(idx, true);
    fGrid.fImageList->SetImage(idx, static_cast<TVXBaseBitmap*>(&Image));
    if (Info.Params != nullptr) {
      if (TIOParams* params = fGrid.fImageList->GetParams(idx)) params->Assign(Info.Params);
      if (VXGetGlobalSettings()->UseEXIFDateTime) {
        const TDateTime taken = Info.Params->EXIF_DateTimeOriginal2();
        if (taken > 0) info->CreateDate = taken;
      }
    }
    if (Info.HasBackground) info->Background = Info.Background;
    if (Info.HasKind && info->ItemKind != 2 && info->ItemKind != 3) info->ItemKind = Info.Kind;
    fGrid.fImageList->SetImageOriginalWidth(idx, Info.OriginalWidth > 0 ? Info.OriginalWidth : Image.Width());
    fGrid.fImageList->SetImageOriginalHeight(idx, Info.OriginalHeight > 0 ? Info.OriginalHeight : Image.Height());
    if (Info.HasDelayTime) info->DelayTime = Info.DelayTime;
  }

  void DropImage(int32_t idx, bool AlsoDisplayCache) override {
    TVXImageInfo* info = fGrid.entry(idx);
    if (info == nullptr) return;
    // The lending of the image goes with it: the grid gives it back first.
    if (info->Image != nullptr && fGrid.fLentBitmap != nullptr && fGrid.lentIndex() == idx) fGrid.giveBackLentImage();
    if (info->Image != nullptr) {
      if (TVXVirtualImageList* store = fGrid.fImageList->imageList()) store->Delete(info->Image);
      info->Image = nullptr;
    }
    if (AlsoDisplayCache) fGrid.dropDisplayCache(idx);
  }

  bool WrongImage(TVXBitmap& Bitmap, int32_t idx) override {
    auto* g = dynamic_cast<TVarnexaMView*>(&fGrid);
    if (g == nullptr || !g->OnWrongImage) return false;
    bool handled = false;
    g->OnWrongImage(&fGrid, &Bitmap, idx, handled);
    return handled;
  }

  void BuildEntryIcon(TVXBitmap& Bitmap, int32_t idx) override {
    uint8_t kind = 0;
    fGrid.BuildItemIcon(&Bitmap, idx, kind);
  }

  void ImageLoaded(int32_t idx) override { fGrid.ImageLoaded(idx); }

  TRect CellClientRect(int32_t idx) override {
    const TVXImageInfo* info = fGrid.entry(idx);
    if (info == nullptr) return TRect{0, 0, 0, 0};
    const GridSnapshot snap = current();
    const int32_t l = info->X - snap.ViewX, t = info->Y - snap.ViewY;
    return TRect{l, t, l + snap.Cell.X, t + snap.Cell.Y};
  }

  void InvalidateCellRect(const TRect& R) override {
    // Any thread: the cell waits for the user-interface thread, which one
    // posted message wakes.
    const HWND window = Window.load();
    if (window == nullptr) return;
    bool post = false;
    {
      std::lock_guard<std::mutex> lock(fGrid.fLoadedCellsMutex);
      fGrid.fLoadedCells.push_back(R);
      post = !fGrid.fLoadedCellsPosted;
      fGrid.fLoadedCellsPosted = true;
    }
    if (post) (void)PostMessage(window, TVXCustomMView::kMsgLoadedCells, 0, 0);
  }

  // The image box and cell sizes: measured on the user-interface thread,
  // the last published ones elsewhere (measuring uses the grid's fonts).
  void ThumbSizes(TPoint& Box, TPoint& Cell) {
    const GridSnapshot snap = current();
    Box = TPoint{snap.Settings.ThumbBoxWidth, snap.Settings.ThumbBoxHeight};
    Cell = snap.Cell;
  }

private:
  struct GridSnapshot {
    MViewLoaderSettings Settings;
    TPoint Cell{0, 0};
    int32_t ViewX = 0, ViewY = 0;
    bool StretchSmallImages = false;
    TResampleFilter ResampleFilter = rfNone;
    // Made once on first use and kept as long as the grid.
    TVarnexaMIO* MIO = nullptr;
  };

  // On the user-interface thread: the grid as it is now, published for the
  // others. Elsewhere: the last copy published.
  GridSnapshot current() {
    if (IsMainThread()) {
      GridSnapshot snap = readGrid();
      std::lock_guard<std::mutex> lock(fSnapshotMutex);
      fSnapshot = snap;
      return snap;
    }
    std::lock_guard<std::mutex> lock(fSnapshotMutex);
    return fSnapshot;
  }

  GridSnapshot readGrid() {
    GridSnapshot snap;
    MViewLoaderSettings& s = snap.Settings;
    const TPoint box = fGrid.ThumbSizeInfo(itsImage);
    s.ThumbBoxWidth = box.X;
    s.ThumbBoxHeight = box.Y;
    s.StoreType = fGrid.fStoreType == vxtThumb       ? MViewLoaderStore::Thumb
                  : fGrid.fStoreType == vxtFastThumb ? MViewLoaderStore::FastThumb
                                                     : MViewLoaderStore::Normal;
    s.ThumbnailClipping = fGrid.fThumbnailClipping;
    s.OnlyShowIcons = fGrid.fThumbnailOptionsEx.Contains(vxtxOnlyShowIcons);
    if (auto* g = dynamic_cast<TVarnexaMView*>(&fGrid)) {
      s.ThreadPoolSize = g->ThreadPoolSize();
      s.LookAhead = g->LookAhead();
      s.MaintainInvisibleImages = g->MaintainInvisibleImages();
      s.EnableLoadEXIFThumbnails = g->EnableLoadEXIFThumbnails();
      s.EnableLoadExplorerThumbnails = g->EnableLoadExplorerThumbnails();
      s.WicFastLoading = g->WicFastLoading();
      s.EnableAdjustOrientation = g->EnableAdjustOrientation();
      s.LoadOnlyByFileExt = g->IOOptionsEx().Contains(vxixLoadOnlyByFileExt);
      s.WantParams = g->IOOptionsEx().Contains(vxixWantParams);
      s.RemoveCorrupted = g->IOOptionsEx().Contains(vxixRemoveCorrupted);
    } else {
      s.ThreadPoolSize = 0;  // the bare grid loads what it shows at once
    }
    snap.Cell = fGrid.ThumbSizeInfo(itsCell);
    snap.ViewX = fGrid.fViewX;
    snap.ViewY = fGrid.fViewY;
    snap.StretchSmallImages = fGrid.fThumbnailOptionsEx.Contains(vxtxStretchSmallImages);
    snap.ResampleFilter = fGrid.fThumbnailResampleFilter;
    snap.MIO = fGrid.fMIO.get();
    return snap;
  }

  TVXCustomMView& fGrid;
  std::mutex fSnapshotMutex;
  GridSnapshot fSnapshot;
};

// ---- the grid's side ------------------------------------------------------------------------

void TVXCustomMView::startLoader() {
  fLoaderHost = std::make_unique<MViewGridLoaderHost>(*this);
  fLoader = std::make_shared<MViewLoader>(*fLoaderHost);
}

void TVXCustomMView::stopLoader() {
  if (fLoader) fLoader->Shutdown();
  if (fLoaderHost) fLoaderHost->Window.store(nullptr);
}

TCriticalSection& TVXCustomMView::loaderLock() { return fLoader->LoaderLock(); }

void TVXCustomMView::repaintLoadedCells() {
  std::vector<TRect> cells;
  {
    std::lock_guard<std::mutex> lock(fLoadedCellsMutex);
    cells.swap(fLoadedCells);
    fLoadedCellsPosted = false;
  }
  if (fDestroying || !HandleAllocated()) return;
  for (const TRect& r : cells) InvalidateRect(Handle(), &r, false);
}

void TVXCustomMView::requestPaintedImages(const TRect& PaintRect) {
  if (!fLoader || fDestroying || fImageList == nullptr) return;
  if (HandleAllocated()) fLoaderHost->Window.store(Handle());
  const std::shared_ptr<bool> alive = fAlive;
  const TPoint cell = ThumbSizeInfo(itsCell);
  bool walkAgain = true;
  while (walkAgain && *alive) {
    walkAgain = false;
    fLoader->BeginPaintWalk();
    for (int32_t i = 0; i < fImageList->Count(); ++i) {
      if (fDisplayMode == mdSingle && i != fVisibleFrame) continue;
      const TVXImageInfo* info = entry(i);
      if (info->Filtered) continue;
      const TRect r{info->X - fViewX, info->Y - fViewY, info->X - fViewX + cell.X, info->Y - fViewY + cell.Y};
      if (r.Right < PaintRect.Left || r.Left > PaintRect.Right || r.Bottom < PaintRect.Top ||
          r.Top > PaintRect.Bottom)
        continue;
      const MViewPaintAnswer answer = fLoader->PaintRequest(i, i == fSelectedImage);
      if (!*alive) return;
      if (answer == MViewPaintAnswer::RemoveEntry) {
        // A corrupted entry goes, and the walk starts again.
        (void)deleteEntry(i, false);
        if (!*alive) return;
        UpdateThumbCoords();
        walkAgain = true;
        break;
      }
    }
    if (walkAgain) continue;
    if (fLoader->EndPaintWalk() && OnAllDisplayed) {
      // A handler may free the grid, and its own closure with it.
      const TNotifyEvent handler = OnAllDisplayed;
      handler(this);
    }
  }
}

void TVXCustomMView::CancelLoading() {
  if (fLoader) fLoader->CancelLoading();
  // Whatever replaces or reorders the entries comes next: a lent image goes
  // back to its entry first.
  giveBackLentImage();
}


bool TVXCustomMView::ObtainImageNow(int32_t idx, bool FullResolution) {
  if (!fLoader || !validIndex(idx)) return false;
  return fLoader->ObtainImageNow(idx, FullResolution);
}

void TVXCustomMView::obtainImageNow(int32_t idx) { (void)ObtainImageNow(idx, false); }

void TVXCustomMView::EnsureImageLoaded(int32_t idx) {
  if (fLoader && validIndex(idx)) fLoader->EnsureImageLoaded(idx);
}

TVXBitmap* TVXCustomMView::GetTVXBitmap(int32_t idx, bool FullResolution) {
  if (!validIndex(idx)) return nullptr;
  TCriticalSectionLock lock(loaderLock());
  fLoader->PrepareForPixels(idx, FullResolution);
  if (entry(idx)->Image == nullptr) return nullptr;
  return fImageList->GetTVXBitmap(idx);
}

TBitmap* TVXCustomMView::GetBitmap(int32_t idx, bool FullResolution) {
  if (!validIndex(idx)) return nullptr;
  TCriticalSectionLock lock(loaderLock());
  fLoader->PrepareForPixels(idx, FullResolution);
  if (entry(idx)->Image == nullptr) return nullptr;
  return fImageList->GetBitmap(idx);
}

void TVXCustomMView::CopyToVXBitmap(int32_t idx, TVXBitmap* Bitmap, bool FullResolution) {
  if (Bitmap == nullptr || !validIndex(idx)) return;
  TCriticalSectionLock lock(loaderLock());
  fLoader->PrepareForPixels(idx, FullResolution);
  if (entry(idx)->Image == nullptr) return;
  fImageList->CopyToVXBitmap(idx, Bitmap);
}

void TVXCustomMView::ReleaseBitmap(int32_t idx, bool saveChanges) {
  if (!validIndex(idx)) return;
  {
    TCriticalSectionLock lock(loaderLock());
    fImageList->ReleaseBitmap(idx, saveChanges);
    if (saveChanges) dropDisplayCache(idx);
  }
  if (saveChanges) repaintIfUnlocked();
}

void TVXCustomMView::ReloadImage(int32_t idx) {
  if (fLoader && validIndex(idx) && fLoader->ReloadImage(idx)) UpdateEx(false);
}

void TVXCustomMView::BuildItemIcon(TVXBitmap* bmp, int32_t idx, uint8_t& kind) {
  (void)kind;
  if (bmp == nullptr) return;
  const TVXImageInfo* info = entry(idx);
  const std::string name = info != nullptr ? info->FileName : std::string();
  const bool folder = info != nullptr && (info->ItemKind == 2 || info->ItemKind == 3);
  // Background loads build icons in their own threads: the sizes come from
  // what the user-interface thread published.
  TPoint box{0, 0}, cell{0, 0};
  if (fLoaderHost) {
    fLoaderHost->ThumbSizes(box, cell);
  } else {
    box = ThumbSizeInfo(itsImage);
    cell = ThumbSizeInfo(itsCell);
  }
  const int32_t size = std::max(16, std::min(box.X, box.Y));
  // The special entry of the computer's drives: the desktop's computer icon.
  if (name == kLdgDrivesFolder && ldgShellIcon(name, true, "computer", fIconSize, box, *bmp)) {
    if (OnImageOut) OnImageOut(this, idx, bmp->VclBitmap());
    return;
  }
  // A folder, or any file with icons for unknown formats: the icon cache,
  // else the desktop's icon of the file's type (a drive's, a folder's),
  // which the cache then keeps.
  if (fIconCache && name != kLdgDrivesFolder &&
      (folder || fThumbnailOptionsEx.Contains(vxtxShowIconForUnknownFormat)) &&
      (folder ? DirectoryExists(name) : VXFileExists(name))) {
    TVXBitmap* cached = bmp;
    if (fIconCache->RetrieveFromCache(citIconOnly, name, folder, cached, true)) return;
    const bool drive = info != nullptr && info->ItemKind == 3;
    if (ldgShellIcon(name, folder, drive ? "drive-harddisk" : "", fIconSize, box, *bmp)) {
      if (OnImageOut) OnImageOut(this, idx, bmp->VclBitmap());
      if (!drive) fIconCache->SaveToCache(bmp, citIconOnly, name, folder);
      return;
    }
  }
  if (fThumbnailOptionsEx.Contains(vxtxEnableInternalIcons)) {
    // The pack's own icons: a sheet for a file that is there, a crossed one
    // for a file that is not, at the size of the box.
    const bool exists = !name.empty() && (folder ? DirectoryExists(name) : VXFileExists(name));
    ldgDrawFileIcon(*bmp, size, !exists);
    if (exists && (folder || fThumbnailOptionsEx.Contains(vxtxShowIconForUnknownFormat))) {
      if (OnImageOut) OnImageOut(this, idx, bmp->VclBitmap());
      if (fIconCache) fIconCache->SaveToCache(bmp, citIconOnly, name, folder);
    }
    return;
  }
  // A white box with a question mark.
  if (!bmp->Allocate(std::max(box.X, 1), std::max(box.Y, 1), vx24RGB)) return;
  bmp->Fill(TRGBA{255, 255, 255, 255});
  TCanvas* c = bmp->GetCanvas();
  if (c == nullptr) return;
  c->Font()->SetName("Arial");
  c->Font()->SetStyle(TFontStyles{fsBold});
  c->Font()->SetSize(std::max(6, cell.Y / 2));
  c->Brush()->SetStyle(bsClear);
  const TSize ext = c->TextExtent("?");
  const int32_t x = (box.X - ext.cx) / 2, y = (box.Y - ext.cy) / 2;
  c->Font()->SetColor(static_cast<TColor>(0x808080));
  c->TextOut(x + 3, y + 3, "?");
  c->Font()->SetColor(clBlue);
  c->TextOut(x, y, "?");
}

TVXBitmap* TVarnexaMView::MissingFileIcon() {
  if (!fMissingFileIcon) {
    fMissingFileIcon = std::make_unique<TVXBitmap>();
    ldgDrawFileIcon(*fMissingFileIcon, 96, true);
  }
  return fMissingFileIcon.get();
}

TVXBitmap* TVarnexaMView::DefaultFileIcon() {
  if (!fDefaultFileIcon) {
    fDefaultFileIcon = std::make_unique<TVXBitmap>();
    ldgDrawFileIcon(*fDefaultFileIcon, 96, false);
  }
  return fDefaultFileIcon.get();
}

int32_t TVarnexaMView::JobsRunning() { return fLoader ? fLoader->JobsRunning() : 0; }

int32_t TVarnexaMView::JobsWaiting() { return fLoader ? fLoader->JobsWaiting() : 0; }

bool TVXCustomMView::IsLookAheadPending(int32_t idx) { return fLoader && fLoader->InLookAhead(idx); }

}  // namespace varnexa
