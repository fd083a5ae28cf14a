/*
 * Holds the shared state of a windowed viewer and turns setting changes, wheel messages and bitmap
 * changes into calls on the virtual operations of the derived viewer. Most appearance setters
 * store the value, set fUpdateReason and then call Update, so the reason is in place when Update
 * runs. The scroll-bar flags outlive the window: they can be set before one exists, and CreateWnd
 * applies them to each new window. Listeners sit in a list that may change while it is being
 * walked, and fViewAlive tells a running walk that the view has been destroyed.
 */
#include "viewer/vx_view.h"

#include <algorithm>
#include <utility>

#include "platform/gui/bitmap.h"
#include "platform/gui/image_control.h"
#include "platform/gui/window.h"

namespace varnexa {

// ---- scroll-bar routines -----------------------------------------------------

void SetScrollRange(HWND Wnd, int32_t Bar, int32_t Min, int32_t Max, int32_t Page, int32_t Pos, bool Redraw) {
  TScrollInfo info{};
  info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  info.nMin = Min;
  info.nMax = Max;
  // nPage is unsigned, so a negative page would wrap to a huge one: -1 would become 4294967295. It
  // is clamped to 0 instead.
  info.nPage = static_cast<uint32_t>(std::max(Page, 0));
  info.nPos = Pos;
  SetScrollInfo(Wnd, Bar, info, Redraw);
}

void setScrollPos(HWND Wnd, int32_t Bar, int32_t Pos, bool Redraw) { SetScrollPos(Wnd, Bar, Pos, Redraw); }

void enableScrollBar(HWND Wnd, int32_t Bar, uint32_t Arrows) { EnableScrollBar(Wnd, Bar, Arrows); }

void showScrollBar(HWND Wnd, int32_t Bar, bool Show) { ShowScrollBar(Wnd, Bar, Show); }

// ---- TVXView -----------------------------------------------------------------------

TVXView::TVXView(TComponent* Owner, TVXMouseWheelParamsAction WheelAction, TVXMouseWheelParamsAction WheelActionAlt)
    : TCustomControl(Owner),
      fMouseWheelParams(std::make_unique<TVXMouseWheelParams>(WheelAction)),
      fMouseWheelParamsAlt(std::make_unique<TVXMouseWheelParams>(WheelActionAlt)),
      fWallpaper(std::make_unique<TPicture>()),
      fHScrollBarParams(std::make_unique<TVXScrollBarParams>()),
      fVScrollBarParams(std::make_unique<TVXScrollBarParams>()) {}

HWND TVXView::transitionWindow() { return HandleAllocated() ? Handle() : nullptr; }

// The flag is cleared first because a CallBitmapChangeEvents still on the stack holds its own
// reference to it and must stop. The parameter objects and the wallpaper go before the last
// notifyDestroying, so a listener told from here gets nullptr from their getters. When the
// viewer's destructor has already called notifyDestroying, only listeners registered since then
// remain.
TVXView::~TVXView() {
  *fViewAlive = false;
  fWallpaper.reset();
  fVScrollBarParams.reset();
  fHScrollBarParams.reset();
  fMouseWheelParams.reset();
  fMouseWheelParamsAlt.reset();
  notifyDestroying();
}

void TVXView::notifyDestroying() {
  // Every listener learns once that the viewer goes away; a listener that
  // registers again while it is told is told too, and no record outlives
  // the viewer.
  while (!fBitmapChangeEvents.empty()) {
    // The record leaves the list before its callback runs, so the callback may register or remove
    // listeners freely. Removing its own handle at that point finds nothing and does no harm.
    std::unique_ptr<BitmapChangeRecord> record = std::move(fBitmapChangeEvents.front());
    fBitmapChangeEvents.erase(fBitmapChangeEvents.begin());
    if (record->Event) {
      try {
        record->Event(this, vxctDestroying);
      } catch (...) {
        // A destructor does not let a listener's failure escape.
      }
    }
  }
}

bool TVXView::designing() const noexcept { return ComponentState().Contains(csDesigning); }

void TVXView::SetBackground(TColor Value) { fBackground = Value; }

TBitmap* TVXView::GetBitmap() { return nullptr; }

TVXBitmap* TVXView::GetVXBitmap() { return nullptr; }

void TVXView::ImageChange(int32_t) {}

void TVXView::CallBitmapChangeEvents(TVXChangeType Change) {
  // Index walk: a callback may register or remove others while it runs,
  // or free the view, which ends the walk.
  const std::shared_ptr<bool> alive = fViewAlive;
  for (size_t i = 0; i < fBitmapChangeEvents.size(); ++i) {
    // The callback is copied because it may remove its own record, which would otherwise destroy
    // the function while it runs. The size is read again on each pass, so a listener appended
    // during the walk is called in the same walk.
    TVXBitmapChangeEvent event = fBitmapChangeEvents[i]->Event;
    if (event) event(this, Change);
    if (!*alive) return;
  }
}

intptr_t TVXView::RegisterBitmapChangeEvent(TVXBitmapChangeEvent callbackMethod) {
  auto record = std::make_unique<BitmapChangeRecord>();
  record->Event = std::move(callbackMethod);
  // The handle is the address of the record. It stays valid when the vector grows, since only the
  // owning pointers move, and it ends with the record.
  const intptr_t handle = reinterpret_cast<intptr_t>(record.get());
  fBitmapChangeEvents.push_back(std::move(record));
  return handle;
}

void TVXView::RemoveBitmapChangeEvent(intptr_t callbackHandle) {
  if (callbackHandle == 0) return;
  auto it = std::find_if(fBitmapChangeEvents.begin(), fBitmapChangeEvents.end(), [&](const auto& r) {
    return reinterpret_cast<intptr_t>(r.get()) == callbackHandle;
  });
  if (it != fBitmapChangeEvents.end()) fBitmapChangeEvents.erase(it);
}

// ---- settings ----

void TVXView::SetDrawVersion(bool Value) {
  fDrawVersion = Value;
  repaintNow();
}

// The control's own paint at once (Repaint would run the viewer's Update,
// which only invalidates).
void TVXView::repaintNow() {
  if (!HandleAllocated()) return;
  InvalidateRect(Handle(), nullptr, false);
  UpdateWindow(Handle());
}

void TVXView::SetDesignTimeView(TVXDesignTimeView Value) {
  if (Value == fDesignTimeView) return;
  fDesignTimeView = Value;
  // At run time the mode is only stored; a preview is built in the designer alone.
  if (designing()) ShowDesignPreview(Value, -1);
}

void TVXView::SetBackgroundStyle(TVXBackgroundStyle Value) {
  if (Value == fBackgroundStyle) return;
  fBackgroundStyle = Value;
  Invalidate();
  fUpdateReason = vxurComponentStuffChanged;
  Update();
}

void TVXView::SetBackgroundColor2(TColor Value) {
  if (Value == fBackgroundColor2) return;
  fBackgroundColor2 = Value;
  Invalidate();
  fUpdateReason = vxurComponentStuffChanged;
  Update();
}

void TVXView::SetGradientEndColor(TColor Value) {
  if (Value == fGradientEndColor) return;
  fGradientEndColor = Value;
  fUpdateReason = vxurComponentStuffChanged;
  Update();
}

void TVXView::SetWallpaperStyle(TVXWallpaperStyle Value) {
  if (Value == fWallpaperStyle) return;
  fWallpaperStyle = Value;
  fUpdateReason = vxurComponentStuffChanged;
  Update();
}

// The bitmap is copied into the view's own picture, so the caller keeps Value. Null, or a picture
// without a bitmap, replaces the picture with an empty one, and a pointer obtained earlier from
// Wallpaper() is then dangling. Passing the view's own picture leaves it untouched but still
// updates.
void TVXView::SetWallpaper(TPicture* Value) {
  if (Value) {
    if (!fWallpaper) fWallpaper = std::make_unique<TPicture>();
    if (Value != fWallpaper.get()) {
      if (Value->HasBitmap())
        fWallpaper->Bitmap()->Assign(Value->Bitmap());
      else
        fWallpaper = std::make_unique<TPicture>();
    }
  } else {
    fWallpaper = std::make_unique<TPicture>();
  }
  fUpdateReason = vxurComponentStuffChanged;
  Update();
}

// clNone means "keep the present colour" for either argument. Color1 goes through the virtual
// SetBackground so that a viewer's override sees it. Nothing in this method itself asks for a
// repaint.
void TVXView::SetChessboardStyle(int32_t Size, TBrushStyle BrushStyle, TColor Color1, TColor Color2) {
  fChessboardSize = Size;
  fChessboardBrushStyle = BrushStyle;
  if (Color1 != clNone) SetBackground(Color1);
  if (Color2 != clNone) fBackgroundColor2 = Color2;
}

void TVXView::SetMouseWheelParams(TVXMouseWheelParams* Value) {
  if (Value) fMouseWheelParams->Assign(Value);
}

void TVXView::SetMouseWheelParamsAlt(TVXMouseWheelParams* Value) {
  if (Value) fMouseWheelParamsAlt->Assign(Value);
}

// Our platform draws no window frame of its own, so a new border style or
// 3-D look needs no new window: the values are kept for CalcEdges and forms.
void TVXView::SetBorderStyle(TBorderStyle Value) {
  if (Value == fBorderStyle) return;
  fBorderStyle = Value;
  Invalidate();
}

void TVXView::SetCtl3D(bool Value) {
  if (Value == fCtl3D) return;
  fCtl3D = Value;
  // An explicit change ends the following of the parent's 3-D look; setting the value already held
  // returns earlier and leaves that flag alone.
  fParentCtl3D = false;
  Invalidate();
}

void TVXView::SetScrollBarsAlwaysVisible(bool Value) {
  fScrollBarsAlwaysVisible = Value;
  fUpdateReason = vxurComponentStuffChanged;
  Update();
}

void TVXView::SetScrollBars(TScrollStyle Value) {
  if (Value == fScrollBars) return;
  fScrollBars = Value;
  if (!HandleAllocated()) return;
  // Only bars the new style forbids are hidden: ssVertical hides the horizontal one, ssNone both.
  // Permitted bars are not shown here.
  if (Value == ssNone || Value == ssVertical) SetHScrollBarVisible(false);
  if (Value == ssNone || Value == ssHorizontal) SetVScrollBarVisible(false);
  fUpdateReason = vxurComponentStuffChanged;
  Update();
}

TScrollStyle TVXView::CurrentScrollBars() const noexcept {
  if (fHScrollBarShown && fVScrollBarShown) return ssBoth;
  if (fHScrollBarShown) return ssHorizontal;
  if (fVScrollBarShown) return ssVertical;
  return ssNone;
}

void TVXView::SetHScrollBarVisible(bool Value) {
  if (Value == fHScrollBarShown) return;
  fHScrollBarShown = Value;
  if (HandleAllocated()) showScrollBar(Handle(), SB_HORZ, Value);
}

void TVXView::SetVScrollBarVisible(bool Value) {
  if (Value == fVScrollBarShown) return;
  fVScrollBarShown = Value;
  if (HandleAllocated()) showScrollBar(Handle(), SB_VERT, Value);
}

// ---- window ----

void TVXView::CreateWnd() {
  TCustomControl::CreateWnd();
  // A new window starts without scroll bars: show again what was shown.
  if (fHScrollBarShown) showScrollBar(Handle(), SB_HORZ, true);
  if (fVScrollBarShown) showScrollBar(Handle(), SB_VERT, true);
  // RefreshDesignTimeView is pure virtual, so the constructor could not call it. It runs once,
  // with the first window; a recreated window skips it.
  if (!fFirstWindowCreated) {
    fFirstWindowCreated = true;
    RefreshDesignTimeView();
  }
}

void TVXView::WndProc(TMessage& Message) {
  if (Message.Msg == WM_MOUSEWHEEL) {
    // The platform's wheel events come first; a step they handled does not
    // scroll.
    TCustomControl::WndProc(Message);
    if (Message.Result != 0) return;
    // The step is the signed high word of WParam: 0xFF88 reads as -120 and gives direction +1.
    // Only the sign counts, so a delta of 240 is still one step.
    const int32_t delta = int16_t(uint16_t((Message.WParam >> 16) & 0xFFFF));
    if (delta == 0) return;
    const TPoint origin = ClientOrigin();
    // The position is in screen coordinates and may be negative, hence the signed 16-bit reading.
    // Subtracting the client origin makes it local: 500 with an origin of 120 gives 380.
    const int32_t sx = int16_t(uint16_t(Message.LParam & 0xFFFF));
    const int32_t sy = int16_t(uint16_t((Message.LParam >> 16) & 0xFFFF));
    // A wheel turned away from the user (positive delta) goes back: -1.
    DoMouseWheelScroll(delta > 0 ? -1 : 1, sx - origin.X, sy - origin.Y);
    Message.Result = 1;
    return;
  }
  TCustomControl::WndProc(Message);
}

}  // namespace varnexa
