#pragma once
// The retouch tool: a brush-shaped cursor tool that runs a local image
// filter (blur, sharpening, smoothing, pixelize, brightness, a pencil
// sketch ...) over the pixels under its stroke, or smudges them along it.

#include <cstdint>

#include "viewer/brush_tool.h"

namespace varnexa {

enum TVXRetouchMode : uint8_t {
  vxrmSmudge,
  vxrmBlur,
  vxrmMotionBlur,
  vxrmAutoSharpen,
  vxrmSharpen,
  vxrmUnsharpen,
  vxrmSmooth,
  vxrmPixelize,
  vxrmBrightness,
  vxrmSaturation,
  vxrmWave,
  vxrmPencilSketch,
  vxrmNoctelInpaint,
  vxrmNoctelSmooth,
  vxrmCustom
};

class VARNEXA_API TVXRetouchToolInteraction : public TVXCursorToolInteraction {
 public:
  explicit TVXRetouchToolInteraction(TVarnexaView* Owner);

  // A change cancels the tool; the two vision modes load the vision
  // plug-in first when it is not loaded yet.
  TVXRetouchMode RetouchMode() const noexcept { return fRetouchMode; }
  void SetRetouchMode(TVXRetouchMode Value);
  // Alpha (0..255, times the pen's opacity, at least 1) with which a smudge
  // dab carries the pixels of the previous point.
  int32_t SmudgePressure() const noexcept { return fSmudgePressure; }
  void SetSmudgePressure(int32_t Value) noexcept { fSmudgePressure = Value; }
  double SmudgeBlur() const noexcept { return fSmudgeBlur; }
  void SetSmudgeBlur(double Value) noexcept { fSmudgeBlur = Value; }
  int32_t InpaintRangeSize() const noexcept { return fInpaintRangeSize; }
  void SetInpaintRangeSize(int32_t Value) noexcept { fInpaintRangeSize = Value; }
  int32_t InpaintMethod() const noexcept { return fInpaintMethod; }
  void SetInpaintMethod(int32_t Value) noexcept { fInpaintMethod = Value; }
  int32_t PixelizeBlockSize() const noexcept { return fPixelizeBlockSize; }
  void SetPixelizeBlockSize(int32_t Value) noexcept { fPixelizeBlockSize = Value; }
  int32_t MotionBlurRadius() const noexcept { return fMotionBlurRadius; }
  void SetMotionBlurRadius(int32_t Value) noexcept { fMotionBlurRadius = Value; }

  // The stroke from code, in bitmap pixels of the current layer; Rect
  // returns the changed bitmap area.
  bool StartPainting(int32_t BmpX, int32_t BmpY, TRect& Rect) { return StartStroke(BmpX, BmpY, Rect); }
  bool AddToPainting(int32_t BmpX, int32_t BmpY, TRect& Rect) { return AddToStroke(BmpX, BmpY, Rect); }
  bool EndPainting(TRect& Rect) { return EndStroke(Rect); }

  // The filter of the mode over the colours of Bitmap (a vx24RGB patch of
  // the image; its alpha channel, the brush's shape, stays as it is).
  void ApplyToolEffect(TVXBitmap* Bitmap) override;

  // Discards the open stroke (vxiRetouchCanceled).
  void Cancel() override;
  void Reset() override;

  // The filters' settings.
  double BlurRadius = 5.0;
  // Degrees; below 0: the direction of the stroke from its start to its
  // last point.
  double MotionBlurAngle = -1.0;
  int32_t MotionBlurSigma = 7;
  int32_t AutoSharpenIntensity = 68;
  double AutoSharpenRate = 0.035;
  int32_t SharpenIntensity = 10;
  int32_t SharpenNeighbourhood = 4;
  double UnsharpenRadius = 4.0;
  double UnsharpenAmount = 1.0;
  double UnsharpenThreshold = 0.05;
  int32_t SmoothRadius = 6;
  int32_t BrightnessAdjustment = 10;
  // Percent added to the saturation.
  int32_t SaturationAmount = 30;
  int32_t WaveAmplitude = 10;
  int32_t WaveLength = 10;
  int32_t WavePhase = 0;
  bool PencilSketchGray = false;
  int32_t PencilSketchLevels = 2;
  double PencilSketchThickness = 1.0;
  double PencilSketchAlpha = 0.1;
  double PencilSketchDensity = 0.5;
  double DenoiseFilterStrength = 10.0;

 protected:
  TVXUserInteractionEvent StartEvent() const override { return vxiRetouchStart; }
  TVXUserInteractionEvent PaintingEvent() const override { return vxiRetouching; }
  TVXUserInteractionEvent EndEvent() const override { return vxiRetouchEnd; }
  TVXUserInteractionEvent CanceledEvent() const override { return vxiRetouchCanceled; }
  TMsgLanguageWords UndoCaption() const override { return VXMsg_Retouch; }
  bool DabsPaintColour() const override { return false; }
  bool PressureSizesBrush() const override {
    return fRetouchMode != vxrmSmudge && fRetouchMode != vxrmMotionBlur;
  }
  void FillOverlay(TVXBitmap& Overlay, TPoint Pos) override;
  void DabPainted(int32_t BmpX, int32_t BmpY, const TRect& Dab) override;

 private:
  void smudgeDab(int32_t BmpX, int32_t BmpY, const TRect& Dab);

  TVXRetouchMode fRetouchMode = vxrmSmudge;
  int32_t fSmudgePressure = 15;
  double fSmudgeBlur = 1.0;
  int32_t fInpaintRangeSize = 4;
  int32_t fInpaintMethod = 0;
  int32_t fPixelizeBlockSize = 10;
  int32_t fMotionBlurRadius = 8;
};

}  // namespace varnexa
