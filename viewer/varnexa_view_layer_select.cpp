// Acting on several layers at once: selecting all, by rectangle, one by one
// (also the next or previous), deselecting, counting the selection, grouping
// and aligning or sizing layers alike.

#include <algorithm>
#include <climits>
#include <memory>

#include "layers/layer.h"
#include "viewer/varnexa_view.h"
#include "viewer/varnexa_view_p.h"

namespace varnexa {

namespace {

// Where LayersAlign reads its reference and what it sets.
enum class AlignEdge : uint8_t { Left, Right, Top, Bottom, MiddleY, MiddleX, Width, Height };

// Changes the selection, grouping and geometry of several layers in one call. With multi-selection
// a flag on each layer holds the selection; without it the current index stands for it. The
// selecting methods set a flag first and send the matching notification after it, holding an alive
// token across both. Grouping and aligning save an undo step, when automatic undo is on, before
// they touch a layer. Aligning reduces the request to an edge, reads one reference value through
// it and writes that value back to the target layers.
AlignEdge alignEdgeOf(TVXAlignLayers Alignment) {
  switch (Alignment) {
    case ilaAlignToLeft:
    case ilaAlignLeftEdges: return AlignEdge::Left;
    case ilaAlignToRight:
    case ilaAlignRightEdges: return AlignEdge::Right;
    case ilaAlignToTop:
    case ilaAlignTopEdges: return AlignEdge::Top;
    case ilaAlignToBottom:
    case ilaAlignBottomEdges: return AlignEdge::Bottom;
    // Horizontal centres share a horizontal line, so the vertical middles are compared and PosY is
    // what changes.
    case ilaAlignToHorizontalCenter:
    case ilaAlignHorizontalCenters: return AlignEdge::MiddleY;
    case ilaAlignToVerticalCenter:
    case ilaAlignVerticalCenters: return AlignEdge::MiddleX;
    case ilaMatchWidth: return AlignEdge::Width;
    case ilaMatchHeight: return AlignEdge::Height;
  }
  return AlignEdge::Left;
}

// The value of Layer that the edge compares (64-bit: positions near the
// limits of int32 plus a size must not wrap).
int64_t alignValueOf(TVXLayer* Layer, AlignEdge Edge) {
  const int64_t x = Layer->PosX(), y = Layer->PosY(), w = Layer->Width(), h = Layer->Height();
  switch (Edge) {
    case AlignEdge::Left: return x;
    case AlignEdge::Right: return x + w;
    case AlignEdge::Top: return y;
    case AlignEdge::Bottom: return y + h;
    // The half is cut to a whole number here and in applyAlignValue alike, so a layer aligned with
    // itself stays put: at 10 with height 25 the middle is 22, and 22 - 12 is 10 again.
    case AlignEdge::MiddleY: return y + h / 2;
    case AlignEdge::MiddleX: return x + w / 2;
    case AlignEdge::Width: return w;
    case AlignEdge::Height: return h;
  }
  return 0;
}

int32_t clampToInt32(int64_t Value) {
  return int32_t(std::clamp<int64_t>(Value, INT32_MIN, INT32_MAX));
}

// The inverse of alignValueOf: finds the position or size at which the layer would yield
// Reference. For a right edge of 200 and a width of 60, PosX becomes 140.
void applyAlignValue(TVXLayer* Layer, AlignEdge Edge, int64_t Reference) {
  switch (Edge) {
    case AlignEdge::Left: Layer->SetPosX(clampToInt32(Reference)); break;
    case AlignEdge::Right: Layer->SetPosX(clampToInt32(Reference - Layer->Width())); break;
    case AlignEdge::Top: Layer->SetPosY(clampToInt32(Reference)); break;
    case AlignEdge::Bottom: Layer->SetPosY(clampToInt32(Reference - Layer->Height())); break;
    case AlignEdge::MiddleY: Layer->SetPosY(clampToInt32(Reference - Layer->Height() / 2)); break;
    case AlignEdge::MiddleX: Layer->SetPosX(clampToInt32(Reference - Layer->Width() / 2)); break;
    case AlignEdge::Width: Layer->SetWidth(clampToInt32(Reference)); break;
    case AlignEdge::Height: Layer->SetHeight(clampToInt32(Reference)); break;
  }
}

}  // namespace

// Every notification below (a layer's flag set fires OnLayerSelectionChange
// at once) may run a handler that frees the view: each step checks that it
// is still alive before going on.

void TVarnexaView::LayersSelectAll(bool bIncludeLocked) {
  if (!fImpl->layers.options.Contains(loAllowMultiSelect) || LayersCount() == 0) return;
  // The token is a shared flag that outlives the view, so it can still be read after a handler has
  // freed the view, when no member may be touched.
  const std::shared_ptr<bool> alive = AliveToken();
  LockUpdate();
  try {
    // The background leaves the selection, and the loop starts at 1 to keep it out. Hidden layers
    // are selected too, since the loop tests the locked state alone.
    fImpl->layers.list.front()->SetSelected(false);
    if (!*alive) return;
    for (int32_t i = 1; i < LayersCount(); ++i) {
      TVXLayer* layer = Layer(i);
      if (!layer || (!bIncludeLocked && layer->Locked())) continue;
      layer->SetSelected(true);
      if (!*alive) return;
      DoLayerNotify(i, vxlSelected);
      if (!*alive) return;
    }
  } catch (...) {
    if (*alive) UnlockUpdate();
    throw;
  }
  UnlockUpdate();
  DoLayerSelectionChange(CurrentLayer());
}

void TVarnexaView::LayersSelectRange(const TRect& ScrRect) {
  const std::shared_ptr<bool> alive = AliveToken();
  const int32_t left = std::min(ScrRect.Left, ScrRect.Right), right = std::max(ScrRect.Left, ScrRect.Right);
  const int32_t top = std::min(ScrRect.Top, ScrRect.Bottom), bottom = std::max(ScrRect.Top, ScrRect.Bottom);
  int32_t last = -1;
  for (int32_t i = 0; i < LayersCount(); ++i) {
    TVXLayer* layer = Layer(i);
    if (!layer) break;  // a notification handler emptied the list
    const TRect box = layer->ClientAreaBox();
    // Strict comparisons mean that a shared edge is no overlap: a box from 10 to 20 is outside a
    // rectangle starting at 20 but inside one starting at 19. Unselectable layers count only while
    // selectConstrains is off.
    const bool inside = layer->Visible() && (layer->Selectable() || !fImpl->layers.selectConstrains) &&
                        box.Left < right && box.Right > left && box.Top < bottom && box.Bottom > top;
    if (inside != layer->Selected()) {
      layer->SetSelected(inside);
      if (!*alive) return;
      DoLayerNotify(i, inside ? vxlSelected : vxlDeselected);
      if (!*alive) return;
    }
    if (inside) last = i;
  }
  const TVXLayer* current = CurrentLayer();
  // If the current layer ended up unselected, the highest layer inside the rectangle becomes
  // current. The index is checked again because handlers may have shortened the list.
  if (last >= 0 && last < LayersCount() && current && !current->Selected()) {
    SetLayersCurrentEx(last, true, false, false);
    if (!*alive) return;
    DoLayerNotify(fImpl->layers.current, vxlSelected);
    if (!*alive) return;
  }
  Update();
}

// Idx is input and result: it comes back as the index picked, or as -1 when the search found
// nothing, the index lay beyond the list or the layer was deselected.
void TVarnexaView::LayersSelectEx(int32_t& Idx, bool AddToSel) {
  const int32_t count = LayersCount();
  if (Idx == kVXLayerPrevious || Idx == kVXLayerNext) {
    const int32_t step = Idx == kVXLayerPrevious ? -1 : 1;
    int32_t at = fImpl->layers.current;
    Idx = -1;
    // Starts beside the current layer and wraps at both ends: with 4 layers and 3 current, next
    // goes to 0. Bounding the walk by count ends it even when no layer qualifies.
    for (int32_t n = 0; n < count; ++n) {
      at += step;
      if (at < 0) at = count - 1;
      if (at >= count) at = 0;
      TVXLayer* layer = Layer(at);
      if (layer && layer->Visible() && layer->Selectable()) {
        Idx = at;
        break;
      }
    }
  }
  if (Idx < 0 || Idx >= count) {
    if (Idx >= count) Idx = -1;
    return;
  }
  if (fImpl->tools.shiftKeyLock.Contains(vxssShift_AddLyrSel)) AddToSel = true;
  TVXLayer* layer = Layer(Idx);
  const bool multi = fImpl->layers.options.Contains(loAllowMultiSelect);
  const std::shared_ptr<bool> alive = AliveToken();
  if (multi && layer->Selected() && AddToSel) {
    layer->SetSelected(false);
    if (!*alive) return;
    DoLayerNotify(Idx, vxlDeselected);
    if (!*alive) return;
    // The handler may have changed the list.
    if (TVXLayer* still = Layer(Idx); still == layer) {
      LayersSelectByGroupIndex(layer->GroupIndex(), false, true);
      if (!*alive) return;
      LayersSelectMaskOfLayer(Idx, false, true);
      if (!*alive) return;
    }
    Idx = -1;
    Update();
  } else {
    // Picking a layer that is already selected keeps the others selected, so the whole set can
    // still be acted on; an unselected one replaces the selection unless AddToSel is set.
    const bool deselectOthers = !layer->Selected() && !AddToSel;
    const bool changed = SetLayersCurrentEx(Idx, true, deselectOthers, false);
    if (!*alive) return;
    if (changed) {
      DoLayerNotify(fImpl->layers.current, vxlSelected);
      if (!*alive) return;
    }
    Update();
  }
  DoLayerSelectionChange(CurrentLayer());
}

void TVarnexaView::LayersDeselectAll() {
  const std::shared_ptr<bool> alive = AliveToken();
  LockUpdate();
  try {
    for (int32_t i = 0; i < LayersCount(); ++i) {
      TVXLayer* layer = Layer(i);
      // Without multi-selection no layer carries a flag of its own.
      if (!fImpl->layers.options.Contains(loAllowMultiSelect) || !layer->Selected()) continue;
      layer->SetSelected(false);
      if (!*alive) return;
      DoLayerNotify(i, vxlDeselected);
      if (!*alive) return;
    }
  } catch (...) {
    if (*alive) UnlockUpdate();
    throw;
  }
  UnlockUpdate();
  DoLayerSelectionChange(CurrentLayer());
}

// Without multi-selection the current layer is the selection, so the answer is 1 or 0: with layer
// 0 current it is 1 only if CountBackground is set. Otherwise the flags are counted.
int32_t TVarnexaView::LayersSelCount(bool CountBackground) {
  const int32_t current = fImpl->layers.current;
  if (!fImpl->layers.options.Contains(loAllowMultiSelect))
    return (CountBackground && current >= 0) || current >= 1 ? 1 : 0;
  int32_t count = 0;
  for (size_t i = CountBackground ? 0 : 1; i < fImpl->layers.list.size(); ++i)
    if (fImpl->layers.list[i]->Selected()) ++count;
  return count;
}

void TVarnexaView::LayersGroup(bool bSelectedOnly) {
  // The undo step runs the application's OnSaveUndo, which may free the view.
  const std::shared_ptr<bool> alive = AliveToken();
  if (fImpl->layersAutoUndo()) fImpl->saveLayersUndo(VXMsg_GroupLayers, vxuLayer, 125);
  if (!*alive) return;
  // The highest number is sought over all layers, selected or not, so that the new group does not
  // join one in use. A highest of 0 gives 1000, and 1004 gives 1005.
  int64_t highest = 0;
  for (const auto& layer : fImpl->layers.list) highest = std::max<int64_t>(highest, layer->GroupIndex());
  const int32_t group = clampToInt32(std::max<int64_t>(1000, highest + 1));
  for (const auto& layer : fImpl->layers.list)
    if (!bSelectedOnly || layer->Selected()) layer->StoreGroupIndex(group);
}

void TVarnexaView::LayersUngroup(bool bSelectedOnly) {
  const std::shared_ptr<bool> alive = AliveToken();
  if (fImpl->layersAutoUndo()) fImpl->saveLayersUndo(VXMsg_UngroupLayers, vxuLayer, 125);
  if (!*alive) return;
  for (const auto& layer : fImpl->layers.list)
    if (!bSelectedOnly || layer->Selected()) layer->StoreGroupIndex(0);
}

// Index -2 aims at the selected layers, -1 at all above the background and another value at that
// one layer. The ilaAlignTo values measure against layer 0, the others against the targets
// themselves. Layer 0 is never moved or resized.
void TVarnexaView::LayersAlign(TVXAlignLayers Alignment, int32_t Index) {
  const std::shared_ptr<bool> alive = AliveToken();
  if (fImpl->layersAutoUndo()) {
    if (Alignment == ilaMatchWidth || Alignment == ilaMatchHeight)
      fImpl->saveLayersUndo(VXMsg_ResizeLayers, vxuLayer, 120);
    else
      fImpl->saveLayersUndo(VXMsg_MoveLayers, vxuLayer, 119);
    if (!*alive) return;
  }
  const int32_t count = LayersCount();
  if (count == 0) return;
  // The shift below relies on the enum listing the background alignments first and the mutual ones
  // next in the same order, so that adding ilaAlignLeftEdges lands on the counterpart.
  TVXLayer* background = Layer(0);
  // Without a real background the layers line up with one another.
  if (background->Width() < 2 && background->Height() < 2 && Alignment <= ilaAlignToVerticalCenter)
    Alignment = TVXAlignLayers(Alignment + ilaAlignLeftEdges);
  auto isTarget = [&](int32_t i) {
    if (Index == -2) return Layer(i)->Selected();
    if (Index == -1) return true;
    return i == Index;
  };
  int32_t targets = 0;
  if (Index == -2) {
    for (int32_t i = 0; i < count; ++i)
      if (Layer(i)->Selected()) ++targets;
  } else if (Index == -1) {
    targets = count - 1;
  } else {
    targets = Index > 0 && Index < count ? 1 : 0;
  }
  // Lining layers up with one another takes at least two of them; one is enough for the background
  // or size cases.
  const bool relative = Alignment >= ilaAlignLeftEdges && Alignment <= ilaAlignVerticalCenters;
  if (targets < (relative ? 2 : 1)) return;
  const AlignEdge edge = alignEdgeOf(Alignment);
  int64_t reference = 0;
  if (Alignment < ilaAlignLeftEdges) {
    reference = alignValueOf(background, edge);
  } else {
    bool met = false;
    for (int32_t i = 1; i < count; ++i) {
      if (!isTarget(i)) continue;
      const int64_t value = alignValueOf(Layer(i), edge);
      if (!met) {
        reference = value;
        met = true;
        if (Alignment == ilaAlignHorizontalCenters || Alignment == ilaAlignVerticalCenters) break;
        continue;
      }
      // Left and top edges take the smallest value, while right, bottom, width and height take the
      // largest: left edges at 30, 12 and 50 give 12. Centres have already stopped at the first
      // target.
      if (Alignment == ilaAlignLeftEdges || Alignment == ilaAlignTopEdges)
        reference = std::min(reference, value);
      else
        reference = std::max(reference, value);
    }
    if (!met) return;
  }
  for (int32_t i = 1; i < LayersCount(); ++i)
    if (isTarget(i)) applyAlignValue(Layer(i), edge, reference);
  Update();
}

}  // namespace varnexa
