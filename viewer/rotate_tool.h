#pragma once
// The view's interactive rotation: dragging or the arrow keys turn the
// current image, optionally flipped and cropped to the turned picture. Every
// change renders again from a kept copy of the unrotated image, so repeated
// adjustments never degrade it.

#include <cstdint>
#include <memory>

#include "foundation/enumerations.h"
#include "platform/gui/colors.h"
#include "platform/rtl/export.h"
#include "platform/rtl/types.h"
#include "viewer/user_interaction.h"

namespace varnexa {

class TTimer;
class TVXBitmap;

class VARNEXA_API TVXRotateToolInteraction : public TVXUserInteraction {
public:
  explicit TVXRotateToolInteraction(TVarnexaView* Owner);
  ~TVXRotateToolInteraction() override;

  // A change resets the tool (the image stays as it is); disabling also
  // restores the tool cursor.
  void SetEnabled(bool Value) override;

  // Degrees per arrow key; below 1 the keys do not rotate.
  int32_t KeyboardRotateStep() const noexcept { return fKeyboardRotateStep; }
  void SetKeyboardRotateStep(int32_t Value) noexcept { fKeyboardRotateStep = Value; }
  // Snap of the mouse rotation; below 1 the mouse does not rotate.
  int32_t MouseRotateStep() const noexcept { return fMouseRotateStep; }
  void SetMouseRotateStep(int32_t Value) noexcept { fMouseRotateStep = Value; }
  // Snap while Shift is held (used from 2 up).
  int32_t MouseRotateShiftStep() const noexcept { return fMouseRotateShiftStep; }
  void SetMouseRotateShiftStep(int32_t Value) noexcept { fMouseRotateShiftStep = Value; }
  // Degrees per client pixel of drag.
  double MouseSensitivity() const noexcept { return fMouseSensitivity; }
  void SetMouseSensitivity(double Value) noexcept { fMouseSensitivity = Value; }
  bool AutoCrop() const noexcept { return fAutoCrop; }
  void SetAutoCrop(bool Value) noexcept { fAutoCrop = Value; }
  TVXCropAlgorithm CropAlgorithm() const noexcept { return fCropAlgorithm; }
  void SetCropAlgorithm(TVXCropAlgorithm Value) noexcept { fCropAlgorithm = Value; }
  TVXAntialiasMode AntialiasMode() const noexcept { return fAntialiasMode; }
  void SetAntialiasMode(TVXAntialiasMode Value) noexcept { fAntialiasMode = Value; }
  // Colour of the uncovered corners; -1 for the view's background.
  TColor BackgroundColor() const noexcept { return fBackgroundColor; }
  void SetBackgroundColor(TColor Value) noexcept { fBackgroundColor = Value; }
  bool UseAntialiasOnPreview() const noexcept { return fUseAntialiasOnPreview; }
  void SetUseAntialiasOnPreview(bool Value) noexcept { fUseAntialiasOnPreview = Value; }

  // Degrees, kept in -180 .. 180; a change renders the image again.
  int32_t Rotation() const noexcept { return fCurrentRotation; }
  void SetRotation(int32_t Value);
  // Flipped vertically before the rotation; a change renders again.
  bool Flipped() const noexcept { return fFlipped; }
  void SetFlipped(bool Value);

  bool MouseDownExclusive(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  bool MouseMoveExclusive(TShiftState Shift, int32_t X, int32_t Y, bool Captured) override;
  bool MouseUpExclusive(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void VirtualKey(uint32_t VKey, uint32_t KeyData, bool KeyDown) override;
  // Back to the unrotated, unflipped image.
  void Cancel() override;
  // Forgets the copy: rotation 0, not flipped, the image as it is now.
  void Reset() override;

private:
  void ApplyRotation(bool Preview);
  // True when the kept copy was taken from another image than the one the
  // processing component works on now (the current layer changed).
  bool copyOfOtherImage();
  // Starts over when the copy belongs to another image.
  void followCurrentImage();
  void stopUpdateTimer();
  void startUpdateTimer();

  int32_t fKeyboardRotateStep = 90;
  int32_t fMouseRotateStep = 1;
  int32_t fMouseRotateShiftStep = 15;
  double fMouseSensitivity = 1.0;
  bool fAutoCrop = false;
  TVXCropAlgorithm fCropAlgorithm = vxcaAngledPhoto;
  double fCurrentRotationRaw = 0;
  int32_t fCurrentRotation = 0;
  bool fFlipped = false;
  std::unique_ptr<TVXBitmap> fOriginalBitmap;
  // The image the copy was taken from; only compared, never used.
  const TVXBitmap* fOriginalSource = nullptr;
  int32_t fOriginalLayer = -1;
  TPoint fMouseDownPos{};
  std::unique_ptr<TTimer> fUpdateTimer;
  bool fHaveRotated = false;
  // A press of this tool is being dragged.
  bool fDragging = false;
  TVXAntialiasMode fAntialiasMode = vxrNone;
  TColor fBackgroundColor = -1;
  bool fUseAntialiasOnPreview = false;
};

}  // namespace varnexa
