// Filling and changing the grid's image list: inserting and appending
// entries, storing images (reduced to thumbnails by StoreType), deleting,
// copying from other containers and from a viewer's layers, cutting a
// bitmap into cells and inserting transition frames.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "bitmap/virtual_image_list.h"
#include "foundation/fitting.h"
#include "foundation/word_ids.h"
#include "foundation/word_lookup.h"
#include "layers/layer.h"
#include "multiview/mview_thumbnail.h"
#include "multiview/mview_animation.h"
#include "multiview/mview_loader.h"
#include "multiview/varnexa_mview.h"
#include "platform/rtl/threads.h"
#include "platform/gui/bitmap.h"
#include "platform/rtl/exceptions.h"
#include "viewer/varnexa_view.h"

namespace varnexa {

namespace {

// A video frame is named by its file, "::" and the frame number.
bool lstIsFrameReference(const std::string& FileName) { return FileName.find("::") != std::string::npos; }

}  // namespace

// ---- closing steps of every change --------------------------------------------------------

void TVXCustomMView::listAdded(int32_t idx) {
  if (OnImageAdded) OnImageAdded(this, idx);
}

// Raised once a change is complete. The bulk operations here call it one time at the end, not once
// for each image.
void TVXCustomMView::listChanged() {
  if (OnChanged) OnChanged(this);
}

// Playback belongs to TVarnexaMView, so the cast finds out whether this grid has any; a grid of
// another class passes through untouched.
void TVXCustomMView::stopPlaying() {
  if (auto* published = dynamic_cast<TVarnexaMView*>(this)) published->SetPlaying(false);
}

// The cached picture belongs to fDisplayCache and the entry holds only a pointer to it. Both must
// go together, or the entry would point at a deleted picture. An index without an entry, or an
// entry without a cached picture, is left alone.
void TVXCustomMView::dropDisplayCache(int32_t idx) {
  TVXImageInfo* info = entry(idx);
  if (info == nullptr || info->CacheImage == nullptr) return;
  if (fDisplayCache) fDisplayCache->Delete(info->CacheImage);
  info->CacheImage = nullptr;
}

// ---- inserting ------------------------------------------------------------------------------

void TVXCustomMView::InsertImageEx(int32_t idx, int32_t SelectMode) {
  // This local copy of the shared flag outlives the grid. Each event below can run a handler that
  // frees the grid, so the flag is tested after it and before a member is touched again.
  const std::shared_ptr<bool> alive = fAlive;
  fAllDisplayed = false;
  stopPlaying();
  // An index outside the list is moved to its nearest end: with 5 entries, 9 becomes 5 (append)
  // and -2 becomes 0.
  idx = std::clamp(idx, 0, fImageList->Count());
  {
    // The loader's queued and running work follows its entries.
    TCriticalSectionLock lock(loaderLock());
    // The list and the loader's indexes change under one hold of the lock, so a thread that takes
    // it cannot see the new entry with the old indexes. Inserting at 2 turns a request for entry 4
    // into one for entry 5.
    fImageList->InsertImage(idx);
    fLoader->EntriesInserted(idx, 1);
  }
  // The selection keeps pointing at the same images.
  for (int32_t& s : fMultiSelectedImages)
    if (s >= idx) ++s;
  // With nothing selected the value is -1, which stays as it is because idx is at least 0 here.
  if (fSelectedImage >= idx) ++fSelectedImage;
  // With imsAuto the new entry is selected only when nothing is selected yet, so a first image
  // gets the selection. With imsNever the selection stays on the image it had.
  if (SelectMode == imsAlways || (SelectMode == imsAuto && fSelectedImage < 0)) {
    // The selection events may free the grid.
    SetSelectedImage(idx);
    if (!*alive) return;
  }
  if (idx == fImageList->Count() - 1 && SelectMode != imsNever) fSelectionAnchor = std::max(fSelectedImage, 0);
  // The entry is already in the list and the selection settled when the handler runs, so it can
  // address the new entry by idx.
  if (OnCreateImage) {
    OnCreateImage(this, idx);
    if (!*alive) return;
  }
  // While painting or updating is locked the animation is not told of the insert; deleteEntry
  // applies the same test.
  if (fAnimation != nullptr && fLockPaintCount == 0 && fLockUpdateCount == 0) fAnimation->InsertImage(idx);
  CallBitmapChangeEvents(vxctMViewContent);
  if (!*alive) return;
  // The hovered position may now hold another image, so it is forgotten.
  fHoverIndex = -1;
  UpdateEx(false, SelectMode != imsNever && fSelectedImageAlwaysVisible);
}

int32_t TVXCustomMView::AppendImageEx(TVXBitmap* Bitmap) {
  // Taken before the insert, the count is the index that the new last entry will get.
  const int32_t idx = fImageList->Count();
  InsertImageEx(idx, imsAlways);
  SetVXBitmapEx(idx, Bitmap);
  return idx;
}

// Adds an entry without a picture and raises OnImageAdded alone. The overloads that also store or
// load something raise OnChanged after it.
void TVarnexaMView::InsertImage(int32_t Idx) {
  InsertImageEx(Idx, imsAlways);
  listAdded(Idx);
}

void TVarnexaMView::InsertImage(int32_t Idx, TStream* Stream, int32_t FileFormat) {
  InsertImageEx(Idx, imsAlways);
  (void)SetImageFromStream(Idx, Stream, 0, FileFormat);
  // The load's result is not looked at: when the call returns without having stored an image, the
  // entry stays in the list and both events still follow.
  listAdded(Idx);
  listChanged();
}

void TVarnexaMView::InsertImage(int32_t Idx, TVXBitmap* Bitmap) {
  InsertImageEx(Idx, imsAlways);
  // The cast picks the overload for our own bitmaps. A null Bitmap stores nothing and leaves an
  // empty entry behind.
  SetImage(Idx, static_cast<TVXBaseBitmap*>(Bitmap));
  listAdded(Idx);
  listChanged();
}

void TVarnexaMView::InsertImage(int32_t Idx, TBitmap* Bitmap) {
  InsertImageEx(Idx, imsAlways);
  SetImage(Idx, Bitmap);
  listAdded(Idx);
  listChanged();
}

void TVarnexaMView::InsertImage(int32_t Idx, int32_t Width, int32_t Height, TVXPixelFormat PixelFormat) {
  InsertImageEx(Idx, imsAlways);
  // If the bitmap cannot be allocated, SetImage returns early and the new entry stays empty.
  SetImage(Idx, Width, Height, PixelFormat);
  listAdded(Idx);
  listChanged();
}

void TVarnexaMView::InsertImage(int32_t Idx, const std::string& FileName) {
  InsertImageEx(Idx, imsAlways);
  // For a name such as "clip.avi::12" only the name is stored. The background loader refuses these
  // names as well, so the painter's walk obtains such a frame directly when it needs it.
  if (lstIsFrameReference(FileName))
    SetImageFileName(Idx, FileName);
  else
    (void)SetImageFromFile(Idx, FileName, 0, 0);
  listAdded(Idx);
  listChanged();
}

void TVarnexaMView::InsertImage(int32_t Idx, const std::string& FileName, bool LoadOnDemand,
                                TVXVarnexaMViewDefaultText DefaultTopText, TVXVarnexaMViewDefaultText DefaultInfoText,
                                TVXVarnexaMViewDefaultText DefaultBottomText, bool bSelectIt) {
  // Without bSelectIt the mode is imsAuto, not imsNever, so the first image put into a grid
  // without a selection is selected all the same.
  InsertImageEx(Idx, bSelectIt ? imsAlways : imsAuto);
  // The insert has run event handlers that may have changed the list, so the index is checked
  // again before the entry is used.
  if (!validIndex(Idx)) return;
  SetImageFileName(Idx, FileName);
  // With LoadOnDemand the entry keeps only its file name, from which the loader can fetch the
  // image once the entry is painted or lies in the look-ahead.
  if (!LoadOnDemand) (void)SetImageFromFile(Idx, FileName, 0, 0);
  // Each text row takes the file's display name for vxdtFilename and the
  // macro of its kind otherwise, so that sizes and dates are worked out when
  // shown.
  const auto defaultText = [&](TVXVarnexaMViewDefaultText Kind) {
    return Kind == vxdtFilename ? GetFileDisplayName(FileName, ImageType(Idx) == vxftFolder) : TextMacroOf(Kind);
  };
  TVXImageInfo* info = entry(Idx);
  info->TopText = defaultText(DefaultTopText);
  info->InfoText = defaultText(DefaultInfoText);
  info->BottomText = defaultText(DefaultBottomText);
  listAdded(Idx);
  listChanged();
}

int32_t TVarnexaMView::AppendImage() {
  // The count before the insert is the new entry's index. The other AppendImage overloads work the
  // same way, each handing its arguments to the matching InsertImage.
  const int32_t idx = ImageCount();
  InsertImage(idx);
  return idx;
}

int32_t TVarnexaMView::AppendImage(TStream* Stream, int32_t FileFormat) {
  const int32_t idx = ImageCount();
  InsertImage(idx, Stream, FileFormat);
  return idx;
}

int32_t TVarnexaMView::AppendImage(TVXBitmap* Bitmap) {
  const int32_t idx = ImageCount();
  InsertImage(idx, Bitmap);
  return idx;
}

int32_t TVarnexaMView::AppendImage(TBitmap* Bitmap) {
  const int32_t idx = ImageCount();
  InsertImage(idx, Bitmap);
  return idx;
}

int32_t TVarnexaMView::AppendImage(int32_t Width, int32_t Height, TVXPixelFormat PixelFormat) {
  const int32_t idx = ImageCount();
  InsertImage(idx, Width, Height, PixelFormat);
  return idx;
}

int32_t TVarnexaMView::AppendImage(const std::string& FileName) {
  const int32_t idx = ImageCount();
  InsertImage(idx, FileName);
  return idx;
}

int32_t TVarnexaMView::AppendImage(const std::string& FileName, bool LoadOnDemand,
                                   TVXVarnexaMViewDefaultText DefaultTopText,
                                   TVXVarnexaMViewDefaultText DefaultInfoText,
                                   TVXVarnexaMViewDefaultText DefaultBottomText, bool bSelectIt) {
  const int32_t idx = ImageCount();
  InsertImage(idx, FileName, LoadOnDemand, DefaultTopText, DefaultInfoText, DefaultBottomText, bSelectIt);
  return idx;
}

int32_t TVarnexaMView::AppendImage2(int32_t Width, int32_t Height, TVXPixelFormat PixelFormat) {
  return AppendImage(Width, Height, PixelFormat);
}

// ---- storing ---------------------------------------------------------------------------------

void TVXCustomMView::SetVXBitmapEx(int32_t idx, TVXBitmap* Bitmap) {
  // A null source leaves the entry and its present image unchanged.
  if (Bitmap == nullptr) return;
  if (validIndex(idx)) {
    TVXImageInfo* info = entry(idx);
    if (info->Image != nullptr) dropDisplayCache(idx);
    // The entry's lent image goes back first. The source may be that very
    // image or its platform bitmap, so it is copied before.
    std::unique_ptr<TVXBitmap> source;
    // Only a lent entry pays for this copy; in other cases the caller's bitmap is used directly.
    if (fLentBitmap != nullptr && lentIndex() == idx) {
      source = std::make_unique<TVXBitmap>();
      source->Assign(static_cast<TObject*>(Bitmap));
      Bitmap = source.get();
      giveBackLentImage();
    }
    std::unique_ptr<TVXBitmap> thumb;
    // Only vxtThumb reduces here; with another store type the bitmap goes to the list at full
    // size.
    if (fStoreType == vxtThumb) {
      const TPoint box = ThumbSizeInfo(itsImage);
      thumb = VXMViewMakeThumbnail(Bitmap, box.X, box.Y, fThumbnailClipping,
                                   fThumbnailOptionsEx.Contains(vxtxStretchSmallImages), fThumbnailResampleFilter);
    }
    // The size is taken from the source, not from the thumbnail. A 4000 x 3000 picture stored as a
    // small thumbnail still reports 4000 x 3000 as its original size.
    const int32_t w = Bitmap->Width(), h = Bitmap->Height();
    fImageList->SetImage(idx, static_cast<TVXBaseBitmap*>(thumb ? thumb.get() : Bitmap));
    fImageList->SetImageOriginalWidth(idx, w);
    fImageList->SetImageOriginalHeight(idx, h);
  }
  // The event is raised only for the selected image. Repainting is left to the callers, which lets
  // AssignLayers store many images under one update lock.
  if (idx == fSelectedImage) CallBitmapChangeEvents(vxctImageChange);
}

void TVXCustomMView::SetImage(int32_t idx, TVXBaseBitmap* srcImage) {
  if (srcImage == nullptr) return;
  // SetVXBitmapEx takes a TVXBitmap, so a source of another bitmap class is first copied into a
  // temporary one.
  if (auto* bitmap = dynamic_cast<TVXBitmap*>(srcImage)) {
    SetVXBitmapEx(idx, bitmap);
  } else {
    TVXBitmap copy;
    copy.Assign(srcImage);
    SetVXBitmapEx(idx, &copy);
  }
  // A picture cached for display shows the old image, so it must go before the repaint.
  dropDisplayCache(idx);
  UpdateEx(false);
}

void TVXCustomMView::SetImage(int32_t idx, int32_t width, int32_t height, TVXPixelFormat PixelFormat) {
  TVXBitmap bitmap;
  // When the allocation fails, the entry keeps what it had and no repaint follows.
  if (!bitmap.Allocate(width, height, PixelFormat)) return;
  bitmap.Fill(0.0);
  SetImage(idx, static_cast<TVXBaseBitmap*>(&bitmap));
}

void TVXCustomMView::SetImageEx(int32_t idx, TBitmap* srcImage) {
  if (srcImage == nullptr) return;
  // Our platform bitmaps are device independent: the pixels are wrapped
  // in place.
  TVXBitmap wrapped;
  // The wrapper shares the pixels with srcImage, which must therefore stay alive until the image
  // has been stored.
  if (!wrapped.EncapsulateTBitmap(srcImage, false)) return;
  SetVXBitmapEx(idx, &wrapped);
}

void TVXCustomMView::SetImage(int32_t idx, TBitmap* srcImage) {
  if (srcImage == nullptr) return;
  // SetImageEx only stores; the cache drop and the repaint are added here.
  SetImageEx(idx, srcImage);
  dropDisplayCache(idx);
  UpdateEx(false);
}

void TVXCustomMView::SetImageRect(int32_t idx, TBitmap* srcImage, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  if (srcImage == nullptr || !validIndex(idx) || srcImage->Width() <= 0 || srcImage->Height() <= 0) return;
  const int32_t maxX = srcImage->Width() - 1, maxY = srcImage->Height() - 1;
  // The corners are inclusive and are pulled into the bitmap one by one. For a width of 100, x
  // from 90 to 120 becomes 90 to 99. A range wholly to the right, 150 to 200, becomes 99 to 99 and
  // yields the last column.
  x1 = std::min(x1, maxX);
  x2 = std::min(x2, maxX);
  y1 = std::min(y1, maxY);
  y2 = std::min(y2, maxY);
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  // Corners given in reverse order are not swapped; the call ends with the entry unchanged.
  if (x2 < x1 || y2 < y1) return;
  dropDisplayCache(idx);
  // The rectangle is stored as it is, without thumbnail reduction.
  TVXBitmap whole;
  if (!whole.EncapsulateTBitmap(srcImage, false)) return;
  TVXBitmap part;
  // Both corners belong to the rectangle, hence the + 1: x from 10 to 19 is 10 pixels wide.
  if (!part.Allocate(x2 - x1 + 1, y2 - y1 + 1, whole.PixelFormat())) return;
  whole.CopyRectTo(&part, x1, y1, 0, 0, x2 - x1 + 1, y2 - y1 + 1, true);
  // The source may be the lent image's platform bitmap, which goes with it.
  const int32_t sourceWidth = srcImage->Width(), sourceHeight = srcImage->Height();
  // By now the pixels are in part and the source size is in locals, so srcImage is not needed
  // after this line.
  if (fLentBitmap != nullptr && lentIndex() == idx) giveBackLentImage();
  fImageList->SetImage(idx, static_cast<TVXBaseBitmap*>(&part));
  // The original size recorded here is that of the whole source. The overload for TVXBitmap goes
  // through SetImage and records the size of the cut part instead.
  fImageList->SetImageOriginalWidth(idx, sourceWidth);
  fImageList->SetImageOriginalHeight(idx, sourceHeight);
  if (idx == fSelectedImage) CallBitmapChangeEvents(vxctImageChange);
  dropDisplayCache(idx);
  UpdateEx(false);
}

void TVXCustomMView::SetImageRect(int32_t idx, TVXBitmap* srcImage, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  // An empty source must leave before the clamps, because std::clamp needs an upper bound that is
  // not below 0.
  if (srcImage == nullptr || srcImage->IsEmpty()) return;
  x1 = std::clamp(x1, 0, srcImage->Width() - 1);
  x2 = std::clamp(x2, 0, srcImage->Width() - 1);
  y1 = std::clamp(y1, 0, srcImage->Height() - 1);
  y2 = std::clamp(y2, 0, srcImage->Height() - 1);
  if (x2 < x1 || y2 < y1) return;
  const int32_t w = x2 - x1 + 1, h = y2 - y1 + 1;
  TVXBitmap part;
  if (!part.Allocate(w, h, srcImage->PixelFormat())) return;
  srcImage->CopyRectTo(&part, x1, y1, 0, 0, w, h, true);
  // Going through SetImage means that the part is reduced to a thumbnail when the store type asks
  // for it, unlike in the overload for platform bitmaps.
  SetImage(idx, static_cast<TVXBaseBitmap*>(&part));
}

void TVarnexaMView::SetVXBitmap(int32_t idx, TVXBaseBitmap* srcImage) { SetImage(idx, srcImage); }

// ---- deleting -------------------------------------------------------------------------------

bool TVXCustomMView::deleteEntry(int32_t idx, bool Bulk) {
  // The method returns true only when the entry is gone and the grid still exists. False stands
  // for a bad index, for a handler that left the index invalid and for a grid freed by a handler,
  // so callers must test their own alive flag before going on.
  stopPlaying();
  if (!validIndex(idx)) return false;
  const std::shared_ptr<bool> alive = fAlive;
  const int32_t selected = fSelectedImage;
  // In a bulk run the caller has already cleared the selection, and choosing a new one after each
  // entry would be wasted work.
  if (!Bulk) {
    fMultiSelectedImages.clear();
    fSelectedImage = -1;
  }
  // The handler runs while the entry is still in the list and can read it.
  if (OnDestroyImage) {
    OnDestroyImage(this, idx);
    if (!*alive) return false;
    if (!validIndex(idx)) return false;  // the handler changed the list
  }
  // The cached picture and the lent image are found through the index, so they go before the entry
  // does. Afterwards idx would mean the image that followed it.
  dropDisplayCache(idx);
  if (fLentBitmap != nullptr && lentIndex() == idx) giveBackLentImage();
  {
    // The entry's queued and running work is dropped with it.
    TCriticalSectionLock lock(loaderLock());
    // List and loader change under one lock here too. Deleting entry 3 drops a request for 3,
    // cancels its running job and turns a request for 5 into one for 4.
    fImageList->DeleteImage(idx);
    fLoader->EntriesDeleted(idx, 1);
  }
  if (!Bulk) {
    // The same image stays selected where it can; the last one when the
    // deleted last image was selected.
    int32_t next = selected;
    // With five images and 4 selected, deleting 4 selects 3, and deleting 1 also gives 3, which is
    // the same image at its new place. Deleting a selected 2 keeps index 2, now the image that
    // followed.
    if (selected == idx && idx >= fImageList->Count())
      next = fImageList->Count() - 1;
    else if (idx < selected)
      next = selected - 1;
    // The handler may have shortened the list further, so the index is limited again. When the
    // list is empty the result is -1 and nothing is selected.
    if (next >= fImageList->Count()) next = fImageList->Count() - 1;
    fSelectedImage = next;
    if (next >= 0) fMultiSelectedImages.push_back(next);
  }
  // The visible frame must stay a valid index; in an empty list it falls back to 0.
  if (fVisibleFrame >= fImageList->Count()) fVisibleFrame = std::max(0, fImageList->Count() - 1);
  if (fAnimation != nullptr && fLockPaintCount == 0 && fLockUpdateCount == 0) fAnimation->DeleteImage(idx);
  CallBitmapChangeEvents(vxctMViewContent);
  if (!*alive) return false;
  fHoverIndex = -1;
  return true;
}

void TVXCustomMView::DeleteImage(int32_t idx) {
  const std::shared_ptr<bool> alive = fAlive;
  if (deleteEntry(idx, false)) {
    if (!*alive) return;
    UpdateEx(false, fSelectedImageAlwaysVisible);
  }
  // OnChanged is raised even when the index was invalid and nothing was deleted, as long as the
  // grid still exists.
  if (*alive) listChanged();
}

void TVarnexaMView::DeleteSelectedImages() {
  const std::shared_ptr<bool> alive = fAlive;
  if (DisplayMode() == mdSingle) {
    (void)deleteEntry(VisibleFrame(), false);
  } else if (!EnableMultiSelect()) {
    (void)deleteEntry(SelectedImage(), false);
  } else {
    // A copy is needed because each deleteEntry call clears fMultiSelectedImages and fills it
    // anew.
    std::vector<int32_t> doomed = fMultiSelectedImages;
    std::sort(doomed.begin(), doomed.end());
    // An index listed twice would delete a second image, the one that moved into the freed place.
    doomed.erase(std::unique(doomed.begin(), doomed.end()), doomed.end());
    // Deleting from the highest index down keeps the remaining ones right: of 2, 5 and 7, removing
    // 7 first leaves 2 and 5 where they were.
    for (auto it = doomed.rbegin(); it != doomed.rend() && *alive; ++it) (void)deleteEntry(*it, false);
  }
  if (!*alive) return;
  UpdateEx(false, fSelectedImageAlwaysVisible);
  if (*alive) listChanged();
}

void TVXCustomMView::removeAllImages() {
  const std::shared_ptr<bool> alive = fAlive;
  stopPlaying();
  // The selection is cleared up front because the bulk deletions below leave it alone.
  fMultiSelectedImages.clear();
  fSelectedImage = -1;
  CancelLoading();
  // Going from the end, no remaining entry changes its index. Each entry still raises
  // OnDestroyImage, and the loop stops if a handler frees the grid.
  for (int32_t i = fImageList->Count() - 1; i >= 0 && *alive; --i) (void)deleteEntry(i, true);
  if (!*alive) return;
  fSelectionAnchor = 0;
  fVisibleFrame = 0;
  listChanged();
}

// ---- copying -------------------------------------------------------------------------------

void TVXCustomMView::AssignEx(TPersistent* Source, bool CopyParams) {
  // Thrown before anything is touched, so a bound grid keeps its images, its selection and its
  // pending loads.
  if (isDatabaseBound()) throw EVXException("Cannot assign to a TVXDBMultiBitmap");
  if (Source == nullptr) return;
  CancelLoading();
  fMultiSelectedImages.clear();
  fSelectedImage = -1;
  // Another grid hands over its own container's images.
  auto* list = dynamic_cast<TVXMultiBitmap*>(fImageList);
  if (list == nullptr) return;
  {
    TCriticalSectionLock lock(loaderLock());
    // After the assignment an old index may mean another image, so requests and look-ahead are
    // emptied, running jobs cancelled and the visible range reset instead of being shifted.
    fLoader->EntriesRearranged();
    if (auto* other = dynamic_cast<TVXCustomMView*>(Source))
      list->Assign(other->fImageList, CopyParams);
    else
      list->Assign(Source, CopyParams);
  }
  for (int32_t i = 0; i < fImageList->Count(); ++i) entry(i)->CacheImage = nullptr;
  UpdateEx(true);
  listChanged();
}

void TVXCustomMView::AssignLayers(TVarnexaView* Source, bool HighlightSel, bool DoClear, TVXMTextPos TextPos,
                                  bool Reversed) {
  if (Source == nullptr) return;
  LockUpdate();
  // The destructor gives the update lock back on every way out, exceptions included, and leaves
  // the view alone if it was freed meanwhile.
  struct Unlock {
    TVXCustomMView& view;
    std::shared_ptr<bool> alive;
    ~Unlock() {
      if (*alive) (void)view.UnlockUpdate();
    }
  } unlock{*this, fAlive};
  if (DoClear) Clear();
  const int32_t count = Source->LayersCount();
  // Layer bitmaps are taken as they are when full images are stored, or when LayersCaching is -1
  // or above the layer count. Otherwise each layer is rendered at about the thumbnail size.
  const bool copies =
      fStoreType == vxtNormal || Source->LayersCaching() == -1 || Source->LayersCaching() > count;
  const TPoint box = ThumbSizeInfo(itsImage);
  std::vector<int32_t> selected;
  int32_t current = -1;
  for (int32_t k = 0; k < count; ++k) {
    // Reversed walks from the last layer to the first: with three layers i runs 2, 1, 0.
    const int32_t i = Reversed ? count - 1 - k : k;
    TVXLayer* layer = Source->Layer(i);
    if (layer == nullptr) continue;
    // The index comes from the list, not from k, since skipped layers and images kept without
    // DoClear make the two differ.
    const int32_t idx = fImageList->Count();
    InsertImageEx(idx, imsNever);
    if (copies) {
      if (TVXBitmap* bmp = layer->Bitmap(); bmp != nullptr && !bmp->IsEmpty()) SetVXBitmapEx(idx, bmp);
    } else {
      // A layer without width or height counts as 1 pixel, so that the fitting has a valid size to
      // work with.
      const TSize size = VXFittedSize(std::max(layer->Width(), 1), std::max(layer->Height(), 1), box.X, box.Y,
                                      true, false);
      TVXBitmap* rendered = nullptr;
      layer->CopyToBitmap(rendered, std::max<int32_t>(size.cx, 1), std::max<int32_t>(size.cy, 1), true, true);
      // From here the rendering is freed at the end of the branch, even if storing it throws.
      std::unique_ptr<TVXBitmap> owned(rendered);
      if (owned && !owned->IsEmpty()) {
        SetVXBitmapEx(idx, owned.get());
        // SetVXBitmapEx has just recorded the size of the small rendering, so the layer's real
        // size is written over it.
        fImageList->SetImageOriginalWidth(idx, layer->Width());
        fImageList->SetImageOriginalHeight(idx, layer->Height());
      }
    }
    std::string name = layer->Name();
    // Numbers follow the layer's place in the source and not the order of insertion, so an unnamed
    // third layer is "Layer 3" even when Reversed is set.
    if (name.empty()) {
      if (i == 0)
        name = "Background";
      else if (layer->IsMask())
        name = VXGetMsgWord(VXMsg_Mask);
      else
        name = "Layer " + std::to_string(i + 1);
    }
    setImageText(idx, TextPos, name);
    if (layer->Selected()) selected.push_back(idx);
    if (i == Source->LayersCurrent()) current = idx;
  }
  if (HighlightSel) {
    // One batch: the selected layers' entries, the current layer's last.
    fMultiSelectedImages.clear();
    for (int32_t s : selected)
      if (s != current) fMultiSelectedImages.push_back(s);
    // The current layer goes last because fSelectedImage is taken from the end of the list. With
    // 1, 3 and 4 selected and 3 current, the order is 1, 4, 3. The current layer is included even
    // if it was not marked as selected.
    if (current >= 0) fMultiSelectedImages.push_back(current);
    fSelectedImage = fMultiSelectedImages.empty() ? -1 : fMultiSelectedImages.back();
  }
}

int32_t TVXCustomMView::AppendSplit(TVXBitmap* SourceGrid, int32_t cellWidth, int32_t cellHeight, int32_t maxCount) {
  // Cell sizes of zero or less are refused, since the loops below would not advance with them.
  if (SourceGrid == nullptr || SourceGrid->IsEmpty() || cellWidth <= 0 || cellHeight <= 0) return 0;
  int32_t appended = 0;
  // Cells are taken row by row from the top left. A bitmap 100 wide with cells of 40 gives cells
  // at 0, 40 and 80, and SetImageRect trims the last one to 20 pixels.
  for (int32_t y = 0; y < SourceGrid->Height(); y += cellHeight)
    for (int32_t x = 0; x < SourceGrid->Width(); x += cellWidth) {
      // A maxCount of zero or less sets no limit.
      if (maxCount > 0 && appended >= maxCount) return appended;
      const int32_t idx = fImageList->Count();
      InsertImageEx(idx, imsNever);
      SetImageRect(idx, SourceGrid, x, y, x + cellWidth - 1, y + cellHeight - 1);
      ++appended;
    }
  return appended;
}

void TVXCustomMView::InsertTransitionFrames(int32_t Idx, int32_t iFrameCount, TVXTransitionType Effect,
                                            const TRect& StartRect, const TRect& EndRect,
                                            bool RectMaintainAspectRatio, int32_t iWidth, int32_t iHeight,
                                            bool bStretchSmall, TColor BackgroundColor,
                                            TResampleFilter ResamplingFilter, int32_t Smoothing,
                                            TVXTransitionTiming Timing) {
  if (isDatabaseBound()) throw EVXException("Not available when attached to TVXDBMultiBitmap");
  auto* list = dynamic_cast<TVXMultiBitmap*>(fImageList);
  if (list == nullptr) return;
  // Painting stays locked while the list fills up with frames. Both the normal and the throwing
  // path must release it once, or the grid would stay locked.
  LockPaint();
  try {
    list->InsertTransitionFrames(Idx, iFrameCount, Effect, StartRect, EndRect, RectMaintainAspectRatio, iWidth,
                                 iHeight, bStretchSmall, BackgroundColor, ResamplingFilter, Smoothing, Timing);
  } catch (...) {
    (void)NPUnlockPaint();
    throw;
  }
  (void)NPUnlockPaint();
  UpdateEx(true);
  listChanged();
}

void TVXCustomMView::InsertTransitionFrames(int32_t Idx, int32_t iFrameCount, TVXTransitionType Effect,
                                            int32_t iWidth, int32_t iHeight, TColor BackgroundColor,
                                            TResampleFilter ResamplingFilter) {
  // The short form uses zero rectangles, keeps the aspect ratio, stretches small images and runs
  // with linear timing.
  InsertTransitionFrames(Idx, iFrameCount, Effect, TRect{0, 0, 0, 0}, TRect{0, 0, 0, 0}, true, iWidth, iHeight,
                         true, BackgroundColor, ResamplingFilter, 255, vxttLinear);
}

void TVXCustomMView::InsertTransitionFramesEx(int32_t Idx, int32_t iFrameCount, TVXTransitionType Effect,
                                              const TRect& StartRect, const TRect& EndRect,
                                              bool RectMaintainAspectRatio, int32_t iWidth, int32_t iHeight,
                                              bool bStretchSmall, TColor BackgroundColor,
                                              TResampleFilter ResamplingFilter, int32_t Smoothing,
                                              TVXTransitionTiming Timing) {
  InsertTransitionFrames(Idx, iFrameCount, Effect, StartRect, EndRect, RectMaintainAspectRatio, iWidth, iHeight,
                         bStretchSmall, BackgroundColor, ResamplingFilter, Smoothing, Timing);
}

}  // namespace varnexa
