#pragma once
// The view's interactive crop: a frame dragged over the current image layer,
// resized by eight grips, moved, turned (rectangle mode) or bent by its four
// corners (perspective mode), then cut out by the view's processing
// component.

#include <array>
#include <cstdint>

#include "foundation/enumerations.h"
#include "foundation/pixel_records.h"
#include "platform/rtl/export.h"
#include "platform/rtl/tset.h"
#include "platform/rtl/types.h"
#include "viewer/user_interaction.h"

namespace varnexa {

enum TVXCropToolInteractionState : uint8_t {
  vxctisUNSELECTED,
  vxctisCREATING,
  vxctisSELECTED,
  vxctisTOP_LEFT_SIZE,
  vxctisTOP_SIZE,
  vxctisTOP_RIGHT_SIZE,
  vxctisRIGHT_SIZE,
  vxctisBOTTOM_RIGHT_SIZE,
  vxctisBOTTOM_SIZE,
  vxctisBOTTOM_LEFT_SIZE,
  vxctisLEFT_SIZE,
  vxctisROTATE,
  vxctisMOVING
};

enum TVXCropToolOptionsItem : uint8_t {
  vxcoAllowResizing,
  vxcoAllowRotating,
  vxcoAllowMoving,
  vxcoSideGripsRespectLocks,
  vxcoSizeLocksAreMinimums,
  vxcoLimitToBounds,
  vxcoAllowPerspectiveWraps,
  vxcoRotationGrip
};
using TVXCropToolOptions = TSet<TVXCropToolOptionsItem, 8>;

enum TVXCropToolInteractionMode : uint8_t { vxctmRECTANGLE, vxctmPERSPECTIVE };

// The screen cursor the sizing grips show, drawn turned with the frame.
inline constexpr TCursor kVXCropSizingCursor = 1815;

class VARNEXA_API TVXCropToolInteraction : public TVXUserInteraction {
public:
  using TCropPolygon = std::array<TDPoint, 4>;

  explicit TVXCropToolInteraction(TVarnexaView* Owner);

  // Corners top-left, top-right, bottom-right, bottom-left. The bitmap
  // polygon is the unturned frame in the current layer's bitmap pixels; the
  // rotated polygon the frame as shown, in client pixels.
  const TCropPolygon& BitmapPolygon() const noexcept { return fBitmapPolygon; }
  const TCropPolygon& RotatedPolygon() const noexcept { return fRotatedPolygon; }
  // The rotated polygon in bitmap pixels.
  TCropPolygon RotatedBitmapPolygon();
  // Frames the inclusive rectangle Rect (bitmap pixels) and selects it.
  void SetBitmapPolygon(const TRect& Rect);

  double Rotation() const noexcept { return fRotation; }
  void SetRotation(double Value);
  TVXCropToolInteractionState State() const noexcept { return fState; }
  bool Selected() const noexcept { return fState == vxctisSELECTED; }
  // False while selected cancels.
  void SetSelected(bool Value);
  TVXCropToolOptions Options() const noexcept { return fOptions; }
  void SetOptions(TVXCropToolOptions Value) noexcept { fOptions = Value; }
  bool DrawGuides() const noexcept { return fDrawGuides; }
  void SetDrawGuides(bool Value) noexcept { fDrawGuides = Value; }
  // Client pixels; below 1 stands for twice the view's selection grip size.
  int32_t GripSize() const noexcept;
  void SetGripSize(int32_t Value) noexcept { fGripSize = Value; }
  TVXAntialiasMode AntialiasMode() const noexcept { return fAntialiasMode; }
  void SetAntialiasMode(TVXAntialiasMode Value) noexcept { fAntialiasMode = Value; }
  TVXCropToolInteractionMode Mode() const noexcept { return fMode; }
  // Back to rectangle mode, the frame becomes the bounding rectangle of the
  // quadrilateral.
  void SetMode(TVXCropToolInteractionMode Value);
  // Width / height; 0 or less: not locked.
  double LockAspectRatio() const noexcept { return fLockAspectRatio; }
  void SetLockAspectRatio(double Value) noexcept { fLockAspectRatio = Value; }
  // Bitmap pixels; 0: not locked.
  int32_t LockWidth() const noexcept { return fLockWidth; }
  void SetLockWidth(int32_t Value) noexcept { fLockWidth = Value; }
  int32_t LockHeight() const noexcept { return fLockHeight; }
  void SetLockHeight(int32_t Value) noexcept { fLockHeight = Value; }

  // Crops the current layer to the frame; false without a frame.
  bool Enact() override;
  bool Crop() { return Enact(); }
  void Cancel() override;
  void Reset() override;

  bool MouseDownExclusive(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  bool MouseMoveExclusive(TShiftState Shift, int32_t X, int32_t Y, bool Captured) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void VirtualKey(uint32_t VKey, uint32_t KeyData, bool KeyDown) override;
  bool NeedBackBufferUpdate() override { return fState != vxctisUNSELECTED; }
  void PaintBackBuffer(TVXBitmap* BackBuffer) override;

private:
  TVXCropToolInteractionState hitTest(int32_t X, int32_t Y) const;
  void dropFrame();
  void updateRotatedAndGrips();
  void clientFromBitmap();
  void bitmapFromClient();
  void normalizeClient();
  // The layer's bitmap in client pixels: first and last client column/row.
  TRect imageClientRect();
  TDPoint clientToBitmap(const TDPoint& P);
  TDPoint bitmapToClient(const TDPoint& P);
  // Size locks and aspect on a free (perspective) quadrilateral.
  void applyQuadLocks(TCropPolygon& Q, int32_t Grip, bool KeepAspect);
  void dragFrame(TShiftState Shift, int32_t X, int32_t Y);
  void dragMoving(int32_t X, int32_t Y);
  void dragRotating(TShiftState Shift, int32_t X, int32_t Y);
  void showHoverCursor(int32_t X, int32_t Y);

  TCropPolygon fScreenPolygon{};
  TCropPolygon fBitmapPolygon{};
  TCropPolygon fRotatedPolygon{};
  double fRotation = 0;
  TVXCropToolInteractionState fState = vxctisUNSELECTED;
  bool fSelectionValid = false;
  TPoint fMouseDownCoords{};
  TCropPolygon fMouseDownScreenPolygon{};
  TCropPolygon fMouseDownRotatedPolygon{};
  TCropPolygon fMouseDownBitmapPolygon{};
  double fMouseDownRotation = 0;
  std::array<TRect, 9> fGripRects{};
  double fAspectRatio = 1;
  TVXCropToolOptions fOptions{vxcoAllowResizing, vxcoAllowRotating, vxcoAllowMoving};
  bool fDrawGuides = true;
  int32_t fGripSize = -1;
  TVXAntialiasMode fAntialiasMode = vxrFast;
  TVXCropToolInteractionMode fMode = vxctmRECTANGLE;
  double fLockAspectRatio = -1.0;
  int32_t fLockWidth = 0;
  int32_t fLockHeight = 0;
  double fSizingCursorAngle = 1e9;
};

}  // namespace varnexa
