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

namespace varnexa {

namespace {

constexpr int32_t kOpMergeLayers = 123;

// The merged layer's position: the smaller corner of both, except over the
// background, where a cropped upper layer leaves the background's.
void placeMerged(TVXLayer* Result, TVXLayer* Lower, TVXLayer* Upper, bool LowerIsBackground, bool Cropped) {
  if (!LowerIsBackground) {
    Result->SetPosX(std::min(Lower->PosX(), Upper->PosX()));
    Result->SetPosY(std::min(Lower->PosY(), Upper->PosY()));
    return;
  }
  const bool crop = Cropped || Upper->Cropped();
  Result->SetPosX(!crop && Upper->PosX() < Lower->PosX() ? Upper->PosX() : Lower->PosX());
  Result->SetPosY(!crop && Upper->PosY() < Lower->PosY() ? Upper->PosY() : Lower->PosY());
}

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
  for (int32_t i : {Layer1, Layer2})
    if (GetLayer(i)->Kind() != vxlkImage) LayersConvertLayersEx(i, vxlkImage, 2.0, true, false, false);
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
    b->AlphaChannel()->Fill(0.0);
    VXMergeLayers(&temp, lo, up, Destination, fLayersMergeFilter, fBackground, lower > 0, false);
    return;
  }
  TVXLayer* mask = Layer(upper + 1);
  if (mask && !mask->IsMask()) mask = nullptr;
  VXMergeLayers(lo, up, mask, Destination, fLayersMergeFilter, fBackground, lower > 0, false);
}

TVarnexaView::DetachedNavigator TVarnexaView::detachNavigator() {
  DetachedNavigator detached;
  if (!fNavigator) return detached;
  detached.navigator = fNavigator;
  detached.options = fNavigator->fNavigatorOptions;
  SetNavigator(nullptr, detached.options);
  return detached;
}

void TVarnexaView::reattachNavigator(const DetachedNavigator& Detached) {
  if (Detached.navigator) SetNavigator(Detached.navigator, Detached.options);
}

void TVarnexaView::LayersMerge(int32_t Layer1, int32_t Layer2, bool RemoveUpperLayer) {
  GetLayer(Layer1);
  GetLayer(Layer2);
  // Nothing reads or replaces a bitmap a background load is writing.
  WaitForImageReady();
  if (layersAutoUndo()) saveLayersUndo(VXMsg_MergeLayers, vxuObjectsAndLayers, kOpMergeLayers);
  const DetachedNavigator navigator = detachNavigator();
  try {
    mergePair(Layer1, Layer2, RemoveUpperLayer);
  } catch (...) {
    reattachNavigator(navigator);
    throw;
  }
  reattachNavigator(navigator);
  ImageChange(2);
}

void TVarnexaView::mergePair(int32_t Layer1, int32_t Layer2, bool RemoveUpperLayer) {
  const int32_t lower = std::min(Layer1, Layer2), upper = std::max(Layer1, Layer2);
  LayersFixRotations(lower);
  LayersFixRotations(upper);
  if (GetLayer(lower)->Kind() != vxlkImage) LayersConvertLayersEx(lower, vxlkImage, 2.0, true, false, false);
  TVXLayer* lo = GetLayer(lower);
  TVXLayer* up = GetLayer(upper);
  auto merged = std::make_unique<TVXImageLayer>(this, lo->GetBitmap(), false);
  if (fLayersCropped) up->SetCropped(true);
  LayersMergeTo(lower, upper, merged->GetBitmap());
  // The conversions of LayersMergeTo may have replaced the objects.
  lo = GetLayer(lower);
  up = GetLayer(upper);
  merged->RestoreSize();
  placeMerged(merged.get(), lo, up, lower == 0, fLayersCropped);
  takeBoxState(merged.get(), lo);
  fVXBitmap = nullptr;
  fVXBitmapValid = false;
  if (RemoveUpperLayer) {
    if (upper + 1 < LayersCount() && fLayers[size_t(upper + 1)]->IsMask()) eraseLayer(upper + 1);
    eraseLayer(upper);
  }
  fLayers[size_t(lower)] = std::move(merged);
  fLayersCurrent = -1;
  SetLayersCurrent(lower);
  fPendingLayersChange = true;
}

void TVarnexaView::LayersMerge() {
  TVXArrayOfInteger list;
  for (int32_t i = 0; i < LayersCount(); ++i)
    if (fLayers[size_t(i)]->Selected()) list.push_back(i);
  if (list.empty()) return;
  LayersMerge(list);
}

void TVarnexaView::LayersMerge(const TVXArrayOfInteger& LayerList) {
  if (LayerList.size() == 1) return;
  if (LayerList.size() == 2 && LayerList[1] == LayerList[0] + 1 && Layer(LayerList[1]) &&
      Layer(LayerList[1])->IsMask() && Layer(LayerList[0])) {
    LayersMerge(LayerList[0], LayerList[1], true);
    return;
  }
  if (LayerList.empty() && LayersCount() == 2 && fLayers[1]->IsMask()) {
    LayersMerge(0, 1, true);
    return;
  }
  for (int32_t i : LayerList) GetLayer(i);
  WaitForImageReady();
  if (layersAutoUndo()) saveLayersUndo(VXMsg_MergeLayers, vxuObjectsAndLayers, kOpMergeLayers);
  SyncCurrentLayerBitmap();
  fVXBitmap = nullptr;
  fVXBitmapValid = false;
  CallBitmapChangeEvents(vxctGeneral);
  fLayersCurrent = -1;
  const int32_t base = LayerList.empty() ? 0 : LayerList.front();
  const DetachedNavigator navigator = detachNavigator();
  LockUpdate();
  try {
    std::vector<TVXLayer*> collected;
    if (LayerList.empty()) {
      for (auto& l : fLayers)
        if (!l->IsMask()) collected.push_back(l.get());
    } else {
      for (int32_t i : LayerList)
        if (!fLayers[size_t(i)]->IsMask() &&
            std::find(collected.begin(), collected.end(), fLayers[size_t(i)].get()) == collected.end())
          collected.push_back(fLayers[size_t(i)].get());
    }
    const int32_t n = int32_t(collected.size());
    for (int32_t i = 1; i < n; ++i) {
      if (LayerList.empty() && fOnProgress) fOnProgress(this, MulDiv(i, 100, n));
      TVXLayer* item = collected[size_t(i)];
      int32_t at = IndexOfLayer(item);
      if (item->Kind() != vxlkImage) {
        fLayers[size_t(at)] = std::make_unique<TVXImageLayer>(this, item, 1.0, true);
        item = fLayers[size_t(at)].get();
        collected[size_t(i)] = item;
      } else if (item->Rotate() != 0) {
        LayersFixRotations(at);
        fLayersCurrent = -1;
        fVXBitmap = nullptr;
        fVXBitmapValid = false;
      }
      TVXLayer* running = collected.front();
      if (running->Kind() != vxlkImage) {
        const int32_t r = IndexOfLayer(running);
        fLayers[size_t(r)] = std::make_unique<TVXImageLayer>(this, running, 1.0, true);
        running = collected.front() = fLayers[size_t(r)].get();
      }
      at = IndexOfLayer(item);
      TVXLayer* mask = at + 1 < LayersCount() && fLayers[size_t(at + 1)]->IsMask() ? fLayers[size_t(at + 1)].get()
                                                                                    : nullptr;
      auto merged = std::make_unique<TVXImageLayer>(this, running->GetBitmap(), false);
      VXMergeLayers(running, item, mask, merged->GetBitmap(), fLayersMergeFilter, fBackground, base > 0,
                    fLayersCropped);
      merged->RestoreSize();
      placeMerged(merged.get(), running, item, base <= 0, fLayersCropped);
      takeBoxState(merged.get(), running);
      TVXLayer* result = merged.get();
      fLayers.insert(fLayers.begin() + std::min(base, LayersCount()), std::move(merged));
      for (TVXLayer* gone : {running, mask, item}) {
        const int32_t g = gone ? IndexOfLayer(gone) : -1;
        if (g >= 0) eraseLayer(g);
      }
      collected.front() = result;
    }
    if (LayerList.empty() && fOnFinishWork) fOnFinishWork(this);
  } catch (...) {
    adoptCurrentLayer(std::clamp(base, 0, LayersCount() - 1));
    reattachNavigator(navigator);
    UnlockUpdate();
    throw;
  }
  fPendingLayersChange = true;
  SetLayersCurrent(std::clamp(base, 0, LayersCount() - 1));
  reattachNavigator(navigator);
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
  if (layersAutoUndo()) saveLayersUndo(VXMsg_MergeLayers, vxuObjectsAndLayers, kOpMergeLayers);
  SetLayersCurrent(0);
  const TVXRectangle r = LayersRect(false, false);
  TVXBitmap flat;
  TVXBitmap* working = fLayers.front()->GetBitmap();
  if (!flat.Allocate(std::max(working->Width(), 1), std::max(working->Height(), 1), fBackground, 255))
    throw EVXException("Not enough memory to flatten the layers");
  flat.RemoveAlphaChannel(false, fBackground);
  LayersDrawTo(&flat, true);
  LayersClear(true);
  adoptCurrentLayer(0);
  fVXBitmap->AssignEx(&flat, false);
  fLayers.front()->SetWidthD(0);
  fLayers.front()->SetHeightD(0);
  fLayers.front()->SetPosX(r.x);
  fLayers.front()->SetPosY(r.y);
  fPendingLayersChange = true;
  Update();
}

void TVarnexaView::LayersDrawTo(TVXBitmap* Destination, bool AdjustBitmap) {
  if (!Destination) return;
  SetViewStable(true);
  const TVXRectangle r = LayersRect(false, false);
  if (AdjustBitmap) {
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
  const double zoomX = fZoomX, zoomY = fZoomY;
  const int32_t viewX = fViewX, viewY = fViewY;
  const TVXLayerOptions options = fLayerOptions;
  try {
    fZoomX = fZoomY = 100;
    recalcZoomFactors();
    fViewX = fViewY = 0;
    fLayerOptions.Include(loDynamicCanvas);
    UpdateCanvasRect();
    fZZWW = fLayersRect.width;
    fZZHH = fLayersRect.height;
    fExtX = std::min(fZZWW, Destination->Width());
    fExtY = std::min(fZZHH, Destination->Height());
    fOffX = -fLayersRect.x;
    fOffY = -fLayersRect.y;
    PaintToEx(Destination, nullptr, false, false);
  } catch (...) {
    fZoomX = zoomX;
    fZoomY = zoomY;
    fViewX = viewX;
    fViewY = viewY;
    fLayerOptions = options;
    recalcZoomFactors();
    Update();
    throw;
  }
  fZoomX = zoomX;
  fZoomY = zoomY;
  fViewX = viewX;
  fViewY = viewY;
  fLayerOptions = options;
  recalcZoomFactors();
  Update();
}

bool TVarnexaView::LayersSaveMergedTo(TVXBitmap* Destination, bool FastOutput) {
  if (!Destination) return false;
  TVarnexaView temp(nullptr);
  temp.SetLayersFastOutput(FastOutput);
  copyLayersInto(temp);
  temp.LayersMergeAll(true);
  Destination->Assign(temp.GetVXBitmap());
  return true;
}

bool TVarnexaView::LayersSaveMergedTo(const std::string& Filename, bool FastOutput) {
  TVarnexaView temp(nullptr);
  temp.SetLayersFastOutput(FastOutput);
  temp.SetOnProgress(fOnProgress);
  temp.SetOnFinishWork(fOnFinishWork);
  copyLayersInto(temp);
  temp.LayersMergeAll(true);
  temp.IO()->SaveToFile(Filename, 0);
  return !temp.IO()->Aborting();
}

bool TVarnexaView::LayersSaveMergedTo(TStream* Stream, int32_t FileType, bool FastOutput) {
  if (!Stream) return false;
  TVarnexaView temp(nullptr);
  temp.SetLayersFastOutput(FastOutput);
  temp.SetOnProgress(fOnProgress);
  temp.SetOnFinishWork(fOnFinishWork);
  copyLayersInto(temp);
  temp.LayersMergeAll(true);
  temp.IO()->SaveToStream(Stream, FileType);
  return !temp.IO()->Aborting();
}

// The layers and the settings merging reads, copied through a snapshot.
void TVarnexaView::copyLayersInto(TVarnexaView& Target) {
  TMemoryStream snapshot;
  LayersSaveAll(&snapshot);
  snapshot.SetPosition(0);
  Target.LayersLoadAll(&snapshot);
  Target.SetBackground(fBackground);
  Target.fLayersMergeFilter = fLayersMergeFilter;
  Target.fLayersCropped = fLayersCropped;
  Target.fEnableAlphaChannel = fEnableAlphaChannel;
}

}  // namespace varnexa
