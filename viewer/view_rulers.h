#pragma once
// TVXViewRulerParams: the horizontal and the vertical ruler along the edges
// of a TVarnexaView. It places the two rulers and sets their thickness,
// feeds them the view's zoom, scroll position and measure unit, converts
// grip positions between ruler units, bitmap pixels and client pixels,
// snaps and bounds grips, moves a pair of cursor grips that follow the
// mouse over the image, routes the view's mouse and arrow keys to the
// rulers and paints what the rulers leave of the band.
//
// Grip 0 of each ruler is the cursor grip (parked at -10000 while hidden);
// the grips callers see are numbered from 0 and are the rulers' grips 1, 2,
// ... : every indexed accessor here adds 1.

#include <cstdint>
#include <memory>

#include "foundation/enumerations.h"
#include "platform/gui/colors.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/export.h"
#include "platform/rtl/types.h"
#include "platform/widgets/controls.h"
#include "viewer/ruler_engine.h"
#include "viewer/varnexa_view_types.h"

namespace varnexa {

class TCanvas;
class TFont;
class TVarnexaView;

// Where the vertical ruler sits (its grips' direction: gdLeft is gdUp).
enum TGripsXDir : uint8_t { gdLeft, gdRight };
enum TVXRulerSnapping : uint8_t { vxsnNone, vxsnSnapToTick, vxsnSnapToLabel, vxsnSnapToWholeNumber };
// The coordinates of grip positions, minima and maxima: ruler units, bitmap
// pixels or client pixels.
enum TVXRulerPosBase : uint8_t { vxrbRuler, vxrbBitmap, vxrbScreen };

class VARNEXA_API TVXViewRulerParams : public TObject {
public:
  // Owner must be a TVarnexaView (EVXException "Only TVarnexaView
  // supported" otherwise).
  explicit TVXViewRulerParams(TControl* Owner);
  ~TVXViewRulerParams() override;
  TVXViewRulerParams(const TVXViewRulerParams&) = delete;
  TVXViewRulerParams& operator=(const TVXViewRulerParams&) = delete;

  TVXRuler* HorzRuler() const noexcept { return fHorzRuler.get(); }
  TVXRuler* VertRuler() const noexcept { return fVertRuler.get(); }

  // Sizes, view positions and scales of both rulers from the view.
  void Update(bool DoInvalidate);
  // The ruler band on the view's canvas.
  void Paint(TCanvas* Canvas);
  // Locks both rulers' updates; EndUpdate unlocks them and updates
  // (UpdateRulers) or repaints the ruler rectangles (DoInvalidate).
  void BeginUpdate();
  void EndUpdate(bool UpdateRulers, bool DoInvalidate);

  // ---- input (client pixels); true when a ruler took the event ----
  bool HandleMouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
  bool HandleMouseMove(TShiftState Shift, int32_t X, int32_t Y);
  bool HandleMouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
  // The arrow keys move the selected user grip by a tick (a label with
  // Shift).
  void HandleSpecialKey(uint16_t CharCode, TShiftState Shift);

  // ---- geometry ----
  int32_t RulerAreaLeft() const;
  int32_t RulerAreaRight() const;
  int32_t RulerAreaTop() const;
  int32_t RulerAreaBottom() const;
  // The client rectangle of each ruler; (0, 0, -1, -1) while hidden.
  TRect HorzRulerRect() const;
  TRect VertRulerRect() const;
  // Scrolls the view so that grip G is visible.
  void ScrollToHorzGrip(int32_t G);
  void ScrollToVertGrip(int32_t G);

  // ---- grips (positions, minima and maxima in GripsPosBase) ----
  double HorzGripsPos(int32_t Index) const;
  void SetHorzGripsPos(int32_t Index, double Value);
  double VertGripsPos(int32_t Index) const;
  void SetVertGripsPos(int32_t Index, double Value);
  double HorzGripsMin(int32_t Index) const;
  void SetHorzGripsMin(int32_t Index, double Value);
  double HorzGripsMax(int32_t Index) const;
  void SetHorzGripsMax(int32_t Index, double Value);
  double VertGripsMin(int32_t Index) const;
  void SetVertGripsMin(int32_t Index, double Value);
  double VertGripsMax(int32_t Index) const;
  void SetVertGripsMax(int32_t Index, double Value);
  TColor HorzGripsColor(int32_t Index) const;
  void SetHorzGripsColor(int32_t Index, TColor Value);
  TColor VertGripsColor(int32_t Index) const;
  void SetVertGripsColor(int32_t Index, TColor Value);
  TGripKind HorzGripsKind(int32_t Index) const;
  void SetHorzGripsKind(int32_t Index, TGripKind Value);
  TGripKind VertGripsKind(int32_t Index) const;
  void SetVertGripsKind(int32_t Index, TGripKind Value);
  int32_t HorzGripsCount() const;
  void SetHorzGripsCount(int32_t Value);
  int32_t VertGripsCount() const;
  void SetVertGripsCount(int32_t Value);
  TGripKind CursorGripKind() const;
  void SetCursorGripKind(TGripKind Value);

  TVXRulerSnapping SnapGrips() const noexcept { return fSnapGrips; }
  void SetSnapGrips(TVXRulerSnapping Value);
  bool ConstrainGrips() const noexcept { return fConstrainGrips; }
  void SetConstrainGrips(bool Value);
  TVXRulerPosBase GripsPosBase() const noexcept { return fGripsPosBase; }
  void SetGripsPosBase(TVXRulerPosBase Value) noexcept { fGripsPosBase = Value; }
  TVXUnits Units() const noexcept { return fUnits; }
  void SetUnits(TVXUnits Value);
  TGripsDir HorzPos() const noexcept { return fHorzPos; }
  void SetHorzPos(TGripsDir Value);
  TGripsXDir VertPos() const noexcept { return fVertPos; }
  void SetVertPos(TGripsXDir Value);
  int32_t HorzHeight() const noexcept { return fHorzHeight; }
  void SetHorzHeight(int32_t Value);
  int32_t VertWidth() const noexcept { return fVertWidth; }
  void SetVertWidth(int32_t Value);

  // ---- settings of both rulers (read from the horizontal one) ----
  double Frequency() const;
  void SetFrequency(double Value);
  double LabelFrequency() const;
  void SetLabelFrequency(double Value);
  bool ShowMeasure() const;
  void SetShowMeasure(bool Value);
  bool ShowBorder() const;
  void SetShowBorder(bool Value);
  TStyleElements StyleElements() const;
  void SetStyleElements(TStyleElements Value);
  TColor MeasureColor() const;
  void SetMeasureColor(TColor Value);
  TColor Color() const;
  void SetColor(TColor Value);
  int32_t LabelPrecision() const;
  void SetLabelPrecision(int32_t Value);
  int32_t MinLabelSpacing() const;
  void SetMinLabelSpacing(int32_t Value);
  TGripKind GripKindDefault() const;
  void SetGripKindDefault(TGripKind Value);
  TColor GripColorDefault() const;
  void SetGripColorDefault(TColor Value);
  TColor GripPenColor() const;
  void SetGripPenColor(TColor Value);
  int32_t GripWidth() const;
  void SetGripWidth(int32_t Value);
  int32_t GripHeight() const;
  void SetGripHeight(int32_t Value);
  bool ParentFont() const;
  void SetParentFont(bool Value);
  TVXNegativeValueDisplay DisplayNegativeValues() const;
  void SetDisplayNegativeValues(TVXNegativeValueDisplay Value);
  double ScrollRate() const;
  void SetScrollRate(double Value);
  bool HorzInverted() const;
  void SetHorzInverted(bool Value);
  bool VertInverted() const;
  void SetVertInverted(bool Value);
  // DisplayNegativeValues is vxnvNever (writing false gives vxnvAlways).
  bool AlignToImage() const;
  void SetAlignToImage(bool Value);
  // The horizontal ruler's font; its changes reach the vertical ruler.
  TFont* Font() const;

  // ---- events (stored in both rulers) ----
  TRulerGripPosChangeEvent OnRulerGripPosChange() const;
  void SetOnRulerGripPosChange(TRulerGripPosChangeEvent Value);
  TRulerGripClickEvent OnRulerGripClick() const;
  void SetOnRulerGripClick(TRulerGripClickEvent Value);
  TRulerGripClickEvent OnRulerGripDblClick() const;
  void SetOnRulerGripDblClick(TRulerGripClickEvent Value);
  TRulerClickEvent OnRulerClick() const;
  void SetOnRulerClick(TRulerClickEvent Value);
  TRulerGetTextEvent OnRulerGetText() const;
  void SetOnRulerGetText(TRulerGetTextEvent Value);

private:
  bool horzShown() const;
  bool vertShown() const;
  int32_t horzThickness() const;
  int32_t vertThickness() const;
  int32_t clientWidth() const;
  int32_t clientHeight() const;
  // Client pixel to ruler position and back, per ruler.
  double horzRulerAt(double X) const;
  double vertRulerAt(double Y) const;
  int32_t horzScreenOf(double P) const;
  int32_t vertScreenOf(double P) const;
  double horzToRuler(double V) const;
  double vertToRuler(double V) const;
  double horzFromRuler(double P) const;
  double vertFromRuler(double P) const;
  double horzLowBound() const;
  double horzHighBound() const;
  double vertLowBound() const;
  double vertHighBound() const;
  double snapH(TVXRulerSnapping Snap, bool Constrain, double P) const;
  double snapV(TVXRulerSnapping Snap, bool Constrain, double P) const;
  void applyGripConstraints();
  void moveCursorGrips(TShiftState Shift, int32_t X, int32_t Y);
  void snapDraggedGrip(TObject* Sender, double& GripPos);
  void fontChanged();
  // Runs Work between BeginUpdate and EndUpdate(UpdateRulers, DoInvalidate),
  // closing the bracket whatever happens.
  template <class F>
  void bracket(bool UpdateRulers, bool DoInvalidate, F&& Work);

  TVarnexaView* fOwner;
  std::unique_ptr<TVXRuler> fHorzRuler;
  std::unique_ptr<TVXRuler> fVertRuler;
  TVXRulerSnapping fSnapGrips = vxsnNone;
  bool fConstrainGrips = true;
  TVXUnits fUnits = vxuPixels;
  TVXUnits fWasUnits = vxuPixels;
  TGripsDir fHorzPos = gdUp;
  TGripsXDir fVertPos = gdLeft;
  int32_t fHorzHeight = 40;
  int32_t fVertWidth = 40;
  TVXRulerPosBase fGripsPosBase = vxrbBitmap;
  int32_t fLastMouseMoveX = -99;
  int32_t fLastMouseMoveY = -99;
  TShiftState fLastMouseMoveShift;
  bool fLastMouseMoveResult = false;
};

}  // namespace varnexa
