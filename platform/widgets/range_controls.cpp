// The up-down, painted by the control itself, and the track bar over the
// toolkit's slider.

#include "platform/widgets/range_controls.h"

#include "platform/widgets/choice_controls.h"

#include <QtWidgets/QSlider>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/gui/canvas.h"
#include "platform/gui/colors.h"
#include "platform/widgets/control_window_p.h"

namespace varnexa {

namespace {

// The number an associate's text holds: digits with an optional sign and
// group separators; false for anything else.
bool rngParseNumber(const std::string& Text, int32_t& Value) {
  std::string digits;
  for (char c : Text) {
    // Separators are skipped wherever they stand, without checking the grouping: "1,234" and
    // "1'234" both read as 1234.
    if (c == ',' || c == '.' || c == ' ' || c == '\'') continue;
    digits += c;
  }
  if (digits.empty()) return false;
  char* end = nullptr;
  const long long v = std::strtoll(digits.c_str(), &end, 10);
  // The whole text has to be a number: "12px" fails instead of reading as 12. Value is not written
  // on failure.
  if (end == digits.c_str() || *end != '\0') return false;
  // strtoll stops at the limits of long long and this narrows further, so 99999999999 becomes
  // INT32_MAX.
  Value = int32_t(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
  return true;
}

std::string rngNumberText(int32_t Value, bool Thousands) {
  std::string s = std::to_string(Value);
  if (!Thousands) return s;
  const size_t first = s[0] == '-' ? 1 : 0;
  // Works from the right, so an insertion does not shift the places still to come: 1234567 becomes
  // 1234,567 and then 1,234,567. Starting the limit after the sign keeps -123456 from becoming
  // -,123,456.
  for (ptrdiff_t i = ptrdiff_t(s.size()) - 3; i > ptrdiff_t(first); i -= 3) s.insert(size_t(i), ",");
  return s;
}

// An arrow of the up-down pointing up or down, centred in the box.
void rngPaintArrow(TCanvas* Canvas, const TRect& Box, bool Up, TColor Color) {
  const int32_t cx = (Box.Left + Box.Right) / 2;
  // Half the arrow's base, and also its height. In a box 17 wide and 10 high it is min(4, 3) = 3,
  // which puts an upward tip at y = 3 and the base at y = 6.
  const int32_t half = std::max(1, std::min((Box.Right - Box.Left) / 4, (Box.Bottom - Box.Top) / 3));
  const int32_t cy = (Box.Top + Box.Bottom) / 2;
  const TPoint tip{cx, Up ? cy - half / 2 - 1 : cy + half / 2 + 1};
  const int32_t baseY = Up ? tip.Y + half : tip.Y - half;
  const std::vector<TPoint> points{tip, TPoint{cx - half, baseY}, TPoint{cx + half, baseY}};
  Canvas->Pen()->SetColor(Color);
  Canvas->Brush()->SetColor(Color);
  Canvas->Polygon(points);
}

}  // namespace

// ---- TUpDown -----------------------------------------------------------------

TUpDown::TUpDown(TComponent* AOwner) : TCustomControl(AOwner) {
  SetBounds(Left(), Top(), 17, 21);
  SetTabStop(false);
}

TUpDown::~TUpDown() {
  // Without this the associate would later notify an up-down that no longer exists.
  if (fAssociate) fAssociate->RemoveFreeNotification(this);
}

void TUpDown::SetMin(int32_t Value) {
  fMin = Value;
  if (fPosition < fMin) SetPosition(fMin);
}

void TUpDown::SetMax(int32_t Value) {
  fMax = Value;
  if (fPosition > fMax) SetPosition(fMax);
}

int32_t TUpDown::Position() const {
  // The text wins over fPosition, so a number typed by the user counts at once. Min and Max may be
  // set in reverse order, and std::clamp needs the lower limit first, hence min and max here and
  // in SetPosition.
  int32_t typed = 0;
  if (fAssociate && rngParseNumber(fAssociate->Text(), typed))
    return std::clamp(typed, std::min(fMin, fMax), std::max(fMin, fMax));
  return fPosition;
}

void TUpDown::SetPosition(int32_t Value) {
  fPosition = std::clamp(Value, std::min(fMin, fMax), std::max(fMin, fMax));
  // Written even when the number is the same, which brings the text back to its standard form.
  writeAssociate();
}

void TUpDown::SetThousands(bool Value) {
  fThousands = Value;
  writeAssociate();
}

void TUpDown::SetAssociate(TWinControl* Value) {
  // Setting the same associate again must stop here, or it would be narrowed a second time.
  if (Value == fAssociate) return;
  if (fAssociate) fAssociate->RemoveFreeNotification(this);
  fAssociate = Value;
  if (!fAssociate) return;
  fAssociate->FreeNotification(this);
  if (fAssociate->Parent() != Parent()) SetParent(fAssociate->Parent());
  const int32_t w = Width();
  // The associate is narrowed first because the up-down's place follows from its new width. An
  // edit at 10 and 100 wide, beside an up-down of 17, becomes 83 wide and the up-down goes to 93.
  fAssociate->SetWidth(std::max(0, fAssociate->Width() - w));
  SetBounds(fAssociate->Left() + fAssociate->Width(), fAssociate->Top(), w, fAssociate->Height());
  writeAssociate();
}

void TUpDown::writeAssociate() {
  if (fAssociate) fAssociate->SetText(rngNumberText(fPosition, fThousands));
}

void TUpDown::Step(TUDBtnType Button) {
  bool allow = true;
  if (OnChanging) OnChanging(this, allow);
  if (!allow) return;
  const int32_t lo = std::min(fMin, fMax), hi = std::max(fMin, fMax);
  // Starts from Position(), so from a typed number if there is one. The 64-bit sum cannot overflow
  // for extreme increments.
  int64_t next = int64_t(Position()) + (Button == btNext ? fIncrement : -int64_t(fIncrement));
  // Wrapping jumps to the other end and drops the excess: within 0..100, a step of 10 from 95
  // gives 0 with Wrap and 100 without.
  if (next > hi) next = fWrap ? lo : hi;
  if (next < lo) next = fWrap ? hi : lo;
  // Must be compared before SetPosition, which rewrites the text that Position() reads.
  const bool changed = int32_t(next) != Position();
  SetPosition(int32_t(next));
  // An arrow click counts as the user's change of the edit that shows it.
  if (changed)
    if (auto* edit = dynamic_cast<TEdit*>(fAssociate); edit != nullptr && edit->OnChange) edit->OnChange(edit);
  // Follows each step that OnChanging allowed, even one that stayed at a limit.
  if (OnClick) OnClick(this, Button);
}

void TUpDown::Paint() {
  TCanvas* canvas = Canvas();
  const int32_t w = ClientWidth(), h = ClientHeight();
  canvas->Brush()->SetStyle(bsSolid);
  canvas->Brush()->SetColor(clBtnFace);
  canvas->Pen()->SetColor(clBtnShadow);
  canvas->Rectangle(0, 0, w, h / 2);
  canvas->Rectangle(0, h / 2, w, h);
  const TColor ink = Enabled() ? clBtnText : clGrayText;
  rngPaintArrow(canvas, TRect{0, 0, w, h / 2}, true, ink);
  rngPaintArrow(canvas, TRect{0, h / 2, w, h}, false, ink);
}

void TUpDown::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  TCustomControl::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft || !Enabled()) return;
  // With a height of 21, y from 0 to 9 steps up and from 10 on steps down.
  Step(Y < Height() / 2 ? btNext : btPrev);
}

void TUpDown::KeyDown(uint16_t& Key, TShiftState Shift) {
  TCustomControl::KeyDown(Key, Shift);
  if (Key == VK_UP) Step(btNext);
  else if (Key == VK_DOWN) Step(btPrev);
}

void TUpDown::EnabledChanged() {
  TCustomControl::EnabledChanged();
  // Paint picks the arrow colour by Enabled, so the arrows have to be drawn again.
  Invalidate();
}

void TUpDown::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomControl::Notification(AComponent, Operation);
  // The associate is being freed; a pointer kept here would be used by the next read or write of
  // the position.
  if (Operation == opRemove && AComponent == fAssociate) fAssociate = nullptr;
}

// ---- TTrackBar ---------------------------------------------------------------

TTrackBar::TTrackBar(TComponent* AOwner) : TWinControl(AOwner) {
  SetBounds(0, 0, 150, 45);
  SetTabStop(true);
}

void TTrackBar::SetMin(int32_t Value) {
  fMin = Value;
  // Moves the other limit along, as SetMax does, so that fMin <= fMax holds for the clamp in
  // SetPosition.
  if (fMax < fMin) fMax = fMin;
  syncWidget();
  if (fPosition < fMin) SetPosition(fMin);
}

void TTrackBar::SetMax(int32_t Value) {
  fMax = Value;
  if (fMin > fMax) fMin = fMax;
  syncWidget();
  if (fPosition > fMax) SetPosition(fMax);
}

void TTrackBar::SetPosition(int32_t Value) {
  Value = std::clamp(Value, fMin, fMax);
  // An unchanged value raises no OnChange.
  if (Value == fPosition) return;
  fPosition = Value;
  // The slider is brought up to date before the event, so a handler sees widget and Position
  // agree.
  syncWidget();
  Changed();
}

void TTrackBar::SetPageSize(int32_t Value) {
  fPageSize = Value;
  syncWidget();
}

void TTrackBar::SetLineSize(int32_t Value) {
  fLineSize = Value;
  syncWidget();
}

void TTrackBar::SetFrequency(int32_t Value) {
  fFrequency = Value;
  syncWidget();
}

void TTrackBar::SetTickStyle(TTickStyle Value) {
  fTickStyle = Value;
  syncWidget();
}

void TTrackBar::SetOrientation(TTrackBarOrientation Value) {
  fOrientation = Value;
  syncWidget();
}

void TTrackBar::Changed() {
  if (OnChange) OnChange(this);
}

void TTrackBar::WndProc(TMessage& Message) {
  TWinControl::WndProc(Message);
  // The slider reports the user's moves itself: no second click.
  if (Message.Msg == WM_LBUTTONDOWN) fMousePressed = false;
}

detail::ControlWindow* TTrackBar::CreatePlatformWindow(detail::ControlWindow* ParentWindow) {
  auto* slider = new detail::ControlWidget<QSlider>(ParentWindow ? ParentWindow->widget() : nullptr, this);
  slider->ownsPainting = false;
  QObject::connect(slider, &QSlider::valueChanged, slider, [slider](int value) {
    auto* control = static_cast<TTrackBar*>(slider->control());
    if (!control) return;
    // An exception must not travel through Qt's signal code, so it is reported here.
    try {
      control->userMoved(value);
    } catch (...) {
      detail::reportEventException(control);
    }
  });
  return slider;
}

void TTrackBar::CreateWnd() {
  syncWidget();
  TWinControl::CreateWnd();
}

void TTrackBar::syncWidget() {
  // Without a window the values just wait in the fields; CreateWnd calls this again.
  if (!HandleAllocated()) return;
  auto* slider = static_cast<QSlider*>(platformWindow()->widget());
  // setRange and setValue emit valueChanged at once. The flag makes userMoved ignore those,
  // otherwise a half-applied state would be taken for a move by the user.
  fSyncing = true;
  slider->setOrientation(fOrientation == trHorizontal ? Qt::Horizontal : Qt::Vertical);
  slider->setRange(fMin, fMax);
  // Steps below 1 are raised for the slider only; the properties keep what was set.
  slider->setPageStep(std::max(1, fPageSize));
  slider->setSingleStep(std::max(1, fLineSize));
  slider->setTickInterval(std::max(1, fFrequency));
  slider->setTickPosition(fTickStyle == tsNone ? QSlider::NoTicks : QSlider::TicksBelow);
  // After setRange, because the slider clamps a value to the range it has at that moment.
  slider->setValue(fPosition);
  fSyncing = false;
}

void TTrackBar::userMoved(int32_t Value) {
  if (fSyncing) return;
  SetPosition(Value);
}

}  // namespace varnexa
