// Collapsing layers: two layers or a list of them into one image layer,
// every layer into the background, and the flattened picture into a bitmap,
// file or stream without touching the view.

#include <algorithm>

#include "foundation/word_lookup.h"
#include "layers/image_layer.h"
#include "layers/layer_merge.h"
#include "platform/rtl/rtl_math.h"
#include "platform/rtl/streams.h"
#include "viewer/varnexa_view.h"
#include "viewer/varnexa_view_p.h"

namespace varnexa {

namespace {

// Merges pixels pair by pair through VXMergeLayers and rebuilds the layer list around the result.
// The two-layer route prepares its layers in mergePair and gets the pixels from LayersMergeTo; the
// list route folds one layer after another into a running result. LayersMergeAll gives that route
// an empty list, or paints the view with LayersDrawTo and keeps the picture. These routes share
// the layer list, the current index and image.bitmap, so they wait for a background load first and
// choose a current layer again afterwards. LayersSaveMergedTo runs the merge in a temporary view.
constexpr int32_t kOpMergeLayers = 123;

// The merged layer's position: the smaller corner of both, except over the
// background, where a cropped upper layer leaves the background's.
void placeMerged(TVXLayer* Result, TVXLayer* Lower, TVXLayer* Upper, bool LowerIsBackground, bool Cropped) {
  if (!LowerIsBackground) {
    Result->SetPosX(std::min(Lower->PosX(), Upper->PosX()));
    Result->SetPosY(std::min(Lower->PosY(), Upper->PosY()));
    return;
  }
  // Either the view's setting or the upper layer's own flag is enough to crop. With the background
  // at x = 0 and the upper layer at x = -20, the result sits at -20 uncropped and at 0 cropped.
  const bool crop = Cropped || Upper->Cropped();
  Result->SetPosX(!crop && Upper->PosX() < Lower->PosX() ? Upper->PosX() : Lower->PosX());
  Result->SetPosY(!crop && Upper->PosY() < Lower->PosY() ? Upper->PosY() : Lower->PosY());
}

// The merged layer is a new object, so the lower layer's lock, box and selection settings have to
// be carried over by hand.
void takeBoxState(TVXLayer* Result, TVXLayer* From) {
  Result->SetLocked(From->Locked());
  Result->SetVisibleBox(From->VisibleBox());
  Result->SetSelectable(From->Selectable());
}

}  // namespace

void TVarnexaView::LayersMergeTo(int32_t Layer1, int32_t Layer2, TVXBitmap* Destination) {
  GetLayer(Layer1);
  GetLayer(Layer2);
  if (!Destination) return;
  // Merging works on bitmaps, so other kinds of layer are converted in place first. This changes
  // the view's own layers, and the pointers below are therefore fetched after it.
  for (int32_t i : {Layer1, Layer2})
    if (GetLayer(i)->Kind() != vxlkImage) LayersConvertLayersEx(i, vxlkImage, 2.0, true, false, false);
  // The arguments may come in either order: 5 and 2 give lower 2 and upper 5.
  const int32_t lower = std::min(Layer1, Layer2), upper = std::max(Layer1, Layer2);
  TVXLayer* lo = GetLayer(lower);
  TVXLayer* up = GetLayer(upper);
  if (up->IsMask()) {
    // The masked lower layer over nothing: a transparent copy of it below.
    TVXImageLayer temp(this, 1, 1);
    temp.Assign(lo);
    TVXBitmap* b = temp.GetBitmap();
    TVXBitmap* src = lo->GetBitmap();
    if (!b->Allocate(std::max(src->Width(), 1), std::max(src->Height(), 1), vx24RGB))
      throw EVXException("Not enough memory to merge the layers");
    b->Fill(TRGBA{0, 0, 0, 255});
    // Zero alpha makes the base fully transparent, so the result shows what the mask lets through
    // of lo, which is passed as the upper layer here.
    b->AlphaChannel()->Fill(0.0);
    VXMergeLayers(&temp, lo, up, Destination, fImpl->layers.mergeFilter, fBackground, lower > 0, false);
    return;
  }
  // A mask belongs to the layer directly beneath it, so the layer at upper + 1 takes part if it is
  // a mask and is ignored otherwise.
  TVXLayer* mask = Layer(upper + 1);
  if (mask && !mask->IsMask()) mask = nullptr;
  VXMergeLayers(lo, up, mask, Destination, fImpl->layers.mergeFilter, fBackground, lower > 0, false);
}

TVarnexaView::Impl::DetachedNavigator TVarnexaView::Impl::detachNavigator() {
  DetachedNavigator detached;
  if (!links.navigator) return detached;
  detached.navigator = links.navigator;
  // The options are kept in the navigator's own links and are read before the link is cut, so that
  // reattachNavigator can restore the same ones. With no navigator linked, the empty record makes
  // reattaching do nothing.
  detached.options = links.navigator->fImpl->links.navigatorOptions;
  owner->SetNavigator(nullptr, detached.options);
  return detached;
}

void TVarnexaView::Impl::reattachNavigator(const DetachedNavigator& Detached) {
  if (Detached.navigator) owner->SetNavigator(Detached.navigator, Detached.options);
}

void TVarnexaView::LayersMerge(int32_t Layer1, int32_t Layer2, bool RemoveUpperLayer) {
  GetLayer(Layer1);
  GetLayer(Layer2);
  // Nothing reads or replaces a bitmap a background load is writing.
  WaitForImageReady();
  // The undo state is saved before mergePair, which already alters the layers when it fixes
  // rotations and converts kinds.
  if (fImpl->layersAutoUndo()) fImpl->saveLayersUndo(VXMsg_MergeLayers, vxuObjectsAndLayers, kOpMergeLayers);
  const Impl::DetachedNavigator navigator = fImpl->detachNavigator();
  try {
    fImpl->mergePair(Layer1, Layer2, RemoveUpperLayer);
  } catch (...) {
    // The navigator is linked again on failure too, before the exception goes on to the caller.
    fImpl->reattachNavigator(navigator);
    throw;
  }
  fImpl->reattachNavigator(navigator);
  ImageChange(2);
}

void TVarnexaView::Impl::mergePair(int32_t Layer1, int32_t Layer2, bool RemoveUpperLayer) {
  const int32_t lower = std::min(Layer1, Layer2), upper = std::max(Layer1, Layer2);
  owner->LayersFixRotations(lower);
  owner->LayersFixRotations(upper);
  if (owner->GetLayer(lower)->Kind() != vxlkImage)
    owner->LayersConvertLayersEx(lower, vxlkImage, 2.0, true, false, false);
  TVXLayer* lo = owner->GetLayer(lower);
  TVXLayer* up = owner->GetLayer(upper);
  auto merged = std::make_unique<TVXImageLayer>(owner, lo->GetBitmap(), false);
  // LayersMergeTo passes false for cropping to VXMergeLayers, so the view's setting travels on the
  // upper layer's own flag.
  if (layers.cropped) up->SetCropped(true);
  owner->LayersMergeTo(lower, upper, merged->GetBitmap());
  // The conversions of LayersMergeTo may have replaced the objects.
  lo = owner->GetLayer(lower);
  up = owner->GetLayer(upper);
  merged->RestoreSize();
  placeMerged(merged.get(), lo, up, lower == 0, layers.cropped);
  takeBoxState(merged.get(), lo);
  // The cached bitmap pointer is dropped before layers are erased or replaced, so it cannot be
  // left pointing into one that is gone.
  image.bitmap = nullptr;
  image.bitmapValid = false;
  if (RemoveUpperLayer) {
    // The mask goes first because erasing the upper layer would shift it down. With lower 1, upper
    // 3 and a mask at 4, erasing 4 and then 3 leaves index 1 valid for the replacement below.
    if (upper + 1 < owner->LayersCount() && layers.list[size_t(upper + 1)]->IsMask()) eraseLayer(upper + 1);
    eraseLayer(upper);
  }
  // This destroys the old lower layer, so lo must not be used from here on.
  layers.list[size_t(lower)] = std::move(merged);
  // With -1 no old index counts as current when the merged layer is selected.
  layers.current = -1;
  owner->SetLayersCurrent(lower);
  layers.pendingChange = true;
}

void TVarnexaView::LayersMerge() {
  TVXArrayOfInteger list;
  for (int32_t i = 0; i < LayersCount(); ++i)
    if (fImpl->layers.list[size_t(i)]->Selected()) list.push_back(i);
  // An empty list means every layer to the overload below, so having nothing selected must stop
  // here.
  if (list.empty()) return;
  LayersMerge(list);
}

void TVarnexaView::LayersMerge(const TVXArrayOfInteger& LayerList) {
  auto& image = fImpl->image;
  auto& layers = fImpl->layers;
  auto& links = fImpl->links;
  if (LayerList.size() == 1) return;
  // A layer and its own mask, such as 2 and 3, go through the two-layer route. The loop below
  // leaves masks out of its collection and would find a single layer with nothing to merge.
  if (LayerList.size() == 2 && LayerList[1] == LayerList[0] + 1 && Layer(LayerList[1]) &&
      Layer(LayerList[1])->IsMask() && Layer(LayerList[0])) {
    LayersMerge(LayerList[0], LayerList[1], true);
    return;
  }
  if (LayerList.empty() && LayersCount() == 2 && layers.list[1]->IsMask()) {
    LayersMerge(0, 1, true);
    return;
  }
  for (int32_t i : LayerList) GetLayer(i);
  WaitForImageReady();
  if (fImpl->layersAutoUndo()) fImpl->saveLayersUndo(VXMsg_MergeLayers, vxuObjectsAndLayers, kOpMergeLayers);
  SyncCurrentLayerBitmap();
  image.bitmap = nullptr;
  image.bitmapValid = false;
  CallBitmapChangeEvents(vxctGeneral);
  layers.current = -1;
  // The result takes the place of the first listed index, which need not be the smallest. List
  // order is also stacking order: each later entry is merged over the earlier ones.
  const int32_t base = LayerList.empty() ? 0 : LayerList.front();
  const Impl::DetachedNavigator navigator = fImpl->detachNavigator();
  LockUpdate();
  try {
    // Pointers are collected instead of indexes because each pass inserts and erases layers;
    // IndexOfLayer finds the present position when it is needed.
    std::vector<TVXLayer*> collected;
    if (LayerList.empty()) {
      for (auto& l : layers.list)
        if (!l->IsMask()) collected.push_back(l.get());
    } else {
      // Masks are applied with the layer beneath them, not merged as layers, and a repeated index
      // is taken once, since its layer is erased after merging.
      for (int32_t i : LayerList)
        if (!layers.list[size_t(i)]->IsMask() &&
            std::find(collected.begin(), collected.end(), layers.list[size_t(i)].get()) == collected.end())
          collected.push_back(layers.list[size_t(i)].get());
    }
    const int32_t n = int32_t(collected.size());
    for (int32_t i = 1; i < n; ++i) {
      // With four layers the three passes report 25, 50 and 75.
      if (LayerList.empty() && links.onProgress) links.onProgress(this, MulDiv(i, 100, n));
      TVXLayer* item = collected[size_t(i)];
      int32_t at = IndexOfLayer(item);
      if (item->Kind() != vxlkImage) {
        // The new layer is built from item before the assignment destroys it, so both item and its
        // entry in collected must be refreshed.
        layers.list[size_t(at)] = std::make_unique<TVXImageLayer>(this, item, 1.0, true);
        item = layers.list[size_t(at)].get();
        collected[size_t(i)] = item;
      } else if (item->Rotate() != 0) {
        LayersFixRotations(at);
        layers.current = -1;
        image.bitmap = nullptr;
        image.bitmapValid = false;
      }
      // The first pass may have to convert the bottom layer; later passes find the merged image
      // layer of the pass before.
      TVXLayer* running = collected.front();
      if (running->Kind() != vxlkImage) {
        const int32_t r = IndexOfLayer(running);
        layers.list[size_t(r)] = std::make_unique<TVXImageLayer>(this, running, 1.0, true);
        running = collected.front() = layers.list[size_t(r)].get();
      }
      at = IndexOfLayer(item);
      TVXLayer* mask =
          at + 1 < LayersCount() && layers.list[size_t(at + 1)]->IsMask() ? layers.list[size_t(at + 1)].get() : nullptr;
      auto merged = std::make_unique<TVXImageLayer>(this, running->GetBitmap(), false);
      VXMergeLayers(running, item, mask, merged->GetBitmap(), layers.mergeFilter, fBackground, base > 0,
                    layers.cropped);
      merged->RestoreSize();
      placeMerged(merged.get(), running, item, base <= 0, layers.cropped);
      takeBoxState(merged.get(), running);
      TVXLayer* result = merged.get();
      // From A, B, C with base 0, the first pass inserts AB in front, giving AB, A, B, C, and
      // erasing the sources leaves AB, C. The limit matters when earlier passes have made the list
      // shorter than base.
      layers.list.insert(layers.list.begin() + std::min(base, LayersCount()), std::move(merged));
      // Each erase shifts the layers above it, so every index is looked up afresh; a missing mask
      // gives -1 and is skipped.
      for (TVXLayer* gone : {running, mask, item}) {
        const int32_t g = gone ? IndexOfLayer(gone) : -1;
        if (g >= 0) fImpl->eraseLayer(g);
      }
      collected.front() = result;
    }
    if (LayerList.empty() && links.onFinishWork) links.onFinishWork(this);
  } catch (...) {
    // The current index and the bitmap were cleared before the loop, so a failed merge must still
    // leave the view with a current layer.
    fImpl->adoptCurrentLayer(std::clamp(base, 0, LayersCount() - 1));
    fImpl->reattachNavigator(navigator);
    UnlockUpdate();
    throw;
  }
  layers.pendingChange = true;
  // Merging 4 and 1 of five layers leaves four, so base 4 is brought down to 3, where the result
  // now is.
  SetLayersCurrent(std::clamp(base, 0, LayersCount() - 1));
  fImpl->reattachNavigator(navigator);
  UnlockUpdate();
  ImageChange(2);
}

void TVarnexaView::LayersMergeAll(bool AlphaCompositing) {
  if (LayersCount() < 2) return;
  if (AlphaCompositing) {
    LayersMerge(TVXArrayOfInteger{});
    return;
  }
  WaitForImageReady();
  if (fImpl->layersAutoUndo()) fImpl->saveLayersUndo(VXMsg_MergeLayers, vxuObjectsAndLayers, kOpMergeLayers);
  SetLayersCurrent(0);
  // The union's corner is read while the layers still exist, because it becomes the position of
  // the flattened layer.
  const TVXRectangle r = LayersRect(false, false);
  TVXBitmap flat;
  TVXBitmap* working = fImpl->layers.list.front()->GetBitmap();
  if (!flat.Allocate(std::max(working->Width(), 1), std::max(working->Height(), 1), fBackground, 255))
    throw EVXException("Not enough memory to flatten the layers");
  flat.RemoveAlphaChannel(false, fBackground);
  LayersDrawTo(&flat, true);
  LayersClear(true);
  // Layer 0 has to be adopted before the next line writes through image.bitmap.
  fImpl->adoptCurrentLayer(0);
  fImpl->image.bitmap->AssignEx(&flat, false);
  fImpl->layers.list.front()->SetWidthD(0);
  fImpl->layers.list.front()->SetHeightD(0);
  fImpl->layers.list.front()->SetPosX(r.x);
  fImpl->layers.list.front()->SetPosY(r.y);
  fImpl->layers.pendingChange = true;
  Update();
}

void TVarnexaView::LayersDrawTo(TVXBitmap* Destination, bool AdjustBitmap) {
  auto& zoom = fImpl->zoom;
  auto& scroll = fImpl->scroll;
  if (!Destination) return;
  SetViewStable(true);
  const TVXRectangle r = LayersRect(false, false);
  if (AdjustBitmap) {
    // An empty destination is allocated at the union's size; an existing one is resized to it,
    // keeping its content at the top left.
    if (Destination->Width() < 1 || Destination->Height() < 1) {
      if (!Destination->Allocate(std::max(r.width, 1), std::max(r.height, 1), fBackground, 255))
        throw EVXException("Not enough memory to draw the layers");
      Destination->RemoveAlphaChannel(false, fBackground);
    } else {
      Destination->Resize(std::max(r.width, 1), std::max(r.height, 1), double(fBackground), 255, vxhLeft, vxvTop);
    }
  }
  // The view is drawn at 100 % with the layers' union at the destination's
  // top left, then everything that drawing changed is put back.
  const double zoomX = zoom.x, zoomY = zoom.y;
  const int32_t viewX = scroll.viewX, viewY = scroll.viewY;
  const TVXLayerOptions options = fImpl->layers.options;
  try {
    zoom.x = zoom.y = 100;
    fImpl->recalcZoomFactors();
    scroll.viewX = scroll.viewY = 0;
    fImpl->layers.options.Include(loDynamicCanvas);
    UpdateCanvasRect();
    // The canvas rectangle is read after UpdateCanvasRect has worked it out under the temporary
    // zoom and options.
    scroll.zzww = fImpl->layers.rect.width;
    scroll.zzhh = fImpl->layers.rect.height;
    // The painted extent stays within both canvas and destination: 800 x 600 drawn to 640 x 700
    // gives 640 x 600.
    scroll.extX = std::min(scroll.zzww, Destination->Width());
    scroll.extY = std::min(scroll.zzhh, Destination->Height());
    // A union starting at x = -50 gives an offset of 50, which brings its left edge to column 0.
    scroll.offX = -fImpl->layers.rect.x;
    scroll.offY = -fImpl->layers.rect.y;
    PaintToEx(Destination, nullptr, false, false);
  } catch (...) {
    zoom.x = zoomX;
    zoom.y = zoomY;
    scroll.viewX = viewX;
    scroll.viewY = viewY;
    fImpl->layers.options = options;
    fImpl->recalcZoomFactors();
    Update();
    throw;
  }
  zoom.x = zoomX;
  zoom.y = zoomY;
  scroll.viewX = viewX;
  scroll.viewY = viewY;
  fImpl->layers.options = options;
  // The factors are recalculated after the saved zoom is back, since they depend on it.
  fImpl->recalcZoomFactors();
  Update();
}

bool TVarnexaView::LayersSaveMergedTo(TVXBitmap* Destination, bool FastOutput) {
  if (!Destination) return false;
  TVarnexaView temp(nullptr);
  temp.SetLayersFastOutput(FastOutput);
  fImpl->copyLayersInto(temp);
  // The merge consumes the copied layers, so this view's own stay as they are. A single copied
  // layer is passed on unmerged.
  temp.LayersMergeAll(true);
  Destination->Assign(temp.GetVXBitmap());
  return true;
}

bool TVarnexaView::LayersSaveMergedTo(const std::string& Filename, bool FastOutput) {
  TVarnexaView temp(nullptr);
  temp.SetLayersFastOutput(FastOutput);
  // The caller's handlers follow the work into the temporary view, and the merge reports to them
  // with that view as sender.
  temp.SetOnProgress(fImpl->links.onProgress);
  temp.SetOnFinishWork(fImpl->links.onFinishWork);
  fImpl->copyLayersInto(temp);
  temp.LayersMergeAll(true);
  temp.IO()->SaveToFile(Filename, 0);
  return !temp.IO()->Aborting();
}

bool TVarnexaView::LayersSaveMergedTo(TStream* Stream, int32_t FileType, bool FastOutput) {
  if (!Stream) return false;
  TVarnexaView temp(nullptr);
  temp.SetLayersFastOutput(FastOutput);
  temp.SetOnProgress(fImpl->links.onProgress);
  temp.SetOnFinishWork(fImpl->links.onFinishWork);
  fImpl->copyLayersInto(temp);
  temp.LayersMergeAll(true);
  temp.IO()->SaveToStream(Stream, FileType);
  return !temp.IO()->Aborting();
}

// The layers and the settings merging reads, copied through a snapshot.
void TVarnexaView::Impl::copyLayersInto(TVarnexaView& Target) {
  TMemoryStream snapshot;
  owner->LayersSaveAll(&snapshot);
  // Writing leaves the stream at its end, so it is rewound before loading.
  snapshot.SetPosition(0);
  Target.LayersLoadAll(&snapshot);
  Target.SetBackground(owner->fBackground);
  Target.fImpl->layers.mergeFilter = layers.mergeFilter;
  Target.fImpl->layers.cropped = layers.cropped;
  Target.fImpl->image.enableAlphaChannel = image.enableAlphaChannel;
}

}  // namespace varnexa
