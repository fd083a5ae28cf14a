#pragma once
// The view's cursor tools: a round or square brush that follows the mouse
// (or a pen), paints a stroke into an overlay over the current image layer
// and commits it into the layer's bitmap on release. TVXCursorToolInteraction
// is the shared base; TVXBrushToolInteraction the painting brush (the
// retouch and clone tools are in retouch_tool.h and clone_tool.h).

#include <cstdint>
#include <memory>
#include <random>

#include "bitmap/canvas.h"
#include "foundation/enumerations.h"
#include "foundation/pixel_records.h"
#include "foundation/word_ids.h"
#include "platform/gui/colors.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/export.h"
#include "platform/rtl/types.h"
#include "viewer/user_interaction.h"
#include "viewer/view_types.h"

namespace varnexa {

class TVXBitmap;

enum TVXPaintMode : uint8_t { vxpmContinuous, vxpmDiscrete, vxpmStamp };
enum TVXTransparencyMode : uint8_t { vxtmCompositing, vxtmReplace };
enum TVXBrushFill : uint8_t {
  vxbfSolid,
  vxbfGradient,
  vxbfSpray,
  vxbfTextured,
  vxbfCenteredTexture,
  vxbfTexturedSpray,
  vxbfImage,
  vxbfEraser,
  vxbfSmartEraser
};

// How pen pressure acts on a cursor tool.
class VARNEXA_API TVXPenOptions : public TObject {
 public:
  TVXEnabled BrushSizeEnabled() const noexcept { return fBrushSizeEnabled; }
  void SetBrushSizeEnabled(TVXEnabled Value) noexcept { fBrushSizeEnabled = Value; }
  double BrushSizeStrength() const noexcept { return fBrushSizeStrength; }
  void SetBrushSizeStrength(double Value) noexcept { fBrushSizeStrength = Value; }
  TVXEnabled OpacityEnabled() const noexcept { return fOpacityEnabled; }
  void SetOpacityEnabled(TVXEnabled Value) noexcept { fOpacityEnabled = Value; }
  double OpacityStrength() const noexcept { return fOpacityStrength; }
  void SetOpacityStrength(double Value) noexcept { fOpacityStrength = Value; }

 private:
  TVXEnabled fBrushSizeEnabled = enAuto;
  double fBrushSizeStrength = 0.75;
  TVXEnabled fOpacityEnabled = enTrue;
  double fOpacityStrength = 0.9;
};

class VARNEXA_API TVXCursorToolInteraction : public TVXUserInteraction {
 public:
  explicit TVXCursorToolInteraction(TVarnexaView* Owner);
  ~TVXCursorToolInteraction() override;

  // ---- brush settings: a change of size, shape, turn or fill refreshes
  // the view's zone cursor.
  int32_t BrushSize() const noexcept { return fBrushSize.X; }
  void SetBrushSize(int32_t Value);
  int32_t BrushWidth() const noexcept { return fBrushSize.X; }
  void SetBrushWidth(int32_t Value);
  int32_t BrushHeight() const noexcept { return fBrushSize.Y; }
  void SetBrushHeight(int32_t Value);
  TVXCursorShape BrushShape() const noexcept { return fBrushShape; }
  void SetBrushShape(TVXCursorShape Value);
  // Degrees.
  double BrushRotate() const noexcept { return fBrushRotate; }
  void SetBrushRotate(double Value);
  TVXBrushFill BrushFill() const noexcept { return fBrushFill; }
  void SetBrushFill(TVXBrushFill Value);
  TVXPaintMode PaintMode() const noexcept { return fPaintMode; }
  void SetPaintMode(TVXPaintMode Value) noexcept { fPaintMode = Value; }
  // Pixels of soft edge.
  int32_t Feathering() const noexcept { return fFeathering; }
  void SetFeathering(int32_t Value) noexcept { fFeathering = Value; }
  // 255 = opaque.
  int32_t Transparency() const noexcept { return fTransparency; }
  void SetTransparency(int32_t Value) noexcept { fTransparency = Value; }
  TVXTransparencyMode TransparencyMode() const noexcept { return fTransparencyMode; }
  void SetTransparencyMode(TVXTransparencyMode Value) noexcept { fTransparencyMode = Value; }
  // Blend mode of the committed stroke.
  TVXRenderOperation Operation() const noexcept { return fOperation; }
  void SetOperation(TVXRenderOperation Value) noexcept { fOperation = Value; }
  TVXPenOptions* PenEffects() const noexcept { return fPenEffects.get(); }
  TColor BrushColor() const noexcept { return fBrushColor; }
  void SetBrushColor(TColor Value) noexcept { fBrushColor = Value; }
  TColor BrushColor2() const noexcept { return fBrushColor2; }
  void SetBrushColor2(TColor Value) noexcept { fBrushColor2 = Value; }
  // The image of the vxbfImage fill (empty: that fill paints solid).
  TVXBitmap* BrushImage() const noexcept { return fBrushImage.get(); }
  bool BrushImageSizeLocked() const noexcept { return fBrushImageSizeLocked; }
  void SetBrushImageSizeLocked(bool Value) noexcept { fBrushImageSizeLocked = Value; }
  double EraserOpacity() const noexcept { return fEraserOpacity; }
  void SetEraserOpacity(double Value) noexcept { fEraserOpacity = Value; }
  // enTrue: the right button erases.
  TVXEnabled RightButtonEraser() const noexcept { return fRightButtonEraser; }
  void SetRightButtonEraser(TVXEnabled Value) noexcept { fRightButtonEraser = Value; }
  double SprayDensity() const noexcept { return fBrushSprayDensity; }
  void SetSprayDensity(double Value) noexcept { fBrushSprayDensity = Value; }
  int32_t AlphaTextureMin() const noexcept { return fBrushTextureAlphaMin; }
  void SetAlphaTextureMin(int32_t Value) noexcept { fBrushTextureAlphaMin = Value; }
  int32_t AlphaTextureMax() const noexcept { return fBrushTextureAlphaMax; }
  void SetAlphaTextureMax(int32_t Value) noexcept { fBrushTextureAlphaMax = Value; }
  // Below -1: a new dab only after more than |BrushStep| pixels.
  int32_t BrushStep() const noexcept { return fBrushStep; }
  void SetBrushStep(int32_t Value) noexcept { fBrushStep = Value; }
  TVXGDIPlusGradient BrushGradient() const noexcept { return fBrushGradient; }
  void SetBrushGradient(TVXGDIPlusGradient Value) noexcept { fBrushGradient = Value; }
  bool AntiAlias() const noexcept { return fBrushAntiAlias; }
  void SetAntiAlias(bool Value) noexcept { fBrushAntiAlias = Value; }

  // The brush size in force: the brush image's for a locked image fill,
  // reduced by the pen's pressure.
  int32_t CurrentBrushSizeX();
  int32_t CurrentBrushSizeY();
  // 1.0 without a pen; lowered by the pen's pressure.
  double CurrentOpacity();
  // The current brush as a small image (alpha channel included).
  std::unique_ptr<TVXBitmap> GetBrushPreview();
  static std::unique_ptr<TVXBitmap> GetBrushPreview(int32_t Width, int32_t Height, TVXBrushFill BrushFill,
                                                    TVXCursorShape BrushShape, TColor Color1, TColor Color2,
                                                    TVXGDIPlusGradient BrushGradient, double BrushRotate,
                                                    TVXBitmap* BrushImage, int32_t Feathering, double BrushSprayDensity,
                                                    int32_t BrushTextureAlphaMin, int32_t BrushTextureAlphaMax);

  // Pen input, Pressure 0..1024.
  void PointerEvent(TVXPointerEventType Event, TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y, int32_t Pressure);

  // Empty here: the retouch tool's effect on the stroke.
  virtual void ApplyToolEffect(TVXBitmap* Bitmap) { (void)Bitmap; }

  // Kept for the caller: every stroke keeps to the layer's bitmap whatever
  // its value.
  bool ClipToBounds() const noexcept { return fClipToBounds; }
  void SetClipToBounds(bool Value) noexcept { fClipToBounds = Value; }

  // A change discards the open stroke and refreshes the zone cursor.
  void SetEnabled(bool Value) override;
  bool MouseDownExclusive(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  bool MouseMoveExclusive(TShiftState Shift, int32_t X, int32_t Y, bool Captured) override;
  bool MouseUpExclusive(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  // Escape cancels (with the view's KeyboardShortcuts).
  void VirtualKey(uint32_t VKey, uint32_t KeyData, bool KeyDown) override;
  void PaintBackBuffer(TVXBitmap* BackBuffer) override;
  bool NeedBackBufferUpdate() override { return fCurrentOverlay != nullptr; }

 protected:
  // The notifications of the stroke, by the tool.
  virtual TVXUserInteractionEvent StartEvent() const = 0;
  virtual TVXUserInteractionEvent PaintingEvent() const = 0;
  virtual TVXUserInteractionEvent EndEvent() const = 0;
  virtual TVXUserInteractionEvent CanceledEvent() const = 0;
  virtual TMsgLanguageWords UndoCaption() const;

  // What the retouch and clone tools change in the shared stroke.
  // False: a dab sets only the overlay's alpha (the shape), its colours
  // coming from FillOverlay; the fill is then always solid (or the eraser).
  virtual bool DabsPaintColour() const { return true; }
  // False: the pen's pressure leaves the brush size alone.
  virtual bool PressureSizesBrush() const { return true; }
  // The colours of a new or grown overlay (at bitmap position Pos) before
  // the stroke so far is copied back into it; the base leaves the ground
  // colour it was made with.
  virtual void FillOverlay(TVXBitmap& Overlay, TPoint Pos) { (void)Overlay, (void)Pos; }
  // After a dab centred on (BmpX, BmpY) went into the overlay; Dab is its
  // box in bitmap pixels, inside the bitmap and the overlay.
  virtual void DabPainted(int32_t BmpX, int32_t BmpY, const TRect& Dab) { (void)BmpX, (void)BmpY, (void)Dab; }
  // The press in bitmap pixels: starts the stroke (the clone tool first
  // picks its source). True when something changed.
  virtual bool PressStroke(int32_t BmpX, int32_t BmpY, TRect& Rect) { return StartStroke(BmpX, BmpY, Rect); }
  // How much (0..1) the current dab centred on (BmpX, BmpY) covers the
  // bitmap pixel (PixelX, PixelY).
  double DabCoverage(int32_t BmpX, int32_t BmpY, int32_t PixelX, int32_t PixelY);
  // The bitmap the stroke paints on: the current image layer's, looked up
  // anew at each use; nullptr when there is none or it holds no pixels.
  TVXBitmap* StrokeBitmap();

  // The stroke, in bitmap pixels of the current layer; Rect returns the
  // changed bitmap area. True when something changed.
  bool StartStroke(int32_t BmpX, int32_t BmpY, TRect& Rect);
  bool AddToStroke(int32_t BmpX, int32_t BmpY, TRect& Rect);
  bool EndStroke(TRect& Rect);
  // Drops the open stroke without committing it.
  void DiscardStroke();
  // Drops the open stroke and ends the drag: later moves of the same drag
  // paint nothing.
  void CancelStroke() {
    DiscardStroke();
    fPressed = false;
  }
  bool StrokeOpen() const noexcept { return fStrokeOpen; }

  TVXBrushFill EffectiveFill() const;
  TVXCursorShape EffectiveShape() const;

  std::unique_ptr<TVXBitmap> fCurrentOverlay;
  TPoint fCurrentOverlayPos{};
  TVXPaintMode fPaintMode = vxpmContinuous;
  TPoint fSnapOffset{};
  TPoint fStartPaintPt{-1, -1};
  TPoint fLastPaintPt{-1, -1};
  TPoint fLastStepPt{-1, -1};
  TVXCursorShape fBrushShape = vxcsDefault;
  TPoint fBrushSize{10, 10};
  int32_t fFeathering = 0;
  int32_t fTransparency = 255;
  TVXTransparencyMode fTransparencyMode = vxtmCompositing;
  TVXRenderOperation fOperation = vxlNormal;
  int32_t fPenCurrentSizePressure = 1024;
  int32_t fPenCurrentOpacPressure = 1024;
  bool fPenMode = false;
  uint32_t fPenModeLast = 0;
  std::unique_ptr<TVXPenOptions> fPenEffects;
  TVXBrushFill fBrushFill = vxbfSolid;
  TColor fBrushColor = 0x000000;
  TColor fBrushColor2 = 0xC0C0C0;
  std::unique_ptr<TVXBitmap> fBrushImage;
  bool fBrushImageSizeLocked = true;
  double fEraserOpacity = 1.0;
  TVXEnabled fRightButtonEraser = enAuto;
  bool fTemporaryEraseMode = false;
  TRGB fEraserKeyColor{};
  double fBrushSprayDensity = 1.8;
  int32_t fBrushTextureAlphaMin = 12;
  int32_t fBrushTextureAlphaMax = 84;
  int32_t fBrushStep = 0;
  double fBrushRotate = 0.0;
  TVXGDIPlusGradient fBrushGradient = gpgVertical;
  bool fBrushAntiAlias = true;
  std::unique_ptr<TVXBitmap> fBrushTempSrc;
  bool fClipToBounds = false;
  // The last smudge point of the retouch tool; (-999, -999) at each stroke.
  TPoint fSmudgePreviousPt{-999, -999};

 private:
  bool pressStep(TShiftState Shift, int32_t X, int32_t Y);
  bool moveStep(int32_t X, int32_t Y);
  bool releaseStep();
  bool paintDab(int32_t BmpX, int32_t BmpY, TRect& Rect);
  TPoint snapped(TPoint P) const;
  void invalidateBitmapRect(const TRect& Rect);
  void refreshZoneCursor();
  bool penModeActive();

  bool fStrokeOpen = false;
  // A press step began the drag under way (discrete mode paints each move).
  bool fPressed = false;
  bool fSnapping = false;
  int32_t fSnapStep = 10;
  int32_t fStrokeFeathering = 0;
  std::minstd_rand fSprayRandom{0x5eed};
};

class VARNEXA_API TVXBrushToolInteraction : public TVXCursorToolInteraction {
 public:
  explicit TVXBrushToolInteraction(TVarnexaView* Owner);

  // The stroke from code, in bitmap pixels of the current layer; Rect
  // returns the changed bitmap area.
  bool StartPainting(int32_t BmpX, int32_t BmpY, TRect& Rect) { return StartStroke(BmpX, BmpY, Rect); }
  bool AddToPainting(int32_t BmpX, int32_t BmpY, TRect& Rect) { return AddToStroke(BmpX, BmpY, Rect); }
  bool EndPainting(TRect& Rect) { return EndStroke(Rect); }

  // Discards the open stroke (vxiPaintCanceled).
  void Cancel() override;
  void Reset() override;

 protected:
  TVXUserInteractionEvent StartEvent() const override { return vxiPaintStart; }
  TVXUserInteractionEvent PaintingEvent() const override { return vxiPainting; }
  TVXUserInteractionEvent EndEvent() const override { return vxiPaintEnd; }
  TVXUserInteractionEvent CanceledEvent() const override { return vxiPaintCanceled; }
};

}  // namespace varnexa
