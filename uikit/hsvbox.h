#pragma once
// A colour picker: a saturation/value square for the current hue with a
// vertical hue bar beside it. Pressing and dragging in either area picks a
// colour, kept as hue, saturation and value and as red, green and blue.

#include <cstdint>
#include <memory>

#include "platform/gui/colors.h"
#include "platform/rtl/export.h"
#include "platform/widgets/controls.h"

namespace varnexa {

class TBitmap;

class VARNEXA_API THSVBox : public TCustomControl {
public:
  explicit THSVBox(TComponent* AOwner);
  ~THSVBox() override;

  // 0..359; the setter clamps, repaints at once and fires no OnChange.
  int32_t Hue() const noexcept { return fHue; }
  void SetHue(int32_t Value);
  // 0..99 each; clamped like Hue.
  int32_t Sat() const noexcept { return fSat; }
  void SetSat(int32_t Value);
  int32_t Val() const noexcept { return fVal; }
  void SetVal(int32_t Value);

  uint8_t Red() const noexcept { return fRed; }
  uint8_t Green() const noexcept { return fGreen; }
  uint8_t Blue() const noexcept { return fBlue; }
  // The colour as last set: SetColor keeps a system colour unresolved.
  TColor Color() const noexcept { return fColor; }

  TColor Background() const noexcept { return fBackground; }
  void SetBackground(TColor Value);
  // Negative values are ignored.
  int32_t HueBarWidth() const noexcept { return fHueBarWidth; }
  void SetHueBarWidth(int32_t Value);
  int32_t BarsDistance() const noexcept { return fBarsDistance; }
  void SetBarsDistance(int32_t Value);

  // Neither fires OnChange.
  void SetRGB(uint8_t r, uint8_t g, uint8_t b);
  void SetColor(TColor cl) override;
  // The colour a press at (X, Y) in the square would pick; the current Color
  // elsewhere.
  TColor GetColorAt(int32_t X, int32_t Y);

  // Fired when the user picks a colour with the mouse.
  TNotifyEvent OnChange;

  void WndProc(TMessage& Message) override;

protected:
  void Paint() override;
  void Resize() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;

private:
  enum DragMode : uint8_t { dragNone, dragSquare, dragBar };

  // Columns of the saturation/value square.
  int32_t squareWidth() const;
  bool markersFit() const;
  void DrawSatValArea();
  void DrawHueBar();
  void DrawMarkers();
  void SelectAt(int32_t X, int32_t Y);
  void redrawAll();
  void colourFromHSV();
  void setFromRGB(uint8_t r, uint8_t g, uint8_t b);
  void sizeBackBitmap();

  int32_t fHue = 0;
  int32_t fSat = 0;
  int32_t fVal = 0;
  uint8_t fRed = 0;
  uint8_t fGreen = 0;
  uint8_t fBlue = 0;
  TColor fColor = 0;
  TColor fBackground = clBtnFace;
  int32_t fHueBarWidth = 20;
  int32_t fBarsDistance = 5;
  DragMode fDrag = dragNone;
  std::unique_ptr<TBitmap> fBack;
};

}  // namespace varnexa
