/*
 * Lays out and paints a bar of buttons and other child controls. A button's setters store the
 * value and repaint, and those that affect the layout also call the bar's ArrangeControls, which
 * sizes and places the visible children in one pass. Painting goes the other way: the button asks
 * its bar for image lists and caption mode, so without a bar it shows neither image nor caption.
 * Mouse messages set the hot and pressed flags that Paint reads. Menus and image lists are
 * referenced but not owned, and Notification clears the pointers when one is removed.
 */
#include "platform/widgets/tool_bar.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/gui/bitmap.h"
#include "platform/gui/canvas.h"
#include "platform/gui/colors.h"
#include "platform/gui/image_list.h"
#include "platform/widgets/actions.h"
#include "platform/widgets/control_helpers_p.h"
#include "platform/widgets/menus.h"

namespace varnexa {

// A tool button as an action's client: besides caption, hint, enabled and
// visible it shows the action's image and its checked state as Down.
class TToolButtonActionLink : public TControlActionLink {
public:
  explicit TToolButtonActionLink(TToolButton* AClient) : TControlActionLink(AClient), fButton(AClient) {}
  void SetImageIndex(int32_t Value) override { fButton->SetImageIndex(Value); }
  // Goes through SetDown, so checking the action of a grouped check button also releases its
  // neighbours.
  void SetChecked(bool Value) override { fButton->SetDown(Value); }

private:
  // Not owned. The button owns this link, so the pointer is valid for as long as the link exists.
  TToolButton* fButton;
};

namespace {

// The frame and fill colours of a button's states.
constexpr TColor tbrHotFill = TColor(0x00F3E5D8);
constexpr TColor tbrHotFrame = TColor(0x00C08A5A);
constexpr TColor tbrDownFill = TColor(0x00E8D2BC);
constexpr TColor tbrDownFrame = TColor(0x00A0643A);
// Space around the image and between image and caption.
constexpr int32_t tbrCaptionGap = 2;
constexpr int32_t tbrImageFrame = 3;

// Both styles ignore clicks and keep their own width in the layout; only the divider draws a line.
bool tbrIsSeparator(TToolButtonStyle Style) { return Style == tbsSeparator || Style == tbsDivider; }

}  // namespace

// ---- TToolButton ---------------------------------------------------------------------------

TToolButton::TToolButton(TComponent* AOwner) : TGraphicControl(AOwner) { SetBounds(0, 0, 23, 22); }

TToolButton::~TToolButton() {
  fActionLink.reset();
  if (fDropdownMenu != nullptr) fDropdownMenu->RemoveFreeNotification(this);
}

// The parent may be another kind of container or null; both give nullptr, which callers must
// check.
TToolBar* TToolButton::ToolBar() const { return dynamic_cast<TToolBar*>(Parent()); }

// Arrange is true for changes that can move or resize controls, false where a repaint of this
// button is enough.
void TToolButton::changed(bool Arrange) {
  if (TToolBar* bar = ToolBar(); bar != nullptr && Arrange) bar->ArrangeControls();
  Invalidate();
}

void TToolButton::SetStyle(TToolButtonStyle Value) {
  if (Value == fStyle) return;
  const bool wasSeparator = tbrIsSeparator(fStyle);
  // Stored before the width changes, so that a layout run caused by SetWidth already sees the new
  // style. Going back from a separator needs no width here, since ArrangeControls gives the other
  // styles the common button width.
  fStyle = Value;
  // A separator is narrow unless the application sized it.
  if (tbrIsSeparator(Value) && !wasSeparator) SetWidth(6);
  changed(true);
}

void TToolButton::SetImageIndex(int32_t Value) {
  if (Value == fImageIndex) return;
  fImageIndex = Value;
  changed(false);
}

void TToolButton::SetDown(bool Value) {
  if (Value == fDown) return;
  fDown = Value;
  // Only going down affects the neighbours. Setting a button up here ignores AllowAllUp, which is
  // enforced in Click alone.
  if (Value && fGrouped && fStyle == tbsCheck) {
    // The neighbours of the same group (grouped check buttons next to this
    // one) are released.
    if (TToolBar* bar = ToolBar()) {
      const int32_t count = bar->ButtonCount();
      int32_t self = -1;
      for (int32_t i = 0; i < count; ++i)
        if (bar->Buttons(i) == this) self = i;
      // Walks away from this button in one direction and stops at the first button that is not a
      // grouped check button. With grouped buttons A, B, C, then a separator, then grouped D,
      // pressing B releases A and C but leaves D alone. Child controls that are not tool buttons
      // do not end a group, because Buttons skips them.
      const auto releaseFrom = [&](int32_t Step) {
        for (int32_t i = self + Step; i >= 0 && i < count; i += Step) {
          TToolButton* b = bar->Buttons(i);
          if (b->fStyle != tbsCheck || !b->fGrouped) break;
          if (b->fDown) {
            b->fDown = false;
            b->Invalidate();
          }
        }
      };
      if (self >= 0) {
        releaseFrom(-1);
        releaseFrom(1);
      }
    }
  }
  changed(false);
}

void TToolButton::SetIndeterminate(bool Value) {
  if (Value == fIndeterminate) return;
  fIndeterminate = Value;
  changed(false);
}

void TToolButton::SetMarked(bool Value) {
  if (Value == fMarked) return;
  fMarked = Value;
  changed(false);
}

void TToolButton::SetWrap(bool Value) {
  if (Value == fWrap) return;
  fWrap = Value;
  changed(true);
}

void TToolButton::SetDropdownMenu(TPopupMenu* Value) {
  if (Value == fDropdownMenu) return;
  // The old menu's notification is cancelled before the new one is asked for, so the button hears
  // only of the menu it now refers to.
  if (fDropdownMenu != nullptr) fDropdownMenu->RemoveFreeNotification(this);
  fDropdownMenu = Value;
  if (Value != nullptr) Value->FreeNotification(this);
  // Only a drop-down button has an arrow part, so other styles need just a repaint.
  changed(fStyle == tbsDropDown);
}

TBasicAction* TToolButton::Action() const noexcept { return fActionLink ? fActionLink->Action() : nullptr; }

void TToolButton::SetAction(TBasicAction* Value) {
  if (Value == nullptr) {
    fActionLink.reset();
    return;
  }
  // The link is made on first use and kept when one action replaces another; setting nullptr
  // destroys it.
  if (!fActionLink) fActionLink = std::make_unique<TToolButtonActionLink>(this);
  fActionLink->SetAction(Value);
}

void TToolButton::Notification(TComponent* AComponent, TOperation Operation) {
  TGraphicControl::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == fDropdownMenu) fDropdownMenu = nullptr;
}

void TToolButton::VisibleChanged() {
  TGraphicControl::VisibleChanged();
  if (TToolBar* bar = ToolBar()) bar->ArrangeControls();
}

void TToolButton::EnabledChanged() {
  TGraphicControl::EnabledChanged();
  Invalidate();
}

void TToolButton::TextChanged() {
  TGraphicControl::TextChanged();
  TToolBar* bar = ToolBar();
  // The caption affects button sizes only while the bar shows captions.
  if (bar != nullptr && bar->ShowCaptions()) bar->ArrangeControls();
  Invalidate();
}

bool TToolButton::onArrow(int32_t X) const {
  // The arrow part is the last 13 pixels: on a button 36 wide it starts at X = 23.
  return fStyle == tbsDropDown && X >= Width() - kDropDownArrowWidth;
}

bool TToolButton::CheckMenuDropdown() {
  if (fDropdownMenu == nullptr) return false;
  const TPoint below = ClientToScreen(TPoint{0, Height()});
  fDropdownMenu->SetPopupComponent(this);
  fDropdownMenu->Popup(below.X, below.Y);
  return true;
}

void TToolButton::Click() {
  if (tbrIsSeparator(fStyle)) return;
  if (fStyle == tbsCheck) {
    // A grouped button that is down stays down unless the group may be all up.
    if (!(fDown && fGrouped && !fAllowAllUp)) SetDown(!fDown);
  }
  // At most one of these runs. OnClick takes precedence over the action, and the menu opens only
  // when neither is there. The button is not touched after the call.
  if (OnClick) {
    OnClick(this);
  } else if (fActionLink && fActionLink->Action() != nullptr) {
    (void)fActionLink->Execute(this);
  } else if (fStyle == tbsDropDown) {
    (void)CheckMenuDropdown();
  }
}

void TToolButton::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  // The base call can run a handler that frees this button. The watch lives on the stack, and its
  // flag must be tested first, before any member is read.
  const detail::ControlDestroyWatch watch(this);
  TGraphicControl::MouseDown(Button, Shift, X, Y);
  if (watch.gone || Button != mbLeft || !Enabled() || tbrIsSeparator(fStyle)) return;
  // The arrow shows the menu at once; the click of the release is dropped.
  if (onArrow(X) && fDropdownMenu != nullptr) {
    fMousePressed = false;
    (void)CheckMenuDropdown();
    return;
  }
  fPressed = true;
  Invalidate();
}

void TToolButton::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  // Cleared before the base call, so that nothing here touches the button after handlers have run.
  fPressed = false;
  Invalidate();
  TGraphicControl::MouseUp(Button, Shift, X, Y);
}

void TToolButton::WndProc(TMessage& Message) {
  if (Message.Msg == CM_MOUSEENTER || Message.Msg == CM_MOUSELEAVE) {
    // A button that is disabled when the pointer enters does not become hot.
    fHot = Message.Msg == CM_MOUSEENTER && Enabled();
    Invalidate();
  }
  TGraphicControl::WndProc(Message);
}

void TToolButton::Paint() {
  TCanvas* canvas = Canvas();
  const TRect r{0, 0, Width(), Height()};
  if (tbrIsSeparator(fStyle)) {
    if (fStyle == tbsDivider) {
      canvas->Pen()->SetColor(clBtnShadow);
      canvas->MoveTo(Width() / 2, 2);
      canvas->LineTo(Width() / 2, Height() - 2);
    }
    return;
  }
  // The frame: while pressed or down, or while the pointer is over it.
  const bool down = fDown || fPressed || fIndeterminate;
  // Marked alone takes the down fill with the hot frame; pressed, down and indeterminate take both
  // down colours.
  if (down || fHot || fMarked) {
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(down || fMarked ? tbrDownFill : tbrHotFill);
    canvas->Pen()->SetColor(down ? tbrDownFrame : tbrHotFrame);
    canvas->Rectangle(r);
  }
  const int32_t arrow = fStyle == tbsDropDown ? kDropDownArrowWidth : 0;
  const TToolBar* bar = ToolBar();
  TCustomImageList* images = bar != nullptr ? bar->Images() : nullptr;
  const bool captions = bar != nullptr && bar->ShowCaptions() && !Caption().empty();
  const int32_t textHeight = captions ? canvas->TextHeight("Wg") : 0;
  int32_t imageBottom = 0;
  if (images != nullptr && fImageIndex >= 0 && fImageIndex < images->Count()) {
    const int32_t iw = images->Width(), ih = images->Height();
    // The image is centred in the part left of the arrow and moves one pixel right and down while
    // the button is down. For a drop-down button 36 wide with a 16-pixel image, x is (36 - 13 -
    // 16) / 2 = 3.
    const int32_t x = (Width() - arrow - iw) / 2 + (down ? 1 : 0);
    const int32_t y = (Height() - ih - (captions ? textHeight + tbrCaptionGap : 0)) / 2 + (down ? 1 : 0);
    // The index must be valid in Images even when DisabledImages supplies the picture. If the
    // disabled list is too short, the normal image is drawn with Enabled() false.
    TCustomImageList* disabled = bar->DisabledImages();
    if (!Enabled() && disabled != nullptr && fImageIndex < disabled->Count())
      disabled->Draw(canvas, x, y, fImageIndex, true);
    else
      images->Draw(canvas, x, y, fImageIndex, Enabled());
    imageBottom = y + ih;
  }
  if (captions) {
    canvas->Brush()->SetStyle(bsClear);
    canvas->Font()->SetColor(Enabled() ? clBtnText : clGrayText);
    const int32_t tw = canvas->TextWidth(Caption());
    // An imageBottom of 0 means no image was drawn, and the caption is then centred vertically.
    const int32_t ty = imageBottom > 0 ? imageBottom + tbrCaptionGap : (Height() - textHeight) / 2;
    canvas->TextOut((Width() - arrow - tw) / 2, ty, Caption());
  }
  if (arrow > 0) {
    // A small triangle pointing down in the arrow part.
    const int32_t cx = Width() - arrow / 2 - 1, cy = Height() / 2;
    canvas->Pen()->SetColor(Enabled() ? clBtnText : clGrayText);
    // Three rows, each one shorter at both ends: they span 5, 3 and 1.
    for (int32_t i = 0; i < 3; ++i) {
      canvas->MoveTo(cx - 2 + i, cy - 1 + i);
      canvas->LineTo(cx + 3 - i, cy - 1 + i);
    }
    if (fHot || down) {
      canvas->Pen()->SetColor(tbrHotFrame);
      canvas->MoveTo(Width() - arrow, 2);
      canvas->LineTo(Width() - arrow, Height() - 2);
    }
  }
}

// ---- TToolBar ------------------------------------------------------------------------------

TToolBar::TToolBar(TComponent* AOwner) : TCustomControl(AOwner) {
  SetBounds(0, 0, 150, 29);
  SetColor(clBtnFace);
}

TToolBar::~TToolBar() {
  if (fImages != nullptr) fImages->RemoveFreeNotification(this);
  if (fDisabledImages != nullptr) fDisabledImages->RemoveFreeNotification(this);
}

void TToolBar::SetButtonWidth(int32_t Value) {
  Value = std::max(Value, 0);
  if (Value == fButtonWidth) return;
  fButtonWidth = Value;
  ArrangeControls();
}

void TToolBar::SetButtonHeight(int32_t Value) {
  Value = std::max(Value, 0);
  if (Value == fButtonHeight) return;
  fButtonHeight = Value;
  ArrangeControls();
}

void TToolBar::SetImages(TCustomImageList* Value) {
  if (Value == fImages) return;
  if (fImages != nullptr) fImages->RemoveFreeNotification(this);
  fImages = Value;
  if (Value != nullptr) Value->FreeNotification(this);
  ArrangeControls();
}

void TToolBar::SetDisabledImages(TCustomImageList* Value) {
  if (Value == fDisabledImages) return;
  if (fDisabledImages != nullptr) fDisabledImages->RemoveFreeNotification(this);
  fDisabledImages = Value;
  if (Value != nullptr) Value->FreeNotification(this);
  Invalidate();
}

void TToolBar::SetShowCaptions(bool Value) {
  if (Value == fShowCaptions) return;
  fShowCaptions = Value;
  ArrangeControls();
}

void TToolBar::SetWrapable(bool Value) {
  if (Value == fWrapable) return;
  fWrapable = Value;
  ArrangeControls();
}

void TToolBar::SetIndent(int32_t Value) {
  Value = std::max(Value, 0);
  if (Value == fIndent) return;
  fIndent = Value;
  ArrangeControls();
}

void TToolBar::SetAutoSize(bool Value) {
  if (Value == fAutoSize) return;
  fAutoSize = Value;
  ArrangeControls();
}

int32_t TToolBar::ButtonCount() const {
  int32_t n = 0;
  for (int32_t i = 0; i < ControlCount(); ++i)
    if (dynamic_cast<TToolButton*>(Controls(i)) != nullptr) ++n;
  return n;
}

TToolButton* TToolBar::Buttons(int32_t Index) const {
  int32_t n = 0;
  for (int32_t i = 0; i < ControlCount(); ++i)
    if (auto* b = dynamic_cast<TToolButton*>(Controls(i))) {
      if (n == Index) return b;
      ++n;
    }
  return nullptr;
}

void TToolBar::ArrangeControls() {
  // Placing children and setting the bar's height can lead back here through Resize; the flag
  // makes such nested calls return. The local guard clears it on every exit, exceptions included.
  // A bar being destroyed is not laid out again.
  if (fArranging || ComponentState().Contains(csDestroying)) return;
  fArranging = true;
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{fArranging};
  // A caption under the images makes the buttons taller and as wide as the
  // widest caption needs.
  int32_t buttonWidth = fButtonWidth, buttonHeight = fButtonHeight;
  // Buttons are never smaller than their images with a 3-pixel frame around
  // them, whatever button size was asked for.
  if (fImages != nullptr) {
    buttonWidth = std::max(buttonWidth, fImages->Width() + 2 * tbrImageFrame);
    buttonHeight = std::max(buttonHeight, fImages->Height() + 2 * tbrImageFrame);
  }
  if (fShowCaptions) {
    // A 1 x 1 bitmap supplies a canvas for measuring text in the bar's font, without using the
    // bar's own canvas.
    TBitmap scratch;
    scratch.SetSize(1, 1);
    TCanvas* c = scratch.Canvas();
    c->SetFont(Font());
    const int32_t imageHeight = fImages != nullptr ? fImages->Height() : 0;
    int32_t widest = 0;
    for (int32_t i = 0; i < ControlCount(); ++i)
      if (auto* b = dynamic_cast<TToolButton*>(Controls(i)); b != nullptr && !b->Caption().empty())
        widest = std::max(widest, c->TextWidth(b->Caption()) + 8);
    buttonWidth = std::max(buttonWidth, widest);
    // With 16-pixel images and text 13 high this gives 16 + 13 + 2 + 6 = 37. The width loop above
    // counts hidden buttons too, so showing one later does not widen the rest.
    buttonHeight = std::max(buttonHeight, imageHeight + c->TextHeight("Wg") + tbrCaptionGap + 6);
  }
  const int32_t clientWidth = ClientWidth();
  const bool rtl = UseRightToLeftAlignment();
  int32_t x = fIndent, y = 0, rowHeight = buttonHeight;
  for (int32_t i = 0; i < ControlCount(); ++i) {
    TControl* c = Controls(i);
    if (!c->Visible()) continue;
    auto* b = dynamic_cast<TToolButton*>(c);
    int32_t w = c->Width();
    if (b != nullptr && !tbrIsSeparator(b->Style()))
      w = buttonWidth + (b->Style() == tbsDropDown ? TToolButton::kDropDownArrowWidth : 0);
    // A new row: asked for, or the control does not fit while wrapping.
    const bool wrapHere = b != nullptr && b->Wrap();
    // The first control of a row never wraps, even if it is wider than the bar, so no row is left
    // empty. With a client width of 150 and buttons 23 wide, six end at 138; the seventh would end
    // at 161 and starts the next row.
    if (x > fIndent && fWrapable && x + w > clientWidth) {
      x = fIndent;
      y += rowHeight;
    }
    const int32_t h = b != nullptr ? buttonHeight : std::min(c->Height(), buttonHeight);
    // Other controls keep their height. One 16 high in a 22-pixel row is placed 3 down, and a
    // taller one starts at the row's top.
    const int32_t top = y + (buttonHeight - h) / 2;
    // Right to left mirrors x within the client width: at width 150 a first button 23 wide lands
    // at 127.
    c->SetBounds(rtl ? clientWidth - x - w : x, top, w, b != nullptr ? buttonHeight : c->Height());
    x += w;
    // The break comes after the button with Wrap set, and applies even when Wrapable is off.
    if (wrapHere) {
      x = fIndent;
      y += rowHeight;
    }
  }
  if (fAutoSize) {
    // The last row counts only if something stands in it. After a Wrap on the last button, y
    // already includes that row and x is back at the indent.
    const int32_t rows = y + (x > fIndent ? rowHeight : 0);
    SetClientHeight(std::max(rows, buttonHeight));
  }
  Invalidate();
}

void TToolBar::Resize() {
  TCustomControl::Resize();
  if (fWrapable) ArrangeControls();
}

void TToolBar::WndProc(TMessage& Message) {
  TCustomControl::WndProc(Message);
  // Runs after the base class has handled the message.
  if (Message.Msg == CM_CONTROLLISTCHANGE) ArrangeControls();
}

void TToolBar::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomControl::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == fImages) {
    fImages = nullptr;
    Invalidate();
  }
  if (AComponent == fDisabledImages) {
    fDisabledImages = nullptr;
    Invalidate();
  }
}

void TToolBar::Paint() {
  TCanvas* canvas = Canvas();
  canvas->Brush()->SetStyle(bsSolid);
  canvas->Brush()->SetColor(Color());
  canvas->FillRect(ClientRect());
}

// ---- TPaintBox -----------------------------------------------------------------------------

TPaintBox::TPaintBox(TComponent* AOwner) : TGraphicControl(AOwner) { SetBounds(0, 0, 105, 105); }

void TPaintBox::Paint() {
  // Without a handler nothing is drawn, and the parent's background stays visible.
  if (OnPaint) OnPaint(this);
}

}  // namespace varnexa
