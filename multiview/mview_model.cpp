// The grid's construction and destruction, its properties, the per-image
// properties over the image list's entries, the companions and the event
// hooks.

#include <algorithm>
#include <cctype>
#include <string>

#include "bitmap/bitmap.h"
#include "bitmap/virtual_image_list.h"
#include "foundation/drawdib_calls.h"
#include "foundation/file_routines.h"
#include "foundation/shell_routines.h"
#include "foundation/vxsettings.h"
#include "io/format_registry.h"
#include "io/varnexa_io.h"
#include "mio/varnexa_mio.h"
#include "multiview/mview_caches.h"
#include "multiview/mview_loader.h"
#include "multiview/mview_snapshot.h"
#include "multiview/varnexa_mview.h"
#include "platform/gui/bitmap.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/threads.h"
#include "platform/widgets/timers.h"
#include "procfront/proc_component.h"
#include "procfront/transition_engine.h"
#include "viewer/varnexa_view.h"
#include "viewer/view_gestures.h"

namespace varnexa {

namespace {

// Room for shell icons by extension.
constexpr int32_t kMdlIconCacheSize = 50;

// A portable-device object is named by a path that starts with "\\?\" or
// "WPD:" (case matters).
bool mdlIsDevicePath(const std::string& Path) {
  // Searching backwards from position 0 can match only at position 0, so this is a prefix test
  // that does not scan the rest of the name. "WPD:x" passes; "wpd:x" and "aWPD:x" do not.
  return Path.rfind("\\\\?\\", 0) == 0 || Path.rfind("WPD:", 0) == 0;
}

// The extension without its dot, upper case; empty without one.
std::string mdlUpperExtension(const std::string& FileName) {
  const size_t slash = FileName.find_last_of("/\\");
  const size_t dot = FileName.find_last_of('.');
  // A dot before the last separator belongs to a folder name. In "C:\a.b\file" the dot is at 4 and
  // the separator at 6, so the file has no extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  // Only the last dot counts: "scan.tar.gz" gives "GZ". A name that ends in a dot gives an empty
  // string, the same answer as no dot at all.
  std::string ext = FileName.substr(dot + 1);
  // The cast matters for bytes above 127: where char is signed they would reach toupper as
  // negative values, for which its behaviour is undefined.
  for (char& c : ext) c = char(std::toupper(static_cast<unsigned char>(c)));
  return ext;
}

// Video files show as files even when a reader claims their extension.
bool mdlIsVideoExtension(const std::string& Ext) {
  // The comparison is exact, so the argument must already be upper case and without a dot, as
  // mdlUpperExtension returns it.
  return Ext == "AVI" || Ext == "MPE" || Ext == "MPG" || Ext == "MPEG" || Ext == "WMV";
}

}  // namespace

// ---- construction -----------------------------------------------------------------------

TVXCustomMView::TVXCustomMView(TComponent* Owner)
    : TVXView(Owner, vxmwVScroll, vxmwZoom),
      fBackBuffer(std::make_unique<TVXBitmap>()) {
  const bool designTime = ComponentState().Contains(csDesigning);
  fOwnImageList = std::make_unique<TVXMultiBitmap>(!designTime);
  // fImageList does not own what it points to. It starts out naming the grid's own list, and the
  // rest of the class reaches the entries through it rather than through fOwnImageList.
  fImageList = fOwnImageList.get();
  fImageList->attachView(this);
  fDrawDib = VXDrawDibOpen();
  fIO = std::make_unique<TVarnexaIO>(nullptr);
  // Until the grid's background is first set, entries take clWindow.
  fImageList->setDefaultBackground(clWindow);
  fDisplayCache = std::make_unique<TVXVirtualImageList>("ICACHE", true);
  fIconCache = std::make_shared<TVXCachedIconList>(this, kMdlIconCacheSize);
  fTransitionEffects = std::make_unique<TVXTransitionEffects>(this);
  fSoftShadow = std::make_unique<TVXVSoftShadow>();
  // Each text font reports its changes to fontChanged, so assigning to a font is enough to have
  // the grid notified. The handler captures this, so the fonts must not outlive the grid.
  auto makeFont = [this]() {
    auto font = std::make_unique<TFont>();
    font->OnChange = [this](TObject* Sender) { fontChanged(Sender); };
    return font;
  };
  fBottomTextFont = makeFont();
  fTopTextFont = makeFont();
  fInfoTextFont = makeFont();
  // The timer has no owner component, so the unique pointer alone frees it. It stays off until
  // something needs it.
  fAnimationTimer = std::make_unique<TTimer>(nullptr);
  fAnimationTimer->SetEnabled(false);
  fDiskCache = std::make_shared<TVXMDiskCache>();
  fGestures = std::make_unique<TVXMViewerGestures>();
  // The loader's starter thread starts at once and waits for requests.
  startLoader();
}

// The order here is the contract: outsiders are told and detached first, then the loader is
// stopped, then the helpers go, and the image list goes only after them. Freeing the entries
// before stopLoader would let a loading thread write into freed memory.
TVXCustomMView::~TVXCustomMView() {
  // Set before anything else, because the steps below can reach code that would repaint;
  // repaintIfUnlocked does nothing once this flag is up.
  fDestroying = true;
  *fAlive = false;
  notifyDestroying();
  HideTextEditor(false);
  detachAttachedView();
  // The external list goes back to its owner untouched, and a lent image
  // back to its entry.
  SetExternalMBitmap(nullptr);
  giveBackLentImage();
  fMultiSelectedImages.clear();
  fSelectedImage = -1;
  // Nothing loads into the entries once they start to go: the starter and
  // every job have ended, and their front ends are freed.
  stopLoader();
  fMIO.reset();
  fProc.reset();
  fProcViewer.reset();
  fGestures.reset();
  fDiskCache.reset();
  fAnimationTimer.reset();
  fInfoTextFont.reset();
  fTopTextFont.reset();
  fBottomTextFont.reset();
  fSoftShadow.reset();
  fTransitionEffects.reset();
  fIconCache.reset();
  fDisplayCache.reset();
  fIO.reset();
  // Opening may have given no handle, so only a real one is closed.
  if (fDrawDib) VXDrawDibClose(fDrawDib);
  fDrawDib = nullptr;
  // The list was given this view in the constructor. The link is cut before the list is freed, so
  // it holds no pointer to a half-destroyed grid.
  if (fOwnImageList) fOwnImageList->attachView(nullptr);
  // With the pointer null, validIndex answers false, entry answers null and GetImageCount answers
  // 0, so a late call finds an empty grid instead of a freed list.
  fImageList = nullptr;
  fOwnImageList.reset();
  fBackBuffer.reset();
  fLoader.reset();
  fLoaderHost.reset();
}

// ---- inherited operations ----------------------------------------------------------------

void TVXCustomMView::Loaded() {
  TVXView::Loaded();
  // The parent's font is taken once loading is complete; SetParentFont does the same when the
  // property is switched on later.
  if (fParentFont) takeParentFont(nullptr);
}

// The attached viewer is not owned by the grid. When it is removed, the pointer and the callback
// number are dropped together so that neither is used for a viewer that no longer exists.
void TVXCustomMView::Notification(TComponent* AComponent, TOperation Operation) {
  TVXView::Notification(AComponent, Operation);
  // The viewer going away drops its callbacks and events itself.
  if (Operation == opRemove && AComponent != nullptr && AComponent == fAttachedVarnexaView) {
    fAttachedVarnexaView = nullptr;
    fAttachedViewCallback = 0;
  }
}

void TVXCustomMView::SetBackground(TColor Value) {
  TVXView::SetBackground(Value);
  // Without a list there are no entries to take the default colour and nothing to refresh, so the
  // inherited setter's work is all that happens.
  if (fImageList == nullptr) return;
  fImageList->setDefaultBackground(Value);
  UpdateEx(true);
}

// Locks nest: each call must be matched by one UnlockPaint or NPUnlockPaint, and painting resumes
// only when the count is back at 0.
void TVXCustomMView::LockPaint() { ++fLockPaintCount; }

// Returns the locks still held. After two locks the first call returns 1 and refreshes nothing;
// the second returns 0 and updates. A surplus call cannot push the count below 0, but it does
// update again.
int32_t TVXCustomMView::UnlockPaint() {
  if (fLockPaintCount > 0) --fLockPaintCount;
  if (fLockPaintCount == 0) UpdateEx(true);
  return fLockPaintCount;
}

// Releases a paint lock without refreshing, for callers that do their own update afterwards with
// other arguments, as LoadSnapshotEx does.
int32_t TVXCustomMView::NPUnlockPaint() {
  if (fLockPaintCount > 0) --fLockPaintCount;
  return fLockPaintCount;
}

// This count is separate from the paint lock: repaintIfUnlocked looks only at fLockPaintCount, so
// an update lock alone does not hold back its repaints.
void TVXCustomMView::LockUpdate() { ++fLockUpdateCount; }

int32_t TVXCustomMView::UnlockUpdate() { return UnlockUpdateEx(); }

// Works like UnlockPaint on the other counter: the count stops at 0, and reaching or staying at 0
// triggers a full update.
int32_t TVXCustomMView::UnlockUpdateEx() {
  if (fLockUpdateCount > 0) --fLockUpdateCount;
  if (fLockUpdateCount == 0) UpdateEx(true);
  return fLockUpdateCount;
}

// ---- companions and MIO-held events ------------------------------------------------------

TVarnexaMIO* TVXCustomMView::GetMIO() {
  // The companion is made on first use and belongs to the grid. The event getters below go through
  // here as well, so merely reading one of those events creates it.
  if (!fMIO) {
    fMIO = std::make_unique<TVarnexaMIO>(nullptr);
    fMIO->SetAttachedMView(this);
  }
  return fMIO.get();
}

// This handler and the ones after it are kept only in the companion object. The grid holds no
// copy, so setting the event on either object changes the same handler.
void TVXCustomMView::SetOnFinishWork(TNotifyEvent Value) { GetMIO()->OnFinishWork = std::move(Value); }
TNotifyEvent TVXCustomMView::GetOnFinishWork() { return GetMIO()->OnFinishWork; }
void TVXCustomMView::SetOnAcquireBitmap(TVXAcquireBitmapEvent Value) { GetMIO()->OnAcquireBitmap = std::move(Value); }
TVXAcquireBitmapEvent TVXCustomMView::GetOnAcquireBitmap() { return GetMIO()->OnAcquireBitmap; }
void TVXCustomMView::SetOnPrintPage(TVXPrintPageEvent Value) { GetMIO()->OnPrintPage = std::move(Value); }
TVXPrintPageEvent TVXCustomMView::GetOnPrintPage() { return GetMIO()->OnPrintPage; }
void TVXCustomMView::SetOnProgress(TVXProgressEvent Value) { GetMIO()->OnProgress = std::move(Value); }
TVXProgressEvent TVXCustomMView::GetOnProgress() { return GetMIO()->OnProgress; }

// ---- event hooks ---------------------------------------------------------------------------

void TVXCustomMView::ResetThumbCache() {
  // Both stores go together: the shell icons and the cached renderings. The null test allows for a
  // call when the icon cache is not there.
  if (fIconCache) fIconCache->Clear();
  emptyDisplayCache();
}

void TVXCustomMView::GetThumbnailHint(TObject*, TVXHintSource HintSource, int32_t Idx, int32_t, std::string& HintStr) {
  // Cleared first, so a hint from another source, or for an index outside the list, comes back
  // empty rather than with the caller's old text.
  HintStr.clear();
  if (HintSource == vxhsThumbnail && validIndex(Idx)) HintStr = GetThumbnailHintText(Idx);
}

void TVXCustomMView::DoViewChange(int32_t Change) {
  // The event is raised only while fUserAction is set, so view changes made by the program itself
  // stay silent.
  if (fUserAction && OnViewChange) OnViewChange(this, Change);
}

void TVXCustomMView::SetMouseInteract(TVXMMouseInteract Value) { fMouseInteract = Value; }

void TVXCustomMView::SetKeyInteract(TVXMKeyInteract Value) { fKeyInteract = Value; }

void TVXCustomMView::DoImageSelect(int32_t idx) {
  if (OnImageSelect) OnImageSelect(this, idx);
}

void TVXCustomMView::DoImageDeselect(int32_t idx) {
  if (OnImageDeselect) OnImageDeselect(this, idx);
}

void TVXCustomMView::DoAfterEvent(TVXAfterEvent Event) {
  if (OnAfterEvent) OnAfterEvent(this, Event);
}

void TVXCustomMView::DoColumnHeaderClick(TVXMTextPos) {}

void TVXCustomMView::DrawColumnHeaderExtra(TCanvas*, const TRect&, TVXMTextPos) {}

// The text is passed by reference, so a handler may replace it; without a handler the caller's
// text stands.
void TVXCustomMView::DoGetText(int32_t Index, TVXMTextPos Position, std::string& Text) {
  if (OnGetText) OnGetText(this, Index, Position, Text);
}

// The font and the background and truncation settings can be changed by the handler too. The
// caller must fill them in beforehand, because they come back as they were when no handler is set.
void TVXCustomMView::DoGetTextEx(int32_t Index, TVXMTextPos Position, std::string& Text, TFont* Font,
                                 TBrushStyle& BackgroundStyle, TColor& BackgroundColor, TVXMTruncSide& TruncSide) {
  if (OnGetTextEx) OnGetTextEx(this, Index, Position, Text, Font, BackgroundStyle, BackgroundColor, TruncSide);
}

// Allow is left alone without a handler, so the value the caller starts with decides whether the
// edit is accepted.
void TVXCustomMView::DoEditText(int32_t Index, TVXMTextPos Position, std::string& Text, bool& Allow) {
  if (OnEditText) OnEditText(this, Index, Position, Text, Allow);
}

// This is the counterpart of applySnapshot: a setting added here must be taken over there too, or
// it is saved and then ignored. Only the single selected image is recorded, not the whole multiple
// selection.
TVXMViewSnapshotSettings TVXCustomMView::snapshotSettings() const {
  TVXMViewSnapshotSettings settings;
  settings.StoreType = fStoreType;
  settings.ThumbWidth = fThumbWidth;
  settings.ThumbHeight = fThumbHeight;
  settings.Style = fStyle;
  settings.Zoom = fZoom;
  settings.GridWidth = fGridWidth;
  settings.DefaultTopText = fDefaultTopText;
  settings.DefaultInfoText = fDefaultInfoText;
  settings.DefaultBottomText = fDefaultBottomText;
  settings.SelectedImage = fSelectedImage;
  return settings;
}

void TVXCustomMView::SaveSnapshotEx(TStream* Stream, int32_t ClassID, bool SaveCache, bool Compressed,
                                    bool SaveParams, const TVXMViewSnapshotParamsEvent& GetExtraParams) {
  // The entries are read as they are: no background load replaces one
  // meanwhile.
  TCriticalSectionLock lock(loaderLock());
  VXSaveMViewSnapshot(Stream, ClassID, *fImageList, fDisplayCache.get(), snapshotSettings(), SaveCache, Compressed,
                      SaveParams, this, GetExtraParams);
}

bool TVXCustomMView::LoadSnapshotEx(TStream* Stream, int32_t ClassID,
                                    const TVXMViewSnapshotParamsEvent& SetExtraParams) {
  // A private copy of the shared flag outlives the grid. Should a handler called during the load
  // destroy the grid, the destructor sets the flag to false and the checks below can see it
  // without touching any member.
  const std::shared_ptr<bool> alive = fAlive;
  // The loader addresses entries by index: it stops before they change.
  CancelLoading();
  TVXMViewSnapshotContent loaded;
  // Painting is held off while the entries are being replaced, so no paint meets a half-filled
  // list. Each way out below has to release this lock, unless the grid is gone.
  LockPaint();
  bool ok = false;
  try {
    // The lock lives only in the try block, so it is released before the settings are applied and
    // the grid is updated.
    TCriticalSectionLock lock(loaderLock());
    // Called under the same lock as the replacement, so the loader learns that its indexes no
    // longer hold before a thread can use one on the new entries.
    fLoader->EntriesRearranged();
    ok = VXLoadMViewSnapshot(Stream, ClassID, *fImageList, fImageCacheUseDisk, this, SetExtraParams, loaded);
  } catch (...) {
    // The lock count is a member, so it may be touched only if the grid still exists. No update
    // follows here, since the exception goes on to the caller.
    if (*alive) (void)NPUnlockPaint();
    throw;
  }
  // From here on the code uses members, so it must leave at once if the grid was destroyed during
  // the load.
  if (!*alive) return ok;
  // A refused snapshot leaves the grid's settings and selection as they were.
  if (ok) applySnapshot(loaded);
  (void)NPUnlockPaint();
  // The first argument is false only when the load succeeded and brought its own renderings. A
  // failed load, or a successful one without a cache, passes true.
  UpdateEx(!ok || !loaded.DisplayCache, true);
  return ok;
}

void TVXCustomMView::applySnapshot(TVXMViewSnapshotContent& Loaded) {
  const TVXMViewSnapshotSettings& s = Loaded.Settings;
  if (Loaded.DisplayCache) {
    // The memory limit in force in this grid wins over the one that came with the snapshot: with
    // 10 here and 50 in the file, it stays 10. It has to be read before the move below, which
    // frees the old cache.
    const int32_t limit = fDisplayCache ? fDisplayCache->MaxImagesInMemory : Loaded.DisplayCache->MaxImagesInMemory;
    fDisplayCache = std::move(Loaded.DisplayCache);
    fDisplayCache->MaxImagesInMemory = limit;
  } else {
    // No renderings came with the snapshot, so no entry may claim one; the size and bit count
    // getters would otherwise look it up in a cache that does not hold it.
    for (int32_t i = 0; i < fImageList->Count(); ++i) entry(i)->CacheImage = nullptr;
  }
  // Values out of their ranges were refused by the reader; the ordinals
  // map back to the enumerations.
  fStoreType = static_cast<TVXStoreType>(s.StoreType);
  fThumbWidth = s.ThumbWidth;
  fThumbHeight = s.ThumbHeight;
  fStyle = static_cast<TVXMStyle>(s.Style);
  fZoom = s.Zoom;
  fGridWidth = s.GridWidth;
  fDefaultTopText = static_cast<TVXVarnexaMViewDefaultText>(s.DefaultTopText);
  fDefaultInfoText = static_cast<TVXVarnexaMViewDefaultText>(s.DefaultInfoText);
  fDefaultBottomText = static_cast<TVXVarnexaMViewDefaultText>(s.DefaultBottomText);
  fMultiSelectedImages.clear();
  // The stored index is checked against the entries just loaded: with 3 entries, a stored 5
  // becomes -1, meaning nothing is selected.
  fSelectedImage = validIndex(s.SelectedImage) ? s.SelectedImage : -1;
  // The multiple selection is rebuilt from the single one, so the two agree: it holds one index,
  // or none when nothing is selected.
  if (fSelectedImage >= 0) fMultiSelectedImages.push_back(fSelectedImage);
  fVisibleFrame = 0;
  // Indexes kept for the old entries name nothing now.
  fSelectionAnchor = std::max(0, fSelectedImage);
  // -1 marks "no entry" for the mouse state. The anchor above is different: it has to be a usable
  // index, so without a selection it falls back to 0.
  fHoverIndex = -1;
  fLastMouseIndex = -1;
  fMouseDownThumbIndex = -1;
  fSelectedAtMouseDown = -1;
}

void TVXCustomMView::SaveSnapshot(TStream* Stream, bool SaveCache, bool Compressed, bool SaveParams) {
  SaveSnapshotEx(Stream, VXMViewSnapshotClassID, SaveCache, Compressed, SaveParams, nullptr);
}

void TVXCustomMView::SaveSnapshot(const std::string& FileName, bool SaveCache, bool Compressed, bool SaveParams) {
  TCriticalSectionLock lock(loaderLock());
  // The writer is called directly with the file name rather than through SaveSnapshotEx, which is
  // why this overload takes the loader lock itself.
  VXSaveMViewSnapshot(FileName, VXMViewSnapshotClassID, *fImageList, fDisplayCache.get(), snapshotSettings(),
                      SaveCache, Compressed, SaveParams, this, nullptr);
}

bool TVXCustomMView::LoadSnapshot(TStream* Stream) { return LoadSnapshotEx(Stream, VXMViewSnapshotClassID, nullptr); }

bool TVXCustomMView::LoadSnapshot(const std::string& FileName) {
  // Others may still read the file during the load, but not write to it.
  TFileStream stream(FileName, fmOpenRead | fmShareDenyWrite);
  return LoadSnapshot(&stream);
}

// ---- IVXMultiImageView ------------------------------------------------------------------

void TVXCustomMView::refresh() { UpdateEx(false); }

int32_t TVXCustomMView::MultiSelectedImages(int32_t k) { return GetMultiSelectedImages(k); }

bool TVXCustomMView::IsSelected(int32_t idx) {
  // A plain search, since the selection is not necessarily sorted: SetMultiSelectedImagesAutoSort
  // can turn the sorting off.
  return std::find(fMultiSelectedImages.begin(), fMultiSelectedImages.end(), idx) != fMultiSelectedImages.end();
}


bool TVXCustomMView::SetImageFromFile(int32_t idx, const std::string& FileName, int32_t SourceImageIndex,
                                      int32_t FileFormat) {
  // The null stream tells the shared loading routine to use the file name.
  return loadEntryImage(idx, nullptr, FileName, SourceImageIndex, FileFormat);
}

bool TVXCustomMView::SetImageFromStream(int32_t idx, TStream* Stream, int32_t SourceImageIndex, int32_t FileFormat) {
  // A null stream must be refused here, because loadEntryImage would take it as a request to load
  // from a file, and the name passed along is empty.
  if (Stream == nullptr) return false;
  return loadEntryImage(idx, Stream, std::string(), SourceImageIndex, FileFormat);
}

void TVXCustomMView::ImageLoaded(int32_t idx) {
  if (OnImageLoaded) OnImageLoaded(this, idx);
}

void TVXCustomMView::UpdateFromIO() {
  // The reason is recorded before Update so that it is in place while the update runs.
  SetUpdateReason(vxurIO);
  Update();
  ImageChange(0);
}

// ---- clearing ------------------------------------------------------------------------------

void TVXCustomMView::Clear() {
  // Removing the images may run handlers that destroy the grid; the copied flag tells whether the
  // members may still be used afterwards.
  const std::shared_ptr<bool> alive = fAlive;
  // Loading stops before the entries go, since the loader addresses them by index.
  CancelLoading();
  removeAllImages();
  if (!*alive) return;
  ResetThumbCache();
  SetViewXY(0, 0);
  UpdateEx(true);
}


// ---- properties -----------------------------------------------------------------------------

void TVXCustomMView::repaintIfUnlocked() {
  // Serves the setters that need a redraw but no full update; the others call UpdateEx(true).
  // Nothing is remembered while painting is locked, because UnlockPaint updates the whole grid
  // when the last lock goes.
  if (fLockPaintCount == 0 && !fDestroying) Invalidate();
}

void TVXCustomMView::SetCheckboxes(TVXMCheckboxType Value) {
  fCheckboxes = Value;
  repaintIfUnlocked();
}

void TVXCustomMView::SetVisibleSelection(bool Value) {
  fVisibleSelection = Value;
  repaintIfUnlocked();
}

void TVXCustomMView::SetSelectionWidth(int32_t Value) {
  fSelectionWidth = Value;
  repaintIfUnlocked();
}

void TVXCustomMView::SetSelectionColor(TColor Value) {
  fSelectionColor = Value;
  repaintIfUnlocked();
}

int32_t TVXCustomMView::ImageCacheSize() const noexcept {
  return fDisplayCache ? fDisplayCache->MaxImagesInMemory : 0;
}

void TVXCustomMView::SetImageCacheSize(int32_t Value) {
  // At least one image stays in memory: 0 or -5 becomes 1. Without a display cache the value is
  // dropped, and ImageCacheSize answers 0.
  if (fDisplayCache) fDisplayCache->MaxImagesInMemory = std::max(1, Value);
}

bool TVXCustomMView::ImageCacheUseDisk() const noexcept { return fImageCacheUseDisk; }

void TVXCustomMView::SetImageCacheUseDisk(bool Value) {
  // Leaving early matters here, since going on would throw away all cached icons and renderings
  // for no change.
  if (Value == fImageCacheUseDisk) return;
  fImageCacheUseDisk = Value;
  // The cached renderings are made again in the new store.
  ResetThumbCache();
  repaintIfUnlocked();
}

void TVXCustomMView::SetThumbnailsBackground(TColor Value) {
  fThumbnailsBackground = Value;
  repaintIfUnlocked();
}

void TVXCustomMView::SetThumbnailsBackgroundSelected(TColor Value) {
  fThumbnailsBackgroundSelected = Value;
  repaintIfUnlocked();
}

void TVXCustomMView::SetThumbnailsBackgroundHover(TColor Value) {
  fThumbnailsBackgroundHover = Value;
  repaintIfUnlocked();
}

void TVXCustomMView::SetThumbnailsBorderWidth(int32_t Value) {
  fThumbnailsBorderWidth = Value;
  repaintIfUnlocked();
}

void TVXCustomMView::SetThumbnailsBorderColor(TColor Value) {
  fThumbnailsBorderColor = Value;
  repaintIfUnlocked();
}

void TVXCustomMView::SetThumbnailsInternalBorder(bool Value) {
  fThumbnailsInternalBorder = Value;
  repaintIfUnlocked();
}

void TVXCustomMView::SetThumbnailsInternalBorderColor(TColor Value) {
  fThumbnailsInternalBorderColor = Value;
  repaintIfUnlocked();
}

void TVXCustomMView::SetThumbnailsBackgroundStyle(TVXBackgroundStyle Value) {
  fThumbnailsBackgroundStyle = Value;
  repaintIfUnlocked();
}

void TVXCustomMView::SetDefaultTopText(TVXVarnexaMViewDefaultText Value) {
  // An unchanged value is ignored, which spares a full update; the repaint-only setters above do
  // not bother with this test.
  if (Value == fDefaultTopText) return;
  fDefaultTopText = Value;
  UpdateEx(true);
}

void TVXCustomMView::SetDefaultInfoText(TVXVarnexaMViewDefaultText Value) {
  if (Value == fDefaultInfoText) return;
  fDefaultInfoText = Value;
  UpdateEx(true);
}

void TVXCustomMView::SetDefaultBottomText(TVXVarnexaMViewDefaultText Value) {
  if (Value == fDefaultBottomText) return;
  fDefaultBottomText = Value;
  UpdateEx(true);
}

std::string TVXCustomMView::VarnexaVersion() const { return VXGetGlobalSettings()->VarnexaVersion(); }

void TVXCustomMView::SetThumbnailDisplayFilter(TResampleFilter Value) {
  if (Value == fThumbnailDisplayFilter) return;
  fThumbnailDisplayFilter = Value;
  UpdateEx(true);
}

void TVXCustomMView::SetSelectedFontColor(TColor Value) {
  fSelectedFontColor = Value;
  repaintIfUnlocked();
}

void TVXCustomMView::SetBottomTextFont(TFont* Value) {
  // The settings are copied into the grid's own font, so the caller keeps its object and the
  // OnChange hook stays connected. That hook brings the refresh, which is why none is asked for
  // here. Null is ignored.
  if (Value) fBottomTextFont->Assign(Value);
}

void TVXCustomMView::SetTopTextFont(TFont* Value) {
  if (Value) fTopTextFont->Assign(Value);
}

void TVXCustomMView::SetInfoTextFont(TFont* Value) {
  if (Value) fInfoTextFont->Assign(Value);
}

void TVXCustomMView::SetParentFont(bool Value) {
  if (Value == fParentFont) return;
  fParentFont = Value;
  // Switching the property off leaves the text fonts as they are; only switching it on replaces
  // them.
  if (Value) takeParentFont(nullptr);
}

void TVXCustomMView::SetFillThumbnail(bool Value) {
  fFillThumbnail = Value;
  UpdateEx(true);
}

void TVXCustomMView::SetThumbsRounded(int32_t Value) {
  fThumbsRounded = Value;
  UpdateEx(true);
}

void TVXCustomMView::SetThumbnailFrame(TVXBitmap* Value) {
  // Only the pointer is kept, and the destructor does not free it. The bitmap stays the caller's
  // and must live as long as it is set here; null removes the frame.
  fThumbnailFrame = Value;
  UpdateEx(true);
}

void TVXCustomMView::SetThumbnailFrameSelected(TVXBitmap* Value) {
  // The same ownership rule as for the normal frame applies: the bitmap is borrowed, not copied.
  fThumbnailFrameSelected = Value;
  UpdateEx(true);
}

void TVXCustomMView::SetThumbnailFrameRect(const TRect& Value) {
  fThumbnailFrameRect = Value;
  UpdateEx(true);
}

void TVXCustomMView::SetTextBackgroundStyle(TBrushStyle Value) {
  fTextBackgroundStyle = Value;
  repaintIfUnlocked();
}

void TVXCustomMView::SetTextBackgroundColor(TColor Value) {
  fTextBackgroundColor = Value;
  repaintIfUnlocked();
}

void TVXCustomMView::SetTextTruncSide(TVXMTruncSide Value) {
  fTextTruncSide = Value;
  repaintIfUnlocked();
}

void TVXCustomMView::SetShowText(bool Value) {
  if (Value == fShowText) return;
  fShowText = Value;
  UpdateEx(true);
}

void TVXCustomMView::SetThumbnailClipping(int32_t Value) {
  fThumbnailClipping = Value;
  UpdateEx(true);
}

void TVXCustomMView::SetIconSize(TVXVarnexaMViewIconSize Value) {
  // The shell icons kept were made at the old size.
  if (Value != fIconSize && fIconCache) fIconCache->Clear();
  fIconSize = Value;
  UpdateEx(true);
}

void TVXCustomMView::SetCheckboxPos(TVXMCheckboxPos Value) {
  fCheckboxPos = Value;
  repaintIfUnlocked();
}

void TVXCustomMView::SetSelectionWidthNoFocus(int32_t Value) {
  fSelectionWidthNoFocus = Value;
  repaintIfUnlocked();
}

void TVXCustomMView::SetThumbnailsBorderCurved(bool Value) {
  fThumbnailsBorderCurved = Value;
  repaintIfUnlocked();
}

void TVXCustomMView::SetDrawImageBackground(bool Value) {
  fDrawImageBackground = Value;
  UpdateEx(true);
}

void TVXCustomMView::SetMultiSelectedImagesAutoSort(bool Value) {
  // The stored option is the negative of the property, so true removes it and false adds it. The
  // current selection is not reordered here.
  if (Value)
    fMultiSelectionOptions.Exclude(vxmoDontSortMultiSelection);
  else
    fMultiSelectionOptions.Include(vxmoDontSortMultiSelection);
}

int32_t TVXCustomMView::GetImageCount() { return fImageList ? fImageList->Count() : 0; }

int32_t TVXCustomMView::GetUnfilteredCount() {
  // An empty filter and "*" both count as no filter, unless an OnFilter handler is set. With 100
  // entries, "*" and no handler the answer is 100; with a real filter it is the count kept from
  // the last layout.
  const bool filtered = (!fFilenameFilter.empty() && fFilenameFilter != "*") || bool(OnFilter);
  return filtered ? fLaidOutCount : GetImageCount();
}

// ---- per-image properties --------------------------------------------------------------------

bool TVXCustomMView::validIndex(int32_t idx) const noexcept {
  // This is the one range test behind the per-image methods: it accepts 0 to Count - 1 and also
  // fails when there is no list, so entry can be called at any stage of the grid's life.
  return fImageList != nullptr && idx >= 0 && idx < fImageList->Count();
}

// Callers must test for null. The pointer refers to the list's own record, so it should not be
// kept across changes to the list.
TVXImageInfo* TVXCustomMView::entry(int32_t idx) const noexcept {
  return validIndex(idx) ? fImageList->GetImageInfo(idx) : nullptr;
}

int32_t TVXCustomMView::ImageWidth(int32_t idx) { return fImageList->GetImageWidth(idx); }

int32_t TVXCustomMView::ImageHeight(int32_t idx) { return fImageList->GetImageHeight(idx); }

int32_t TVXCustomMView::ImageOriginalWidth(int32_t idx) {
  TVXImageInfo* info = entry(idx);
  if (info == nullptr) return 0;
  // The loaded image is asked first. If it is not in memory, the cached rendering can still give
  // the original size, so an entry does not have to be loaded just to answer. With neither, the
  // result is 0.
  if (info->Image) return fImageList->GetImageOriginalWidth(idx);
  if (info->CacheImage && fDisplayCache) return fDisplayCache->GetImageOriginalWidth(info->CacheImage);
  return 0;
}

int32_t TVXCustomMView::ImageOriginalHeight(int32_t idx) {
  TVXImageInfo* info = entry(idx);
  if (info == nullptr) return 0;
  if (info->Image) return fImageList->GetImageOriginalHeight(idx);
  if (info->CacheImage && fDisplayCache) return fDisplayCache->GetImageOriginalHeight(info->CacheImage);
  return 0;
}

void TVXCustomMView::SetImageOriginalWidth(int32_t idx, int32_t Value) {
  fImageList->SetImageOriginalWidth(idx, Value);
}

void TVXCustomMView::SetImageOriginalHeight(int32_t idx, int32_t Value) {
  fImageList->SetImageOriginalHeight(idx, Value);
}

int32_t TVXCustomMView::ImageBitCount(int32_t idx) {
  TVXImageInfo* info = entry(idx);
  if (info == nullptr) return 0;
  // The same order as for the original size: loaded image, then cached rendering, then 0 for
  // unknown.
  if (info->Image) return fImageList->GetImageBitCount(idx);
  if (info->CacheImage && fDisplayCache) return fDisplayCache->GetImageBitCount(info->CacheImage);
  return 0;
}

int32_t TVXCustomMView::GetImageX(int32_t idx) {
  const TVXImageInfo* info = entry(idx);
  // 0 is also a real position, so this result does not tell a bad index from an entry at the edge.
  // The same holds for Y, row and column below.
  return info ? info->X : 0;
}

int32_t TVXCustomMView::GetImageY(int32_t idx) {
  const TVXImageInfo* info = entry(idx);
  return info ? info->Y : 0;
}

int32_t TVXCustomMView::GetImageRow(int32_t idx) {
  const TVXImageInfo* info = entry(idx);
  return info ? info->Row : 0;
}

int32_t TVXCustomMView::GetImageCol(int32_t idx) {
  const TVXImageInfo* info = entry(idx);
  return info ? info->Col : 0;
}

std::string TVXCustomMView::ImageFileName(int32_t idx) { return fImageList->GetImageFileName(idx); }

void TVXCustomMView::SetImageFileName(int32_t idx, const std::string& Value) {
  // The starter and the jobs' threads read the name under the loader lock.
  TCriticalSectionLock lock(loaderLock());
  fImageList->SetImageFileName(idx, Value);
}

int32_t TVXCustomMView::ImageID(int32_t idx) {
  const TVXImageInfo* info = entry(idx);
  return info ? info->ID : -1;
}

void TVXCustomMView::SetImageID(int32_t idx, int32_t Value) {
  TVXImageInfo* info = entry(idx);
  if (info == nullptr) return;
  info->ID = Value;
  // Giving an ID drops the file name, so the entry is no longer tied to a file. Device paths are
  // kept: "C:\a.jpg" is cleared while "WPD:x" stays.
  if (!mdlIsDevicePath(info->FileName)) info->FileName.clear();
}

int32_t TVXCustomMView::ImageTag(int32_t idx) { return fImageList->GetImageTag(idx); }

void TVXCustomMView::SetImageTag(int32_t idx, int32_t Value) { fImageList->SetImageTag(idx, Value); }

void* TVXCustomMView::ImageUserPointer(int32_t idx) { return fImageList->GetImageUserPointer(idx); }

void TVXCustomMView::SetImageUserPointer(int32_t idx, void* Value) { fImageList->SetImageUserPointer(idx, Value); }

TColor TVXCustomMView::ImageBackground(int32_t idx) { return fImageList->GetImageBackground(idx); }

void TVXCustomMView::SetImageBackground(int32_t idx, TColor Value) {
  TVXImageInfo* info = entry(idx);
  if (info == nullptr) return;
  fImageList->SetImageBackground(idx, Value);
  // The cached rendering was made with the old background. It is deleted from the cache first and
  // the entry's handle cleared after, so the handle never names a deleted rendering. Other entries
  // keep theirs.
  if (info->CacheImage && fDisplayCache) {
    fDisplayCache->Delete(info->CacheImage);
    info->CacheImage = nullptr;
  }
  UpdateEx(false);
}

double TVXCustomMView::ImageDelayTime(int32_t idx) { return fImageList->GetImageDelayTime(idx); }

void TVXCustomMView::SetImageDelayTime(int32_t idx, double Value) { fImageList->SetImageDelayTime(idx, Value); }

void TVXCustomMView::readFileInfo(TVXImageInfo& Info) {
  // -1 records that an earlier lookup failed, so a missing file is not searched for again each
  // time the grid asks for its size or dates.
  if (Info.FileSize == -1) return;
  int64_t size = 0;
  TDateTime created = 0, modified = 0;
  // One lookup fills the size and both dates together. An entry without a file name goes straight
  // to the failure branch and is marked -1 as well.
  if (!Info.FileName.empty() && VXGetFileInfo(Info.FileName, size, created, modified)) {
    Info.FileSize = size;
    Info.CreateDate = created;
    Info.EditDate = modified;
  } else {
    Info.FileSize = -1;
    Info.CreateDate = 0;
    Info.EditDate = 0;
  }
}

TDateTime TVXCustomMView::ImageCreateDate(int32_t idx) {
  TVXImageInfo* info = entry(idx);
  if (info == nullptr) return 0;
  // 0 stands for "not read yet". For a missing file the first call stores -1 as size and 0 as
  // date; later calls come here again but readFileInfo returns at once, and the answer stays 0.
  if (info->CreateDate == 0) readFileInfo(*info);
  return info->CreateDate;
}

void TVXCustomMView::SetImageCreateDate(int32_t idx, TDateTime Value) {
  if (TVXImageInfo* info = entry(idx)) info->CreateDate = Value;
}

TDateTime TVXCustomMView::ImageEditDate(int32_t idx) {
  TVXImageInfo* info = entry(idx);
  if (info == nullptr) return 0;
  if (info->EditDate == 0) readFileInfo(*info);
  return info->EditDate;
}

void TVXCustomMView::SetImageEditDate(int32_t idx, TDateTime Value) {
  if (TVXImageInfo* info = entry(idx)) info->EditDate = Value;
}

int64_t TVXCustomMView::ImageFileSize(int32_t idx) {
  TVXImageInfo* info = entry(idx);
  // -1 is the answer both for an index outside the list and for a file that could not be read.
  if (info == nullptr) return -1;
  if (info->FileSize == 0) readFileInfo(*info);
  return info->FileSize;
}

void TVXCustomMView::SetImageFileSize(int32_t idx, int64_t Value) {
  // Storing 0 makes the next ImageFileSize call look the file up again, and it also clears the -1
  // left by a failed lookup.
  if (TVXImageInfo* info = entry(idx)) info->FileSize = Value;
}

std::string TVXCustomMView::ImageTopText(int32_t idx) {
  const TVXImageInfo* info = entry(idx);
  return info ? info->TopText : std::string();
}

std::string TVXCustomMView::ImageBottomText(int32_t idx) {
  const TVXImageInfo* info = entry(idx);
  return info ? info->BottomText : std::string();
}

std::string TVXCustomMView::ImageInfoText(int32_t idx) {
  const TVXImageInfo* info = entry(idx);
  return info ? info->InfoText : std::string();
}

void TVXCustomMView::ensureTextRowShown(TVXMTextPos Position) {
  // A reference, so the assignment below changes the grid's own setting and not a copy. A position
  // that is neither top nor bottom is taken as the info row.
  TVXVarnexaMViewDefaultText& kind = Position == vxmtpTop      ? fDefaultTopText
                                     : Position == vxmtpBottom ? fDefaultBottomText
                                                               : fDefaultInfoText;
  // Only a hidden row is switched on. A row that already shows some other default text keeps that
  // choice.
  if (kind == vxdtNone) kind = vxdtCustom;
}

void TVXCustomMView::setImageText(int32_t idx, TVXMTextPos Position, const std::string& Value) {
  TVXImageInfo* info = entry(idx);
  if (info == nullptr) return;
  std::string& stored = Position == vxmtpTop      ? info->TopText
                        : Position == vxmtpBottom ? info->BottomText
                                                  : info->InfoText;
  // Writing the same text again costs no update.
  if (stored == Value) return;
  stored = Value;
  // Setting a text on a hidden row makes that row appear for the whole grid. Clearing a text does
  // not hide the row again.
  if (!Value.empty()) ensureTextRowShown(Position);
  UpdateEx(true);
}

void TVXCustomMView::SetImageTopText(int32_t idx, const std::string& Value) { setImageText(idx, vxmtpTop, Value); }

void TVXCustomMView::SetImageBottomText(int32_t idx, const std::string& Value) {
  setImageText(idx, vxmtpBottom, Value);
}

void TVXCustomMView::SetImageInfoText(int32_t idx, const std::string& Value) { setImageText(idx, vxmtpInfo, Value); }

std::string TVXCustomMView::ImageFileType(int32_t idx) {
  const TVXImageInfo* info = entry(idx);
  if (info == nullptr || info->FileName.empty()) return {};
  std::string text;
  VXGetShellFileTypeName(info->FileName, text);
  return text;
}

TVXFolderImageType TVXCustomMView::ImageType(int32_t idx) {
  const TVXImageInfo* info = entry(idx);
  if (info == nullptr) return vxftSupportedImage;
  // The item kind decides before the name is looked at, so a folder called "holiday.jpg" is still
  // a folder.
  if (info->ItemKind == 2 || info->ItemKind == 3) return vxftFolder;
  const std::string ext = mdlUpperExtension(info->FileName);
  // Tested before the format registry, so "clip.mpg" is a plain file even if a registered format
  // can read MPG.
  if (mdlIsVideoExtension(ext)) return vxftFile;
  if (!ext.empty()) {
    const TVXFileFormatInfo* format = VXFormatInfoOfExtension(ext);
    // A format that is registered without a read function does not count as supported, so its
    // files show as plain files. So do names with no extension.
    if (format != nullptr && format->ReadFunction != nullptr) return vxftSupportedImage;
  }
  return vxftFile;
}

bool TVXCustomMView::GetImageFiltered(int32_t idx) {
  const TVXImageInfo* info = entry(idx);
  return info ? info->Filtered : false;
}

// ---- TVarnexaMView ---------------------------------------------------------------------------

TVarnexaMView::TVarnexaMView(TComponent* Owner) : TVXCustomMView(Owner) {}

TVarnexaMView::~TVarnexaMView() {
  // The starter and the loading threads call this level's events and read
  // its settings: they end before any of it goes.
  fDestroying = true;
  // The base class destructor calls this again, so stopping has to work on a loader that has
  // already been stopped.
  stopLoader();
}

void TVarnexaMView::Assign(TPersistent* Source) { AssignEx(Source, false); }

void TVarnexaMView::SetFilenameFilter(const std::string& Value) {
  // Applying a filter goes over the entries and forces a full update, so an unchanged filter stops
  // here.
  if (Value == fFilenameFilter) return;
  fFilenameFilter = Value;
  // Also without a window, so that ImageFiltered answers at once.
  applyFilenameFilter();
  UpdateEx(true, true);
}

void TVarnexaMView::SetEnableAlphaChannel(bool Value) {
  if (Value == fEnableAlphaChannel) return;
  fEnableAlphaChannel = Value;
  UpdateEx(true);
}

void TVarnexaMView::SetAnnotationsVisible(bool Value) {
  if (Value == fAnnotationsVisible) return;
  fAnnotationsVisible = Value;
  UpdateEx(true);
}


std::string TVarnexaMView::SelectedFilename() {
  // When a single image is displayed, the visible frame is the current one; otherwise it is the
  // selected image. With nothing selected the index is -1 and the name comes back empty.
  const int32_t idx = DisplayMode() == mdSingle ? VisibleFrame() : SelectedImage();
  return validIndex(idx) ? ImageFileName(idx) : std::string();
}

void TVarnexaMView::SetSelectedFilename(const std::string& Value) {
  for (int32_t i = 0; i < ImageCount(); ++i) {
    // The match is exact, including case. If several entries share the name the first one wins,
    // and if none has it the selection stays as it was.
    if (entry(i)->FileName == Value) {
      // In single display the frame is moved as well, since SelectedFilename reads the visible
      // frame in that mode and would otherwise still give the old name.
      if (DisplayMode() == mdSingle) SetVisibleFrame(i);
      SetSelectedImage(i);
      return;
    }
  }
}

bool TVarnexaMView::TransitionRunning() const noexcept {
  // Without a transition engine the answer is simply false.
  return fTransitionEffects && fTransitionEffects->Running();
}


}  // namespace varnexa
