// The layer list of TVarnexaView: access, the current layer and the working
// bitmap that follows it, layer selection by flag, group and mask, the layer
// notifications, the rectangle the layers cover and the layer settings.

#include <algorithm>
#include <climits>

#include "foundation/definitions.h"
#include "io/io_params.h"
#include "layers/image_layer.h"
#include "platform/rtl/lists.h"
#include "platform/rtl/string_format.h"
#include "viewer/varnexa_view.h"

namespace varnexa {

TVXLayer* TVarnexaView::Layer(int32_t Index) {
  return Index >= 0 && Index < LayersCount() ? fLayers[size_t(Index)].get() : nullptr;
}

TVXLayer* TVarnexaView::GetLayer(int32_t Index) {
  if (Index < 0 || Index >= LayersCount()) throw EVXException(Format("Invalid layer index: %d", {Index}));
  return fLayers[size_t(Index)].get();
}

TVXLayer* TVarnexaView::CurrentLayer() { return Layer(fLayersCurrent); }

void TVarnexaView::SetLayersCurrent(int32_t Value) { SetLayersCurrentEx(Value, false, false, true); }

bool TVarnexaView::SetLayersCurrentEx(int32_t Value, bool bUserAction, bool bDeselectAll, bool DoUpdate) {
  bool changed = false;
  const bool multi = fLayerOptions.Contains(loAllowMultiSelect);
  if (multi && bDeselectAll) {
    for (int32_t i = 0; i < LayersCount(); ++i) {
      if (i == Value || !fLayers[size_t(i)]->Selected()) continue;
      fLayers[size_t(i)]->SetSelected(false);
      if (bUserAction) DoLayerNotify(i, vxlDeselected);
      changed = true;
    }
  }
  if (Value >= 0 && Value < LayersCount() && Value != fLayersCurrent) {
    if (CurrentLayer()) SyncCurrentLayerBitmap();
    fLayersCurrent = Value;
    // The first selectable layer at or below the request (or layer 0).
    while (Value > 0 && fLayersSelectConstrains && !fLayers[size_t(Value)]->Selectable()) fLayersCurrent = --Value;
    // The working bitmap: the current layer's when it is an image layer,
    // else layer 0's.
    TVXLayer* layer = fLayers[size_t(Value)].get();
    const bool image = layer->Kind() == vxlkImage;
    TVXLayer* source = image ? layer : fLayers.front().get();
    fVXBitmap = source->Kind() == vxlkImage ? source->GetBitmap() : nullptr;
    fVXBitmapValid = image && fVXBitmap != nullptr;
    CallBitmapChangeEvents(vxctGeneral);
    changed = true;
  }
  if (multi && Value >= 0 && Value < LayersCount() && !fLayers[size_t(Value)]->Selected()) {
    TVXLayer* layer = fLayers[size_t(Value)].get();
    layer->SetSelected(true);
    LayersSelectByGroupIndex(layer->GroupIndex(), true, bUserAction);
    LayersSelectMaskOfLayer(Value, true, bUserAction);
    changed = true;
  }
  if (changed && DoUpdate) {
    // A click repaints once the view has stayed still for a while (drawn
    // fast until then).
    if (bUserAction && fLayersFastDrawing == vxfDelayed && fDelayZoomTime > 0) {
      fViewStable = fDelayZoomTime;
      ensureOutlineTimer();
    } else {
      Update();
    }
  }
  if (changed && OnLayerSelectionChange) OnLayerSelectionChange(this, CurrentLayer());
  return changed;
}

void TVarnexaView::LayersSelectByGroupIndex(int32_t iGroupIndex, bool bSelect, bool bUserAction) {
  if (iGroupIndex == 0) return;
  for (int32_t i = 0; i < LayersCount(); ++i) {
    if (fLayers[size_t(i)]->GroupIndex() != iGroupIndex) continue;
    fLayers[size_t(i)]->SetSelected(bSelect);
    LayersSelectMaskOfLayer(i, bSelect, bUserAction);
    if (bUserAction) DoLayerNotify(i, bSelect ? vxlSelected : vxlDeselected);
  }
  if (OnLayerSelectionChange) OnLayerSelectionChange(this, CurrentLayer());
}

void TVarnexaView::LayersSelectMaskOfLayer(int32_t iLayerIndex, bool bSelect, bool bUserAction) {
  if (!fLayerOptions.Contains(loAutoSelectMask)) return;
  TVXLayer* mask = Layer(iLayerIndex + 1);
  if (iLayerIndex >= 0 && mask && mask->IsMask() && mask->Selected() != bSelect) {
    mask->SetSelected(bSelect);
    if (bUserAction) DoLayerNotify(iLayerIndex + 1, bSelect ? vxlSelected : vxlDeselected);
  }
  if (OnLayerSelectionChange) OnLayerSelectionChange(this, CurrentLayer());
}

TVXLayer* TVarnexaView::FirstSelectedLayer() {
  if (fLayers.empty()) return nullptr;
  TVXLayer* current = CurrentLayer();
  if (current && current->Selected()) return current;
  for (auto& l : fLayers)
    if (l->Selected()) return l.get();
  return current;
}

namespace {

// Case-insensitive for the ASCII letters only.
bool sameNameAscii(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

int32_t TVarnexaView::LayersNameToIndex(const std::string& Name, bool MatchCase) {
  for (int32_t i = 0; i < LayersCount(); ++i) {
    const std::string n = fLayers[size_t(i)]->Name();
    const bool match = MatchCase ? n == Name : (n.empty() || Name.empty()) ? n.empty() && Name.empty()
                                                                            : sameNameAscii(n, Name);
    if (match) return i;
  }
  return -1;
}

void TVarnexaView::DoLayerNotify(int32_t layer, TVXLayerEvent event) {
  if (event >= vxlLeftClicked && event <= vxlMouseOver && layer < 0) return;
  if (OnLayerNotify || OnLayerNotifyEx) {
    // The callbacks see the application's selection base.
    std::swap(fSelectionBase, fSelectionBaseSaved);
    try {
      const bool silent = event == vxlBeginResizing || event == vxlBeginRotating || event == vxlBeginMoving ||
                          event == vxlBeginCreating || event == vxlBeforeRemove || event == vxlRemoved;
      if (OnLayerNotify && !silent) OnLayerNotify(this, layer, event);
      if (OnLayerNotifyEx) OnLayerNotifyEx(this, layer, event);
    } catch (...) {
      std::swap(fSelectionBase, fSelectionBaseSaved);
      throw;
    }
    std::swap(fSelectionBase, fSelectionBaseSaved);
  }
  switch (event) {
    case vxlMoved:
    case vxlResized:
    case vxlRotated:
    case vxlEdited:
    case vxlCreated:
    case vxlAction:
    case vxlArranged:
    case vxlRemoved:
    case vxlEditedProps:
      ImageChange(3);
      break;
    case vxlSelected:
    case vxlDeselected:
      CallBitmapChangeEvents(vxctLayerSelection);
      break;
    default:
      break;
  }
}

void TVarnexaView::DoNewLayer(int32_t LayerIdx, TVXLayerKind LayerKind) {
  if (OnNewLayer) OnNewLayer(this, LayerIdx, LayerKind);
}

int32_t TVarnexaView::IndexOfLayer(const TVXLayer* ALayer) {
  for (size_t i = 0; i < fLayers.size(); ++i)
    if (fLayers[i].get() == ALayer) return int32_t(i);
  return -1;
}

TVXRectangle TVarnexaView::LayersRect(bool SelOnly, bool ExcludeLayer0) {
  TVXRectangle result;
  if (fLayers.empty()) return result;
  int64_t minX = INT32_MAX, minY = INT32_MAX, maxX = 0, maxY = 0;
  TVXLayer* l0 = fLayers.front().get();
  const int64_t l0x1 = l0->PosX(), l0y1 = l0->PosY();
  const int64_t l0x2 = l0x1 + l0->Width(), l0y2 = l0y1 + l0->Height();
  if (!ExcludeLayer0 && (!SelOnly || l0->Selected())) {
    minX = l0x1;
    minY = l0y1;
    maxX = l0x2;
    maxY = l0y2;
  }
  for (size_t i = 1; i < fLayers.size(); ++i) {
    TVXLayer* l = fLayers[i].get();
    if (SelOnly && !l->Selected()) continue;
    if (int32_t(i) == fLayerBeingCreated) continue;
    int64_t x1 = l->PosX(), y1 = l->PosY();
    int64_t x2 = x1 + l->Width(), y2 = y1 + l->Height();
    if (fLayersCropped || l->Cropped()) {
      x1 = std::max(x1, l0x1);
      y1 = std::max(y1, l0y1);
      x2 = std::min(x2, l0x2);
      y2 = std::min(y2, l0y2);
    }
    minX = std::min(minX, x1);
    minY = std::min(minY, y1);
    maxX = std::max(maxX, x2);
    maxY = std::max(maxY, y2);
  }
  if (minX < INT32_MAX) {
    result.x = int32_t(minX);
    if (maxX > 0) result.width = int32_t(std::clamp<int64_t>(maxX - minX, 0, INT32_MAX));
  }
  if (minY < INT32_MAX) {
    result.y = int32_t(minY);
    if (maxY > 0) result.height = int32_t(std::clamp<int64_t>(maxY - minY, 0, INT32_MAX));
  }
  return result;
}

int32_t TVarnexaView::MaxLayerWidth() { return LayersRect(false, false).width; }

int32_t TVarnexaView::MaxLayerHeight() { return LayersRect(false, false).height; }

int32_t TVarnexaView::DefaultLayerWidth() {
  if (VXBitmapValid(false)) return fVXBitmap->Width();
  TVXLayer* layer = CurrentLayer();
  return layer ? layer->Width() : 0;
}

int32_t TVarnexaView::DefaultLayerHeight() {
  if (VXBitmapValid(false)) return fVXBitmap->Height();
  TVXLayer* layer = CurrentLayer();
  return layer ? layer->Height() : 0;
}

bool TVarnexaView::VXBitmapValid(bool ForceImage) {
  if (ForceImage) WaitForImageReady();
  return VXBitmapValid();
}

void TVarnexaView::SyncCurrentLayerBitmap() {
  WaitForImageReady();
  // The image layer owns its bitmap and the working bitmap only refers to
  // it: a layer whose bitmap object changed is followed, never the other
  // way round (two owners of one bitmap would free it twice).
  TVXLayer* layer = CurrentLayer();
  if (layer && layer->Kind() == vxlkImage && fVXBitmapValid) fVXBitmap = layer->GetBitmap();
}

TStrings* TVarnexaView::LayerDefaults() {
  if (!fLayerDefaults) fLayerDefaults = std::make_unique<TStringList>();
  return fLayerDefaults.get();
}

bool TVarnexaView::UpdateCanvasRect() {
  if (fLayers.empty()) return false;
  TVXRectangle r;
  if (fLayerOptions.Contains(loDynamicCanvas)) {
    r = LayersRect(false, false);
  } else {
    TVXLayer* l0 = fLayers.front().get();
    r = TVXRectangle{0, 0, l0->Width(), l0->Height()};
  }
  const bool changed = !(r == fLayersRect);
  fLayersRect = r;
  return changed;
}

int32_t TVarnexaView::LayersAdd(std::unique_ptr<TVXLayer> ALayer) {
  if (!ALayer) return -1;
  fLayers.push_back(std::move(ALayer));
  const int32_t index = LayersCount() - 1;
  fPendingLayersChange = true;
  Update();
  return index;
}

void TVarnexaView::TakeLoadedLayers(std::vector<std::unique_ptr<TVXLayer>>& Layers, bool Replace) {
  if (Replace) LayersClear(false);
  for (std::unique_ptr<TVXLayer>& layer : Layers) {
    if (!layer) continue;
    layer->SetOwner(this);
    fLayers.push_back(std::move(layer));
  }
  Layers.clear();
  fPendingLayersChange = true;
  Update();
}

bool TVarnexaView::LayersForSaving(std::vector<TVXLayer*>& Layers, TVXBitmap& Merged) {
  Layers.clear();
  for (const std::unique_ptr<TVXLayer>& layer : fLayers) Layers.push_back(layer.get());
  LayersDrawTo(&Merged, true);
  return true;
}

void TVarnexaView::SetLayerOptions(TVXLayerOptions Value) {
  const bool dynamicChanged = Value.Contains(loDynamicCanvas) != fLayerOptions.Contains(loDynamicCanvas);
  const bool multiOff = fLayerOptions.Contains(loAllowMultiSelect) && !Value.Contains(loAllowMultiSelect);
  fLayerOptions = Value;
  if (multiOff) {
    for (auto& l : fLayers) l->SetSelected(false);
    return;
  }
  if (dynamicChanged) Update();
}

void TVarnexaView::SetLayersDrawBox(bool Value) {
  if (Value == fLayersDrawBox) return;
  fLayersDrawBox = Value;
  Update();
}

void TVarnexaView::SetLayersCaching(int32_t Value) {
  if (Value == fLayersCaching) return;
  fLayersCaching = Value;
  if (Value != -1)
    for (auto& l : fLayers) l->FreeCache();
}

void TVarnexaView::SetLayersCropped(bool Value) {
  if (Value == fLayersCropped) return;
  fLayersCropped = Value;
  Update();
}

void TVarnexaView::SetAutoFixRotationBorders(bool Value) {
  TVXLayerOptions options = fLayerOptions;
  if (Value)
    options.Include(loAutoFixBorders);
  else
    options.Exclude(loAutoFixBorders);
  SetLayerOptions(options);
}

void TVarnexaView::DoLayerSelectionChange(TVXLayer* ALayer) {
  if (OnLayerSelectionChange) OnLayerSelectionChange(this, ALayer);
}

void TVarnexaView::DoBeforeDrawLayer(TVXBitmap* Dest, int32_t LayerIndex) {
  if (OnBeforeDrawLayer) OnBeforeDrawLayer(this, Dest, LayerIndex);
}

TIOParams* TVarnexaView::IOParams() { return IO()->Params(); }

bool TVarnexaView::LoadImageFromStream(TStream* Stream, int32_t FileFormat, bool NativePixelFormat) {
  (void)NativePixelFormat;
  if (!Stream) return false;
  return IO()->LoadFromStream(Stream, FileFormat);
}

int32_t TVarnexaView::LayersSelCount(bool CountBackground) {
  int32_t count = 0;
  for (size_t i = CountBackground ? 0 : 1; i < fLayers.size(); ++i)
    if (fLayers[i]->Selected()) ++count;
  return count;
}

void TVarnexaView::CurrentLayerToBitmap(TVXBitmap* Dest) {
  TVXLayer* layer = CurrentLayer();
  if (!layer || !Dest) return;
  TVXBitmap* dest = Dest;
  layer->CopyToBitmap(dest, layer->Width(), layer->Height(), fEnableAlphaChannel, true);
}

}  // namespace varnexa
