#pragma once
// The view's fill tool: it flood-fills a colour or an alpha value from the
// clicked pixel through the view's processing component, or, as the colour
// picker, reads the colour under the mouse and hands it to the settings
// named in ColorSelectActions.

#include <cstdint>

#include "platform/gui/colors.h"
#include "platform/rtl/export.h"
#include "platform/rtl/tset.h"
#include "viewer/user_interaction.h"

namespace varnexa {

class TVXBitmap;

enum TVXFillToolMode : uint8_t { vxftmColorFill, vxftmAlphaFill, vxftmColorPicker };

// Where a picked colour goes.
enum TVXColorSelectAction : uint8_t {
  vxccBackground,
  vxccChromaKeyColor,
  vxccBrushColor,
  vxccFillColor,
  vxccRotateBackground,
  vxccLayerBorder,
  vxccLayerFill
};
using TVXColorSelectActions = TSet<TVXColorSelectAction, 8>;

class VARNEXA_API TVXFillToolInteraction : public TVXUserInteraction {
public:
  explicit TVXFillToolInteraction(TVarnexaView* Owner);

  // A change restores the tool cursor and forgets the last hover position.
  void SetEnabled(bool Value) override;

  int32_t AlphaFillValue() const noexcept { return fAlphaFillValue; }
  void SetAlphaFillValue(int32_t Value) noexcept { fAlphaFillValue = Value; }
  TColor ColorFillValue() const noexcept { return fColorFillValue; }
  void SetColorFillValue(TColor Value) noexcept { fColorFillValue = Value; }
  // The fills grow through the maximum filter (Shift turns it on too).
  bool MaxFilter() const noexcept { return fMaxFilter; }
  void SetMaxFilter(bool Value) noexcept { fMaxFilter = Value; }
  int32_t SampleSize() const noexcept { return fSampleSize; }
  void SetSampleSize(int32_t Value) noexcept { fSampleSize = Value; }
  // Per-channel distance from the clicked colour (Shift adds 10).
  int32_t Tolerance() const noexcept { return fTolerance; }
  void SetTolerance(int32_t Value) noexcept { fTolerance = Value; }
  TVXFillToolMode Mode() const noexcept { return fMode; }
  // A change restores the tool cursor.
  void SetMode(TVXFillToolMode Value);
  TVXColorSelectActions ColorSelectActions() const noexcept { return fColorSelectActions; }
  void SetColorSelectActions(TVXColorSelectActions Value) noexcept { fColorSelectActions = Value; }
  // After a pick the view returns to the mouse modes in use before the
  // picker.
  bool ResetAfterColorSelect() const noexcept { return fResetAfterColorSelect; }
  void SetResetAfterColorSelect(bool Value) noexcept { fResetAfterColorSelect = Value; }

  // Hover: the fill or picker cursor over a target; the picker reports the
  // colour under the mouse (vxiColorPickerHover).
  bool MouseMoveExclusive(TShiftState Shift, int32_t X, int32_t Y, bool Captured) override;
  // Click: fills from the target pixel (vxiColorFill, vxiAlphaFill) or
  // hands the picked colour on (vxiColorPickerClick). False, with the
  // cursor restored, where there is no target.
  bool MouseUpExclusive(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;

private:
  // The layer under a client point and the point in that layer's bitmap
  // pixels; false where there is no target.
  struct Target {
    int32_t layer = -1;
    int32_t x = 0;
    int32_t y = 0;
    TVXBitmap* bitmap = nullptr;
  };
  bool findTarget(int32_t X, int32_t Y, Target& Result);
  void applyPickedColor(TColor Color);

  int32_t fAlphaFillValue = 0;
  TColor fColorFillValue = 0xFFFFFF;
  bool fMaxFilter = false;
  int32_t fSampleSize = 1;
  int32_t fTolerance = 0;
  TVXFillToolMode fMode = vxftmColorFill;
  TVXColorSelectActions fColorSelectActions{vxccBackground, vxccFillColor, vxccRotateBackground, vxccLayerBorder,
                                            vxccLayerFill};
  int32_t fLastX = -1;
  int32_t fLastY = -1;
  bool fResetAfterColorSelect = false;
};

}  // namespace varnexa
