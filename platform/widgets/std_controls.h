#pragma once
// The standard controls the pack's forms use: push buttons, labels and
// panels.

#include <cstdint>

#include "platform/rtl/export.h"
#include "platform/widgets/forms.h"

namespace varnexa {

// A push button over the toolkit's. A click sets the parent form's
// ModalResult to the button's (ending a modal form) before OnClick. The
// Default button answers Enter anywhere on the form, the Cancel button
// Escape.
class VARNEXA_API TButton : public TWinControl {
public:
  explicit TButton(TComponent* AOwner);

  TModalResult ModalResult() const noexcept { return fModalResult; }
  void SetModalResult(TModalResult Value) { fModalResult = Value; }
  bool Default() const noexcept { return fDefault; }
  void SetDefault(bool Value);
  bool Cancel() const noexcept { return fCancel; }
  void SetCancel(bool Value) { fCancel = Value; }

  void Click() override;
  void WndProc(TMessage& Message) override;

protected:
  detail::ControlWindow* CreatePlatformWindow(detail::ControlWindow* ParentWindow) override;
  void CreateWnd() override;
  void TextChanged() override;

private:
  TModalResult fModalResult = mrNone;
  bool fDefault = false;
  bool fCancel = false;
};

// A line of text painted on its parent. With AutoSize (the default) the label
// takes the size of its caption in its font. With WordWrap the caption is
// broken at spaces into lines that fit the label's width (AutoSize then
// keeps the width and takes the lines' height).
class VARNEXA_API TLabel : public TGraphicControl {
public:
  explicit TLabel(TComponent* AOwner);

  bool AutoSize() const noexcept { return fAutoSize; }
  void SetAutoSize(bool Value);
  TAlignment Alignment() const noexcept { return fAlignment; }
  void SetAlignment(TAlignment Value);
  // A transparent label leaves its parent's background (the default).
  bool Transparent() const noexcept { return fTransparent; }
  void SetTransparent(bool Value);
  bool WordWrap() const noexcept { return fWordWrap; }
  void SetWordWrap(bool Value);

protected:
  void Paint() override;
  void TextChanged() override;
  void FontChanged() override;

private:
  void adjustSize();

  bool fAutoSize = true;
  TAlignment fAlignment = taLeftJustify;
  bool fTransparent = true;
  bool fWordWrap = false;
};

enum TBevelCut : uint8_t { bvNone, bvLowered, bvRaised, bvSpace };

// A container with an optional bevel and a centred caption.
class VARNEXA_API TPanel : public TCustomControl {
public:
  explicit TPanel(TComponent* AOwner);

  TBevelCut BevelOuter() const noexcept { return fBevelOuter; }
  void SetBevelOuter(TBevelCut Value);

protected:
  void Paint() override;

private:
  TBevelCut fBevelOuter = bvRaised;
};

}  // namespace varnexa
