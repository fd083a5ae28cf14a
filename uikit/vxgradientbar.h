#pragma once
// A linear gradient between two colours, horizontal or vertical, from which
// the user may pick one of its 256 colours with a marker.

#include <array>
#include <cstdint>

#include "foundation/enumerations.h"
#include "foundation/pixel_records.h"
#include "platform/gui/colors.h"
#include "platform/rtl/export.h"
#include "platform/rtl/tset.h"
#include "platform/widgets/controls.h"

namespace varnexa {

enum TVXMouseInteractGrItem : uint8_t { migDragGrip };
using TVXMouseInteractGr = TSet<TVXMouseInteractGrItem, 8>;

class VARNEXA_API TVXGradientBar : public TCustomControl {
public:
  explicit TVXGradientBar(TComponent* AOwner);
  ~TVXGradientBar() override;

  // The colour at index 255.
  TColor BeginColor() const noexcept { return fBeginColor; }
  void SetBeginColor(TColor Value);
  // The colour at index 0.
  TColor EndColor() const noexcept { return fEndColor; }
  void SetEndColor(TColor Value);
  TVXGradientDir Direction() const noexcept { return fDirection; }
  void SetDirection(TVXGradientDir Value);
  TVXMouseInteractGr MouseInteract() const noexcept { return fMouseInteract; }
  void SetMouseInteract(TVXMouseInteractGr Value) { fMouseInteract = Value; }

  // The picked index. The setter holds it to 0..255 so that it always names
  // an entry of the table.
  int32_t ColorIndex() const noexcept { return fColorIndex; }
  void SetColorIndex(int32_t Value);
  TColor Color() const noexcept { return fColorTable[size_t(fColorIndex)]; }
  TRGB RGB() const noexcept;

  // Fired when the user picks a colour.
  TNotifyEvent OnChange;

  void WndProc(TMessage& Message) override;

protected:
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;

private:
  void BuildColorTable();
  void DrawMarker();
  void pickAt(int32_t X, int32_t Y);

  TColor fBeginColor = clBlack;
  TColor fEndColor = clWhite;
  TVXGradientDir fDirection = gdVertical;
  TVXMouseInteractGr fMouseInteract{migDragGrip};
  int32_t fColorIndex = 0;
  std::array<TColor, 256> fColorTable{};
};

}  // namespace varnexa
