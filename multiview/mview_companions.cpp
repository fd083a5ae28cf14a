// The grid's companions and linked objects: lending the selected image (and
// its alpha channel), the Proc companion working on that image, an external
// image list shown instead of the grid's own, the attached single-image
// viewer with its navigation buttons, the shared default-text setter and
// the design-time preview.

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "bitmap/bitmap.h"
#include "foundation/shell_routines.h"
#include "foundation/vxsettings.h"
#include "io/io_params.h"
#include "multiview/mview_caches.h"
#include "multiview/mview_loader.h"
#include "multiview/varnexa_mview.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/canvas.h"
#include "platform/rtl/rtl_math.h"
#include "platform/rtl/threads.h"
#include "procfront/proc_component.h"
#include "viewer/button_tool.h"
#include "viewer/varnexa_view.h"

namespace varnexa {

namespace {

// Images of the demonstration preview when the designer asks for no count.
constexpr int32_t kCmpDemoCount = 12;
// The demonstration pictures' size.
constexpr int32_t kCmpDemoWidth = 160;
constexpr int32_t kCmpDemoHeight = 120;

// A demonstration picture: a diagonal gradient whose hue turns with the
// number, a disc and the number, drawn by the pack.
void cmpDrawDemoImage(TVXBitmap& Image, int32_t Number, int32_t Count) {
  if (!Image.Allocate(kCmpDemoWidth, kCmpDemoHeight, vx24RGB)) return;
  const double hue = Count > 0 ? double(Number % Count) / Count : 0;
  const auto channel = [&](double Shift) {
    const double v = 0.5 + 0.5 * std::cos(6.283185307179586 * (hue + Shift));
    return v;
  };
  const double r = channel(0), g = channel(1.0 / 3), b = channel(2.0 / 3);
  for (int32_t y = 0; y < kCmpDemoHeight; ++y) {
    for (int32_t x = 0; x < kCmpDemoWidth; ++x) {
      const double t = double(x + y) / (kCmpDemoWidth + kCmpDemoHeight);
      const double k = 0.45 + 0.55 * t;
      Image.SetPixels_vx24RGB(x, y, TRGB{uint8_t(Round(255 * b * k)), uint8_t(Round(255 * g * k)),
                                         uint8_t(Round(255 * r * k))});
    }
  }
  TCanvas* canvas = Image.GetCanvas();
  if (canvas == nullptr) return;
  canvas->Pen()->SetColor(clWhite);
  canvas->Brush()->SetStyle(bsSolid);
  canvas->Brush()->SetColor(clWhite);
  const int32_t d = kCmpDemoHeight / 2;
  canvas->Ellipse(kCmpDemoWidth / 2 - d / 2, kCmpDemoHeight / 2 - d / 2, kCmpDemoWidth / 2 + d / 2,
                  kCmpDemoHeight / 2 + d / 2);
  canvas->Brush()->SetStyle(bsClear);
  canvas->Font()->SetColor(static_cast<TColor>(0x404040));
  canvas->Font()->SetStyle(TFontStyles{fsBold});
  canvas->Font()->SetHeight(-d / 2);
  const std::string text = std::to_string(Number + 1);
  canvas->TextOut((kCmpDemoWidth - canvas->TextWidth(text)) / 2, (kCmpDemoHeight - canvas->TextHeight(text)) / 2,
                  text);
}

}  // namespace

// ---- the Proc companion's view of the grid ------------------------------------------------------

// What the processing companion sees of the grid: a plain view of one layer
// whose image is the selected entry, lent by the image list. Every operation
// of the companion starts by waiting for the viewer, which here lends the
// selected image and tells the companion the bitmap to work on; its refresh
// after an edit writes the pixels back into the entry.
class MViewProcViewer final : public IVXProcViewer {
public:
  explicit MViewProcViewer(TVXCustomMView& Grid) : fGrid(Grid) {}

  // Lends the selected image and tells the companion.
  void sync() {
    (void)fGrid.lendSelectedImage();
    if (fGrid.fProc) fGrid.fProc->SetMViewIndex(fGrid.fSelectedImage);
    notify();
  }

  // Tells the companion to take the current bitmap again.
  void notify() {
    const auto callbacks = fCallbacks;
    for (const auto& [handle, callback] : callbacks)
      if (callback) callback(&fGrid, false);
  }

  TComponent* ViewerComponent() override { return &fGrid; }
  void WaitBackgroundLoading() override { sync(); }
  // Never nullptr: without a lent image the companion works on an empty
  // bitmap of its own (and LayerHasBitmap says there is none).
  TVXBitmap* CurrentImageBitmap() override {
    TCriticalSectionLock lock(fGrid.loaderLock());
    if (fGrid.fLentBitmap != nullptr && fGrid.lentIndex() >= 0) return fGrid.fLentBitmap;
    return &fEmpty;
  }
  TBitmap* LegacyBitmap() override { return nullptr; }
  void SetLegacyBitmapMode(bool) override {}
  bool LayerHasBitmap() override {
    TCriticalSectionLock lock(fGrid.loaderLock());
    return fGrid.fLentBitmap != nullptr && fGrid.lentIndex() >= 0 && !fGrid.fLentBitmap->IsEmpty();
  }
  intptr_t RegisterBitmapChange(TVXViewChangeEvent Event) override {
    const intptr_t handle = fNextHandle++;
    fCallbacks.emplace_back(handle, std::move(Event));
    return handle;
  }
  void UnregisterBitmapChange(intptr_t Handle) override {
    std::erase_if(fCallbacks, [Handle](const auto& Item) { return Item.first == Handle; });
  }
  TColor Background() override { return fGrid.Background(); }
  void SetBackground(TColor Value) override { fGrid.SetBackground(Value); }

  // The grid has no pixel selection: operations work on the whole image.
  bool HasSelection() override { return false; }
  TVXMask* SelectionMask() override { return nullptr; }
  const TPoint* PolySelection(int32_t& Count) override {
    Count = 0;
    return nullptr;
  }
  void SaveSelectionToStream(TStream*) override {}
  void LoadSelectionFromStream(TStream*) override {}

  void ImageEdited() override {
    fGrid.SetUpdateReason(vxurImageEdited);
    fGrid.Update();
    fGrid.ImageChange(1);
  }
  void ImageChanged(int32_t ChangeSource) override {
    // An undo or redo replaced the lent pixels: they go back to the entry.
    fGrid.SetUpdateReason(vxurImageEdited);
    fGrid.Update();
    fGrid.ImageChange(ChangeSource);
  }

  // One layer: the image.
  int32_t LayersCurrent() override { return 0; }
  int32_t LayersCount() override { return 1; }
  TVXBitmap* LayerBitmap(int32_t Index) override { return Index == 0 ? CurrentImageBitmap() : nullptr; }
  void SaveLayerRecord(int32_t, TStream*, bool) override {}
  bool ReadLayerRecordHeader(TStream*, int64_t&, int32_t&) override { return false; }
  int32_t FindLayerByUniqueID(int32_t) override { return -1; }
  void LoadLayerRecord(int32_t, TStream*) override {}
  void LayersSaveAll(TStream*) override {}
  void LayersLoadAll(TStream*) override {}
  void UpdateView() override { fGrid.Invalidate(); }
  bool IsVectorView() override { return false; }
  void SaveObjectsToStream(TStream*) override {}
  void LoadObjectsFromStream(TStream*) override {}
  void SaveAllToStream(TStream*) override {}
  void LoadAllFromStream(TStream*) override {}
  int32_t LayersSelCount(bool) override { return 0; }
  void LayersSaveToStream(TStream*, int32_t, bool, bool, bool, bool) override {}
  bool LayersLoadFromStream(TStream*, bool) override { return false; }
  void LayersRemoveEx(int32_t, bool, bool, bool, bool) override {}
  int32_t LayersAddImageLayer() override { return 0; }
  bool LayersAutoUndoChangesByUser() override { return false; }
  bool LayersSwapBackgroundProps() override { return false; }
  void CurrentLayerToBitmap(TVXBitmap* Dest) override {
    if (Dest != nullptr && LayerHasBitmap()) Dest->Assign(static_cast<TObject*>(fGrid.fLentBitmap));
  }
  // Blanking the image of an entry fills it with the grid's background.
  void Blank() override {
    if (!LayerHasBitmap()) return;
    fGrid.fLentBitmap->Fill(double(fGrid.Background()));
    ImageEdited();
  }
  void LockUpdate() override { fGrid.LockUpdate(); }
  void UnlockUpdate() override { (void)fGrid.UnlockUpdate(); }
  TVXSelectionBase SelectionBase() override { return vxsbBitmap; }
  // The image is shown scaled in its cell; coordinates are the bitmap's.
  int32_t XScr2Bmp(int32_t Value, bool) override { return Value; }
  int32_t YScr2Bmp(int32_t Value, bool) override { return Value; }
  int32_t XBmp2Scr(int32_t Value, bool) override { return Value; }
  int32_t YBmp2Scr(int32_t Value, bool) override { return Value; }
  double ViewZoom() override { return 100.0; }
  void UpdateRect(const TRect&, bool) override { fGrid.Invalidate(); }
  bool EnableAlphaChannel() override {
    auto* grid = dynamic_cast<TVarnexaMView*>(&fGrid);
    return grid == nullptr || grid->EnableAlphaChannel();
  }
  int32_t ParamsDpiX() override { return dpi(true); }
  int32_t ParamsDpiY() override { return dpi(false); }

private:
  int32_t dpi(bool Horizontal) {
    TIOParams* params = fGrid.validIndex(fGrid.fSelectedImage) ? fGrid.fImageList->GetParams(fGrid.fSelectedImage)
                                                                : nullptr;
    if (params == nullptr) return 96;
    return Horizontal ? params->DpiX() : params->DpiY();
  }

  TVXCustomMView& fGrid;
  TVXBitmap fEmpty;
  std::vector<std::pair<intptr_t, TVXViewChangeEvent>> fCallbacks;
  intptr_t fNextHandle = 1;
};

TVarnexaProc* TVXCustomMView::GetProc() {
  if (!fProc) {
    fProcViewer = std::make_shared<MViewProcViewer>(*this);
    fProc = std::make_unique<TVarnexaProc>(nullptr);
    fProc->SetAttachedVarnexa(fProcViewer.get());
    // The steps of the undo list name the entry they were saved from
    // (MViewIndex); the grid's OnUndoRedo hears of each one first.
    fProc->OnUndoRedo = [this](TObject*, bool IsUndo, TVXUndoSource Source, TObject* Obj, int32_t MViewIndex,
                               bool& Handled) {
      auto* grid = dynamic_cast<TVarnexaMView*>(this);
      if (grid != nullptr && grid->OnUndoRedo) grid->OnUndoRedo(this, IsUndo, Source, Obj, MViewIndex, Handled);
    };
  }
  return fProc.get();
}

// ---- lending the selected image --------------------------------------------------------------

int32_t TVXCustomMView::lentIndex() {
  if (fLentBitmap == nullptr || fImageList == nullptr) return -1;
  for (int32_t i = 0; i < fImageList->Count(); ++i) {
    const TVXImageInfo* info = entry(i);
    if (info->Serial == fLentSerial) return info->Image == fLentHandle ? i : -1;
  }
  return -1;
}

TVXBitmap* TVXCustomMView::lendSelectedImage() {
  if (!fLoader) return nullptr;
  // The lending is read and changed under the loader lock: a background
  // load that replaces an entry's image gives a lent one back first.
  TCriticalSectionLock lock(loaderLock());
  if (fLentBitmap != nullptr) {
    if (fSelectedImage >= 0 && lentIndex() == fSelectedImage) return fLentBitmap;
    giveBackLentImage();
  }
  if (!validIndex(fSelectedImage)) return nullptr;
  TVXBitmap* bitmap = GetTVXBitmap(fSelectedImage, true);
  if (bitmap == nullptr) return nullptr;
  const TVXImageInfo* info = entry(fSelectedImage);
  fLentBitmap = bitmap;
  fLentSerial = info->Serial;
  fLentHandle = info->Image;
  return bitmap;
}

void TVXCustomMView::giveBackLentImage() {
  if (fLentBitmap == nullptr) return;
  {
    TCriticalSectionLock lock(loaderLock());
    // An entry that was deleted or got another image took the lending with
    // it: there is nothing left to give back.
    const int32_t idx = lentIndex();
    if (idx >= 0) {
      fImageList->ReleaseBitmap(idx, true);
      dropDisplayCache(idx);
    }
    fLentBitmap = nullptr;
    fLentSerial = 0;
    fLentHandle = nullptr;
  }
  if (fProcViewer) fProcViewer->notify();
}

void TVXCustomMView::commitLentImage() {
  if (fLentBitmap == nullptr) return;
  TCriticalSectionLock lock(loaderLock());
  const int32_t idx = lentIndex();
  if (idx < 0) {
    fLentBitmap = nullptr;
    fLentSerial = 0;
    fLentHandle = nullptr;
    return;
  }
  // A second borrowing of the same bitmap keeps it lent while the first one
  // goes back with the pixels.
  TVXBitmap* again = fImageList->GetTVXBitmap(idx);
  fImageList->ReleaseBitmap(idx, true);
  if (again != fLentBitmap) {
    // Not the bitmap lent before (cannot happen while the lending lasts):
    // that borrowing is given back too, unchanged.
    if (again != nullptr) fImageList->ReleaseBitmap(idx, false);
    fLentBitmap = nullptr;
    fLentSerial = 0;
    fLentHandle = nullptr;
  }
  dropDisplayCache(idx);
}

TBitmap* TVXCustomMView::GetBitmap() {
  TVXBitmap* bitmap = lendSelectedImage();
  return bitmap != nullptr ? bitmap->VclBitmap() : nullptr;
}

TVXBitmap* TVXCustomMView::GetVXBitmap() { return lendSelectedImage(); }

TVXBitmap* TVXCustomMView::GetAlphaChannel() {
  TVXBitmap* bitmap = lendSelectedImage();
  return bitmap != nullptr ? bitmap->AlphaChannel() : nullptr;
}

bool TVXCustomMView::GetHasAlphaChannel() {
  if (!fLoader) return false;
  TCriticalSectionLock lock(loaderLock());
  if (fLentBitmap != nullptr && fSelectedImage >= 0 && lentIndex() == fSelectedImage)
    return fLentBitmap->HasAlphaChannel();
  if (!validIndex(fSelectedImage)) return false;
  TVXBitmap* bitmap = GetTVXBitmap(fSelectedImage, false);
  if (bitmap == nullptr) return false;
  const bool alpha = bitmap->HasAlphaChannel();
  fImageList->ReleaseBitmap(fSelectedImage, false);
  return alpha;
}

void TVXCustomMView::RemoveAlphaChannel(bool Merge) {
  if (fImageList == nullptr || !fLoader) return;
  bool changed = false;
  {
    TCriticalSectionLock lock(loaderLock());
    for (int32_t i = 0; i < fImageList->Count(); ++i) {
      TVXImageInfo* info = entry(i);
      if (info->Image == nullptr) continue;
      TVXBitmap* bitmap = fImageList->GetTVXBitmap(i);
      if (bitmap == nullptr) continue;
      const bool had = bitmap->HasAlphaChannel();
      if (had) bitmap->RemoveAlphaChannel(Merge, info->Background);
      fImageList->ReleaseBitmap(i, had);
      if (had) {
        dropDisplayCache(i);
        changed = true;
      }
    }
  }
  if (!changed) return;
  if (fProcViewer) fProcViewer->notify();
  UpdateEx(false);
}

// ---- the external image list ------------------------------------------------------------------

void TVXCustomMView::SetExternalMBitmap(TVXCustomMultiBitmap* Value) {
  if (Value == fOwnImageList.get()) Value = nullptr;
  TVXCustomMultiBitmap* target = Value != nullptr ? Value : fOwnImageList.get();
  if (target == fImageList || target == nullptr) return;
  // The destructor comes here too, its alive token already cleared.
  const bool destroying = fDestroying;
  const std::shared_ptr<bool> alive = fAlive;
  HideTextEditor(false);
  // The loader addresses entries by index: it stops before they change.
  CancelLoading();
  giveBackLentImage();
  if (!destroying && !*alive) return;
  {
    TCriticalSectionLock lock(loaderLock());
    // The display-cache handles of the list being left point into this
    // grid's cache, and those of the list coming in may point into another
    // grid's: neither may be used against the new cache.
    for (int32_t i = 0; fImageList != nullptr && i < fImageList->Count(); ++i) entry(i)->CacheImage = nullptr;
    if (fExternalList && fImageList != nullptr) fImageList->attachView(nullptr);
    fImageList = target;
    fExternalList = Value != nullptr;
    fImageList->attachView(this);
    fLoader->EntriesRearranged();
  }
  emptyDisplayCache();
  fMultiSelectedImages.clear();
  fSelectedImage = -1;
  fSelectionAnchor = 0;
  fVisibleFrame = 0;
  if (fProcViewer) fProcViewer->notify();
  if (destroying) return;
  SetViewXY(0, 0);
  UpdateEx(true);
  if (!*alive) return;
  CallBitmapChangeEvents(vxctImageChange);
}

// ---- the attached viewer -------------------------------------------------------------------------

void TVXCustomMView::detachAttachedView() {
  TVarnexaView* view = fAttachedVarnexaView;
  if (view == nullptr) return;
  fAttachedVarnexaView = nullptr;
  if (fAttachedViewCallback != 0) view->RemoveBitmapChangeEvent(fAttachedViewCallback);
  fAttachedViewCallback = 0;
  if (TVXButtonInteraction* buttons = view->ButtonParams()) {
    buttons->OnButtonState2 = nullptr;
    buttons->OnButtonClick2 = nullptr;
  }
  view->RemoveFreeNotification(this);
}

void TVXCustomMView::SetAttachedVarnexaView(TVarnexaView* Value) {
  if (Value == fAttachedVarnexaView) return;
  detachAttachedView();
  if (Value == nullptr) return;
  fAttachedVarnexaView = Value;
  Value->FreeNotification(this);
  const std::shared_ptr<bool> alive = fAlive;
  // The viewer going away ends the link; it drops its callbacks itself.
  fAttachedViewCallback = Value->RegisterBitmapChangeEvent([this, alive, Value](TObject*, TVXChangeType Change) {
    if (!*alive || Change != vxctDestroying || fAttachedVarnexaView != Value) return;
    fAttachedVarnexaView = nullptr;
    fAttachedViewCallback = 0;
  });
  if (TVXButtonInteraction* buttons = Value->ButtonParams()) {
    buttons->OnButtonState2 = [this, alive](TObject* Sender, TVXVButton Button, bool& Visible, bool& Enabled) {
      if (*alive) VarnexaViewButtonState(Sender, Button, Visible, Enabled);
    };
    buttons->OnButtonClick2 = [this, alive](TObject*, TVXVButton Button, TMouseButton MouseButton, TShiftState Shift,
                                            bool& Handled) {
      if (*alive) attachedViewButtonClick(Button, MouseButton, Shift, Handled);
    };
  }
}

void TVXCustomMView::VarnexaViewButtonState(TObject*, TVXVButton Button, bool& Visible, bool& Enabled) {
  (void)Visible;
  if (Button != vxbtPrevious && Button != vxbtNext) return;
  int32_t first = -1, last = -1;
  for (int32_t i = 0; i < GetImageCount(); ++i) {
    if (entry(i)->Filtered) continue;
    if (first < 0) first = i;
    last = i;
  }
  if (first < 0) {
    Enabled = false;
    return;
  }
  if (Button == vxbtPrevious)
    Enabled = Enabled && fSelectedImage > first;
  else
    Enabled = Enabled && (fSelectedImage < 0 || fSelectedImage < last);
}

void TVXCustomMView::attachedViewButtonClick(TVXVButton Button, TMouseButton MouseButton, TShiftState Shift,
                                             bool& Handled) {
  // The zoom buttons stay the viewer's own.
  if (Button != vxbtPrevious && Button != vxbtNext) {
    Handled = false;
    return;
  }
  Handled = true;
  if (MouseButton != mbLeft) return;
  bool visible = true, enabled = true;
  VarnexaViewButtonState(this, Button, visible, enabled);
  if (!enabled) return;
  const bool back = Button == vxbtPrevious, toEnd = Shift.Contains(ssShift);
  const int32_t count = GetImageCount();
  int32_t target = -1;
  if (toEnd) {
    for (int32_t i = back ? 0 : count - 1; i >= 0 && i < count; i += back ? 1 : -1)
      if (!entry(i)->Filtered) {
        target = i;
        break;
      }
  } else {
    for (int32_t i = fSelectedImage + (back ? -1 : 1); i >= 0 && i < count; i += back ? -1 : 1)
      if (!entry(i)->Filtered) {
        target = i;
        break;
      }
  }
  if (target < 0 || target == fSelectedImage) return;
  const std::shared_ptr<bool> alive = fAlive;
  TVarnexaView* view = fAttachedVarnexaView;
  {
    UserAction user(*this);
    SetSelectedImage(target);
    if (!*alive || fSelectedImage != target) return;
  }
  // The viewer shows the image it moved to.
  if (view != nullptr && view == fAttachedVarnexaView) {
    if (TVXBitmap* shown = view->VXBitmap()) {
      CopyToVXBitmap(target, shown, true);
      view->Update();
    }
  }
}

// ---- texts and design time --------------------------------------------------------------------------

void TVXCustomMView::SetAllText(TVXVarnexaMViewDefaultText TopText, TVXVarnexaMViewDefaultText InfoText,
                                TVXVarnexaMViewDefaultText BottomText) {
  if (TopText == fDefaultTopText && InfoText == fDefaultInfoText && BottomText == fDefaultBottomText) return;
  fDefaultTopText = TopText;
  fDefaultInfoText = InfoText;
  fDefaultBottomText = BottomText;
  UpdateEx(true);
}

void TVarnexaMView::RefreshDesignTimeView() {
  if (designing() && DesignTimeView() != dvBlank) {
    ShowDesignPreview(DesignTimeView(), -1);
    return;
  }
  UpdateEx(true);
}

// What the form designer shows of a grid (nothing happens outside it): no
// images, Count demonstration pictures drawn by the pack, or up to Count of
// the JPEG files of the user's pictures folder loaded on demand (the
// demonstration pictures when there are none). A Count below 1 means 12.
void TVarnexaMView::ShowDesignPreview(TVXDesignTimeView PreviewMode, int32_t Count) {
  if (!designing()) return;
  if (Count < 1) Count = kCmpDemoCount;
  const std::shared_ptr<bool> alive = AliveToken();
  LockUpdate();
  try {
    Clear();
    if (PreviewMode == dvLivePreview) {
      std::vector<std::string> files;
      const std::string folder = VXGetMyPicturesFolder();
      std::error_code error;
      if (!folder.empty()) {
        for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
          std::string ext = it->path().extension().string();
          std::transform(ext.begin(), ext.end(), ext.begin(),
                         [](unsigned char c) { return char(c >= 'A' && c <= 'Z' ? c + 32 : c); });
          if (ext.rfind(".jp", 0) == 0 && it->is_regular_file(error)) files.push_back(it->path().string());
        }
      }
      std::sort(files.begin(), files.end());
      if (files.size() > size_t(Count)) files.resize(size_t(Count));
      for (const std::string& name : files)
        (void)AppendImage(name, true, vxdtNone, vxdtNone, vxdtFilename, false);
      if (files.empty()) PreviewMode = dvDemoPreview;
    }
    if (PreviewMode == dvDemoPreview) {
      for (int32_t i = 0; i < Count; ++i) {
        TVXBitmap demo;
        cmpDrawDemoImage(demo, i, Count);
        const int32_t idx = AppendImage(&demo);
        SetImageBottomText(idx, "Image " + std::to_string(i + 1));
      }
      SetSelectedImage(-1);
    }
  } catch (...) {
    if (*alive) (void)UnlockUpdate();
    throw;
  }
  if (*alive) (void)UnlockUpdate();
}

}  // namespace varnexa
