#pragma once
// Controls: the visual components of the widget half. A TControl has bounds
// in its parent's client coordinates, a font, a colour and the mouse and key
// events; a TWinControl has a platform window (HWND, made on demand over a
// toolkit widget) and child controls; a TCustomControl paints itself through
// Paint on a canvas over the window's back buffer; a TGraphicControl has no
// window and is painted by its parent.
//
// Input reaches a control as window messages (WM_LBUTTONDOWN, WM_KEYDOWN,
// WM_MOUSEWHEEL, WM_PAINT ...) through its window procedure WndProc, whose
// default turns them into the virtual MouseDown/KeyDown/... calls and the
// events. Posted messages (PostMessage on Handle()) arrive there as well, and
// so do WM_TIMER of window timers, WM_HSCROLL / WM_VSCROLL of the window's
// scroll bars, WM_SIZE after the client size changed, WM_ERASEBKGND before
// each WM_PAINT, and CM_MOUSEENTER / WM_MOUSELEAVE (then CM_MOUSELEAVE) as the
// pointer comes and goes; the defaults of the last two call OnMouseEnter and
// OnMouseLeave.
//
// A windowed control's client area excludes its shown scroll bars.
//
// All of it belongs to the GUI thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gui/colors.h"
#include "platform/gui/cursors.h"
#include "platform/gui/keyboard.h"
#include "platform/gui/window.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/export.h"
#include "platform/rtl/tset.h"

namespace varnexa {

class TCanvas;
class TControl;
class TFont;
class TPopupMenu;
class TWinControl;

namespace detail {
class ControlWindow;
}

enum TAlign : uint8_t { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };
enum TMouseButton : uint8_t { mbLeft, mbRight, mbMiddle };
// The reading order of a control's text and the side its contents start
// from. Only bdRightToLeft lays a window's contents out from the right.
enum TBiDiMode : uint8_t { bdLeftToRight, bdRightToLeft, bdRightToLeftNoAlign, bdRightToLeftReadingOnly };
// Which scroll bars a control may show.
enum TScrollStyle : uint8_t { ssNone, ssHorizontal, ssVertical, ssBoth };

using TMouseEvent =
    std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int32_t X, int32_t Y)>;
using TKeyEvent = std::function<void(TObject* Sender, uint16_t& Key, TShiftState Shift)>;
using TKeyPressEvent = std::function<void(TObject* Sender, char16_t& Key)>;
using TMouseWheelEvent = std::function<void(TObject* Sender, TShiftState Shift, int32_t WheelDelta,
                                            TPoint MousePos, bool& Handled)>;
// MousePos in client coordinates; a handler that sets Handled keeps the
// control's PopupMenu from showing.
using TContextPopupEvent = std::function<void(TObject* Sender, TPoint MousePos, bool& Handled)>;

// Asked when the pointer rests over a control whose ShowHint is set; LParam
// points to a THintInfo. The hint shown is HintStr, which comes in as the
// control's Hint; a result other than 0 shows none. The hint goes when the
// pointer leaves CursorRect (client coordinates; empty: the whole control),
// and the next rest asks again.
inline constexpr uint32_t CM_HINTSHOW = 0xB030;

struct VARNEXA_API THintInfo {
  TControl* HintControl = nullptr;
  // Client coordinates.
  TPoint CursorPos{0, 0};
  TRect CursorRect{0, 0, 0, 0};
  std::string HintStr;
};

// The classic in-program drag of a control (TControl::BeginDrag).
enum TDragState : uint8_t { dsDragEnter, dsDragLeave, dsDragMove };
// Source is the dragged control; X, Y in Sender's client coordinates.
using TDragOverEvent =
    std::function<void(TObject* Sender, TObject* Source, int32_t X, int32_t Y, TDragState State, bool& Accept)>;
using TDragDropEvent = std::function<void(TObject* Sender, TObject* Source, int32_t X, int32_t Y)>;
// Target is the control dropped on (nullptr: cancelled or no taker); X, Y
// in its client coordinates.
using TEndDragEvent = std::function<void(TObject* Sender, TObject* Target, int32_t X, int32_t Y)>;

// What a control is: csAcceptsControls, it may hold other controls;
// csOpaque, it paints its whole client area itself, so its window's
// background is not filled first; the others say which mouse events the
// control takes and are kept for the callers that read them.
enum TControlStyleItem : uint8_t {
  csAcceptsControls,
  csCaptureMouse,
  csClickEvents,
  csFramed,
  csSetCaption,
  csOpaque,
  csDoubleClicks
};
using TControlStyle = TSet<TControlStyleItem>;

// The pixels per inch controls are laid out for.
inline constexpr int32_t USER_DEFAULT_SCREEN_DPI = 96;

class VARNEXA_API TControl : public TComponent {
public:
  explicit TControl(TComponent* AOwner);
  ~TControl() override;

  int32_t Left() const noexcept { return fLeft; }
  int32_t Top() const noexcept { return fTop; }
  int32_t Width() const noexcept { return fWidth; }
  int32_t Height() const noexcept { return fHeight; }
  void SetLeft(int32_t Value) { SetBounds(Value, fTop, fWidth, fHeight); }
  void SetTop(int32_t Value) { SetBounds(fLeft, Value, fWidth, fHeight); }
  void SetWidth(int32_t Value) { SetBounds(fLeft, fTop, Value, fHeight); }
  void SetHeight(int32_t Value) { SetBounds(fLeft, fTop, fWidth, Value); }
  // In the parent's client coordinates (the screen's for a form); negative
  // sizes count as 0.
  virtual void SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight);
  TRect BoundsRect() const noexcept { return Bounds(fLeft, fTop, fWidth, fHeight); }
  void SetBoundsRect(const TRect& Value) { SetBounds(Value.Left, Value.Top, Value.Width(), Value.Height()); }

  virtual TRect ClientRect() const;
  int32_t ClientWidth() const { return ClientRect().Width(); }
  int32_t ClientHeight() const { return ClientRect().Height(); }
  void SetClientWidth(int32_t Value) { SetClientSize(Value, ClientHeight()); }
  void SetClientHeight(int32_t Value) { SetClientSize(ClientWidth(), Value); }
  // Sizes the control so that its client area gets this size.
  void SetClientSize(int32_t AWidth, int32_t AHeight);

  TWinControl* Parent() const noexcept { return fParent; }
  virtual void SetParent(TWinControl* AParent);

  bool Visible() const noexcept { return fVisible; }
  virtual void SetVisible(bool Value);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  // Visible with every parent visible.
  bool Showing() const;
  bool Enabled() const noexcept { return fEnabled; }
  virtual void SetEnabled(bool Value);

  const std::string& Caption() const noexcept { return fCaption; }
  void SetCaption(const std::string& Value) { SetText(Value); }
  const std::string& Text() const noexcept { return fCaption; }
  virtual void SetText(const std::string& Value);

  // Owned by the control; SetFont copies the given font's attributes.
  TFont* Font() const noexcept { return fFont.get(); }
  void SetFont(TFont* Value);
  TColor Color() const noexcept { return fColor; }
  virtual void SetColor(TColor Value);

  const std::string& Hint() const noexcept { return fHint; }
  void SetHint(const std::string& Value);
  bool ShowHint() const noexcept { return fShowHint; }
  void SetShowHint(bool Value);
  TCursor Cursor() const noexcept { return fCursor; }
  virtual void SetCursor(TCursor Value);

  TAlign Align() const noexcept { return fAlign; }
  void SetAlign(TAlign Value);

  TControlStyle ControlStyle() const noexcept { return fControlStyle; }
  void SetControlStyle(TControlStyle Value) noexcept { fControlStyle = Value; }

  // A windowed control with bdRightToLeft lays out what its window holds
  // mirrored: the platform's layouts start at the right, texts align to
  // the right and read right to left, and the windows inside follow it.
  // Bounds set with SetBounds stay as given.
  TBiDiMode BiDiMode() const noexcept { return fBiDiMode; }
  void SetBiDiMode(TBiDiMode Value);
  // Whether the control's contents start from the right: a control that
  // places its children itself mirrors their positions when true.
  bool UseRightToLeftAlignment() const noexcept { return fBiDiMode == bdRightToLeft; }

  // The pixels per inch of the screen the control is on: its window's, else
  // its parent's, else the primary monitor's (96 without a GUI
  // application).
  virtual int32_t CurrentPPI() const;

  // The screen position of the client area's (0, 0).
  virtual TPoint ClientOrigin() const;
  TPoint ClientToScreen(const TPoint& Point) const;
  TPoint ScreenToClient(const TPoint& Point) const;

  // Schedules a repaint; Update paints what is invalid now; Repaint does both.
  virtual void Invalidate();
  virtual void Update();
  void Repaint();

  // A mouse button pressed on the control is still held: the control gets
  // the moves and the release wherever the pointer goes until every button
  // pressed on it is released.
  bool MouseCapture() const noexcept { return fCaptureButtons != 0; }

  // Sends a message straight to the window procedure and returns its result.
  LRESULT Perform(uint32_t Msg, WPARAM WParam = 0, LPARAM LParam = 0);
  // The window procedure: input and paint messages go to their handlers,
  // anything else to DefaultHandler.
  virtual void WndProc(TMessage& Message);
  virtual void DefaultHandler(TMessage& Message);

  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;
  TNotifyEvent OnResize;
  TMouseEvent OnMouseDown;
  TMouseEvent OnMouseUp;
  TMouseMoveEvent OnMouseMove;
  TMouseWheelEvent OnMouseWheel;
  TNotifyEvent OnMouseEnter;
  TNotifyEvent OnMouseLeave;
  TContextPopupEvent OnContextPopup;

  // The menu shown at the right mouse button (WM_CONTEXTMENU), not owned;
  // cleared when it is freed.
  TPopupMenu* PopupMenu() const noexcept { return fPopupMenu; }
  void SetPopupMenu(TPopupMenu* Value);

  virtual void Click();

  // The classic in-program drag: BeginDrag starts it at once (Immediate) or
  // once the pointer moved Threshold pixels (below 0: 5) from where it was;
  // OnStartDrag fires as it starts. While it runs, the moves go to the
  // control under the pointer as its OnDragOver (Accept starts true when it
  // has OnDragDrop), the left button's release on the source drops on that
  // control (its OnDragDrop when it accepted), and EndDrag ends it from code
  // (Drop: as a release at the pointer). OnEndDrag ends every started drag.
  // One drag runs at a time: a new one ends the last one first.
  void BeginDrag(bool Immediate, int32_t Threshold = -1);
  void EndDrag(bool Drop);
  // A drag of this control has started and not ended.
  bool Dragging() const;
  TNotifyEvent OnStartDrag;
  TDragOverEvent OnDragOver;
  TDragDropEvent OnDragDrop;
  TEndDragEvent OnEndDrag;

protected:
  // WM_CONTEXTMENU at the client point MousePos: fires OnContextPopup.
  // Handled false afterwards shows PopupMenu when one is assigned.
  virtual void DoContextPopup(TPoint MousePos, bool& Handled);
  virtual void DblClick();
  virtual void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
  virtual void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
  virtual void MouseMove(TShiftState Shift, int32_t X, int32_t Y);
  // True when handled (OnMouseWheel set Handled).
  virtual bool DoMouseWheel(TShiftState Shift, int32_t WheelDelta, TPoint MousePos);
  virtual void Resize();
  // After the bounds changed; the windowed control moves its window.
  virtual void BoundsChanged();
  virtual void FontChanged();
  virtual void VisibleChanged();
  virtual void EnabledChanged();
  virtual void TextChanged();
  virtual void HintChanged();
  virtual void BiDiModeChanged();

  void Notification(TComponent* AComponent, TOperation Operation) override;

  // Bounds as the window reports them after the window system moved or sized
  // it: no window update, but Resize and the children's alignment.
  void updateBoundsFromWindow(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight);
  // The mouse button down on this control, for Click on release.
  bool fMousePressed = false;

private:
  friend class TWinControl;

  int32_t fLeft = 0;
  int32_t fTop = 0;
  int32_t fWidth = 0;
  int32_t fHeight = 0;
  TWinControl* fParent = nullptr;
  bool fVisible = true;
  bool fEnabled = true;
  std::string fCaption;
  std::unique_ptr<TFont> fFont;
  TColor fColor = clBtnFace;
  std::string fHint;
  bool fShowHint = false;
  TCursor fCursor = crDefault;
  TAlign fAlign = alNone;
  TControlStyle fControlStyle{csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
  TBiDiMode fBiDiMode = bdLeftToRight;
  TPopupMenu* fPopupMenu = nullptr;
  // The buttons pressed on the control and not released (bit per button).
  uint8_t fCaptureButtons = 0;
};

class VARNEXA_API TWinControl : public TControl {
public:
  explicit TWinControl(TComponent* AOwner);
  ~TWinControl() override;

  // The platform window, made (with the parent's) on first use.
  HWND Handle();
  bool HandleAllocated() const noexcept { return fWindow != nullptr; }
  void HandleNeeded() { Handle(); }
  // Frees the window (and the children's); the next Handle() makes a new one.
  void DestroyHandle();

  int32_t ControlCount() const noexcept { return int32_t(fControls.size()); }
  // nullptr outside 0..ControlCount-1.
  TControl* Controls(int32_t Index) const;
  void InsertControl(TControl* AControl);
  void RemoveControl(TControl* AControl);
  // The visible child at the client point, graphic controls included (the
  // topmost one), or nullptr.
  TControl* ControlAtPos(const TPoint& Pos, bool AllowDisabled = false) const;

  bool CanFocus() const;
  virtual void SetFocus();
  bool Focused() const;

  bool TabStop() const noexcept { return fTabStop; }
  void SetTabStop(bool Value);
  int32_t TabOrder() const noexcept { return fTabOrder; }
  void SetTabOrder(int32_t Value) { fTabOrder = Value; }
  bool DoubleBuffered() const noexcept { return fDoubleBuffered; }
  void SetDoubleBuffered(bool Value) { fDoubleBuffered = Value; }

  // Places the aligned children in the client area.
  void Realign();

  TRect ClientRect() const override;
  TPoint ClientOrigin() const override;
  int32_t CurrentPPI() const override;
  void Invalidate() override;
  void Update() override;
  void SetCursor(TCursor Value) override;
  void WndProc(TMessage& Message) override;

  TKeyEvent OnKeyDown;
  TKeyEvent OnKeyUp;
  TKeyPressEvent OnKeyPress;
  TNotifyEvent OnEnter;
  TNotifyEvent OnExit;

protected:
  virtual void KeyDown(uint16_t& Key, TShiftState Shift);
  virtual void KeyUp(uint16_t& Key, TShiftState Shift);
  virtual void KeyPress(char16_t& Key);
  virtual void DoEnter();
  virtual void DoExit();
  // Makes the platform window; the parent's window exists when the control
  // has a parent. Overridden by controls that show a toolkit widget of their
  // own kind.
  virtual detail::ControlWindow* CreatePlatformWindow(detail::ControlWindow* ParentWindow);
  // After the window was made: the control's state is applied to it.
  virtual void CreateWnd();
  // Paints the client area into DC (a window context over the back buffer),
  // after WM_ERASEBKGND (whose default fills the background in Color): the
  // windowed control itself paints nothing; TCustomControl adds Paint.
  virtual void PaintWindow(HDC DC);
  // WM_PAINT: PaintWindow, then the graphic children over it.
  void PaintHandler(HDC DC);
  // A windowed child, with a top-level window otherwise (forms).
  virtual bool IsTopLevel() const { return false; }

  void BoundsChanged() override;
  void FontChanged() override;
  void VisibleChanged() override;
  void EnabledChanged() override;
  void BiDiModeChanged() override;
  void TextChanged() override;
  void HintChanged() override;
  void Resize() override;

  detail::ControlWindow* platformWindow() const noexcept { return fWindow; }
  // The children lose their parent and the window goes: what a destructor
  // does first, so that neither reaches back into a half-destroyed control.
  void releaseWindow() noexcept;

private:
  friend class TControl;
  friend class detail::ControlWindow;

  void windowDestroyed() noexcept { fWindow = nullptr; }
  void createChildHandles();

  detail::ControlWindow* fWindow = nullptr;
  std::vector<TControl*> fControls;
  bool fTabStop = false;
  int32_t fTabOrder = -1;
  bool fDoubleBuffered = false;
  bool fAligning = false;
};

// A windowed control that draws itself: Paint runs with Canvas over the
// window's back buffer, already set to the control's font and colour.
class VARNEXA_API TCustomControl : public TWinControl {
public:
  explicit TCustomControl(TComponent* AOwner);
  ~TCustomControl() override;

  // Draws only during Paint (outside it the canvas has no device context).
  TCanvas* Canvas() const noexcept { return fCanvas.get(); }

protected:
  virtual void Paint();
  void PaintWindow(HDC DC) override;

private:
  std::unique_ptr<TCanvas> fCanvas;
};

// A control without a window, painted by its parent into the parent's back
// buffer; Canvas covers the control's rectangle during Paint.
class VARNEXA_API TGraphicControl : public TControl {
public:
  explicit TGraphicControl(TComponent* AOwner);
  ~TGraphicControl() override;

  TCanvas* Canvas() const noexcept { return fCanvas.get(); }

protected:
  virtual void Paint();

private:
  friend class TWinControl;
  // Paints into DC (the parent's) at the control's position.
  void paintOn(HDC DC);

  std::unique_ptr<TCanvas> fCanvas;
};

// The shift state of a mouse message's key flags.
VARNEXA_API TShiftState KeysToShiftState(WPARAM Keys);

}  // namespace varnexa
