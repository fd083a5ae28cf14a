#pragma once
// TRulerBox: a stand-alone windowed ruler with draggable grips that forms
// place like any other control. A thin host around one TVXRuler: it gives
// the engine its size, mouse events and canvas, and republishes the engine's
// settings as its own. Grips are numbered from 0.

#include <cstdint>
#include <memory>

#include "platform/rtl/export.h"
#include "platform/widgets/controls.h"
#include "viewer/ruler_engine.h"

namespace varnexa {

class VARNEXA_API TRulerBox : public TCustomControl {
public:
  // A 300 x 40 horizontal ruler with one grip at 0.
  explicit TRulerBox(TComponent* AOwner);
  ~TRulerBox() override;

  // The engine, which lives as long as the control.
  TVXRuler* RulerEngine() const noexcept { return fRuler.get(); }

  double ViewPos() const noexcept { return fRuler->ViewPos(); }
  void SetViewPos(double Value) { fRuler->SetViewPos(Value); }
  double ViewMin() const noexcept { return fRuler->ViewMin(); }
  void SetViewMin(double Value) { fRuler->SetViewMin(Value); }
  double ViewMax() const noexcept { return fRuler->ViewMax(); }
  void SetViewMax(double Value) { fRuler->SetViewMax(Value); }
  TColor Background() const noexcept { return fRuler->Background(); }
  void SetBackground(TColor Value) { fRuler->SetBackground(Value); }
  TColor RulerColor() const noexcept { return fRuler->RulerColor(); }
  void SetRulerColor(TColor Value) { fRuler->SetRulerColor(Value); }
  TRulerDir RulerDir() const noexcept { return fRuler->RulerDir(); }
  void SetRulerDir(TRulerDir Value) { fRuler->SetRulerDir(Value); }
  // The tick band is drawn (the engine's ShowRuler).
  bool Ruler() const noexcept { return fRuler->ShowRuler(); }
  void SetRuler(bool Value) { fRuler->SetShowRuler(Value); }
  double DotPerUnit() const { return fRuler->DotPerUnit(); }
  void SetDotPerUnit(double Value) { fRuler->SetDotPerUnit(Value); }
  double Frequency() const noexcept { return fRuler->Frequency(); }
  void SetFrequency(double Value) { fRuler->SetFrequency(Value); }
  double LabelFreq() const noexcept { return fRuler->LabelFrequency(); }
  void SetLabelFreq(double Value) { fRuler->SetLabelFrequency(Value); }
  int32_t LabelPrecision() const noexcept { return fRuler->LabelPrecision(); }
  void SetLabelPrecision(int32_t Value) { fRuler->SetLabelPrecision(Value); }
  int32_t MinLabelSpacing() const noexcept { return fRuler->MinLabelSpacing(); }
  void SetMinLabelSpacing(int32_t Value) { fRuler->SetMinLabelSpacing(Value); }
  bool HexLabels() const noexcept { return fRuler->HexLabels(); }
  void SetHexLabels(bool Value) { fRuler->SetHexLabels(Value); }
  bool Inverted() const noexcept { return fRuler->Inverted(); }
  void SetInverted(bool Value) { fRuler->SetInverted(Value); }
  bool FitInView() const noexcept { return fRuler->FitInView(); }
  void SetFitInView(bool Value) { fRuler->SetFitInView(Value); }
  int32_t OffsetX() const noexcept { return fRuler->OffsetX(); }
  void SetOffsetX(int32_t Value) { fRuler->SetOffsetX(Value); }
  int32_t OffsetY() const noexcept { return fRuler->OffsetY(); }
  void SetOffsetY(int32_t Value) { fRuler->SetOffsetY(Value); }
  TColor GripPenColor() const noexcept { return fRuler->GripPenColor(); }
  void SetGripPenColor(TColor Value) { fRuler->SetGripPenColor(Value); }
  int32_t GripBaseDim() const noexcept { return fRuler->GripBaseDim(); }
  void SetGripBaseDim(int32_t Value) { fRuler->SetGripBaseDim(Value); }
  TGripsDir GripsDir() const noexcept { return fRuler->GripsDir(); }
  void SetGripsDir(TGripsDir Value) { fRuler->SetGripsDir(Value); }
  TGripKind GripKindDefault() const noexcept { return fRuler->GripKindDefault(); }
  void SetGripKindDefault(TGripKind Value) { fRuler->SetGripKindDefault(Value); }
  TColor GripColorDefault() const noexcept { return fRuler->GripColorDefault(); }
  void SetGripColorDefault(TColor Value) { fRuler->SetGripColorDefault(Value); }
  int32_t GripsCount() const noexcept { return fRuler->GripsCount(); }
  void SetGripsCount(int32_t Value) { fRuler->SetGripsCount(Value); }
  bool ShowBorder() const noexcept { return fRuler->ShowBorder(); }
  void SetShowBorder(bool Value) { fRuler->SetShowBorder(Value); }
  // Stored without a repaint.
  int32_t MaxGripHeight() const noexcept { return fRuler->MaxGripHeight(); }
  void SetMaxGripHeight(int32_t Value) noexcept { fRuler->SetMaxGripHeight(Value); }
  double ScrollRate() const noexcept { return fRuler->ScrollRate(); }
  void SetScrollRate(double Value) noexcept { fRuler->SetScrollRate(Value); }

  double GripsPos(int32_t Index) const noexcept { return fRuler->GripsPos(Index); }
  void SetGripsPos(int32_t Index, double Value) { fRuler->SetGripsPos(Index, Value); }
  TColor GripsColor(int32_t Index) const noexcept { return fRuler->GripsColor(Index); }
  void SetGripsColor(int32_t Index, TColor Value) { fRuler->SetGripsColor(Index, Value); }
  TGripKind GripsKind(int32_t Index) const noexcept { return fRuler->GripsKind(Index); }
  void SetGripsKind(int32_t Index, TGripKind Value) { fRuler->SetGripsKind(Index, Value); }
  double GripsMin(int32_t Index) const noexcept { return fRuler->GripsMin(Index); }
  void SetGripsMin(int32_t Index, double Value) { fRuler->SetGripsMin(Index, Value); }
  double GripsMax(int32_t Index) const noexcept { return fRuler->GripsMax(Index); }
  void SetGripsMax(int32_t Index, double Value) { fRuler->SetGripsMax(Index, Value); }

  void LockUpdate() noexcept { fRuler->LockUpdate(); }
  void UnlockUpdate() { fRuler->UnlockUpdate(true, true); }
  // The engine's Update (redraws the ruler and repaints the control).
  void Update() override;

  // Whether the form file keeps the value: only when it differs from its
  // default (1, 10 and 40, compared in thousandths).
  bool StoreDotPerUnit() const;
  bool StoreFrequency() const;
  bool StoreLabelFreq() const;

  // The engine's events.
  TRulerGripPosChangeEvent GetOnRulerPosChange() const { return fRuler->OnRulerGripPosChange; }
  void SetOnRulerPosChange(TRulerGripPosChangeEvent Value) { fRuler->OnRulerGripPosChange = std::move(Value); }
  TRulerGripClickEvent GetOnRulerGripClick() const { return fRuler->OnRulerGripClick; }
  void SetOnRulerGripClick(TRulerGripClickEvent Value) { fRuler->OnRulerGripClick = std::move(Value); }
  TRulerGripClickEvent GetOnRulerGripDblClick() const { return fRuler->OnRulerGripDblClick; }
  void SetOnRulerGripDblClick(TRulerGripClickEvent Value) { fRuler->OnRulerGripDblClick = std::move(Value); }
  TRulerClickEvent GetOnRulerClick() const { return fRuler->OnRulerClick; }
  void SetOnRulerClick(TRulerClickEvent Value) { fRuler->OnRulerClick = std::move(Value); }

  void WndProc(TMessage& Message) override;

protected:
  void Paint() override;
  void Resize() override;
  void FontChanged() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;

private:
  std::unique_ptr<TVXRuler> fRuler;
};

}  // namespace varnexa
