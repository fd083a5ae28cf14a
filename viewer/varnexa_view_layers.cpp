// The least layer list of TVarnexaView: layer 0 over the own bitmap,
// stacking existing layers, the current layer, the canvas rectangle and the
// layer settings the layers read.
//
// Incomplete: inserting, removing and arranging layers with undo, merging,
// hit tests, grips, layer streams and layer selection belong to the layer
// list's own work; where the layers or the processing component ask for
// them, the least answers below stand in (each says so).

#include <algorithm>
#include <climits>

#include "foundation/definitions.h"
#include "io/io_params.h"
#include "layers/image_layer.h"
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

// The least form of the current-layer switch: the selection kept across the
// switch and the layer notifications come with the selection engine and the
// layer-list work (incomplete).
void TVarnexaView::SetLayersCurrent(int32_t Value) {
  if (Value < 0 || Value >= LayersCount() || Value == fLayersCurrent) return;
  // The first selectable layer at or below the request (or layer 0).
  while (Value > 0 && fLayersSelectConstrains && !fLayers[size_t(Value)]->Selectable()) --Value;
  fLayersCurrent = Value;
  // The working image: the current layer's picture when it is an image
  // layer, else layer 0's.
  TVXLayer* layer = fLayers[size_t(Value)].get();
  const bool image = layer->Kind() == vxlkImage;
  TVXLayer* source = image ? layer : fLayers.front().get();
  fVXBitmap = source->Kind() == vxlkImage ? source->GetBitmap() : nullptr;
  fVXBitmapValid = image && fVXBitmap != nullptr;
  CallBitmapChangeEvents(vxctGeneral);
  if (fLayerOptions.Contains(loAllowMultiSelect) && !layer->Selected()) {
    layer->SetSelected(true);
    LayersSelectByGroupIndex(layer->GroupIndex(), true, false);
  }
  Update();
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
  if (VXBitmapValid()) return fVXBitmap->Width();
  TVXLayer* layer = CurrentLayer();
  return layer ? layer->Width() : 0;
}

int32_t TVarnexaView::DefaultLayerHeight() {
  if (VXBitmapValid()) return fVXBitmap->Height();
  TVXLayer* layer = CurrentLayer();
  return layer ? layer->Height() : 0;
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

void TVarnexaView::LayersClear(bool ClearBackground) {
  // Layer 0 stays; with ClearBackground its picture empties too (Blank).
  (void)ClearBackground;
  if (fLayers.size() > 1) fLayers.erase(fLayers.begin() + 1, fLayers.end());
  fLayersCurrent = -1;
  SetLayersCurrent(0);
  fLayersEditingLayer = -1;
  Update();
}

int32_t TVarnexaView::LayersAdd(std::unique_ptr<TVXLayer> ALayer) {
  if (!ALayer) return -1;
  fLayers.push_back(std::move(ALayer));
  const int32_t index = LayersCount() - 1;
  fPendingLayersChange = true;
  Update();
  return index;
}

void TVarnexaView::LayersRemove(int32_t Index) {
  // The least form: no undo, no notification; layer 0 stays.
  if (Index <= 0 || Index >= LayersCount()) return;
  int32_t current = fLayersCurrent;
  if (Index < current || current >= LayersCount() - 1) --current;
  fLayers.erase(fLayers.begin() + Index);
  // The working image may have gone with the layer: derive it again.
  fLayersCurrent = -1;
  SetLayersCurrent(std::clamp(current, 0, LayersCount() - 1));
  fPendingLayersChange = true;
  Update();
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

void TVarnexaView::SetAutoFixRotationBorders(bool Value) {
  TVXLayerOptions options = fLayerOptions;
  if (Value)
    options.Include(loAutoFixBorders);
  else
    options.Exclude(loAutoFixBorders);
  SetLayerOptions(options);
}

// The layer events of the view come with the layer-list work (incomplete):
// the notifications go nowhere yet.
void TVarnexaView::DoLayerNotify(TVXLayer*, int32_t) {}
void TVarnexaView::DoNewLayer(int32_t, int32_t) {}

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

void TVarnexaView::LayersArrange(int32_t Index, int32_t NewIndex) {
  // Layer 0 stays the background; the least form moves without undo.
  if (Index <= 0 || NewIndex <= 0 || Index >= LayersCount() || NewIndex >= LayersCount() || Index == NewIndex)
    return;
  const TVXLayer* current = CurrentLayer();
  std::unique_ptr<TVXLayer> moved = std::move(fLayers[size_t(Index)]);
  fLayers.erase(fLayers.begin() + Index);
  fLayers.insert(fLayers.begin() + NewIndex, std::move(moved));
  // The current layer stays the same object.
  fLayersCurrent = IndexOfLayer(current);
  fPendingLayersChange = true;
}

void TVarnexaView::LayersSelectByGroupIndex(int32_t GroupIndex, bool Select, bool ClearOthers) {
  for (auto& l : fLayers) {
    if (l->GroupIndex() == GroupIndex)
      l->SetSelected(Select);
    else if (ClearOthers)
      l->SetSelected(false);
  }
}

void TVarnexaView::LayersConvertLayersEx(int32_t LayerIndex, TVXLayerKind Kind, double QualityFactor, bool CropAlpha,
                                         bool, bool) {
  // The least form converts one layer (or all but layer 0 with -1) to an
  // image layer; undo and the other kinds belong to the layer-list work.
  if (Kind != vxlkImage) return;
  const int32_t from = LayerIndex < 0 ? 1 : LayerIndex, to = LayerIndex < 0 ? LayersCount() - 1 : LayerIndex;
  for (int32_t i = std::max(from, 1); i <= to && i < LayersCount(); ++i) {
    TVXLayer* old = fLayers[size_t(i)].get();
    if (old->Kind() == vxlkImage) continue;
    fLayers[size_t(i)] = std::make_unique<TVXImageLayer>(this, old, QualityFactor, CropAlpha);
  }
  // The current layer may be a new object now: derive the working image again.
  const int32_t current = fLayersCurrent;
  fLayersCurrent = -1;
  SetLayersCurrent(current);
  fPendingLayersChange = true;
}

// ---- what the processing component asks of the layers ----

TVXBitmap* TVarnexaView::LayerBitmap(int32_t Index) {
  TVXLayer* layer = Layer(Index);
  return layer && layer->Kind() == vxlkImage ? layer->GetBitmap() : nullptr;
}

void TVarnexaView::SaveLayerRecord(int32_t Index, TStream* Stream, bool WithPixels) {
  TVXLayer* layer = GetLayer(Index);
  if (Stream) layer->SaveToStream(Stream, !WithPixels, -2);
}

// Layer records with headers and unique identifiers, the layers streams and
// the vector objects belong to the layer-list work (incomplete): a header is
// never recognised, nothing is written and reads change nothing.
bool TVarnexaView::ReadLayerRecordHeader(TStream*, int64_t& Length, int32_t& UniqueID) {
  Length = 0;
  UniqueID = -1;
  return false;
}
int32_t TVarnexaView::FindLayerByUniqueID(int32_t) { return -1; }
void TVarnexaView::LoadLayerRecord(int32_t Index, TStream* Stream) {
  TVXLayer* layer = GetLayer(Index);
  if (Stream) layer->LoadFromStream(Stream);
}
void TVarnexaView::LayersSaveAll(TStream*) {}
void TVarnexaView::LayersLoadAll(TStream*) {}
void TVarnexaView::SaveObjectsToStream(TStream*) {}
void TVarnexaView::LoadObjectsFromStream(TStream*) {}
void TVarnexaView::SaveAllToStream(TStream*) {}
void TVarnexaView::LoadAllFromStream(TStream*) {}
void TVarnexaView::LayersSaveToStream(TStream*, int32_t, bool, bool, bool, bool) {}
bool TVarnexaView::LayersLoadFromStream(TStream*, bool) { return false; }

int32_t TVarnexaView::LayersSelCount(bool CountBackground) {
  int32_t count = 0;
  for (size_t i = CountBackground ? 0 : 1; i < fLayers.size(); ++i)
    if (fLayers[i]->Selected()) ++count;
  return count;
}

void TVarnexaView::LayersRemoveEx(int32_t LyrIndex, bool, bool, bool, bool) {
  if (LyrIndex == -2) {
    for (int32_t i = LayersCount() - 1; i > 0; --i)
      if (fLayers[size_t(i)]->Selected()) LayersRemove(i);
    return;
  }
  LayersRemove(LyrIndex);
}

int32_t TVarnexaView::LayersAddImageLayer() {
  const int32_t w = std::max(DefaultLayerWidth(), 1), h = std::max(DefaultLayerHeight(), 1);
  const int32_t index = LayersAdd(std::make_unique<TVXImageLayer>(this, w, h));
  if (index >= 0) {
    fLayers[size_t(index)]->SetSelected(true);
    SetLayersCurrent(index);
  }
  return index;
}

void TVarnexaView::CurrentLayerToBitmap(TVXBitmap* Dest) {
  TVXLayer* layer = CurrentLayer();
  if (!layer || !Dest) return;
  TVXBitmap* dest = Dest;
  layer->CopyToBitmap(dest, layer->Width(), layer->Height(), fEnableAlphaChannel, true);
}

}  // namespace varnexa
