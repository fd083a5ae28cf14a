#pragma once
// The drawing surface of the pack: pen, brush and font over a device context.
// A canvas selects its pen, brush and font into the context when a drawing
// call needs them and they changed since, so handles the caller selected
// into Handle() directly stay in effect until then.
//
// A plain TCanvas has no context until one is given with SetHandle; a
// bitmap's canvas makes its own over the bitmap.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/gui/gdi_handles.h"
#include "platform/gui/gdi_types.h"
#include "platform/gui/graphics.h"
#include "platform/rtl/export.h"
#include "platform/rtl/types.h"

namespace varnexa {

enum TCanvasStateItem : uint8_t { csHandleValid, csFontValid, csPenValid, csBrushValid };
using TCanvasState = TSet<TCanvasStateItem>;

using TCopyMode = uint32_t;
inline constexpr TCopyMode cmBlackness = BLACKNESS;
inline constexpr TCopyMode cmDstInvert = DSTINVERT;
inline constexpr TCopyMode cmMergeCopy = 0x00C000CA;
inline constexpr TCopyMode cmMergePaint = MERGEPAINT;
inline constexpr TCopyMode cmNotSrcCopy = NOTSRCCOPY;
inline constexpr TCopyMode cmNotSrcErase = NOTSRCERASE;
inline constexpr TCopyMode cmPatCopy = PATCOPY;
inline constexpr TCopyMode cmPatInvert = 0x005A0049;
inline constexpr TCopyMode cmPatPaint = 0x00FB0A09;
inline constexpr TCopyMode cmSrcAnd = SRCAND;
inline constexpr TCopyMode cmSrcCopy = SRCCOPY;
inline constexpr TCopyMode cmSrcErase = SRCERASE;
inline constexpr TCopyMode cmSrcInvert = SRCINVERT;
inline constexpr TCopyMode cmSrcPaint = SRCPAINT;
inline constexpr TCopyMode cmWhiteness = WHITENESS;

class VARNEXA_API TCanvas : public TPersistent {
public:
  TCanvas();
  ~TCanvas() override;
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;

  TFont* Font() const noexcept { return fFont.get(); }
  TPen* Pen() const noexcept { return fPen.get(); }
  TBrush* Brush() const noexcept { return fBrush.get(); }
  // Copy the attributes of the given objects (Assign).
  void SetFont(TFont* Value);
  void SetPen(TPen* Value);
  void SetBrush(TBrush* Value);

  TPoint PenPos();
  void SetPenPos(TPoint Value);
  TCopyMode CopyMode() const noexcept { return fCopyMode; }
  void SetCopyMode(TCopyMode Value);

  // The device context, made on demand; nullptr for a canvas that has none.
  HDC Handle();
  // Adopts a context the caller keeps owning; nullptr detaches.
  void SetHandle(HDC Value);
  bool HandleAllocated() const noexcept { return fHandle != nullptr; }
  // Deselects pen, brush and font so that they are selected afresh.
  void Refresh();
  TRect ClipRect();

  void MoveTo(int32_t X, int32_t Y);
  // A line from PenPos, not painting (X, Y), which becomes PenPos.
  void LineTo(int32_t X, int32_t Y);
  void Rectangle(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);
  void Rectangle(const TRect& Rect);
  void FillRect(const TRect& Rect);
  void FrameRect(const TRect& Rect);
  void Ellipse(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);
  void Ellipse(const TRect& Rect);
  void Polygon(const std::vector<TPoint>& Points);
  void Polyline(const std::vector<TPoint>& Points);
  // Text with its top-left corner at (X, Y), on the brush colour unless the
  // brush is clear; PenPos moves to the end of the text.
  void TextOut(int32_t X, int32_t Y, const std::string& Text);
  // TextOut clipped to Rect; a solid brush fills Rect first.
  void TextRect(const TRect& Rect, int32_t X, int32_t Y, const std::string& Text);
  TSize TextExtent(const std::string& Text);
  int32_t TextWidth(const std::string& Text);
  int32_t TextHeight(const std::string& Text);

  // The colour at (X, Y), -1 outside the surface.
  TColor Pixels(int32_t X, int32_t Y);
  void SetPixels(int32_t X, int32_t Y, TColor Value);

  // Pictures at their size, stretched into Rect, and rectangles of another
  // canvas through CopyMode.
  void Draw(int32_t X, int32_t Y, TGraphic* Graphic);
  void StretchDraw(const TRect& Rect, TGraphic* Graphic);
  void CopyRect(const TRect& Dest, TCanvas* Canvas, const TRect& Source);

  // A recursive lock for drawing from several threads.
  void Lock();
  void Unlock();
  bool TryLock();
  int32_t LockCount() const noexcept { return fLockCount.load(); }

  TNotifyEvent OnChange;
  TNotifyEvent OnChanging;

protected:
  // Makes the context when there is none; the default leaves it absent.
  virtual void CreateHandle() {}
  // Ensures the states, raising EInvalidOperation "Canvas does not allow
  // drawing" when no context can be had.
  void RequiredState(TCanvasState ReqState);
  virtual void Changing();
  virtual void Changed();
  void DeselectHandles();

private:
  void selectPen();
  void selectBrush();
  void selectFont();

  HDC fHandle = nullptr;
  TCanvasState fState;
  std::unique_ptr<TFont> fFont;
  std::unique_ptr<TPen> fPen;
  std::unique_ptr<TBrush> fBrush;
  TCopyMode fCopyMode = cmSrcCopy;
  // What the context had before the canvas selected its own objects.
  HGDIOBJ fOldPen = nullptr;
  HGDIOBJ fOldBrush = nullptr;
  HGDIOBJ fOldFont = nullptr;
  std::recursive_mutex fLock;
  std::atomic<int32_t> fLockCount{0};
};

}  // namespace varnexa
