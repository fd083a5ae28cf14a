// The canvas: attribute objects selected into a context on demand.

#include "platform/gui/canvas.h"

#include "platform/gui/gdi.h"
#include "platform/rtl/exceptions.h"

namespace varnexa {

// Draws through a device context, selecting the canvas's own font, pen and brush into it only when
// a call needs them. Drawing methods name the states they need to RequiredState, which gets a
// context from CreateHandle if there is none and selects the attributes not yet marked valid in
// fState. The OnChange handlers set here clear those marks, so the next call selects the changed
// object. What the context held before is kept in the fOld fields, and DeselectHandles puts it
// back. None of the drawing methods takes the lock; threads sharing a canvas call Lock themselves.
TCanvas::TCanvas()
    : fFont(std::make_unique<TFont>()), fPen(std::make_unique<TPen>()),
      fBrush(std::make_unique<TBrush>()) {
  // A changed attribute drops its handle; the context must let go of it and
  // take the new one at the next drawing call.
  fFont->OnChange = [this](TObject*) {
    // The exchange also empties fOldFont, so the next selectFont saves afresh what the context
    // holds at that time.
    if (fState.Contains(csFontValid) && fHandle) SelectObject(fHandle, std::exchange(fOldFont, nullptr));
    fState.Exclude(csFontValid);
  };
  fPen->OnChange = [this](TObject*) {
    if (fState.Contains(csPenValid) && fHandle) SelectObject(fHandle, std::exchange(fOldPen, nullptr));
    fState.Exclude(csPenValid);
  };
  fBrush->OnChange = [this](TObject*) {
    if (fState.Contains(csBrushValid) && fHandle) SelectObject(fHandle, std::exchange(fOldBrush, nullptr));
    fState.Exclude(csBrushValid);
  };
}

// Runs while the canvas's font, pen and brush still exist, but after a derived class's destructor.
// A derived class that deletes its own context has to detach it with SetHandle(nullptr) first, or
// saved objects would be selected into a dead context here.
TCanvas::~TCanvas() { DeselectHandles(); }

// The canvas's own object is kept and only its attributes change, so the OnChange handler and
// pointers obtained from Font() stay valid. Pen and brush work the same way.
void TCanvas::SetFont(TFont* Value) { fFont->Assign(Value); }
void TCanvas::SetPen(TPen* Value) { fPen->Assign(Value); }
void TCanvas::SetBrush(TBrush* Value) { fBrush->Assign(Value); }

TPoint TCanvas::PenPos() {
  RequiredState({csHandleValid});
  TPoint p;
  GetCurrentPositionEx(fHandle, &p);
  return p;
}

void TCanvas::SetPenPos(TPoint Value) { MoveTo(Value.X, Value.Y); }

void TCanvas::SetCopyMode(TCopyMode Value) { fCopyMode = Value; }

HDC TCanvas::Handle() {
  RequiredState({csHandleValid});
  return fHandle;
}

void TCanvas::SetHandle(HDC Value) {
  if (Value == fHandle) return;
  // The saved objects belong to the old context, so they go back before fHandle is replaced. The
  // old context itself is not freed.
  DeselectHandles();
  fHandle = Value;
  if (fHandle)
    fState.Include(csHandleValid);
  else
    fState.Exclude(csHandleValid);
}

void TCanvas::Refresh() { DeselectHandles(); }

void TCanvas::DeselectHandles() {
  if (fHandle) {
    if (fOldPen) SelectObject(fHandle, fOldPen);
    if (fOldBrush) SelectObject(fHandle, fOldBrush);
    if (fOldFont) SelectObject(fHandle, fOldFont);
  }
  // csHandleValid stays set: the context is kept, and only the three attributes are selected again
  // on demand.
  fOldPen = fOldBrush = fOldFont = nullptr;
  fState.Exclude(csPenValid);
  fState.Exclude(csBrushValid);
  fState.Exclude(csFontValid);
}

TRect TCanvas::ClipRect() {
  RequiredState({csHandleValid});
  TRect r;
  GetClipBox(fHandle, &r);
  return r;
}

void TCanvas::RequiredState(TCanvasState ReqState) {
  // With the context and pen already valid, a LineTo asking for context, pen and brush leaves just
  // the brush here, so only selectBrush runs.
  const TCanvasState needed = ReqState - fState;
  if (needed.Empty()) return;
  if (needed.Contains(csHandleValid) || !fHandle) {
    // An override reports success by leaving a context set through SetHandle, the one place that
    // writes fHandle. The default does nothing, so a plain canvas without a context ends in the
    // exception.
    CreateHandle();
    if (!fHandle) throw EInvalidOperation("Canvas does not allow drawing");
    fState.Include(csHandleValid);
  }
  if (needed.Contains(csFontValid)) selectFont();
  if (needed.Contains(csPenValid)) selectPen();
  if (needed.Contains(csBrushValid)) selectBrush();
}

void TCanvas::selectFont() {
  HGDIOBJ old = SelectObject(fHandle, fFont->Handle());
  // Only the first selection is remembered; overwriting a saved value could record the canvas's
  // own font as the one to restore.
  if (!fOldFont) fOldFont = old;
  SetTextColor(fHandle, COLORREF(ColorToRGB(fFont->Color())));
  fState.Include(csFontValid);
}

void TCanvas::selectPen() {
  HGDIOBJ old = SelectObject(fHandle, fPen->Handle());
  if (!fOldPen) fOldPen = old;
  // The drawing mode is a setting of the context, not part of the pen object, so it is set along
  // with the selection.
  SetROP2(fHandle, PenModeToRop2(fPen->Mode()));
  fState.Include(csPenValid);
}

void TCanvas::selectBrush() {
  HGDIOBJ old = SelectObject(fHandle, fBrush->Handle());
  if (!fOldBrush) fOldBrush = old;
  // Solid brushes paint text and dash-gap backgrounds in their colour; the
  // others leave the background alone.
  const COLORREF color = COLORREF(ColorToRGB(fBrush->Color()));
  if (fBrush->Style() == bsSolid) {
    SetBkColor(fHandle, color);
    SetBkMode(fHandle, OPAQUE);
  } else {
    // The background becomes the complement of the brush colour, masked to the 24 colour bits:
    // 0x0000FF gives 0xFFFF00.
    SetBkColor(fHandle, ~color & 0xFFFFFF);
    SetBkMode(fHandle, TRANSPARENT);
  }
  fState.Include(csBrushValid);
}

void TCanvas::Changing() {
  if (OnChanging) OnChanging(this);
}

void TCanvas::Changed() {
  if (OnChange) OnChange(this);
}

void TCanvas::MoveTo(int32_t X, int32_t Y) {
  RequiredState({csHandleValid});
  MoveToEx(fHandle, X, Y, nullptr);
}

void TCanvas::LineTo(int32_t X, int32_t Y) {
  // Changing comes before RequiredState, so a pen or brush altered by an OnChanging handler is
  // still selected for this line. If RequiredState throws, Changed is not called.
  Changing();
  RequiredState({csHandleValid, csPenValid, csBrushValid});
  // The qualification reaches the free function; the bare name would find this method.
  varnexa::LineTo(fHandle, X, Y);
  Changed();
}

void TCanvas::Rectangle(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) {
  Changing();
  RequiredState({csHandleValid, csPenValid, csBrushValid});
  varnexa::Rectangle(fHandle, X1, Y1, X2, Y2);
  Changed();
}

void TCanvas::Rectangle(const TRect& Rect) { Rectangle(Rect.Left, Rect.Top, Rect.Right, Rect.Bottom); }

void TCanvas::FillRect(const TRect& Rect) {
  Changing();
  RequiredState({csHandleValid, csBrushValid});
  varnexa::FillRect(fHandle, &Rect, fBrush->Handle());
  Changed();
}

void TCanvas::FrameRect(const TRect& Rect) {
  Changing();
  RequiredState({csHandleValid, csBrushValid});
  varnexa::FrameRect(fHandle, &Rect, fBrush->Handle());
  Changed();
}

void TCanvas::Ellipse(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) {
  Changing();
  RequiredState({csHandleValid, csPenValid, csBrushValid});
  varnexa::Ellipse(fHandle, X1, Y1, X2, Y2);
  Changed();
}

void TCanvas::Ellipse(const TRect& Rect) { Ellipse(Rect.Left, Rect.Top, Rect.Right, Rect.Bottom); }

void TCanvas::Polygon(const std::vector<TPoint>& Points) {
  // Checked before the cast to a 32-bit count and before Changing, so a refused call raises no
  // events.
  if (Points.size() > size_t(INT32_MAX)) throw EArgumentOutOfRangeException("Too many points");
  Changing();
  RequiredState({csHandleValid, csPenValid, csBrushValid});
  varnexa::Polygon(fHandle, Points.data(), int32_t(Points.size()));
  Changed();
}

void TCanvas::Polyline(const std::vector<TPoint>& Points) {
  if (Points.size() > size_t(INT32_MAX)) throw EArgumentOutOfRangeException("Too many points");
  Changing();
  RequiredState({csHandleValid, csPenValid, csBrushValid});
  varnexa::Polyline(fHandle, Points.data(), int32_t(Points.size()));
  Changed();
}

void TCanvas::TextOut(int32_t X, int32_t Y, const std::string& Text) {
  Changing();
  RequiredState({csHandleValid, csFontValid, csBrushValid});
  varnexa::TextOut(fHandle, X, Y, Text);
  TSize extent;
  GetTextExtentPoint32(fHandle, Text, &extent);
  // Text 35 pixels wide written at X = 10 leaves the pen at 45, with Y unchanged.
  MoveToEx(fHandle, X + extent.cx, Y, nullptr);
  Changed();
}

void TCanvas::TextRect(const TRect& Rect, int32_t X, int32_t Y, const std::string& Text) {
  Changing();
  RequiredState({csHandleValid, csFontValid, csBrushValid});
  // The saved state lets RestoreDC remove the narrowed clip region, so later drawing is not
  // confined to Rect.
  const int32_t saved = SaveDC(fHandle);
  IntersectClipRect(fHandle, Rect.Left, Rect.Top, Rect.Right, Rect.Bottom);
  if (fBrush->Style() == bsSolid) varnexa::FillRect(fHandle, &Rect, fBrush->Handle());
  varnexa::TextOut(fHandle, X, Y, Text);
  RestoreDC(fHandle, saved);
  Changed();
}

TSize TCanvas::TextExtent(const std::string& Text) {
  RequiredState({csHandleValid, csFontValid});
  TSize size;
  GetTextExtentPoint32(fHandle, Text, &size);
  return size;
}

int32_t TCanvas::TextWidth(const std::string& Text) { return TextExtent(Text).cx; }
int32_t TCanvas::TextHeight(const std::string& Text) { return TextExtent(Text).cy; }

TColor TCanvas::Pixels(int32_t X, int32_t Y) {
  RequiredState({csHandleValid});
  return TColor(GetPixel(fHandle, X, Y));
}

void TCanvas::SetPixels(int32_t X, int32_t Y, TColor Value) {
  Changing();
  RequiredState({csHandleValid, csPenValid});
  SetPixel(fHandle, X, Y, COLORREF(ColorToRGB(Value)));
  Changed();
}

void TCanvas::Draw(int32_t X, int32_t Y, TGraphic* Graphic) {
  // Nothing to draw means no events either, since this returns before Changing.
  if (!Graphic || Graphic->Empty()) return;
  Changing();
  RequiredState({csHandleValid});
  Graphic->Draw(this, Bounds(X, Y, Graphic->Width(), Graphic->Height()));
  Changed();
}

void TCanvas::StretchDraw(const TRect& Rect, TGraphic* Graphic) {
  if (!Graphic || Graphic->Empty()) return;
  Changing();
  RequiredState({csHandleValid});
  Graphic->Draw(this, Rect);
  Changed();
}

void TCanvas::CopyRect(const TRect& Dest, TCanvas* Canvas, const TRect& Source) {
  if (!Canvas) return;
  Changing();
  RequiredState({csHandleValid, csBrushValid});
  // The source needs a context of its own to be read, but only the destination raises change
  // events. The destination's brush matters for copy modes that use a pattern, such as cmPatCopy.
  Canvas->RequiredState({csHandleValid, csBrushValid});
  StretchBlt(fHandle, Dest.Left, Dest.Top, Dest.Width(), Dest.Height(), Canvas->fHandle, Source.Left,
             Source.Top, Source.Width(), Source.Height(), fCopyMode);
  Changed();
}

void TCanvas::Lock() {
  fLock.lock();
  ++fLockCount;
}

void TCanvas::Unlock() {
  // Lowered while the mutex is still held, so only the owning thread changes the count. LockCount
  // reads it without the mutex, which is why it is atomic.
  --fLockCount;
  fLock.unlock();
}

bool TCanvas::TryLock() {
  // Succeeds for a thread that already owns the lock, since the mutex is recursive; each success
  // needs its own Unlock.
  if (!fLock.try_lock()) return false;
  ++fLockCount;
  return true;
}

}  // namespace varnexa
