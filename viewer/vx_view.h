#pragma once
// TVXView: the windowed base control of the pack's viewers. It keeps what
// every viewer shares: the background settings (the painter itself is
// VXDrawBackground in view_background.h, called by each viewer at the start
// of its paint), the border look, the scroll-bar settings and the window's
// scroll bars, the mouse-wheel parameters and the wheel message, the mouse
// enter/leave events and the bitmap-change callbacks. It paints nothing.
// A transition engine draws its timed runs on it (TransitionOwner).

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/enumerations.h"
#include "io/io_viewer.h"
#include "platform/gui/colors.h"
#include "platform/gui/graphics.h"
#include "platform/gui/window.h"
#include "platform/rtl/export.h"
#include "platform/widgets/controls.h"
#include "procfront/transition_owner.h"
#include "viewer/view_params.h"
#include "viewer/view_types.h"

namespace varnexa {

class TBitmap;
class TCanvas;
class TPicture;
class TVXBitmap;

// ---- scroll-bar routines over the platform's plain scroll-bar calls ----------

// Range, page and position in one call (range, page and position flags).
VARNEXA_API void SetScrollRange(HWND Wnd, int32_t Bar, int32_t Min, int32_t Max, int32_t Page, int32_t Pos, bool Redraw);
// The position alone (named apart from the platform's SetScrollPos, which it calls).
void setScrollPos(HWND Wnd, int32_t Bar, int32_t Pos, bool Redraw);
void enableScrollBar(HWND Wnd, int32_t Bar, uint32_t Arrows);
void showScrollBar(HWND Wnd, int32_t Bar, bool Show);

class VARNEXA_API TVXView : public TCustomControl, public TransitionOwner {
public:
  // The wheel parameters' default actions: zoom / none for a single-image
  // view, vertical scroll / zoom for a multi-image view.
  explicit TVXView(TComponent* Owner, TVXMouseWheelParamsAction WheelAction = vxmwZoom,
                   TVXMouseWheelParamsAction WheelActionAlt = vxmwNone);
  ~TVXView() override;

  // ---- virtual operations every viewer implements (slot order) ----
  virtual void RefreshDesignTimeView() = 0;
  virtual void SetBackground(TColor Value);
  virtual TBitmap* GetBitmap();
  virtual TVXBitmap* GetVXBitmap();
  virtual TVXBitmap* GetAlphaChannel() = 0;
  virtual bool GetHasAlphaChannel() = 0;
  // Direction is -1 or +1; X, Y in client coordinates.
  virtual void DoMouseWheelScroll(int32_t Direction, int32_t X, int32_t Y) = 0;
  virtual void ShowDesignPreview(TVXDesignTimeView PreviewMode, int32_t Count) = 0;
  virtual void SetScrollBars(TScrollStyle Value);
  virtual void RemoveAlphaChannel(bool Merge) = 0;
  virtual void LockPaint() = 0;
  virtual int32_t UnlockPaint() = 0;
  virtual int32_t NPUnlockPaint() = 0;
  virtual void ImageChange(int32_t ChangeSource);
  virtual void CallBitmapChangeEvents(TVXChangeType Change);

  // ---- run-time properties ----
  TBitmap* Bitmap() { return GetBitmap(); }
  TVXBitmap* VXBitmap() { return GetVXBitmap(); }
  TVXBitmap* AlphaChannel() { return GetAlphaChannel(); }
  bool HasAlphaChannel() { return GetHasAlphaChannel(); }
  TCanvas* GetCanvas() const noexcept { return Canvas(); }

  TVXUpdateReason UpdateReason() const noexcept { return fUpdateReason; }
  void SetUpdateReason(TVXUpdateReason Value) noexcept { fUpdateReason = Value; }

  // ---- published settings ----
  bool DrawVersion() const noexcept { return fDrawVersion; }
  void SetDrawVersion(bool Value);
  TVXDesignTimeView DesignTimeView() const noexcept { return fDesignTimeView; }
  void SetDesignTimeView(TVXDesignTimeView Value);
  TColor Background() const noexcept { return fBackground; }
  TVXBackgroundStyle BackgroundStyle() const noexcept { return fBackgroundStyle; }
  void SetBackgroundStyle(TVXBackgroundStyle Value);
  TColor GradientEndColor() const noexcept { return fGradientEndColor; }
  void SetGradientEndColor(TColor Value);
  TColor BackgroundColor2() const noexcept { return fBackgroundColor2; }
  void SetBackgroundColor2(TColor Value);
  int32_t ChessboardSize() const noexcept { return fChessboardSize; }
  TBrushStyle ChessboardBrushStyle() const noexcept { return fChessboardBrushStyle; }
  void SetChessboardStyle(int32_t Size, TBrushStyle BrushStyle, TColor Color1 = clNone, TColor Color2 = clNone);
  TPicture* Wallpaper() const noexcept { return fWallpaper.get(); }
  void SetWallpaper(TPicture* Value);
  TVXWallpaperStyle WallpaperStyle() const noexcept { return fWallpaperStyle; }
  void SetWallpaperStyle(TVXWallpaperStyle Value);
  TVXMouseWheelParams* MouseWheelParams() const noexcept { return fMouseWheelParams.get(); }
  void SetMouseWheelParams(TVXMouseWheelParams* Value);
  TVXMouseWheelParams* MouseWheelParamsAlt() const noexcept { return fMouseWheelParamsAlt.get(); }
  void SetMouseWheelParamsAlt(TVXMouseWheelParams* Value);
  // Our platform draws no window frame: the border style and the 3-D look
  // are kept (and read by CalcEdges) but change nothing on screen.
  TBorderStyle BorderStyle() const noexcept { return fBorderStyle; }
  void SetBorderStyle(TBorderStyle Value);
  bool Ctl3D() const noexcept { return fCtl3D; }
  void SetCtl3D(bool Value);
  bool ParentCtl3D() const noexcept { return fParentCtl3D; }
  void SetParentCtl3D(bool Value) noexcept { fParentCtl3D = Value; }
  bool FlatScrollBars() const noexcept { return fFlatScrollBars; }
  void SetFlatScrollBars(bool Value) noexcept { fFlatScrollBars = Value; }
  TScrollStyle ScrollBars() const noexcept { return fScrollBars; }
  TScrollStyle CurrentScrollBars() const noexcept;
  bool ScrollBarsAlwaysVisible() const noexcept { return fScrollBarsAlwaysVisible; }
  void SetScrollBarsAlwaysVisible(bool Value);
  TVXScrollBarParams* HScrollBarParams() const noexcept { return fHScrollBarParams.get(); }
  TVXScrollBarParams* VScrollBarParams() const noexcept { return fVScrollBarParams.get(); }

  // Shows or hides one scroll bar of the window when the stored flag differs.
  void SetHScrollBarVisible(bool Value);
  void SetVScrollBarVisible(bool Value);
  bool HScrollBarShown() const noexcept { return fHScrollBarShown; }
  bool VScrollBarShown() const noexcept { return fVScrollBarShown; }

  // ---- bitmap-change callbacks ----
  intptr_t RegisterBitmapChangeEvent(TVXBitmapChangeEvent callbackMethod);
  void RemoveBitmapChangeEvent(intptr_t callbackHandle);

  // ---- events (OnMouseEnter/OnMouseLeave are the control's, fired by the
  // mouse enter/leave messages) ----
  TOnShowDialogEvent OnShowDialog;
  TVXActionExecuteEvent OnActionExecute;
  TVXZoomEvent OnZoomIn;
  TVXZoomEvent OnZoomOut;

  void WndProc(TMessage& Message) override;

protected:
  void CreateWnd() override;
  // Whether the view is being designed (csDesigning).
  bool designing() const noexcept;
  bool designerBlank() const noexcept { return designing() && fDesignTimeView == dvBlank; }
  // Paints the window now.
  void repaintNow();
  // Calls every bitmap-change callback with vxctDestroying and drops them.
  // A viewer calls it first thing in its destructor, while the components it
  // owns (whose callbacks these may be) still live.
  void notifyDestroying();

  TVXUpdateReason fUpdateReason = vxurDefault;
  TColor fBackground = clBtnFace;
  bool fHScrollBarShown = false;
  bool fVScrollBarShown = false;

  // ---- what a transition engine owned by the view uses ----
  HWND transitionWindow() override;
  void transitionLockPaint() override { LockPaint(); }
  void transitionUnlockPaint() override { (void)NPUnlockPaint(); }
  void transitionUpdate() override { Update(); }

private:
  struct BitmapChangeRecord {
    TVXBitmapChangeEvent Event;
  };

  TBorderStyle fBorderStyle = bsSingle;
  std::vector<std::unique_ptr<BitmapChangeRecord>> fBitmapChangeEvents;
  // False once the view is destroyed: a bitmap-change callback may free it.
  std::shared_ptr<bool> fViewAlive = std::make_shared<bool>(true);
  std::unique_ptr<TVXMouseWheelParams> fMouseWheelParams;
  std::unique_ptr<TVXMouseWheelParams> fMouseWheelParamsAlt;
  bool fFlatScrollBars = false;
  bool fFirstWindowCreated = false;
  bool fDrawVersion = false;
  TVXDesignTimeView fDesignTimeView = dvDemoPreview;
  TVXBackgroundStyle fBackgroundStyle = vxbsSolid;
  TColor fGradientEndColor = clBtnShadow;
  TColor fBackgroundColor2 = clNone;
  int32_t fChessboardSize = 16;
  TBrushStyle fChessboardBrushStyle = bsSolid;
  std::unique_ptr<TPicture> fWallpaper;
  TVXWallpaperStyle fWallpaperStyle = vxwoNormal;
  TScrollStyle fScrollBars = ssBoth;
  std::unique_ptr<TVXScrollBarParams> fHScrollBarParams;
  std::unique_ptr<TVXScrollBarParams> fVScrollBarParams;
  bool fScrollBarsAlwaysVisible = false;
  bool fCtl3D = true;
  bool fParentCtl3D = true;
};

}  // namespace varnexa
