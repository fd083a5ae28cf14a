// The layer list of TVarnexaView: access, the current layer and the working
// bitmap that follows it, layer selection by flag, group and mask, the layer
// notifications, the rectangle the layers cover and the layer settings.

#include <algorithm>
#include <climits>
#include <memory>

#include "foundation/definitions.h"
#include "io/io_params.h"
#include "layers/image_layer.h"
#include "platform/rtl/lists.h"
#include "platform/rtl/string_format.h"
#include "viewer/varnexa_view.h"
#include "viewer/varnexa_view_p.h"

namespace varnexa {

// The lenient access: null for an index outside the list, which lets callers pass neighbours such
// as Index + 1 without a check of their own. The list keeps ownership.
TVXLayer* TVarnexaView::Layer(int32_t Index) {
  return Index >= 0 && Index < LayersCount() ? fImpl->layers.list[size_t(Index)].get() : nullptr;
}

// The strict access: a bad index throws EVXException with the number in its message, so the result
// needs no null test.
TVXLayer* TVarnexaView::GetLayer(int32_t Index) {
  if (Index < 0 || Index >= LayersCount()) throw EVXException(Format("Invalid layer index: %d", {Index}));
  return fImpl->layers.list[size_t(Index)].get();
}

// Null when the current index points at no layer, as with an empty list.
TVXLayer* TVarnexaView::CurrentLayer() { return Layer(fImpl->layers.current); }

// The form for changes made by code: nothing is deselected, no per-layer notifications are sent,
// and the view repaints.
void TVarnexaView::SetLayersCurrent(int32_t Value) { SetLayersCurrentEx(Value, false, false, true); }

// Works in a fixed order: deselect the others, move the current index and the working bitmap,
// select the new layer with its group and mask, repaint, then report. Returns whether anything
// changed. Value may be out of range; then only the deselection can have an effect.
bool TVarnexaView::SetLayersCurrentEx(int32_t Value, bool bUserAction, bool bDeselectAll, bool DoUpdate) {
  auto& layers = fImpl->layers;
  // A notification handler may free the view: the work ends there, with
  // "changed" as the answer.
  const std::shared_ptr<bool> alive = AliveToken();
  bool changed = false;
  const bool multi = layers.options.Contains(loAllowMultiSelect);
  // Without multi-selection the Selected flags are not used here at all; the current index alone
  // marks the layer.
  if (multi && bDeselectAll) {
    for (int32_t i = 0; i < LayersCount(); ++i) {
      if (i == Value || !layers.list[size_t(i)]->Selected()) continue;
      layers.list[size_t(i)]->SetSelected(false);
      changed = true;
      if (bUserAction) DoLayerNotify(i, vxlDeselected);
      // Checked after each call that can run a handler, before the next access to a member.
      if (!*alive) return true;
    }
  }
  // Asking for the layer that is already current skips the bitmap change but still reaches the
  // selection step below.
  if (Value >= 0 && Value < LayersCount() && Value != layers.current) {
    // Must run before the index moves, because it works on the current layer: it waits for the
    // image to be ready and picks up a replaced bitmap object.
    if (CurrentLayer()) SyncCurrentLayerBitmap();
    // Index and request go down together, so the steps below use the layer really chosen. If 4 is
    // asked for and 4 and 3 are not selectable, layer 2 becomes current. Layer 0 is accepted even
    // when it is not selectable.
    layers.current = Value;
    // The first selectable layer at or below the request (or layer 0).
    while (Value > 0 && layers.selectConstrains && !layers.list[size_t(Value)]->Selectable()) layers.current = --Value;
    // The working bitmap: the current layer's when it is an image layer,
    // else layer 0's.
    TVXLayer* layer = layers.list[size_t(Value)].get();
    const bool image = layer->Kind() == vxlkImage;
    TVXLayer* source = image ? layer : layers.list.front().get();
    // Null when layer 0 has to stand in but is not an image layer either.
    fImpl->image.bitmap = source->Kind() == vxlkImage ? source->GetBitmap() : nullptr;
    // With a shape or text layer current, the bitmap may point at layer 0's and still not be
    // marked valid. SyncCurrentLayerBitmap relies on this to leave it alone.
    fImpl->image.bitmapValid = image && fImpl->image.bitmap != nullptr;
    changed = true;
    // Raised only once index, bitmap and valid flag agree, since handlers may read all three.
    CallBitmapChangeEvents(vxctGeneral);
    if (!*alive) return true;
  }
  // The range is tested again because the handlers just called may have removed layers.
  if (multi && Value >= 0 && Value < LayersCount() && !layers.list[size_t(Value)]->Selected()) {
    TVXLayer* layer = layers.list[size_t(Value)].get();
    layer->SetSelected(true);
    changed = true;
    // Does nothing for group index 0; otherwise it selects the layers of the group together with
    // their masks.
    LayersSelectByGroupIndex(layer->GroupIndex(), true, bUserAction);
    if (!*alive) return true;
    // Needed apart from the group call, which returns at once for an ungrouped layer and would
    // leave its mask unselected.
    LayersSelectMaskOfLayer(Value, true, bUserAction);
    if (!*alive) return true;
  }
  if (changed && DoUpdate) {
    // A click repaints once the view has stayed still for a while (drawn
    // fast until then).
    if (bUserAction && layers.fastDrawing == vxfDelayed && fImpl->zoom.delayTime > 0) {
      fImpl->paint.viewStable = fImpl->zoom.delayTime;
      fImpl->ensureOutlineTimer();
    } else {
      Update();
    }
  }
  // Comes last, and the result is a local variable, so the return does not read the view after the
  // handler.
  if (changed && OnLayerSelectionChange) OnLayerSelectionChange(this, CurrentLayer());
  return changed;
}

void TVarnexaView::LayersSelectByGroupIndex(int32_t iGroupIndex, bool bSelect, bool bUserAction) {
  // Index 0 marks layers without a group; without this test all ungrouped layers would be selected
  // as if they were one.
  if (iGroupIndex == 0) return;
  const std::shared_ptr<bool> alive = AliveToken();
  for (int32_t i = 0; i < LayersCount(); ++i) {
    if (fImpl->layers.list[size_t(i)]->GroupIndex() != iGroupIndex) continue;
    fImpl->layers.list[size_t(i)]->SetSelected(bSelect);
    // A mask follows its layer even when the mask itself carries another group index.
    LayersSelectMaskOfLayer(i, bSelect, bUserAction);
    if (!*alive) return;
    if (bUserAction) DoLayerNotify(i, bSelect ? vxlSelected : vxlDeselected);
    if (!*alive) return;
  }
  // Raised once after the loop, in addition to the calls LayersSelectMaskOfLayer makes for the
  // members when loAutoSelectMask is on.
  if (OnLayerSelectionChange) OnLayerSelectionChange(this, CurrentLayer());
}

void TVarnexaView::LayersSelectMaskOfLayer(int32_t iLayerIndex, bool bSelect, bool bUserAction) {
  // With the option off nothing happens, not even the selection event at the end.
  if (!fImpl->layers.options.Contains(loAutoSelectMask)) return;
  // A layer's mask is the one directly above it in the list. For the topmost layer this is null.
  TVXLayer* mask = Layer(iLayerIndex + 1);
  // A mask already in the wanted state is skipped, so it is not notified twice. The index test
  // keeps -1 from taking layer 0 for a mask.
  if (iLayerIndex >= 0 && mask && mask->IsMask() && mask->Selected() != bSelect) {
    mask->SetSelected(bSelect);
    const std::shared_ptr<bool> alive = AliveToken();
    if (bUserAction) DoLayerNotify(iLayerIndex + 1, bSelect ? vxlSelected : vxlDeselected);
    if (!*alive) return;
  }
  if (OnLayerSelectionChange) OnLayerSelectionChange(this, CurrentLayer());
}

// The current layer wins if it is selected, then the lowest selected one. With no selection the
// current layer is returned although it is not selected, so callers must not take the result as
// proof of a selection.
TVXLayer* TVarnexaView::FirstSelectedLayer() {
  if (fImpl->layers.list.empty()) return nullptr;
  TVXLayer* current = CurrentLayer();
  if (current && current->Selected()) return current;
  for (auto& l : fImpl->layers.list)
    if (l->Selected()) return l.get();
  return current;
}

namespace {

// Case-insensitive for the ASCII letters only.
bool sameNameAscii(const std::string& a, const std::string& b) {
  // Lengths are compared in bytes. That is enough because lowering an ASCII letter does not change
  // its length; other bytes must match exactly.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

// With duplicate names the lowest index is returned, and -1 when none matches. Without MatchCase
// "Logo" also finds "LOGO"; an empty Name finds the first unnamed layer.
int32_t TVarnexaView::LayersNameToIndex(const std::string& Name, bool MatchCase) {
  for (int32_t i = 0; i < LayersCount(); ++i) {
    const std::string n = fImpl->layers.list[size_t(i)]->Name();
    const bool match = MatchCase ? n == Name : (n.empty() || Name.empty()) ? n.empty() && Name.empty()
                                                                            : sameNameAscii(n, Name);
    if (match) return i;
  }
  return -1;
}

// Calls the application's handlers first and then does the view's own follow-up, which also
// happens when no handler is set.
void TVarnexaView::DoLayerNotify(int32_t layer, TVXLayerEvent event) {
  auto& sel = fImpl->sel;
  // Mouse events outside of any layer are dropped. The range test depends on the mouse events
  // standing together in the enumeration, from vxlLeftClicked to vxlMouseOver.
  if (event >= vxlLeftClicked && event <= vxlMouseOver && layer < 0) return;
  if (OnLayerNotify || OnLayerNotifyEx) {
    // A handler may free the view: the handlers run as copies, and nothing
    // of the view is touched once it went.
    const std::shared_ptr<bool> alive = fImpl->links.aliveToken;
    // The callbacks see the application's selection base.
    std::swap(sel.base, sel.baseSaved);
    try {
      // These events reach OnLayerNotifyEx only. Handlers of the plain event do not see the start
      // of an operation or a removal.
      const bool silent = event == vxlBeginResizing || event == vxlBeginRotating || event == vxlBeginMoving ||
                          event == vxlBeginCreating || event == vxlBeforeRemove || event == vxlRemoved;
      if (OnLayerNotify && !silent) {
        const TVXLayerNotifyEvent handler = OnLayerNotify;
        handler(this, layer, event);
        // The swap is not undone on this path: sel is part of the view that has just gone.
        if (!*alive) return;
      }
      if (OnLayerNotifyEx) {
        const TVXLayerNotifyEvent handler = OnLayerNotifyEx;
        handler(this, layer, event);
        if (!*alive) return;
      }
    } catch (...) {
      // An exception leaves the two bases exchanged, so they are put back before it travels on,
      // provided the view still exists.
      if (*alive) std::swap(sel.base, sel.baseSaved);
      throw;
    }
    // Put back before the switch, so the follow-up below works with the view's own selection base.
    std::swap(sel.base, sel.baseSaved);
  }
  // Events that alter what the layers show count as an image change. Selection events only tell
  // the bitmap listeners, and the rest, such as clicks, need no follow-up.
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

// Compares addresses without reading through ALayer. The result is -1 for a pointer that is not in
// the list.
int32_t TVarnexaView::IndexOfLayer(const TVXLayer* ALayer) {
  for (size_t i = 0; i < fImpl->layers.list.size(); ++i)
    if (fImpl->layers.list[i].get() == ALayer) return int32_t(i);
  return -1;
}

// The union of the layers' rectangles in unzoomed coordinates. SelOnly limits it to selected
// layers; ExcludeLayer0 leaves out the background, which still serves as the crop boundary. An
// empty list gives a default rectangle.
TVXRectangle TVarnexaView::LayersRect(bool SelOnly, bool ExcludeLayer0) {
  auto& layers = fImpl->layers;
  TVXRectangle result;
  if (layers.list.empty()) return result;
  // 64-bit sums keep position plus width from overflowing near the 32-bit limit. INT32_MAX in a
  // minimum means that no layer has been counted yet.
  int64_t minX = INT32_MAX, minY = INT32_MAX, maxX = 0, maxY = 0;
  TVXLayer* l0 = layers.list.front().get();
  const int64_t l0x1 = l0->PosX(), l0y1 = l0->PosY();
  const int64_t l0x2 = l0x1 + l0->Width(), l0y2 = l0y1 + l0->Height();
  if (!ExcludeLayer0 && (!SelOnly || l0->Selected())) {
    minX = l0x1;
    minY = l0y1;
    maxX = l0x2;
    maxY = l0y2;
  }
  for (size_t i = 1; i < layers.list.size(); ++i) {
    TVXLayer* l = layers.list[i].get();
    if (SelOnly && !l->Selected()) continue;
    // A layer still being drawn by the user has no final size and must not stretch the result.
    if (int32_t(i) == layers.beingCreated) continue;
    int64_t x1 = l->PosX(), y1 = l->PosY();
    int64_t x2 = x1 + l->Width(), y2 = y1 + l->Height();
    // Cropping, for the whole view or one layer, cuts the rectangle to layer 0. A layer fully
    // outside comes out reversed: at 150 to 200 against a background of 0 to 100 it becomes 150 to
    // 100.
    if (layers.cropped || l->Cropped()) {
      x1 = std::max(x1, l0x1);
      y1 = std::max(y1, l0y1);
      x2 = std::min(x2, l0x2);
      y2 = std::min(y2, l0y2);
    }
    // With a background of 0 to 100 and a layer 60 wide at -20, the range becomes -20 to 100 and
    // the width 120.
    minX = std::min(minX, x1);
    minY = std::min(minY, y1);
    maxX = std::max(maxX, x2);
    maxY = std::max(maxY, y2);
  }
  if (minX < INT32_MAX) {
    result.x = int32_t(minX);
    // The lower limit catches the reversed ranges that cropping can leave, 100 - 150 giving 0
    // instead of -50; the upper one keeps the cast to 32 bits in range.
    if (maxX > 0) result.width = int32_t(std::clamp<int64_t>(maxX - minX, 0, INT32_MAX));
  }
  if (minY < INT32_MAX) {
    result.y = int32_t(minY);
    if (maxY > 0) result.height = int32_t(std::clamp<int64_t>(maxY - minY, 0, INT32_MAX));
  }
  return result;
}

// The width of the area covered by all layers together, not of the widest one: two layers of 100
// side by side give 200.
int32_t TVarnexaView::MaxLayerWidth() { return LayersRect(false, false).width; }

int32_t TVarnexaView::MaxLayerHeight() { return LayersRect(false, false).height; }

// The working bitmap's width when it is valid, else the current layer's, else 0. It does not wait
// for an image that is still loading.
int32_t TVarnexaView::DefaultLayerWidth() {
  if (VXBitmapValid(false)) return fImpl->image.bitmap->Width();
  TVXLayer* layer = CurrentLayer();
  return layer ? layer->Width() : 0;
}

int32_t TVarnexaView::DefaultLayerHeight() {
  if (VXBitmapValid(false)) return fImpl->image.bitmap->Height();
  TVXLayer* layer = CurrentLayer();
  return layer ? layer->Height() : 0;
}

bool TVarnexaView::VXBitmapValid(bool ForceImage) {
  // Waiting comes first, since the answer may change once the pending image is there.
  if (ForceImage) WaitForImageReady();
  return VXBitmapValid();
}

void TVarnexaView::SyncCurrentLayerBitmap() {
  WaitForImageReady();
  // The image layer owns its bitmap and the working bitmap only refers to
  // it: a layer whose bitmap object changed is followed, never the other
  // way round (two owners of one bitmap would free it twice).
  TVXLayer* layer = CurrentLayer();
  // Skipped while a non-image layer is current: the working bitmap then refers to layer 0, and
  // bitmapValid is false.
  if (layer && layer->Kind() == vxlkImage && fImpl->image.bitmapValid) fImpl->image.bitmap = layer->GetBitmap();
}

// Created on first use and kept by the view; callers may fill the list but must not delete it.
TStrings* TVarnexaView::LayerDefaults() {
  if (!fImpl->layers.defaults) fImpl->layers.defaults = std::make_unique<TStringList>();
  return fImpl->layers.defaults.get();
}

// Stores the new canvas rectangle and tells whether it differs from the last one, so a second call
// without a change in between returns false.
bool TVarnexaView::UpdateCanvasRect() {
  auto& layers = fImpl->layers;
  if (layers.list.empty()) return false;
  TVXRectangle r;
  if (layers.options.Contains(loDynamicCanvas)) {
    r = LayersRect(false, false);
  } else {
    TVXLayer* l0 = layers.list.front().get();
    // The fixed canvas has the size of layer 0 but starts at the origin, whatever the position of
    // that layer.
    r = TVXRectangle{0, 0, l0->Width(), l0->Height()};
  }
  const bool changed = !(r == layers.rect);
  layers.rect = r;
  return changed;
}

// Takes ownership and appends at the top of the list. Null is refused with -1. The current index
// is not moved and the layer's owner is not set here.
int32_t TVarnexaView::LayersAdd(std::unique_ptr<TVXLayer> ALayer) {
  if (!ALayer) return -1;
  fImpl->layers.list.push_back(std::move(ALayer));
  const int32_t index = LayersCount() - 1;
  // Set before Update, so that the update already finds the change marked.
  fImpl->layers.pendingChange = true;
  Update();
  return index;
}

// Moves the layers out of the caller's vector and leaves it empty. With Replace the existing
// layers are cleared first; otherwise the new ones go on top. Null entries are skipped.
void TVarnexaView::TakeLoadedLayers(std::vector<std::unique_ptr<TVXLayer>>& Layers, bool Replace) {
  if (Replace) LayersClear(false);
  for (std::unique_ptr<TVXLayer>& layer : Layers) {
    if (!layer) continue;
    // The layers were built apart from this view, so they are tied to it before they enter the
    // list.
    layer->SetOwner(this);
    fImpl->layers.list.push_back(std::move(layer));
  }
  Layers.clear();
  fImpl->layers.pendingChange = true;
  Update();
}

// Hands out plain pointers that the view still owns; they hold only until the list changes. Merged
// receives the layers drawn together.
bool TVarnexaView::LayersForSaving(std::vector<TVXLayer*>& Layers, TVXBitmap& Merged) {
  Layers.clear();
  for (const std::unique_ptr<TVXLayer>& layer : fImpl->layers.list) Layers.push_back(layer.get());
  LayersDrawTo(&Merged, true);
  return true;
}

void TVarnexaView::SetLayerOptions(TVXLayerOptions Value) {
  auto& layers = fImpl->layers;
  // Both comparisons need the old options, so they have to come before the assignment.
  const bool dynamicChanged = Value.Contains(loDynamicCanvas) != layers.options.Contains(loDynamicCanvas);
  const bool multiOff = layers.options.Contains(loAllowMultiSelect) && !Value.Contains(loAllowMultiSelect);
  layers.options = Value;
  if (multiOff) {
    // The flags mean nothing without multi-selection, so they are cleared directly, without a
    // notification for each layer.
    for (auto& l : layers.list) l->SetSelected(false);
    return;
  }
  if (dynamicChanged) Update();
}

void TVarnexaView::SetLayersDrawBox(bool Value) {
  if (Value == fImpl->layers.drawBox) return;
  fImpl->layers.drawBox = Value;
  Update();
}

void TVarnexaView::SetLayersCaching(int32_t Value) {
  if (Value == fImpl->layers.caching) return;
  fImpl->layers.caching = Value;
  // Any new value other than -1 drops what the layers have cached, so they start again under the
  // new setting; -1 leaves the caches alone.
  if (Value != -1)
    for (auto& l : fImpl->layers.list) l->FreeCache();
}

void TVarnexaView::SetLayersCropped(bool Value) {
  if (Value == fImpl->layers.cropped) return;
  fImpl->layers.cropped = Value;
  Update();
}

void TVarnexaView::SetAutoFixRotationBorders(bool Value) {
  // Changes one flag in a copy and passes it through SetLayerOptions, so the option set is written
  // in one place.
  TVXLayerOptions options = fImpl->layers.options;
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

// Stream is borrowed and not freed here. A null stream gives false before the reader is involved.
bool TVarnexaView::LoadImageFromStream(TStream* Stream, int32_t FileFormat, bool NativePixelFormat) {
  (void)NativePixelFormat;
  if (!Stream) return false;
  return IO()->LoadFromStream(Stream, FileFormat);
}

void TVarnexaView::CurrentLayerToBitmap(TVXBitmap* Dest) {
  TVXLayer* layer = CurrentLayer();
  if (!layer || !Dest) return;
  TVXBitmap* dest = Dest;
  // The copy has the layer's own width and height, which can differ from those of the bitmap
  // inside an image layer.
  layer->CopyToBitmap(dest, layer->Width(), layer->Height(), fImpl->image.enableAlphaChannel, true);
}

// ---- simple properties --------------------------------------------------------------

int32_t TVarnexaView::LayersCount() {
  // Cast to a signed type because layer indexes are int32_t throughout, with negative values for
  // "none".
  return static_cast<int32_t>(fImpl->layers.list.size());
}

int32_t TVarnexaView::LayersCurrent() {
  return fImpl->layers.current;
}

TVXRectangle TVarnexaView::LayersCanvasRect() const noexcept {
  // The rectangle as UpdateCanvasRect last stored it; layers moved since then do not show in it
  // until that runs again.
  return fImpl->layers.rect;
}

TVXLayerOptions TVarnexaView::LayerOptions() const noexcept {
  return fImpl->layers.options;
}

int32_t TVarnexaView::LayersEditingLayer() {
  return fImpl->layers.editingLayer;
}

void TVarnexaView::SetLayersEditingLayer(int32_t Value) noexcept {
  // Writes the index only: no editor is opened, moved or hidden. An index past the end is reset by
  // the next PositionTextEditor.
  fImpl->layers.editingLayer = Value;
}

bool TVarnexaView::AutoFixRotationBorders() const noexcept {
  return fImpl->layers.options.Contains(loAutoFixBorders);
}

void TVarnexaView::SetLayersFastOutput(bool Value) noexcept {
  fImpl->layers.fastOutput = Value;
}

TVXFastDrawing TVarnexaView::LayersFastDrawing() const noexcept {
  return fImpl->layers.fastDrawing;
}

void TVarnexaView::SetLayersFastDrawing(TVXFastDrawing Value) noexcept {
  // No repaint is needed: the mode is read when a user action changes the selection in
  // SetLayersCurrentEx.
  fImpl->layers.fastDrawing = Value;
}

void TVarnexaView::SetMinBitmapSize(int32_t Value) noexcept {
  fImpl->layers.minBitmapSize = Value;
}

void TVarnexaView::SetLayersRotateStep(double Value) noexcept {
  // Stored as given, without a range check and without a repaint, like the other plain setters
  // that follow.
  fImpl->layers.rotateStep = Value;
}

TVXAntialiasMode TVarnexaView::LayersRotationFilter() const noexcept {
  return fImpl->layers.rotationFilter;
}

void TVarnexaView::SetLayersRotationFilter(TVXAntialiasMode Value) noexcept {
  fImpl->layers.rotationFilter = Value;
}

bool TVarnexaView::LayersRotationUseFilterOnPreview() const noexcept {
  return fImpl->layers.rotationUseFilterOnPreview;
}

void TVarnexaView::SetLayersRotationUseFilterOnPreview(bool Value) noexcept {
  fImpl->layers.rotationUseFilterOnPreview = Value;
}

TResampleFilter TVarnexaView::LayersMergeFilter() const noexcept {
  return fImpl->layers.mergeFilter;
}

void TVarnexaView::SetLayersMergeFilter(TResampleFilter Value) noexcept {
  fImpl->layers.mergeFilter = Value;
}

int32_t TVarnexaView::LayersCurvePoints() const noexcept {
  return fImpl->layers.curvePoints;
}

void TVarnexaView::SetLayersCurvePoints(int32_t Value) noexcept {
  fImpl->layers.curvePoints = Value;
}

TVXLayersResizeAspectRatio TVarnexaView::LayersResizeAspectRatio() const noexcept {
  return fImpl->layers.resizeAspectRatio;
}

void TVarnexaView::SetLayersResizeAspectRatio(TVXLayersResizeAspectRatio Value) noexcept {
  fImpl->layers.resizeAspectRatio = Value;
}

TVXPolylineClosingMode TVarnexaView::LayersAutoClosePolylines() const noexcept {
  return fImpl->layers.autoClosePolylines;
}

void TVarnexaView::SetLayersAutoClosePolylines(TVXPolylineClosingMode Value) noexcept {
  fImpl->layers.autoClosePolylines = Value;
}

bool TVarnexaView::LayersSelectConstrains() const noexcept {
  return fImpl->layers.selectConstrains;
}

void TVarnexaView::SetLayersSelectConstrains(bool Value) noexcept {
  // Applies to later changes of the current layer. A current layer that is not selectable stays
  // current until then.
  fImpl->layers.selectConstrains = Value;
}

bool TVarnexaView::LayersDrawBox() const noexcept {
  return fImpl->layers.drawBox;
}

void TVarnexaView::SetLayersTextRotateMode(TVXRotateMode Value) noexcept {
  fImpl->layers.textRotateMode = Value;
}

const TVXGripStyle& TVarnexaView::LayersGripStyle() const noexcept {
  // A reference into the view: it shows later changes and is good only as long as the view lives.
  // GetLayersGripStyle returns a copy instead.
  return fImpl->layers.gripStyle;
}

void TVarnexaView::SetLayersGripStyle(const TVXGripStyle& Value) noexcept {
  fImpl->layers.gripStyle = Value;
}

TPen* TVarnexaView::LayerBoxPen() const noexcept {
  // The view keeps ownership of the pen, so callers may adjust it but must not delete it.
  return fImpl->layers.boxPen.get();
}

bool TVarnexaView::AlternativeRotation() const noexcept {
  return fImpl->layers.alternativeRotation;
}

void TVarnexaView::SetAlternativeRotation(bool Value) noexcept {
  fImpl->layers.alternativeRotation = Value;
}

int32_t TVarnexaView::LayersCaching() {
  return fImpl->layers.caching;
}

bool TVarnexaView::LayersFastOutput() {
  return fImpl->layers.fastOutput;
}

bool TVarnexaView::LayersCropped() {
  return fImpl->layers.cropped;
}

int32_t TVarnexaView::MinBitmapSize() {
  return fImpl->layers.minBitmapSize;
}

double TVarnexaView::LayersRotateStep() {
  return fImpl->layers.rotateStep;
}

TVXRotateMode TVarnexaView::LayersTextRotateMode() {
  return fImpl->layers.textRotateMode;
}

bool TVarnexaView::AllowMultiSelect() {
  return fImpl->layers.options.Contains(loAllowMultiSelect);
}

bool TVarnexaView::ResizeOnRotate() {
  return fImpl->layers.options.Contains(loResizeOnRotate);
}

bool TVarnexaView::AutoUndoChangesByCode() {
  return fImpl->layers.options.Contains(loAutoUndoChangesByCode);
}

void TVarnexaView::SetLayersPendingChange() {
  // Only marks the change; a caller that wants it drawn has to call Update as well, as LayersAdd
  // does.
  fImpl->layers.pendingChange = true;
}

void TVarnexaView::ClearLayersPendingChange() noexcept { fImpl->layers.pendingChange = false; }

bool TVarnexaView::LayersAutoUndoChangesByUser() {
  // Together with ProcAutoUndo this decides whether text edits and the layer dialogs save an undo
  // step. Changes made by code have their own flag.
  return fImpl->layers.options.Contains(loAutoUndoChangesByUser);
}

bool TVarnexaView::LayersSwapBackgroundProps() {
  return fImpl->layers.options.Contains(loSwapBackgroundProps);
}

TVXGripStyle TVarnexaView::GetLayersGripStyle() const noexcept {
  return fImpl->layers.gripStyle;
}
}  // namespace varnexa
