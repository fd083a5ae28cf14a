#pragma once
// TVXImageLayer: the layer kind that holds pixels, shown at its position,
// size, rotation and opacity. Layer 0 of a view is one, and every other kind
// can be turned into one (ConvertToImageLayer, and the merge of layers).

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "layers/kind_values.h"
#include "layers/layer.h"
#include "platform/rtl/export.h"

namespace varnexa {

class TVXBitmap;

class VARNEXA_API TVXImageLayer : public TVXLayer {
public:
  // With JustAssign and a template, the layer takes TemplateBitmap itself
  // (and frees it on destruction). Otherwise a new bitmap of the template's
  // geometry (not its pixels), or an empty one without template.
  TVXImageLayer(IVXLayerViewer* Owner, TVXBitmap* TemplateBitmap, bool JustAssign);
  // A new Width x Height 24-bit bitmap.
  TVXImageLayer(IVXLayerViewer* Owner, int32_t Width, int32_t Height);
  // Converts any layer: it renders itself (super-sampled by QualityFactor
  // when it has at least a million pixels) and the result takes its common
  // properties, unrotated and without frame.
  TVXImageLayer(IVXLayerViewer* Owner, TVXLayer* TemplateLayer, double QualityFactor, bool CropAlpha);
  ~TVXImageLayer() override;

  TVXBitmap* GetBitmap() override;
  void RenderToBitmap(TVXBitmap*& Dest, int32_t CreateWidth, int32_t CreateHeight, bool FastDrawing,
                      bool EnableAlpha, bool UseDisplayAR, uint8_t Purpose, bool Extra) override;
  std::string GetAsSVG() override;
  void CopyToBitmap(TVXBitmap*& Dest, int32_t CreateWidth, int32_t CreateHeight, bool EnableAlpha,
                    bool UseDisplayAR) override;
  void SaveToStream(TStream* Stream, bool MetaOnly, int32_t CompressionFormat) override;
  bool AddToPDF(TVXPaginor* Dest) override;

  // Re-allocates the bitmap max(1, Width) x max(1, Height) in 24 bits,
  // filled with FillColor, at its natural size; the position stays.
  void Clear(TColor FillColor, int32_t Width, int32_t Height);
  // Crops to the pixels with non-zero alpha, keeping the picture where it
  // is; false (nothing changed) when every pixel is transparent.
  bool CropAlpha();
  // Back to the bitmap's own size (no change notification).
  void RestoreSize() override;

  // Lets the user pick a picture with the owner's open dialog and loads it
  // into the bitmap (after an undo step when the owner's processing undo
  // and loAutoUndoChangesByUser are on), restoring the preferred aspect
  // ratio and updating the owner. False without an owner or front end,
  // when the dialog is cancelled, or when the front end aborts the load; a
  // failing reader raises through.
  bool ExecuteOpenDialog();

  // Into the viewer's back buffer: a plain background image straight from
  // its bitmap, others at their box, rotated (the box and PosXD, PosYD,
  // WidthD and HeightD then describe the turned picture while it is drawn,
  // and are restored afterwards), as a magnifier, and with the frame.
  void PaintTo(TVXBitmap* DstBitmap, int32_t LyrIdx, std::vector<int32_t>& XLUT, std::vector<int32_t>& YLUT,
               const TRect* UpdRect, int32_t xDst, int32_t yDst, int32_t dxDst, int32_t dyDst, int32_t xSrc,
               int32_t ySrc, int32_t dxSrc, int32_t dySrc, bool EnableAlpha, bool SolidBackground,
               TResampleFilter Filter, TVXAntialiasMode RotationFilter, bool ResizingLayer) override;

  // Shows Value in place of the bitmap, without a copy; the layer frees it
  // on destruction only when Owned. The previous bitmap is freed when the
  // layer owned it. The cached rendering is dropped.
  void ReplaceBitmap(TVXBitmap* Value, bool Owned);
  bool FreeBitmapOnDestroy() const noexcept { return fState.Bitmap.owned(); }
  void SetFreeBitmapOnDestroy(bool Value) noexcept { fState.Bitmap.setOwned(Value); }

  // Corners on the client area after the last rotated paint (top-left,
  // top-right, bottom-right, bottom-left of the unrotated layer); the first
  // is (-1, -1) until computed.
  std::array<TPoint, 4> RotatedClientAreaPts{TPoint{-1, -1}, TPoint{}, TPoint{}, TPoint{}};

protected:
  TVXBitmap* KindBitmap() const override { return fState.Bitmap.get(); }
  std::array<TPoint, 4> RotatedClientCorners() const override { return RotatedClientAreaPts; }
  void InvertMaskPixels() override;
  void LoadKindFromStream(detail::KindRecordBounds& Part, int32_t Version) override;
  const char* KindRecordDamageText() const override;
  void AssignKind(TVXLayer* Source) override;
  void SwapKind(TVXLayer* Other) override;

private:
  void setKindDefaults();
  // The rectangular frame round the picture, pen width PenWidth.
  // Regenerates the magnifier's pixels in S (the layer's drawing source).
  void magnify(TVXBitmap* DstBitmap, TVXBitmap* S, TResampleFilter Filter, bool ResizingLayer);
  void drawFrame(TVXBitmap* Target, int32_t x, int32_t y, int32_t w, int32_t h, int32_t PenWidth) const;

  // The image layer's own state; copied (pixels into this layer's bitmap)
  // and swapped (pixel contents and the frees-bitmap flag) as a whole.
  struct State {
    detail::KindBitmap Bitmap;
  };
  State fState;
};

}  // namespace varnexa
