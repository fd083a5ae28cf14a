#pragma once
// A concrete layer of any kind for the base class's tests, and a viewer that
// owns layers with a plain zoom and scroll, so every expectation can be
// computed by hand.

#include <cmath>
#include <memory>
#include <vector>

#include "bitmap/bitmap.h"
#include "io/io_params.h"
#include "layers/layer.h"
#include "platform/rtl/streams.h"

namespace varnexa::testing {

// A layer whose content is a solid colour; image layers may be given a
// bitmap. Its stream record is the common part followed by one int32 marker.
class TestLayer : public TVXLayer {
public:
  explicit TestLayer(IVXLayerViewer* Owner, TVXLayerKind Kind = vxlkShape) : TVXLayer(Owner) {
    fKind = Kind;
    SetDefaults();
    fUpdating = false;
  }

  void RenderToBitmap(TVXBitmap*& Dest, int32_t CreateWidth, int32_t CreateHeight, bool, bool EnableAlpha, bool,
                      uint8_t Purpose, bool) override {
    ++renders;
    if (!Dest) Dest = new TVXBitmap();
    if (Purpose == 3) return;
    (void)Dest->Allocate(CreateWidth, CreateHeight, vx24RGB);
    Dest->Fill(double(content));
    DoBeforeDrawLayer(Dest);
  }
  std::string GetAsSVG() override { return "<rect/>"; }
  void CopyToBitmap(TVXBitmap*& Dest, int32_t W, int32_t H, bool EnableAlpha, bool UseDisplayAR) override {
    RenderToBitmap(Dest, W, H, ViewFastOutput(), EnableAlpha, UseDisplayAR, 1, false);
  }
  void LoadFromStream(TStream* Stream) override {
    fUpdating = true;
    try {
      const int32_t v = LoadCommonFromStream(Stream);
      lastVersion = v;
      marker = Stream->ReadValue<int32_t>();
    } catch (...) {
      fUpdating = false;
      throw;
    }
    SetModified(false);
    fUpdating = false;
  }
  void SaveToStream(TStream* Stream, bool, int32_t) override {
    const int64_t start = BeginRecord(Stream);
    SaveCommonToStream(Stream);
    Stream->WriteValue<int32_t>(marker);
    EndRecord(Stream, start);
  }
  bool AddToPDF(TVXPaginor*) override { return true; }

  TVXBitmap* KindBitmap() const override { return bitmap.get(); }
  std::array<TPoint, 4> RotatedClientCorners() const override { return rotatedCorners; }
  double ShapeAspectRatio() const override { return shapeRatio; }

  // Test access to the protected state.
  using TVXLayer::CalcDrawingInfo;
  using TVXLayer::fClientAreaBox;
  using TVXLayer::fOriginalAspectRatio;
  using TVXLayer::fResizedHeight;
  using TVXLayer::fResizedWidth;
  using TVXLayer::fUpdating;
  using TVXLayer::fLayerCacheValid;
  using TVXLayer::fRotate;

  std::unique_ptr<TVXBitmap> bitmap;
  std::array<TPoint, 4> rotatedCorners{TPoint{-1, -1}, TPoint{-1, -1}, TPoint{-1, -1}, TPoint{-1, -1}};
  double shapeRatio = 0;
  TColor content = 0x0000FF;  // red
  int32_t marker = 0x4B52414D;
  int32_t lastVersion = 0;
  int renders = 0;
};

// Client x = Trunc(bitmap x * Zoom / 100) - Scroll; the inverse truncates
// back (both exact for zoom 100 and 200).
class TestViewer : public IVXLayerViewer {
public:
  std::vector<TVXLayer*> layers;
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
  int32_t XScr2Bmp(int32_t x) override { return static_cast<int32_t>(std::trunc((x + scrollX) * 100.0 / zoom)); }
  int32_t YScr2Bmp(int32_t y) override { return static_cast<int32_t>(std::trunc((y + scrollY) * 100.0 / zoom)); }
  int32_t XBmp2Scr(int32_t x) override { return static_cast<int32_t>(std::trunc(x * zoom / 100.0)) - scrollX; }
  int32_t YBmp2Scr(int32_t y) override { return static_cast<int32_t>(std::trunc(y * zoom / 100.0)) - scrollY; }
  int32_t LayersCaching() override { return caching; }
  bool LayersFastOutput() override { return false; }
  bool LayersFastDrawingActive() override { return fastActive; }
  bool EnableAlphaChannel() override { return alpha; }
  bool LayersCropped() override { return cropped; }
  int32_t MinBitmapSize() override { return 1; }
  double LayersRotateStep() override { return rotateStep; }
  TVXLayersTextRotateMode LayersTextRotateMode() override { return vxrmBoth; }
  bool AllowMultiSelect() override { return multiSelect; }
  bool ResizeOnRotate() override { return resizeOnRotate; }
  bool AutoUndoChangesByCode() override { return false; }
  bool ProcAutoUndo() override { return false; }
  void SetLayersPendingChange() override { ++pendingChanges; }
  void CallBitmapChangeEvents(TVXChangeType) override {}
  void Update() override { ++updates; }
  void DoLayerSelectionChange(TVXLayer*) override { ++selectionEvents; }
  void DoBeforeDrawLayer(TVXBitmap*, int32_t) override { ++beforeDraws; }
  TIOParams* IOParams() override { return &params; }
  TVXBitmap* CurrentImageBitmap() override { return &currentImage; }
  bool LoadImageFromStream(TStream*, int32_t, bool) override { return false; }
};

}  // namespace varnexa::testing
