#pragma once
// The controls that hold a whole number within a range: the up-down (a pair
// of arrow buttons that steps a number, usually shown beside an edit that
// holds it) and the track bar (a slider over the toolkit's).

#include <cstdint>
#include <functional>

#include "platform/rtl/export.h"
#include "platform/widgets/controls.h"

namespace varnexa {

enum TUDBtnType : uint8_t { btNext, btPrev };
using TUDClickEvent = std::function<void(TObject* Sender, TUDBtnType Button)>;
// Asked before a click changes Position; clearing AllowChange keeps it.
using TUDChangingEvent = std::function<void(TObject* Sender, bool& AllowChange)>;

// Two arrow buttons, the upper one stepping Position up by Increment, the
// lower one down, within Min..Max (wrapping round with Wrap). With an
// Associate the number lives in that control's text: Position reads it
// (when it holds a number) and a changed Position is written into it.
class VARNEXA_API TUpDown : public TCustomControl {
public:
  explicit TUpDown(TComponent* AOwner);
  ~TUpDown() override;

  int32_t Min() const noexcept { return fMin; }
  void SetMin(int32_t Value);
  int32_t Max() const noexcept { return fMax; }
  void SetMax(int32_t Value);
  // With an associate holding a number: that number, kept within Min..Max.
  int32_t Position() const;
  // Kept within Min..Max; writes the associate's text. No event.
  void SetPosition(int32_t Value);
  int32_t Increment() const noexcept { return fIncrement; }
  void SetIncrement(int32_t Value) noexcept { fIncrement = Value; }
  bool Wrap() const noexcept { return fWrap; }
  void SetWrap(bool Value) noexcept { fWrap = Value; }
  // Whether the associate's text groups thousands; off by default here,
  // since the pack's forms hold plain numbers.
  bool Thousands() const noexcept { return fThousands; }
  void SetThousands(bool Value);
  // The control whose text holds the number (not owned; cleared when it is
  // freed). Setting it places the up-down at the associate's right edge,
  // narrowing the associate by the up-down's width, and writes Position.
  TWinControl* Associate() const noexcept { return fAssociate; }
  void SetAssociate(TWinControl* Value);

  // One step as a click on the button would make it: OnChanging, then the
  // new Position, then OnClick.
  void Step(TUDBtnType Button);

  TUDClickEvent OnClick;
  TUDChangingEvent OnChanging;

protected:
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void KeyDown(uint16_t& Key, TShiftState Shift) override;
  void EnabledChanged() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

private:
  void writeAssociate();

  int32_t fMin = 0;
  int32_t fMax = 100;
  int32_t fPosition = 0;
  int32_t fIncrement = 1;
  bool fWrap = false;
  bool fThousands = false;
  TWinControl* fAssociate = nullptr;
};

enum TTrackBarOrientation : uint8_t { trHorizontal, trVertical };
enum TTickStyle : uint8_t { tsNone, tsAuto, tsManual };

// A slider within Min..Max. OnChange follows every change of Position, by
// the user or by the program.
class VARNEXA_API TTrackBar : public TWinControl {
public:
  explicit TTrackBar(TComponent* AOwner);

  int32_t Min() const noexcept { return fMin; }
  void SetMin(int32_t Value);
  int32_t Max() const noexcept { return fMax; }
  void SetMax(int32_t Value);
  int32_t Position() const noexcept { return fPosition; }
  // Kept within Min..Max.
  void SetPosition(int32_t Value);
  // The step of Page Up / Page Down and of a click beside the thumb.
  int32_t PageSize() const noexcept { return fPageSize; }
  void SetPageSize(int32_t Value);
  int32_t LineSize() const noexcept { return fLineSize; }
  void SetLineSize(int32_t Value);
  // The distance between two tick marks (with tsAuto).
  int32_t Frequency() const noexcept { return fFrequency; }
  void SetFrequency(int32_t Value);
  TTickStyle TickStyle() const noexcept { return fTickStyle; }
  void SetTickStyle(TTickStyle Value);
  TTrackBarOrientation Orientation() const noexcept { return fOrientation; }
  void SetOrientation(TTrackBarOrientation Value);

  TNotifyEvent OnChange;

  void WndProc(TMessage& Message) override;

protected:
  detail::ControlWindow* CreatePlatformWindow(detail::ControlWindow* ParentWindow) override;
  void CreateWnd() override;
  virtual void Changed();

private:
  void syncWidget();
  void userMoved(int32_t Value);

  int32_t fMin = 0;
  int32_t fMax = 10;
  int32_t fPosition = 0;
  int32_t fPageSize = 2;
  int32_t fLineSize = 1;
  int32_t fFrequency = 1;
  TTickStyle fTickStyle = tsAuto;
  TTrackBarOrientation fOrientation = trHorizontal;
  bool fSyncing = false;
};

}  // namespace varnexa
