// The grid as a window: refreshing the layout and the scroll bars, the
// scroll position, scroll-bar messages and the mouse wheel, size changes,
// the private messages, the parent's font and the least painting.

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <memory>

#include "bitmap/bitmap.h"
#include "bitmap/virtual_image_list.h"
#include "foundation/ui/dpi_placement.h"
#include "multiview/mview_animation.h"
#include "multiview/mview_loader.h"
#include "multiview/varnexa_mview.h"
#include "platform/gui/canvas.h"
#include "platform/gui/keyboard.h"
#include "platform/gui/window.h"
#include "platform/rtl/rtl_math.h"
#include "platform/rtl/threads.h"
#include "platform/widgets/application.h"
#include "procfront/proc_component.h"
#include "viewer/view_params.h"

namespace varnexa {

// ---- refresh ------------------------------------------------------------------------------

void TVXCustomMView::emptyDisplayCache() {
  // The entries point at pictures held by the cache, so their pointers are cleared before the
  // cache is replaced; otherwise they would dangle. Without an image list the loop runs no pass.
  for (int32_t i = 0; fImageList && i < fImageList->Count(); ++i) entry(i)->CacheImage = nullptr;
  if (fDisplayCache) {
    // The memory limit belongs to the cache object, so it is read from the old one and set on its
    // replacement.
    const int32_t size = fDisplayCache->MaxImagesInMemory;
    fDisplayCache = std::make_unique<TVXVirtualImageList>("ICACHE", fImageCacheUseDisk);
    fDisplayCache->MaxImagesInMemory = size;
  }
}

void TVXCustomMView::UpdateEx(bool UpdateCache, bool RepositionSelection) {
  // A refused refresh is dropped, not queued. fInsideUpdate stops re-entry: showing a scroll bar
  // below can send WM_SIZE, which must not start a second refresh inside this one.
  if (fLockPaintCount > 0 || fLockUpdateCount > 0 || fInsideUpdate || fDestroying || !HandleAllocated() ||
      Parent() == nullptr) {
    return;
  }
  fInsideUpdate = true;
  bool viewClamped = false;
  try {
    // A refresh that rebuilds the cache or moves to the selection closes
    // the text editor without applying it.
    if (UpdateCache || RepositionSelection) HideTextEditor(false);
    if (UpdateCache) {
      if (fAnimation != nullptr) fAnimation->SetImageCount(fImageList->Count());
      emptyDisplayCache();
    }
    // OnFilter runs here; a handler that frees the grid ends the refresh.
    const std::shared_ptr<bool> filtering = fAlive;
    applyFilenameFilter();
    if (!*filtering) return;
    // Showing or hiding a scroll bar changes the client size, and with it the
    // layout: lay out again until the bars stay as they are.
    for (int32_t pass = 0; pass < 3; ++pass) {
      // Three passes at most, so a layout in which a bar keeps appearing and vanishing cannot loop
      // for ever.
      const int32_t cw = ClientWidth(), ch = ClientHeight();
      UpdateThumbCoords();
      updateScrollBars();
      if (ClientWidth() == cw && ClientHeight() == ch) break;
    }
    // The new layout may be smaller than the one the position was set for. With an extent of 1000
    // and a client width of 400 the maximum is 600, so a view at 700 is pulled back to 600.
    const int32_t mx = MaximumViewX(), my = MaximumViewY();
    if (fViewX > mx) {
      fViewX = mx;
      viewClamped = true;
    }
    if (fViewY > my) {
      fViewY = my;
      viewClamped = true;
    }
    if (fAnimation != nullptr) {
      fAnimation->SetViewWidth(ClientWidth());
      fAnimation->SetViewHeight(ClientHeight());
    }
    // handleSizeMessage compares the current scale with this value to tell a DPI change from a
    // plain resize.
    fLastDPIZoom = GetDPIZoomFactor();
    // A callback may free the grid: nothing of it is touched afterwards.
    const std::shared_ptr<bool> notified = fAlive;
    CallBitmapChangeEvents(vxctMViewContent);
    if (!*notified) return;
  } catch (...) {
    // The flag must not survive an exception, or every later refresh would be refused at the
    // guard.
    fInsideUpdate = false;
    SetUpdateReason(vxurDefault);
    throw;
  }
  fInsideUpdate = false;
  SetUpdateReason(vxurDefault);
  const std::shared_ptr<bool> alive = fAlive;
  // The view change is reported only now, with fInsideUpdate cleared, so that a handler may ask
  // for a refresh of its own.
  if (viewClamped) {
    DoViewChange(0);
    if (!*alive) return;
  }
  // This comes before the index is read below, because it may change which image is selected.
  if (RepositionSelection) reselectIfFiltered();
  if (RepositionSelection && fSelectedImageAlwaysVisible && validIndex(fSelectedImage)) {
    const TPoint cell = ThumbSizeInfo(itsCell);
    const TVXImageInfo* info = entry(fSelectedImage);
    int32_t vx = fViewX, vy = fViewY;
    // The view moves by the least amount that brings the cell inside. A cell at Y 500, 120 high,
    // in a client height of 400 with the view at 0 ends at 620, so the view goes to 220. When the
    // cell is larger than the client area the second test of each pair wins and the far edge is
    // aligned.
    if (info->X < vx) vx = info->X;
    if (info->X + cell.X > vx + ClientWidth()) vx = info->X + cell.X - ClientWidth();
    if (info->Y < vy) vy = info->Y;
    if (info->Y + cell.Y > vy + ClientHeight()) vy = info->Y + cell.Y - ClientHeight();
    SetViewXY(vx, vy);
  }
  Invalidate();
}

void TVXCustomMView::Update() {
  // The reason decides how much is thrown away. UpdateEx sets it back to vxurDefault once past its
  // guard, so a reason serves one refresh.
  switch (UpdateReason()) {
    case vxurImageEdited:
      if (fProc) {
        // The companion's edit goes back into the lent entry (which stays
        // lent), and that entry is drawn again.
        commitLentImage();
        // Only the edited image loses its cached picture; UpdateEx(false) then keeps those of the
        // others.
        if (TVXImageInfo* info = entry(fSelectedImage); info && info->CacheImage && fDisplayCache) {
          fDisplayCache->Delete(info->CacheImage);
          info->CacheImage = nullptr;
        }
        UpdateEx(false);
      } else {
        UpdateEx(true);
      }
      break;
    case vxurComponentStuffChanged: UpdateEx(false); break;
    default: UpdateEx(true); break;
  }
}

void TVXCustomMView::SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
  TVXView::SetBounds(ALeft, ATop, AWidth, AHeight);
}

void TVXCustomMView::CreateWnd() {
  TVXView::CreateWnd();
  // UpdateEx does nothing without a window handle, so refreshes asked for earlier had no effect
  // and the layout is made here.
  UpdateEx(true);
}

void TVXCustomMView::updateScrollBars() {
  if (!HandleAllocated()) return;
  const HWND wnd = Handle();
  const int32_t mx = MaximumViewX(), my = MaximumViewY();
  const TScrollStyle bars = ScrollBars();
  if (bars == ssHorizontal || bars == ssBoth) {
    // The factor is the number of pixels per scroll bar unit. The bar has a fixed range of 0 to
    // 65535, because the scroll messages carry the thumb in 16 bits. For a client width of 400 and
    // a maximum of 1600 it is 1999 / 65536, about 0.0305, and the page becomes 13113 units. The
    // lower bound of 1.0 keeps the factor above zero, since positions are divided by it.
    fScrollFactorX = std::max(1.0, double(ClientWidth()) + mx - 1) / 65536.0;
    if (mx > 0) {
      SetScrollRange(wnd, SB_HORZ, 0, 65535, int32_t(Trunc(ClientWidth() / fScrollFactorX)),
                     int32_t(Trunc(fViewX / fScrollFactorX)), true);
      enableScrollBar(wnd, SB_HORZ, ESB_ENABLE_BOTH);
      SetHScrollBarVisible(true);
    } else {
      enableScrollBar(wnd, SB_HORZ, ESB_DISABLE_BOTH);
      // Hiding or showing the bar may change the client size, which is why UpdateEx calls this in
      // a loop.
      SetHScrollBarVisible(ScrollBarsAlwaysVisible());
    }
  }
  if (bars == ssVertical || bars == ssBoth) {
    fScrollFactorY = std::max(1.0, double(ClientHeight()) + my - 1) / 65536.0;
    if (my > 0) {
      SetScrollRange(wnd, SB_VERT, 0, 65535, int32_t(Trunc(ClientHeight() / fScrollFactorY)),
                     int32_t(Trunc(fViewY / fScrollFactorY)), true);
      enableScrollBar(wnd, SB_VERT, ESB_ENABLE_BOTH);
      SetVScrollBarVisible(true);
    } else {
      enableScrollBar(wnd, SB_VERT, ESB_DISABLE_BOTH);
      SetVScrollBarVisible(ScrollBarsAlwaysVisible());
    }
  }
}

// ---- scroll position -------------------------------------------------------------------------

int32_t TVXCustomMView::MaximumViewX() { return std::max(0, fExtentX - ClientWidth()); }

// Like the horizontal maximum, this is 0 when the content fits, so the setters below have a valid
// upper bound for std::clamp.
int32_t TVXCustomMView::MaximumViewY() { return std::max(0, fExtentY - ClientHeight()); }

// Sets the position and moves the scroll bar but does not report the change; callers that want it
// reported call DoViewChange afterwards. The editor is closed without applying its text, before
// the view moves away under it.
void TVXCustomMView::SetViewX(int32_t Value) {
  if (Value == fViewX) return;
  HideTextEditor(false);
  fViewX = std::clamp(Value, 0, MaximumViewX());
  Invalidate();
  const TScrollStyle bars = ScrollBars();
  if ((bars == ssHorizontal || bars == ssBoth) && HandleAllocated())
    setScrollPos(Handle(), SB_HORZ, int32_t(Trunc(fViewX / fScrollFactorX)), true);
}

void TVXCustomMView::SetViewY(int32_t Value) {
  if (Value == fViewY) return;
  HideTextEditor(false);
  fViewY = std::clamp(Value, 0, MaximumViewY());
  Invalidate();
  const TScrollStyle bars = ScrollBars();
  if ((bars == ssVertical || bars == ssBoth) && HandleAllocated())
    setScrollPos(Handle(), SB_VERT, int32_t(Trunc(fViewY / fScrollFactorY)), true);
}

void TVXCustomMView::SetViewXY(int32_t x, int32_t y) {
  if (Parent() == nullptr || (x == fViewX && y == fViewY)) return;
  SetViewX(x);
  SetViewY(y);
}

void TVXCustomMView::handleScrollMessage(TMessage& Message, bool Horizontal) {
  const uint32_t code = uint32_t(Message.WParam & 0xFFFF);
  const uint32_t thumb = uint32_t((Message.WParam >> 16) & 0xFFFF);
  const TVXScrollBarParams* p = Horizontal ? HScrollBarParams() : VScrollBarParams();
  const TPoint outer = ThumbSizeInfo(itsOuter);
  const TPoint cell = ThumbSizeInfo(itsCell);
  // A step of -1 means that none was set: a line then follows the cell size and a page the client
  // size.
  const int32_t lineDown = p->LineStep() != -1 ? p->LineStep() : (Horizontal ? outer.X : outer.Y);
  const int32_t lineUp =
      p->LineStep() != -1 ? p->LineStep() : (Horizontal ? cell.X + fHorizBorder : cell.Y + fVertBorder);
  const int32_t page = p->PageStep() != -1 ? p->PageStep() : (Horizontal ? ClientWidth() : ClientHeight());
  int32_t v = Horizontal ? fViewX : fViewY;
  const int32_t maximum = Horizontal ? MaximumViewX() : MaximumViewY();
  // Steps of the scroll parameters may be anything: move in 64 bits.
  int64_t moved = v;
  switch (code) {
    case SB_LINEDOWN: moved += lineDown; break;
    case SB_LINEUP: moved -= lineUp; break;
    case SB_PAGEDOWN: moved += page; break;
    case SB_PAGEUP: moved -= page; break;
    case SB_TOP: v = 0; break;
    case SB_BOTTOM: v = maximum; break;
    case SB_THUMBTRACK:
      // Without tracking the view stays put during the drag and moves when SB_THUMBPOSITION
      // arrives.
      if (!p->Tracking()) return;
      // Turns bar units back into pixels. With the factor 1999 / 65536 a thumb at 32768 gives
      // 999.5, cut to 999.
      v = int32_t(Trunc(thumb * (Horizontal ? fScrollFactorX : fScrollFactorY)));
      break;
    case SB_THUMBPOSITION: v = int32_t(Trunc(thumb * (Horizontal ? fScrollFactorX : fScrollFactorY))); break;
    // Other codes, such as SB_ENDSCROLL, leave without moving the view or raising an event.
    default: return;
  }
  // Only the relative steps use the 64-bit sum. It is brought into 32 bits here, and the setter
  // then limits it to the real maximum.
  if (code == SB_LINEDOWN || code == SB_LINEUP || code == SB_PAGEDOWN || code == SB_PAGEUP)
    v = int32_t(std::clamp<int64_t>(moved, 0, INT32_MAX));
  const std::shared_ptr<bool> alive = fAlive;
  {
    // The inner block ends the life of this object before DoAfterEvent runs.
    UserAction user(*this);
    if (Horizontal)
      SetViewX(v);
    else
      SetViewY(v);
    DoViewChange(0);
    if (!*alive) return;
  }
  DoAfterEvent(vxaeScroll);
}

// ---- mouse wheel ----------------------------------------------------------------------------

void TVXCustomMView::DoMouseWheelScroll(int32_t Direction, int32_t, int32_t) {
  const bool ctrl = GetKeyState(VK_CONTROL) < 0;
  TVXMouseWheelParams* main = MouseWheelParams();
  TVXMouseWheelParams* alt = MouseWheelParamsAlt();
  // With Ctrl held the alternative settings apply, unless their action is vxmwNone; then the main
  // ones are used.
  TVXMouseWheelParams* p = ctrl && alt->Action() != vxmwNone ? alt : main;
  if (p->Action() == vxmwNone) return;
  // Only the sign of Direction counts, so one call is one step however large the value is; zero
  // counts as a positive step.
  int32_t steps = Direction < 0 ? -1 : 1;
  if (p->InvertDirection()) steps = -steps;
  const std::shared_ptr<bool> alive = fAlive;
  UserAction user(*this);
  int32_t change = 0;
  switch (p->Action()) {
    case vxmwVScroll: {
      // A grid of one row scrolls sideways.
      const bool sideways = fActualColumns == 0 || (fActualColumns == -1 && fGridWidth == 0);
      // A relative amount is in eighths of a cell: a value of 3 with a cell of 160 scrolls 60
      // pixels.
      const TPoint outer = ThumbSizeInfo(itsOuter);
      const int32_t size = sideways ? outer.X : outer.Y;
      const int32_t amount =
          p->Variation() == vxmwAbsolute ? p->Value() : int32_t(Trunc(size / 8.0 * p->Value()));
      const auto moved = [&](int32_t View) {
        return int32_t(std::clamp<int64_t>(int64_t(View) + int64_t(steps) * amount, 0, INT32_MAX));
      };
      if (sideways)
        SetViewX(moved(fViewX));
      else
        SetViewY(moved(fViewY));
      break;
    }
    case vxmwZoom: {
      // A relative step is a percentage of the current zoom: 20 at zoom 50 gives 10. At zoom 2 it
      // would round to 0, so the minimum of 1 keeps the wheel working.
      const int32_t step = p->Variation() == vxmwAbsolute
                               ? p->Value()
                               : std::max<int32_t>(1, int32_t(Round(p->Value() * fZoom / 100.0)));
      // The wheel turned away from the user (a step back) zooms in.
      double newZoom = fZoom - double(steps) * step;
      if (steps < 0) {
        if (OnZoomIn) OnZoomIn(this, newZoom);
      } else if (OnZoomOut) {
        OnZoomOut(this, newZoom);
      }
      if (!*alive) return;
      // A large absolute step can take the zoom to zero or below, as 5 minus 10 does; such a value
      // is not applied.
      if (newZoom > 0) SetZoom(newZoom);
      change = 1;
      break;
    }
    case vxmwNavigate:
      (void)Seek(steps < 0 ? vxioSeekPrior : vxioSeekNext);
      if (!*alive) return;
      break;
    case vxmwZoomView:
      // A step back (the wheel turned away) makes the thumbnails larger.
      setThumbSizeStep(getThumbSizeStep() - steps);
      change = 1;
      break;
    case vxmwNone: break;
  }
  DoViewChange(change);
}

// ---- window messages ---------------------------------------------------------------------------

void TVXCustomMView::handleSizeMessage() {
  const double dpi = GetDPIZoomFactor();
  // A stored scale of zero or less gives nothing to compare with and does not count as a change.
  const bool dpiChanged = fLastDPIZoom > 0 && dpi != fLastDPIZoom;
  if (dpiChanged) {
    // Only positive heights are replaced; a height of zero or below stays as it is.
    if (fTopTextHeight > 0) fTopTextHeight = -13;
    if (fBottomTextHeight > 0) fBottomTextHeight = -13;
    if (fInfoTextHeight > 0) fInfoTextHeight = -13;
    // The default check-box pictures are made again for the new scale.
    dropDefaultCheckboxImages();
  }
  // A plain resize keeps the cached pictures when the thumbnail width is positive. The selection
  // is not scrolled into view.
  UpdateEx(fThumbWidth <= 0 || dpiChanged, false);
}

void TVXCustomMView::takeParentFont(TFont* Carried) {
  TFont* source = Carried;
  if (source == nullptr && Parent() != nullptr) source = Parent()->Font();
  if (source == nullptr) return;
  LockPaint();
  fTopTextFont->Assign(source);
  fBottomTextFont->Assign(source);
  fInfoTextFont->Assign(source);
  (void)NPUnlockPaint();
  // Set after the assignments, so that it holds whatever they did to it. CM_PARENTFONTCHANGED is
  // followed only while it is true.
  fParentFont = true;
  if (HandleAllocated()) UpdateEx(true);
}

void TVXCustomMView::WndProc(TMessage& Message) {
  if (handleViewOpsMessage(Message)) return;
  switch (Message.Msg) {
    case WM_ERASEBKGND:
      // The background is not erased here; leaving the whole area to Paint avoids a flash of blank
      // between two pictures.
      Message.Result = 0;
      return;
    case WM_SIZE:
      TVXView::WndProc(Message);
      // Size messages that UpdateEx itself causes are skipped, as its own loop already lays out
      // again.
      if (!fInsideUpdate && !fDestroying) handleSizeMessage();
      return;
    case WM_HSCROLL:
    case WM_VSCROLL:
      TVXView::WndProc(Message);
      handleScrollMessage(Message, Message.Msg == WM_HSCROLL);
      return;
    case kMsgDragScroll: {
      // The message was posted, so the button may have been released since; its present state is
      // asked for. While it is down, a mouse move is replayed at the cursor, and the drag code may
      // post this message again. Releasing the button ends the chain.
      if (GetAsyncKeyState(VK_LBUTTON) < 0) {
        TPoint pt{0, 0};
        if (GetCursorPos(pt)) {
          pt = ScreenToClient(pt);
          MouseMove(TShiftState(), pt.X, pt.Y);
        }
      }
      return;
    }
    case kMsgDelayedEdit: {
      const std::shared_ptr<bool> alive = fAlive;
      // The wait and the pumped messages give a second click time to arrive. WM_LBUTTONDBLCLK then
      // sets fSelectedAtMouseDown to -1, and the double click does not open the editor.
      Sleep(250);
      Application()->ProcessMessages();
      if (!*alive) return;
      if (fSelectedAtMouseDown != -1 && fSelectedAtMouseDown == fSelectedImage) (void)ShowTextEditor(true);
      return;
    }
    case kMsgLoadedCells: repaintLoadedCells(); return;
    case kMsgTextEditorDone:
      // A message from an editor closed in the meantime carries an older generation and must not
      // close the present one.
      if (uint32_t(Message.LParam) == fEditGeneration) HideTextEditor(Message.WParam != 0);
      return;
    case WM_LBUTTONDBLCLK: {
      const std::shared_ptr<bool> alive = fAlive;
      TVXView::WndProc(Message);
      if (*alive) fSelectedAtMouseDown = -1;
      return;
    }
    case CM_PARENTFONTCHANGED: {
      TVXView::WndProc(Message);
      if (fParentFont) takeParentFont(reinterpret_cast<TFont*>(Message.LParam));
      return;
    }
    default: TVXView::WndProc(Message); return;
  }
}

// ---- painting (the rendering lives in mview_paint.cpp) ------------------------------------

void TVXCustomMView::Paint() {
  // Pumped messages or handlers could ask for painting while it is under way; a nested call
  // returns at once.
  if (fDestroying || fInsidePaint) return;
  fInsidePaint = true;
  const std::shared_ptr<bool> alive = fAlive;
  try {
    // OptimizePainting limits the rendering to the canvas clip rectangle
    // (right and bottom excluded there, inclusive here).
    TRect area{0, 0, ClientWidth() - 1, ClientHeight() - 1};
    if (fOptimizePainting) {
      const TRect clip = Canvas()->ClipRect();
      // An empty clip rectangle is ignored and the whole client area is drawn.
      if (clip.Right > clip.Left && clip.Bottom > clip.Top) area = TRect{clip.Left, clip.Top, clip.Right - 1, clip.Bottom - 1};
    }
    PaintToCanvas(Canvas(), area);
    if (DrawVersion()) {
      TCanvas* canvas = Canvas();
      canvas->Font()->SetName("Arial");
      canvas->Font()->SetSize(13);
      canvas->Font()->SetColor(clBlack);
      canvas->Brush()->SetStyle(bsSolid);
      canvas->Brush()->SetColor(clWhite);
      const std::string caption = std::string(" Varnexa ") + kVarnexaVersion + " ";
      // The height is measured with the font set above, which puts the caption at the bottom left,
      // over the finished grid.
      canvas->TextOut(0, ClientHeight() - canvas->TextHeight(caption), caption);
    }
  } catch (...) {
    if (*alive) fInsidePaint = false;
    throw;
  }
  if (!*alive) return;
  // Cleared before the event, so that a handler which repaints the grid is not turned away.
  fInsidePaint = false;
  DoAfterEvent(vxaePaint);
}

}  // namespace varnexa
