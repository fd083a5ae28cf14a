#pragma once
// Hover toolbars: small borderless windows that float over a viewer or a
// rich-text editor and carry a ready-made toolbar for it (view_toolbars.h),
// above or below the image, the selection, the selected layer or the
// selected text as the global settings' parameter set of the toolbar asks
// (Position, Alignment). The window never takes the focus; a 100 ms timer
// keeps it in place while the control scrolls, zooms or moves. The viewer
// and the editor create, show and free their hover toolbars themselves
// (the viewer's AutoToolbars, the editor's AutoToolbar); the UI kit's
// module hands the viewer the maker.
//
// The window is the inner toolbar framed by a one-pixel border in the
// window's colour; the toolbar keeps a two-pixel margin of its own colour
// around its buttons, which the window paints (the platform's tool bar has
// no border width of its own).

#include <cstdint>
#include <memory>

#include "foundation/settings_types.h"
#include "platform/rtl/export.h"
#include "platform/widgets/forms.h"
#include "viewer/view_hover_toolbar.h"

namespace varnexa {

class TCustomRichEdit;
class TCustomVarnexaToolbar;
class TTimer;
class TVarnexaView;
class TVarnexaViewToolbar;
class TVXRichEditToolbar;

// What both hover windows share: the window, its timer, the inner toolbar's
// set-up, the frame and the fitting to the toolbar. A class of our own that
// the two hover toolbars derive from, exported with them.
class VARNEXA_API HoverToolbarForm : public TForm {
public:
  ~HoverToolbarForm() override;

  // Runs the placement now (the timer runs it every 100 ms while shown).
  void PlaceNow();
  // The inner toolbar's outer size: its buttons and its two-pixel margin.
  int32_t ToolbarWidth() const;
  int32_t ToolbarHeight() const;
  // The one-pixel frame of the window.
  static constexpr int32_t FrameWidth = 1;
  // The margin the inner toolbar keeps around its buttons.
  static constexpr int32_t ToolbarMargin = 2;

protected:
  // BorderStyled: whether the window's style elements include its border
  // (the frame colour then follows an active visual style).
  HoverToolbarForm(TComponent* AOwner, bool BorderStyled);
  // Sets up Bar (owned by the window) as the inner toolbar, locked.
  void setUpToolbar(TCustomVarnexaToolbar* Bar);
  TCustomVarnexaToolbar* innerToolbar() const noexcept { return fToolbar; }
  bool innerHasFocus() const;

  // Nothing while hidden or without an attached control.
  virtual void place() = 0;
  // The window takes the toolbar's size plus its frame; the toolbar is as
  // wide as its controls (one row).
  void fitToToolbar();
  // The work area of the monitor of Control's form (of this window when
  // Control lies on no form).
  TRect workAreaFor(TControl* Control);

  void DoShow() override;
  void DoHide() override;
  void Paint() override;
  // The inner toolbar freed elsewhere (the global settings free the
  // toolbars still registered when they go) is forgotten.
  void Notification(TComponent* AComponent, TOperation Operation) override;

private:
  std::unique_ptr<TTimer> fTimer;
  TCustomVarnexaToolbar* fToolbar = nullptr;
  bool fBorderStyled = true;
};


class VARNEXA_API TVarnexaViewHoverToolbar : public HoverToolbarForm, public IVXViewHoverToolbar {
public:
  // A hidden, borderless, stay-on-top window that never becomes active.
  // With StartLocked 1 the inner toolbar stays locked (no buttons) until
  // LockUpdate is released; otherwise it builds at once.
  TVarnexaViewHoverToolbar(TComponent* AOwner, int32_t StartLocked);
  explicit TVarnexaViewHoverToolbar(TComponent* AOwner) : TVarnexaViewHoverToolbar(AOwner, 0) {}
  ~TVarnexaViewHoverToolbar() override;

  // Forwarded to the inner toolbar (neutral values once it is gone).
  TVarnexaView* AttachedVarnexaView() const;
  void SetAttachedVarnexaView(TVarnexaView* Value);
  TVXViewMode ButtonMode() const override;
  void SetButtonMode(TVXViewMode Value) override;
  bool LockUpdate() const noexcept;
  void SetLockUpdate(bool Value) override;
  // The kind of the selected layer at the inner toolbar's last build, -1
  // without one.
  int32_t CurrentLayerKind() const override;
  // The groups the inner toolbar shows: its own set, else the settings' set
  // of its mode.
  TVarnexaViewButtons CurrentVarnexaViewButtons() const override;

  // The inner toolbar (owned), nullptr once freed elsewhere.
  TVarnexaViewToolbar* InnerToolbar() const noexcept;

  // IVXViewHoverToolbar.
  TVarnexaViewHoverToolbar* HoverToolbar() noexcept override { return this; }
  bool ToolbarVisible() const override { return Visible(); }
  void SetToolbarVisible(bool Value) override { SetVisible(Value); }
  bool ToolbarHasFocus() const override { return innerHasFocus(); }

protected:
  void place() override;
};

class VARNEXA_API TVXRichEditHoverToolbar : public HoverToolbarForm {
public:
  // As the viewer's: hidden, borderless, stay-on-top, never active; with
  // StartLocked 1 the inner toolbar builds only once LockUpdate is released.
  TVXRichEditHoverToolbar(TComponent* AOwner, int32_t StartLocked);
  explicit TVXRichEditHoverToolbar(TComponent* AOwner) : TVXRichEditHoverToolbar(AOwner, 0) {}
  // An editor that holds this toolbar (its owner) forgets it.
  ~TVXRichEditHoverToolbar() override;

  // Forwarded to the inner toolbar (neutral values once it is gone).
  TCustomRichEdit* AttachedRichEdit() const;
  void SetAttachedRichEdit(TCustomRichEdit* Value);
  bool LockUpdate() const noexcept;
  void SetLockUpdate(bool Value);

  // The inner toolbar (owned), nullptr once freed elsewhere.
  TVXRichEditToolbar* InnerToolbar() const noexcept;
  // The toolbar has the focus, or its active control is a combo box with
  // its list dropped down.
  bool ToolbarHasFocus() const { return innerHasFocus(); }

protected:
  void place() override;
};

// Where the viewer's hover toolbar of inner size W x H and border BW goes
// for the target rectangle Target (screen coordinates) inside the work area
// Work, by Position and Alignment; the result is the window's bounds. It
// stays inside the work area on every side.
VARNEXA_INTERNAL_API TRect VXHoverToolbarBounds(const TRect& Target, const TRect& Work, int32_t W, int32_t H, int32_t BW,
                                                TVXToolbarPosition Position, TAlignment Alignment);

// The same for the rich-text editor's hover toolbar: it may pass the work
// area's right and left edges and, placed at the editor's bottom, its
// bottom edge; above it stays below the work area's top, below it stays
// above the work area's bottom.
VARNEXA_INTERNAL_API TRect VXRichEditHoverToolbarBounds(const TRect& Target, const TRect& Work, int32_t W, int32_t H,
                                                        int32_t BW, TVXToolbarPosition Position, TAlignment Alignment);

}  // namespace varnexa
