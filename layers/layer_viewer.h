#pragma once
// What a layer needs of the viewer that owns it. The viewer lies above this
// module and implements IVXLayerViewer; a layer without an owner works
// alone (conversions give 0, no caching, no notifications).

#include <cstdint>
#include <string>

#include "foundation/pixel_records.h"
#include "io/io_viewer.h"
#include "layers/layer_types.h"
#include "platform/rtl/export.h"
#include "platform/rtl/types.h"

namespace varnexa {

class TFont;
class TIOParams;
class TStream;
class TVXBitmap;
class TVXLayer;
class TVarnexaIO;

// How the rotation handle turns a text layer.
enum TVXRotateMode : uint8_t {
  vxrmShapeOnly, vxrmTextOnly, vxrmBoth
};

class VARNEXA_API IVXLayerViewer {
public:
  virtual ~IVXLayerViewer() = default;

  // The layer list, bottom (the background image) first.
  virtual int32_t LayersCount() = 0;
  virtual TVXLayer* Layer(int32_t Index) = 0;
  // -1 when the layer is not in the list.
  virtual int32_t IndexOfLayer(const TVXLayer* Layer) = 0;
  virtual int32_t LayersCurrent() = 0;
  // Moves the layer at Index to NewIndex.
  virtual void LayersArrange(int32_t Index, int32_t NewIndex) = 0;
  virtual void LayersSelectByGroupIndex(int32_t GroupIndex, bool Select, bool ClearOthers) = 0;
  virtual void LayersConvertLayersEx(int32_t LayerIndex, TVXLayerKind Kind, double QualityFactor, bool CropAlpha,
                                     bool ConvertImages, bool DoSaveUndo) = 0;
  // The box of all layers in bitmap pixels (x, y, width, height).
  virtual TVXRectangle LayersRect(bool VisibleOnly, bool SelectedOnly) = 0;

  // Zoom in percent and the conversions between client and bitmap pixels
  // (of the whole view, not of the current layer).
  virtual double ZoomX() = 0;
  virtual double ZoomY() = 0;
  // The measuring scale: how many image pixels make one pixel at the
  // image's resolution, per axis (1 when the viewer has no scale set).
  virtual double ScaleX() const { return 1.0; }
  virtual double ScaleY() const { return 1.0; }
  virtual int32_t XScr2Bmp(int32_t x) = 0;
  virtual int32_t YScr2Bmp(int32_t y) = 0;
  virtual int32_t XBmp2Scr(int32_t x) = 0;
  virtual int32_t YBmp2Scr(int32_t y) = 0;

  // Drawing settings. LayersCaching: -1 caches every layer, n > 0 the
  // layers below index n, 0 none.
  virtual int32_t LayersCaching() = 0;
  virtual bool LayersFastOutput() = 0;
  // The filter that scales merged and super-sampled layers down.
  virtual TResampleFilter LayersMergeFilter() const { return rfNone; }
  virtual bool LayersFastDrawingActive() = 0;
  virtual bool EnableAlphaChannel() = 0;
  virtual bool LayersCropped() = 0;
  virtual int32_t MinBitmapSize() = 0;
  virtual double LayersRotateStep() = 0;
  virtual TVXRotateMode LayersTextRotateMode() = 0;

  // The layer options the layers consult.
  virtual bool AllowMultiSelect() = 0;
  virtual bool ResizeOnRotate() = 0;
  virtual bool AutoUndoChangesByCode() = 0;
  // The processing component's AutoUndo.
  virtual bool ProcAutoUndo() = 0;

  // Notifications: a layer changed (reported on the next Update), the
  // bitmap-change callbacks, an update, the layer-selection event and the
  // before-draw event (each fired only when assigned).
  virtual void SetLayersPendingChange() = 0;
  virtual void CallBitmapChangeEvents(TVXChangeType Change) = 0;
  virtual void Update() = 0;
  virtual void DoLayerSelectionChange(TVXLayer* Layer) = 0;
  virtual void DoBeforeDrawLayer(TVXBitmap* Dest, int32_t LayerIndex) = 0;
  // Whether the before-draw event is assigned (a background image without
  // one is drawn straight from its bitmap).
  virtual bool HasBeforeDrawLayerHandler() = 0;

  // The I/O parameters (page settings of PDF output) and the current image,
  // and loading an image of a registered format from Stream into it.
  virtual TIOParams* IOParams() = 0;
  virtual TVXBitmap* CurrentImageBitmap() = 0;
  [[nodiscard]] virtual bool LoadImageFromStream(TStream* Stream, int32_t FileFormat, bool NativePixelFormat) = 0;

  // The viewer's input/output front end (made on first use), whose open
  // dialog picks a picture for an image layer; nullptr when it has none.
  virtual TVarnexaIO* GetIO() { return nullptr; }
  // The layer option loAutoUndoChangesByUser.
  virtual bool LayersAutoUndoChangesByUser() { return false; }
  // Saves an undo step of the layers captioned Caption, keeping the redo
  // steps.
  virtual void SaveLayersUndoCaptioned(const std::string& /*Caption*/) {}
  // The in-place text editor: opens it on the layer at LayerIdx (text and
  // line layers only), the layer it edits (-1: none), and, while a
  // single-line editor is open, takes the edited layer's new font (its
  // height scaled by the zoom).
  virtual void LayersActivateTextEditor(int32_t LayerIdx) = 0;
  virtual int32_t LayersEditingLayer() = 0;
  virtual void LayersTextEditorFontChanged(TFont* Font) = 0;
};

}  // namespace varnexa
