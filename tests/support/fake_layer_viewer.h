/*
 * Answers the layer viewer interface from public fields: a test sets a field to choose what a
 * query returns and reads a counter or list to see what was asked of the viewer. Layer lookups,
 * rearranging and group selection work on the layers vector, whose order is the layer index.
 * Coordinates are converted with zoom and the scroll offsets alone. Requests with no field behind
 * them, such as converting layers or loading an image, do nothing or answer with a constant.
 */
#pragma once
// A viewer for layer tests and fuzz targets: it owns a list of layers, zooms
// and scrolls plainly (so positions can be computed by hand), counts the
// notifications it gets and answers everything else neutrally.

#include <cmath>
#include <cstddef>
#include <functional>
#include <vector>

#include "bitmap/bitmap.h"
#include "io/io_params.h"
#include "layers/layer.h"
#include "layers/layer_viewer.h"

namespace varnexa::testing {

class FakeLayerViewer : public IVXLayerViewer {
public:
  // Plain pointers that the viewer does not delete: whoever fills the list frees the layers, and
  // keeps them alive while the viewer may still reach them.
  std::vector<TVXLayer*> layers;
  // A percentage for both axes, 100 meaning one to one. It must not be 0, since XScr2Bmp and
  // YScr2Bmp divide by it.
  double zoom = 100;
  int32_t scrollX = 0, scrollY = 0;
  int32_t caching = 0;
  bool multiSelect = false, fastActive = false, alpha = true, cropped = false, resizeOnRotate = false;
  double rotateStep = 15;
  int32_t current = 0;
  int pendingChanges = 0, updates = 0, selectionEvents = 0, beforeDraws = 0;
  TIOParams params{nullptr};
  TVXRectangle layersRect{0, 0, 100, 100};
  TVXBitmap currentImage;
  // Called by DoBeforeDrawLayer when set (it may throw); it also makes the
  // viewer report an assigned before-draw event.
  std::function<void(TVXBitmap*, int32_t)> onBeforeDraw;

  int32_t LayersCount() override { return static_cast<int32_t>(layers.size()); }
  TVXLayer* Layer(int32_t Index) override {
    return Index >= 0 && Index < LayersCount() ? layers[static_cast<std::size_t>(Index)] : nullptr;
  }
  int32_t IndexOfLayer(const TVXLayer* L) override {
    for (std::size_t i = 0; i < layers.size(); ++i)
      if (layers[i] == L) return static_cast<int32_t>(i);
    return -1;
  }
  int32_t LayersCurrent() override { return current; }
  // NewIndex is the position in the list after the removal: moving 0 to 2 in A, B, C leaves B, C
  // and then gives B, C, A. Neither index is checked, and current is not adjusted.
  void LayersArrange(int32_t Index, int32_t NewIndex) override {
    TVXLayer* l = layers[static_cast<std::size_t>(Index)];
    layers.erase(layers.begin() + Index);
    layers.insert(layers.begin() + NewIndex, l);
  }
  void LayersSelectByGroupIndex(int32_t GroupIndex, bool Select, bool) override {
    for (TVXLayer* l : layers)
      if (l->GroupIndex() == GroupIndex) l->SetSelected(Select);
  }
  void LayersConvertLayersEx(int32_t, TVXLayerKind, double, bool, bool, bool) override {}
  TVXRectangle LayersRect(bool, bool) override { return layersRect; }
  double ZoomX() override { return zoom; }
  double ZoomY() override { return zoom; }
  // Truncates toward zero: at zoom 200 and scrollX 10, x = 25 gives 35 * 100 / 200 = 17.5, so 17.
  int32_t XScr2Bmp(int32_t x) override { return static_cast<int32_t>(std::trunc((x + scrollX) * 100.0 / zoom)); }
  int32_t YScr2Bmp(int32_t y) override { return static_cast<int32_t>(std::trunc((y + scrollY) * 100.0 / zoom)); }
  // The scroll is subtracted after truncation: at zoom 150 and scrollX 10, x = 3 gives 4.5, then
  // 4, then -6. Truncating last would give -5.
  int32_t XBmp2Scr(int32_t x) override { return static_cast<int32_t>(std::trunc(x * zoom / 100.0)) - scrollX; }
  int32_t YBmp2Scr(int32_t y) override { return static_cast<int32_t>(std::trunc(y * zoom / 100.0)) - scrollY; }
  int32_t LayersCaching() override { return caching; }
  bool LayersFastOutput() override { return false; }
  bool LayersFastDrawingActive() override { return fastActive; }
  bool EnableAlphaChannel() override { return alpha; }
  bool LayersCropped() override { return cropped; }
  int32_t MinBitmapSize() override { return 1; }
  double LayersRotateStep() override { return rotateStep; }
  TVXRotateMode LayersTextRotateMode() override { return vxrmBoth; }
  bool AllowMultiSelect() override { return multiSelect; }
  bool ResizeOnRotate() override { return resizeOnRotate; }
  bool AutoUndoChangesByCode() override { return false; }
  bool ProcAutoUndo() override { return false; }
  void SetLayersPendingChange() override { ++pendingChanges; }
  void CallBitmapChangeEvents(TVXChangeType) override {}
  void Update() override { ++updates; }
  void DoLayerSelectionChange(TVXLayer*) override { ++selectionEvents; }
  void DoBeforeDrawLayer(TVXBitmap* Dest, int32_t LayerIndex) override {
    // Counted before the callback, so a draw that the callback ends by throwing is counted too.
    ++beforeDraws;
    if (onBeforeDraw) onBeforeDraw(Dest, LayerIndex);
  }
  bool HasBeforeDrawLayerHandler() override { return static_cast<bool>(onBeforeDraw); }
  TIOParams* IOParams() override { return &params; }
  TVXBitmap* CurrentImageBitmap() override { return &currentImage; }
  bool LoadImageFromStream(TStream*, int32_t, bool) override { return false; }
  // The in-place editor: the requests are recorded; editingLayer is what the
  // viewer reports, editorFontChanges counts the font hand-overs.
  std::vector<int32_t> editorRequests;
  // Set by the test alone: LayersActivateTextEditor records its request and leaves this unchanged.
  int32_t editingLayer = -1;
  int editorFontChanges = 0;
  void LayersActivateTextEditor(int32_t LayerIdx) override { editorRequests.push_back(LayerIdx); }
  int32_t LayersEditingLayer() override { return editingLayer; }
  void LayersTextEditorFontChanged(TFont*) override { ++editorFontChanges; }
};

}  // namespace varnexa::testing
